// Records that describe EGL's objects. Their queries go straight to the driver, and so replace the
// thread's EGL error: call them only when the application has none to collect.
#pragma once

#include "instance.h"

namespace k17::trace::egl {

// Leaves the thread as the tools' own EGL calls found it: with no error, and with its current
// display, which any lookup changes.
class QueryScope {
public:
    QueryScope() : display_(yeglDrvAPI_eglGetCurrentDisplay()) {}
    ~QueryScope();
    QueryScope(const QueryScope&) = delete;
    QueryScope& operator=(const QueryScope&) = delete;

    EGLDisplay display() const { return display_; }

private:
    EGLDisplay display_;
};

// Reports the pending error, and with that consumes it.
void yeglToolsLogCurrentState(YeglToolsInstance& tools);

void yeglToolsDumpDisplay(YeglToolsInstance& tools, EGLDisplay display);
void yeglToolsDumpSurface(YeglToolsInstance& tools, EGLDisplay display, EGLSurface surface);
void yeglToolsDumpContext(YeglToolsInstance& tools, EGLDisplay display, EGLContext context);
void yeglToolsDumpImage(YeglToolsInstance& tools, EGLDisplay display, EGLImageKHR image);

void yeglToolsLogTerminate(YeglToolsInstance& tools, EGLDisplay display);
void yeglToolsLogSurfaceDestroyed(YeglToolsInstance& tools, EGLSurface surface);
void yeglToolsLogContextDestroyed(YeglToolsInstance& tools, EGLContext context);
void yeglToolsLogImageDestroyed(YeglToolsInstance& tools, EGLImageKHR image);

// The last three cover the instance's display only.
void yeglToolsDumpAllDisplays(YeglToolsInstance& tools);
void yeglToolsDumpAllSurfaces(YeglToolsInstance& tools);
void yeglToolsDumpAllContexts(YeglToolsInstance& tools);
void yeglToolsDumpAllImages(YeglToolsInstance& tools);

// Reads the surface through the thread's current context.
void yeglToolsCaptureFrame(YeglToolsInstance& tools, EGLDisplay display, EGLSurface surface);

// Applies the override to every display, or undoes it.
void yeglToolsApplySwapInterval(YeglToolsInstance& tools);

}  // namespace k17::trace::egl
