// Starts and ends the display, surface and context of a test.
#include "egl_session.h"

#include <ostream>
#include <sstream>
#include <stdexcept>

namespace k17::test {
namespace {

template <typename Result>
Result require(Result result, const char* call) {
    if (result) return result;
    std::ostringstream message;
    message << call << " failed with EGL error 0x" << std::hex << eglGetError();
    throw std::runtime_error(message.str());
}

}  // namespace

std::ostream& operator<<(std::ostream& stream, Rgba pixel) {
    return stream << '(' << +pixel.r << ", " << +pixel.g << ", " << +pixel.b << ", " << +pixel.a
                  << ')';
}

EglSession::EglSession(const EglSetup& setup)
    : display(eglGetDisplay(EGL_DEFAULT_DISPLAY)), config(setup.config) {
    require(eglInitialize(display, nullptr, nullptr), "eglInitialize");
    if (setup.window) {
        window = DisplayCreateWindow(0, 0, setup.width, setup.height);
        surface = require(eglCreateWindowSurface(display, config, window, nullptr),
                          "eglCreateWindowSurface");
    } else {
        surface = create_pbuffer(setup.width, setup.height);
    }
    context = create_context(setup.api);
    make_current();
}

EglSession::~EglSession() {
    eglReleaseThread();
    eglTerminate(display);
    DestroyWindow(window);
}

EGLContext EglSession::create_context(Api api, EGLContext share) const {
    require(eglBindAPI(api == Api::OpenVg ? EGL_OPENVG_API : EGL_OPENGL_ES_API), "eglBindAPI");
    const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, api == Api::Es2 ? 2 : 1, EGL_NONE};
    return require(eglCreateContext(display, config, share, version), "eglCreateContext");
}

EGLSurface EglSession::create_pbuffer(int width, int height) const {
    const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    return require(eglCreatePbufferSurface(display, config, size), "eglCreatePbufferSurface");
}

void EglSession::make_current(EGLSurface target, EGLContext with) const {
    require(eglMakeCurrent(display, target, target, with), "eglMakeCurrent");
}

void EglSession::swap() const { require(eglSwapBuffers(display, surface), "eglSwapBuffers"); }

Rgba EglSession::window_pixel(int x, int y) const {
    Rgba pixel = {};
    require(DisplayReadPixels(window, x, y, 1, 1, &pixel), "DisplayReadPixels");
    return pixel;
}

}  // namespace k17::test
