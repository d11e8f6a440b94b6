// The EGL tools instance: what the profiler has asked of EGL, and what is kept to answer it.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "k17/egl_driver.h"
#include "k17/egl_trace_format.h"
#include "k17/trace_record.h"

namespace k17::trace::egl {

// The initial values of both records are those of a reset.
struct Overrides {
    Live<bool> skip_calls;
    Live<bool> skip_swap;
    Live<bool> wait_at_frame_end;
    Live<bool> swap_interval_on;
    Live<uint32_t> swap_interval{1};
    Live<bool> frame_sleep{true};
};

struct Logging {
    bool captures_frames() const { return color || depth || stencil; }

    Live<bool> calls;
    Live<bool> current_state;
    Live<bool> displays;
    Live<bool> surfaces;
    Live<bool> color;
    Live<bool> depth;
    Live<bool> stencil;
    Live<bool> contexts;
    Live<bool> images;
    Live<bool> frame_rate;
};

using LoggingSwitch = Live<bool> Logging::*;

struct YeglFrameCounter {
    EGLDisplay display;
    EGLSurface surface;
    uint32_t frames = 0;
    uint32_t frames_at_last_metric = 0;
};

// The swap intervals that displays had before the override.
using YeglDisplaySwapState = std::map<EGLDisplay, EGLint>;

struct FreeBlock {
    void operator()(void* block) const { y3dToolsDrvFree(block); }
};

struct CaptureBuffer {
    std::unique_ptr<void, FreeBlock> pixels;
    uint32_t capacity = 0;
};

struct YeglToolsInstance {
    // Cannot fail, so that only the allocation before it can, while the hub is still the caller's.
    YeglToolsInstance(Y3DToolsInstance* hub_instance, EGLDisplay first_display) noexcept
        : hub(hub_instance), display(first_display) {}
    ~YeglToolsInstance() { y3dToolsRelease(hub); }

    uint32_t id() const { return to_word(display); }

    template <typename... Fields>
    void write(uint32_t record, Fields... fields) const {
        write_record(record, id(), fields...);
    }

    Y3DToolsInstance* const hub;
    const EGLDisplay display;

    // Written by commands, under the global tools lock.
    bool overrides_dirty = false;
    bool logging_dirty = false;
    Overrides pending_overrides;
    Logging pending_logging;

    // Changed only at frame boundaries.
    Overrides overrides;
    Logging logging;
    Logging dump_requests;  // the switches whose first dump is still owed
    YeglDisplaySwapState saved_swap_intervals;

    std::mutex mutex;  // guards the two below; never held across a driver call
    std::vector<YeglFrameCounter> frame_counters;
    CaptureBuffer capture_buffer;
};

// The process's instance, or null. A shim that holds it keeps it, and the hub, from being freed by
// another thread's eglTerminate.
std::shared_ptr<YeglToolsInstance> find_instance();

// The control entries take their instance as the hub knows it.
inline YeglToolsInstance& instance_of(void* tools) {
    return *static_cast<YeglToolsInstance*>(tools);
}

}  // namespace k17::trace::egl

K17_API void yeglToolsInit(EGLDisplay display);
K17_API void yeglToolsRelease(EGLDisplay display);
K17_API void yeglToolsDrvNewFrame(void* tools, EGLDisplay display, EGLSurface surface);

// The entries of Y3DToolsLibraryTable.
#define TOOLS_CONTROL_ENTRY(result, name, parameters) K17_API result yeglTools##name parameters;
#include "k17/tools_control_entries.inc"
