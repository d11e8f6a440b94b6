// An initialised display with a current context and surface, for the tests of any client API.
// The test's CMakeLists.txt links egl_support, and links or LOADS the client library.
#pragma once

#define EGL_EGLEXT_PROTOTYPES
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdint>
#include <iosfwd>

#include "display.h"

namespace k17::test {

enum class Api { Es1, Es2, OpenVg };
enum class ColorFormat { Rgba4444, Rgba5551, Rgb565, Rgba8888 };
enum class DepthFormat { Depth16, Depth24Stencil8, None };

// `samples` is 0, 2 or 4. The ids count from 1 through the depth formats, then the colour formats,
// then the sample counts.
inline EGLConfig config_for(ColorFormat color, DepthFormat depth = DepthFormat::Depth24Stencil8,
                            int samples = 0) {
    constexpr intptr_t kColorFormats = static_cast<intptr_t>(ColorFormat::Rgba8888) + 1;
    constexpr intptr_t kDepthFormats = static_cast<intptr_t>(DepthFormat::None) + 1;
    const intptr_t sample_row = samples / 2;
    const intptr_t id =
        1 + (sample_row * kColorFormats + static_cast<intptr_t>(color)) * kDepthFormats +
        static_cast<intptr_t>(depth);
    return reinterpret_cast<EGLConfig>(id);
}

// As glReadPixels and DisplayReadPixels deliver it.
struct Rgba {
    uint8_t r, g, b, a;

    bool operator==(const Rgba&) const = default;
};
std::ostream& operator<<(std::ostream& stream, Rgba pixel);

struct EglSetup {
    Api api = Api::Es2;
    int width = 64;
    int height = 64;
    bool window = false;  // at the screen's top left corner; otherwise a pbuffer
    EGLConfig config = config_for(ColorFormat::Rgba8888);
};

// Whatever EGL refuses throws std::runtime_error, which fails the test. The destructor releases
// the thread and terminates the display, and so destroys everything made on it.
class EglSession {
public:
    explicit EglSession(const EglSetup& setup = {});
    ~EglSession();
    EglSession(const EglSession&) = delete;
    EglSession& operator=(const EglSession&) = delete;

    // More of the session's config. Creating a context binds its API.
    EGLContext create_context(Api api, EGLContext share = EGL_NO_CONTEXT) const;
    EGLSurface create_pbuffer(int width, int height) const;

    void make_current(EGLSurface target, EGLContext with) const;
    void make_current() const { make_current(surface, context); }
    void release() const { make_current(EGL_NO_SURFACE, EGL_NO_CONTEXT); }
    void swap() const;

    // What the screen shows, counted from the window's top left corner. Alpha is 255.
    Rgba window_pixel(int x, int y) const;

    EGLDisplay display;
    EGLConfig config;
    HWND window = nullptr;
    EGLSurface surface;
    EGLContext context;
};

}  // namespace k17::test
