// The EGL set-up that the samples share.
#include "sample_window.h"

#include <vector>

#include "sample_support.h"

namespace sample {
namespace {

EGLConfig choose_config(EGLDisplay display, int samples) {
    const EGLint wanted[] = {EGL_RED_SIZE, 8, EGL_STENCIL_SIZE, 8, EGL_SAMPLES, samples, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    require(eglChooseConfig(display, wanted, &config, 1, &count) && count == 1, "eglChooseConfig");
    return config;
}

}  // namespace

Window::Window(Api api, int width, int height, int samples)
    : width_(width),
      height_(height),
      window_(DisplayCreateWindow(0, 0, width, height)),
      display_(eglGetDisplay(EGL_DEFAULT_DISPLAY)) {
    require(eglInitialize(display_, nullptr, nullptr), "eglInitialize");
    require(eglBindAPI(api == Api::OpenVg ? EGL_OPENVG_API : EGL_OPENGL_ES_API), "eglBindAPI");
    const EGLConfig config = choose_config(display_, samples);
    surface_ = eglCreateWindowSurface(display_, config, window_, nullptr);
    require(surface_ != EGL_NO_SURFACE, "eglCreateWindowSurface");

    const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, api == Api::Es2 ? 2 : 1, EGL_NONE};
    const EGLContext context = eglCreateContext(display_, config, EGL_NO_CONTEXT, version);
    require(context != EGL_NO_CONTEXT, "eglCreateContext");
    require(eglMakeCurrent(display_, surface_, surface_, context), "eglMakeCurrent");
}

Window::~Window() {
    eglReleaseThread();
    eglTerminate(display_);
    DestroyWindow(window_);
}

void Window::swap() { require(eglSwapBuffers(display_, surface_), "eglSwapBuffers"); }

void Window::save(const std::string& folder, const std::string& name) const {
    std::vector<uint32_t> pixels(static_cast<size_t>(width_) * height_);
    require(DisplayReadPixels(window_, 0, 0, width_, height_, pixels.data()), "reading the screen");
    for (uint32_t& pixel : pixels)  // from the bytes R, G, B, A
        pixel = (pixel & 0xFF) << 16 | (pixel & 0xFF00) | (pixel >> 16 & 0xFF);
    write_png(folder, name, width_, height_, pixels);
}

}  // namespace sample
