// The calls that create, change and delete objects, with the dumps that tell the profiler so.
#include "glshim/client_arrays.h"
#include "object_dumps.h"
#include "shims/shims.h"

namespace k17::trace::es1 {
namespace {

using Logging = YglToolsLoggingSettings;
using DumpName = void (*)(const YglToolsInstance& tools, GLuint name);
using DumpBound = void (*)(const YglToolsInstance& tools, GLenum target);

Bytes name_array(GLsizei count, const GLuint* names) {
    return gl::array_bytes(names, count, sizeof *names);
}

void dump_each(const TracedCall& call, DumpName dump, GLsizei count, const GLuint* names) {
    for (GLsizei i = 0; names && i < count; ++i) dump(*call.tools(), names[i]);
}

// The record comes after the call, which yields its names and may write ES 2.0 records of its own.
template <typename... FurtherWords>
void generate(Es1Slot slot, void (*entry)(GLsizei, GLuint*), LoggingSwitch kind, DumpName dump,
              GLsizei count, GLuint* names, FurtherWords... further_words) {
    const TracedCall call(slot);
    entry(count, names);
    call.record_with_data(name_array(count, names), count, further_words...);
    if (call.captures(kind)) dump_each(call, dump, count, names);
}

enum class Dumped { WhileCapturing, Always };

void remove(Es1Slot slot, void (*entry)(GLsizei, const GLuint*), LoggingSwitch kind, DumpName dump,
            GLsizei count, const GLuint* names, Dumped when = Dumped::WhileCapturing) {
    const TracedCall call(slot);
    call.record_with_data(name_array(count, names), count);
    if (when == Dumped::Always ? call.is_on(kind) : call.captures(kind))
        dump_each(call, dump, count, names);
    entry(count, names);
}

// Dumps the bound object afterwards, capturing or not.
template <typename... Arguments>
void change(Es1Slot slot, void (*entry)(GLenum, Arguments...), LoggingSwitch kind, DumpBound dump,
            GLenum target, Arguments... arguments) {
    const TracedCall call(slot);
    call.record(target, arguments...);
    entry(target, arguments...);
    if (call.is_on(kind)) dump(*call.tools(), target);
}

}  // namespace

void shim::glGenTextures(GLsizei count, GLuint* names) {
    generate(ENTRY(glGenTextures), &Logging::textures, dump_new_texture, count, names);
}

// This record alone has a word between the count and the names.
void shim::glGenBuffers(GLsizei count, GLuint* names) {
    generate(ENTRY(glGenBuffers), &Logging::buffers, dump_new_buffer, count, names, 0);
}

void shim::glGenRenderbuffersOES(GLsizei count, GLuint* names) {
    generate(ENTRY(glGenRenderbuffersOES), &Logging::renderbuffers, dump_new_renderbuffer, count,
             names);
}

void shim::glGenFramebuffersOES(GLsizei count, GLuint* names) {
    generate(ENTRY(glGenFramebuffersOES), &Logging::framebuffers, dump_new_framebuffer, count,
             names);
}

void shim::glDeleteTextures(GLsizei count, const GLuint* names) {
    remove(ENTRY(glDeleteTextures), &Logging::textures, yglToolsDumpTextureDeleted, count, names);
}

void shim::glDeleteBuffers(GLsizei count, const GLuint* names) {
    remove(ENTRY(glDeleteBuffers), &Logging::buffers, yglToolsDumpBufferDeleted, count, names,
           Dumped::Always);
}

void shim::glDeleteRenderbuffersOES(GLsizei count, const GLuint* names) {
    remove(ENTRY(glDeleteRenderbuffersOES), &Logging::renderbuffers,
           yglToolsDumpRenderbufferDeleted, count, names);
}

void shim::glDeleteFramebuffersOES(GLsizei count, const GLuint* names) {
    remove(ENTRY(glDeleteFramebuffersOES), &Logging::framebuffers, yglToolsDumpFramebufferDeleted,
           count, names);
}

// The other three forms of glTexParameter dump nothing.
void shim::glTexParameteri(GLenum target, GLenum pname, GLint value) {
    change(ENTRY(glTexParameteri), &Logging::textures, yglToolsDumpTexture, target, pname, value);
}

void shim::glTexParameteriv(GLenum target, GLenum pname, const GLint* values) {
    change(ENTRY(glTexParameteriv), &Logging::textures, yglToolsDumpTexture, target, pname, values);
}

void shim::glTexParameterxv(GLenum target, GLenum pname, const GLfixed* values) {
    change(ENTRY(glTexParameterxv), &Logging::textures, yglToolsDumpTexture, target, pname, values);
}

void shim::glRenderbufferStorageOES(GLenum target, GLenum format, GLsizei width, GLsizei height) {
    change(ENTRY(glRenderbufferStorageOES), &Logging::renderbuffers, yglToolsDumpRenderbuffer,
           target, format, width, height);
}

void shim::glFramebufferTexture2DOES(GLenum target, GLenum attachment, GLenum image_target,
                                     GLuint texture, GLint level) {
    change(ENTRY(glFramebufferTexture2DOES), &Logging::framebuffers, yglToolsDumpFramebuffer,
           target, attachment, image_target, texture, level);
}

void shim::glFramebufferRenderbufferOES(GLenum target, GLenum attachment,
                                        GLenum renderbuffer_target, GLuint renderbuffer) {
    change(ENTRY(glFramebufferRenderbufferOES), &Logging::framebuffers, yglToolsDumpFramebuffer,
           target, attachment, renderbuffer_target, renderbuffer);
}

}  // namespace k17::trace::es1
