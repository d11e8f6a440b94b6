// A window on the handheld's screen with a current EGL context, for samples that draw through EGL.
#pragma once

#include <EGL/egl.h>

#include <string>

#include "display.h"

namespace sample {

enum class Api { Es1, Es2, OpenVg };

// Ends the program when EGL refuses anything.
class Window {
public:
    // 8888 colour with 24 bits of depth and 8 of stencil; `samples` is 0, 2 or 4.
    explicit Window(Api api, int width = kScreenWidth, int height = kScreenHeight, int samples = 0);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    EGLDisplay display() const { return display_; }

    void swap();
    // Writes what the screen shows in the window, which is the frame last swapped.
    void save(const std::string& folder, const std::string& name) const;

private:
    int width_;
    int height_;
    HWND window_;
    EGLDisplay display_;
    EGLSurface surface_;
};

}  // namespace sample
