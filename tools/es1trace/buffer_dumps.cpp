// Describes buffers, renderbuffers and framebuffers.
#include "object_dumps.h"

namespace k17::trace::es1 {
namespace {

// Four words for each of three attachments, and the status.
constexpr size_t kFramebufferStateWords = 13;

GLuint bound_renderbuffer() { return queries().integer(GL_RENDERBUFFER_BINDING_OES); }
GLuint bound_framebuffer() { return queries().integer(GL_FRAMEBUFFER_BINDING_OES); }

// The profiler expects the last three words as they are.
void write_buffer(const YglToolsInstance& tools, GLuint name, GLenum target, GLint size,
                  GLenum usage) {
    tools.write(kBuffer, name, target, size, usage, 0, 0, 1);
}

// Calls `dump` with each listed object bound to `target`, in place of `bound`.
template <typename Dump>
void dump_all(gl::ListEntry list, gl::ScopedBinding::Bind bind, GLenum target, GLuint bound,
              Dump dump) {
    const HiddenErrors hidden;
    Y3DToolsBuffer scratch;
    for (const GLuint name : gl::list_objects(list, scratch)) {
        const gl::ScopedBinding binding(bind, target, bound, name);
        dump(target);
    }
    flush_log();
}

}  // namespace

void yglToolsDumpBuffer(const YglToolsInstance& tools, GLenum target) {
    const HiddenErrors hidden;
    write_buffer(tools, queries().bound_buffer(target), target,
                 queries().buffer_parameter(target, GL_BUFFER_SIZE),
                 queries().buffer_parameter(target, GL_BUFFER_USAGE));
}

// The record names the same usage for every buffer.
void yglToolsDumpBufferData(const YglToolsInstance& tools, GLenum target) {
    const HiddenErrors hidden;
    driver().glFinish();
    tools.write(kBufferData, queries().bound_buffer(target), target, GL_DYNAMIC_DRAW,
                queries().buffer_parameter(target, GL_BUFFER_SIZE), queries().buffer_data(target));
}

void yglToolsDumpRenderbuffer(const YglToolsInstance& tools, GLenum target) {
    const HiddenErrors hidden;
    gl::Payload state;
    queries().add_renderbuffer_state(state, target);
    tools.write(kRenderbuffer, bound_renderbuffer(), state.bytes(), 0);
}

void yglToolsDumpFramebuffer(const YglToolsInstance& tools, GLenum target) {
    const GLuint name = bound_framebuffer();
    if (name == 0) return;
    const HiddenErrors hidden;
    gl::Payload state;
    queries().add_framebuffer_state(state, target);
    tools.write(kFramebuffer, name, state.bytes());
}

void dump_new_buffer(const YglToolsInstance& tools, GLuint name) {
    write_buffer(tools, name, 0, 0, 0);
}

void dump_new_renderbuffer(const YglToolsInstance& tools, GLuint name) {
    tools.write(kRenderbuffer, name, 0, 0, 0, 0);
}

void dump_new_framebuffer(const YglToolsInstance& tools, GLuint name) {
    tools.write(kFramebuffer, name, gl::Payload().add_zeros(kFramebufferStateWords).bytes());
}

void yglToolsDumpBufferDeleted(const YglToolsInstance& tools, GLuint name) {
    tools.write(kBufferDeleted, name);
}

void yglToolsDumpRenderbufferDeleted(const YglToolsInstance& tools, GLuint name) {
    tools.write(kRenderbufferDeleted, name != 0 ? name : bound_renderbuffer());
}

void yglToolsDumpFramebufferDeleted(const YglToolsInstance& tools, GLuint name) {
    tools.write(kFramebufferDeleted, name != 0 ? name : bound_framebuffer());
}

void yglToolsDumpAllBuffers(const YglToolsInstance& tools) {
    dump_all(driver().glGetBuffersTVX, driver().glBindBuffer, GL_ARRAY_BUFFER,
             queries().bound_buffer(GL_ARRAY_BUFFER), [&](GLenum target) {
                 if (tools.logging.buffers) yglToolsDumpBuffer(tools, target);
                 if (tools.logging.buffer_data) yglToolsDumpBufferData(tools, target);
             });
}

void yglToolsDumpAllRenderbuffers(const YglToolsInstance& tools) {
    dump_all(driver().glGetRenderbuffersTVX, driver().glBindRenderbufferOES, GL_RENDERBUFFER_OES,
             bound_renderbuffer(), [&](GLenum target) {
                 if (tools.logging.renderbuffers) yglToolsDumpRenderbuffer(tools, target);
             });
}

void yglToolsDumpAllFramebuffers(const YglToolsInstance& tools) {
    dump_all(driver().glGetFramebuffersTVX, driver().glBindFramebufferOES, GL_FRAMEBUFFER_OES,
             bound_framebuffer(), [&](GLenum target) {
                 if (tools.logging.framebuffers) yglToolsDumpFramebuffer(tools, target);
             });
}

}  // namespace k17::trace::es1
