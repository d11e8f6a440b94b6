// The driver's use of its heap: leaks, failing allocations, and draws that need none.
#include "fixture.h"
#include "heap_watch.h"

namespace k17::test {
namespace {

// Makes one of everything, and deletes some of it while it is still held. Returns whether the
// expected picture came out.
bool use_every_kind_of_object() {
    const uint8_t green[] = {0, 255, 0};
    const GLushort indices[] = {1, 2, 3, 4};
    const GLfloat vertices[] = {0, 0, -1, -1, 1, -1, -1, 1, 1, 1};
    const GLuint target = make_rgba_texture(2, 2, nullptr);
    const GLuint depth = make_renderbuffer(GL_DEPTH_COMPONENT16, 2, 2);
    make_framebuffer();
    attach_color(target);
    attach_renderbuffer(GL_DEPTH_ATTACHMENT, depth);
    make_texture();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, green);

    // The first monitor selects one counter, and is still counting when its context goes.
    constexpr GLuint kGroup = 0;
    constexpr GLuint kCounters[] = {1};
    GLuint monitors[2] = {};
    glGenPerfMonitorsTVX(2, monitors);
    glSelectPerfMonitorCountersTVX(monitors[0], GL_TRUE, kGroup, 1, kCounters);
    glBeginPerfMonitorTVX(monitors[0]);
    const GLuint fence = 1;
    glSetFenceNV(fence, GL_ALL_COMPLETED_NV);
    glDeleteFencesNV(1, &fence);
    try {
        glDeleteProgram(use_fragment_program("uniform sampler2D image; uniform float dim;",
                                             "texture2D(image, uv) - dim"));
    } catch (const std::runtime_error&) {
        return false;
    }
    make_buffer(GL_ARRAY_BUFFER, sizeof vertices, vertices);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    glEnableVertexAttribArray(0);
    glDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_SHORT, indices);
    const bool drawn = pixel_at(0, 0) == kGreen;

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteTextures(1, &target);
    glDeleteRenderbuffers(1, &depth);
    return drawn;
}

TEST(Heap, AnyAllocationMayFailWithoutALeakOrASilentlyWrongPicture) {
    const EglSession egl({.width = 2, .height = 2});
    for (int failing = 1;; ++failing) {
        SCOPED_TRACE(failing);
        HeapWatch watch;
        watch.failing_request = failing;
        const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        const EGLContext context =
            eglCreateContext(egl.display, egl.config, EGL_NO_CONTEXT, version);
        if (context != EGL_NO_CONTEXT) {
            egl.make_current(egl.surface, context);
            const bool drawn = use_every_kind_of_object();
            const GLenum error = glGetError();
            EXPECT_EQ(error,
                      GLenum(drawn && watch.requests < failing ? GL_NO_ERROR : GL_OUT_OF_MEMORY));
            egl.make_current();
            eglDestroyContext(egl.display, context);
        }
        ASSERT_THAT(watch.live, testing::IsEmpty());
        if (watch.requests < failing) {
            EXPECT_GT(failing, 30);
            break;
        }
    }
}

TEST(Heap, DeletedFenceIsFreedAndRepeatedDrawsAllocateNothing) {
    const EglSession egl({.width = 2, .height = 2});
    const GLushort indices[] = {0, 1, 2, 3};
    use_color_program(kRed);
    make_buffer(GL_ARRAY_BUFFER, sizeof kQuad, kQuad);
    make_buffer(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(0);

    HeapWatch watch;
    for (int round = 0; round < 3; ++round) {
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_SHORT, nullptr);
    }
    EXPECT_EQ(watch.requests, 0);
    EXPECT_EQ(pixel_at(0, 0), kRed);

    const GLuint fence = 5;
    glSetFenceNV(fence, GL_ALL_COMPLETED_NV);
    EXPECT_EQ(watch.live.size(), 1u);
    glDeleteFencesNV(1, &fence);
    EXPECT_THAT(watch.live, testing::IsEmpty());
}

}  // namespace
}  // namespace k17::test
