// What a shim may do around its driver call. Without a tools instance, all of it does nothing.
#pragma once

#include "state_dumps.h"

namespace k17::trace::egl {

enum class Item : uint32_t {
#define EGL_CALL(item, name) name = item,
#include "k17/egl_call_items.inc"
};

// A failed call ends a frame too, and every EGL call that the boundary makes clears the error.
class KeptError {
public:
    KeptError() { yeglToolsExchangeError(error_); }  // the current-state record reports it
    ~KeptError() { yeglToolsExchangeError(error_); }
    KeptError(const KeptError&) = delete;
    KeptError& operator=(const KeptError&) = delete;

private:
    EGLint error_ = yeglToolsExchangeError(EGL_SUCCESS);
};

class TracedCall {
public:
    explicit TracedCall(Item item) : item_(item) {}

    bool logs(LoggingSwitch kind) const { return capturing() && tools_->logging.*kind; }
    bool is_skipped() const { return tools_ && tools_->overrides.skip_calls; }
    bool is_swap_skipped() const { return is_skipped() || (tools_ && tools_->overrides.skip_swap); }

    // The call record.
    template <typename... Fields>
    void record(Fields... fields) const {
        if (!logs(&Logging::calls)) return;
        const auto item = static_cast<uint32_t>(item_);
        tools_->write(record_id(Y3DToolsApi::Egl, Y3DToolsRecordClass::Call, item),
                      y3dToolsDrvGetThreadID(), fields...);
    }

    // These describe an object after a call. A failed call gets no description, whose queries would
    // wipe out its error.
    void describe_display(bool succeeded, EGLDisplay display) const {
        if (succeeded && logs(&Logging::displays)) yeglToolsDumpDisplay(*tools_, display);
    }
    void describe_surface(bool succeeded, EGLDisplay display, EGLSurface surface) const {
        if (succeeded && logs(&Logging::surfaces)) yeglToolsDumpSurface(*tools_, display, surface);
    }
    void describe_context(EGLDisplay display, EGLContext context) const {
        if (context && logs(&Logging::contexts)) yeglToolsDumpContext(*tools_, display, context);
    }
    void describe_image(EGLDisplay display, EGLImageKHR image) const {
        if (image && logs(&Logging::images)) yeglToolsDumpImage(*tools_, display, image);
    }
    void describe_current_state(bool succeeded) const {
        if (succeeded && logs(&Logging::current_state)) yeglToolsLogCurrentState(*tools_);
    }
    void capture(EGLDisplay display, EGLSurface surface) const {
        if (capturing() && tools_->logging.captures_frames())
            yeglToolsCaptureFrame(*tools_, display, surface);
    }

    // The record that an object is about to go.
    void announce_end(LoggingSwitch kind, void (*log)(YeglToolsInstance&, void*),
                      void* object) const {
        if (logs(kind)) log(*tools_, object);
    }

    void end_frame(Y3DToolsFrameDelimiterMask call) const {
        if (!ends_frame(call)) return;
        const KeptError error;
        y3dToolsNewFrame(tools_->hub);
    }

    // A frame that a surface has shown, and that counts towards its rate.
    void end_frame(Y3DToolsFrameDelimiterMask call, EGLDisplay display, EGLSurface surface) const {
        if (!ends_frame(call)) return;
        const KeptError error;
        if (tools_->overrides.wait_at_frame_end) yeglDrvAPI_eglWaitGL();
        if (tools_->overrides.frame_sleep) y3dToolsDrvSleep(kFrameSleepMs);
        yeglToolsDrvNewFrame(tools_.get(), display, surface);
        y3dToolsNewFrame(tools_->hub);
    }

private:
    // The pause before each frame boundary while frame sleep is on.
    static constexpr uint32_t kFrameSleepMs = 1;

    bool capturing() const { return tools_ && tools_->hub->capturing(); }
    bool ends_frame(Y3DToolsFrameDelimiterMask call) const {
        return tools_ && tools_->hub->ends_frame(call);
    }

    std::shared_ptr<YeglToolsInstance> tools_ = find_instance();
    Item item_;
};

}  // namespace k17::trace::egl
