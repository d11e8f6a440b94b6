// A frame boundary: where the PC's commands take effect, and captures start and end.
#include <optional>
#include <utility>

#include "hub.h"
#include "monitor_queue.h"

namespace k17::trace {
namespace {

// A boundary must not wait for another thread's: that one may be asking EGL about a surface whose
// lock this thread holds. Nor may a boundary's own driver calls count as frames.
constinit std::atomic<bool> boundary_under_way = false;

using CallOut = void (*Y3DToolsLibraryTable::*)(void* tools);

const Y3DToolsStateEntry* head_of(Y3DToolsStateEntry* const& list) {
    const ToolsLock lock;
    return list;
}

void call_every_library(const Y3DToolsInstance& hub, CallOut entry) {
    if (hub.egl_tools) (tool_tables.egl.*entry)(hub.egl_tools);
    for (const Y3DToolsStateEntry* es1 = head_of(hub.es1_tools); es1; es1 = es1->next)
        (tool_tables.es1.*entry)(es1->tools);
    for (const Y3DToolsStateEntry* es2 = head_of(hub.es2_tools); es2; es2 = es2->next)
        (tool_tables.es2.*entry)(es2->tools);
}

bool take_flag(bool& flag) {
    const ToolsLock lock;
    return std::exchange(flag, false);
}

// Only the live capture count runs down, so the pending one is taken only when it is new.
std::optional<Y3DToolsSettings> take_pending_settings(Y3DToolsInstance& hub) {
    const ToolsLock lock;
    if (!std::exchange(hub.settings_dirty, false)) return std::nullopt;
    Y3DToolsSettings settings = hub.pending;
    hub.pending.counters_changed = false;
    if (!std::exchange(hub.capture_count_pending, false))
        settings.capture_count = hub.live.capture_count;
    settings.capturing = hub.live.capturing;
    return settings;
}

// Sampling and per-draw profiling share the GPU's counters. Results gathered under another mode
// are thrown away.
void switch_counter_mode(Y3DToolsInstance& hub, const Y3DToolsSettings& next) {
    const Y3DToolsSettings& live = hub.live;
    if (next.per_draw && !live.per_draw) {
        y3dToolsMonitorQueueFlush(*hub.sampling_queue, false);
        y3dToolsSetPerfMonitorEnable(next.per_draw_mode);
    } else if (!next.per_draw && live.per_draw) {
        hub.per_draw_flush_requested = true;
        y3dToolsSetPerfMonitorEnable(next.perf_mode);
    } else if (next.per_draw && next.per_draw_mode != live.per_draw_mode) {
        y3dToolsMonitorQueueFlush(*hub.per_draw_queue, false);
        y3dToolsSetPerfMonitorEnable(next.per_draw_mode);
    }
    if (!next.per_draw && next.sampling && next.perf_mode != live.perf_mode) {
        y3dToolsMonitorQueueFlush(*hub.sampling_queue, false);
        y3dToolsSetPerfMonitorEnable(next.perf_mode);
    }
}

void apply_settings(Y3DToolsInstance& hub, Y3DToolsSettings next) {
    switch_counter_mode(hub, next);
    y3dToolsMonitorQueueSetSlots(*hub.sampling_queue, next.sampling_slots);
    if (next.counters_changed) y3dToolsMonitorQueueFlush(*hub.sampling_queue, false);
    next.counters_changed = false;
    hub.live = next;
}

// The PC sends the libraries' switches ahead of the hub command that relies on them, and the link
// decodes its messages in order. So the hub's settings are taken before the libraries take theirs:
// a capture that starts here finds its call logging switched on, from the first frame.
void sync_settings(Y3DToolsInstance& hub) {
    const std::optional<Y3DToolsSettings> next = take_pending_settings(hub);
    call_every_library(hub, &Y3DToolsLibraryTable::Sync);
    if (next) apply_settings(hub, *next);
}

void process_reset(Y3DToolsInstance& hub) {
    close_capture(hub);
    reset_settings(hub);
    call_every_library(hub, &Y3DToolsLibraryTable::Reset);
    write_hub_record(hub, hub::kResetDone);
    flush_log();
}

void sample_counters(Y3DToolsInstance& hub) {
    if (std::exchange(hub.per_draw_flush_requested, false) || hub.live.per_draw) {
        y3dToolsMonitorQueueFlush(*hub.per_draw_queue, true);
        y3dToolsLogFlushLogBuffer(0, 0);
        return;
    }
    if (!hub.live.sampling) return;
    const uint32_t now = y3dToolsDrvGetTimeMS();
    const uint32_t elapsed = now - hub.slice_start;
    if (elapsed < hub.live.sampling_period) return;

    y3dToolsMonitorQueueEndTimeSlice(hub.sampling_queue);
    y3dToolsMonitorQueueBeginTimeSlice(hub.sampling_queue, hub.slice_id);
    if (hub.egl_tools) tool_tables.egl.DrvUpdateMetrics(hub.egl_tools, elapsed);
    hub.slice_start = now;
    hub.slice_id = hub.slice_id == UINT32_MAX ? 1 : hub.slice_id + 1;
    y3dToolsLogFlushLogBuffer(0, 0);
}

void count_down_capture(Y3DToolsInstance& hub) {
    const bool was_capturing = hub.capturing();
    uint32_t frames_left = hub.live.capture_count;
    if (was_capturing) {
        write_hub_record(hub, hub::kFrameEnd, hub.frame_number);
        if (frames_left != 0 && frames_left != hub::kCaptureForever) --frames_left;
    }
    const bool capturing = frames_left != 0;
    if (capturing != was_capturing)
        write_hub_record(hub, capturing ? hub::kCaptureStarted : hub::kCaptureStopped);
    hub.live.capture_count = frames_left;
    hub.live.capturing = capturing;

    if (capturing) {
        write_hub_record(hub, hub::kFrameStart, hub.frame_number + 1);
        call_every_library(hub, &Y3DToolsLibraryTable::UpdateAPILoggingState);
    }
    if (capturing || was_capturing) flush_log();
}

void end_frame(Y3DToolsInstance& hub) {
    const std::scoped_lock frames(frame_mutex);
    if (take_flag(hub.registration_pending)) {
        y3dToolsYXRegisterWithProfilerApp(&hub);
        call_every_library(hub, &Y3DToolsLibraryTable::YXRegisterWithProfilerApp);
    }
    if (take_flag(hub.reset_pending)) {
        process_reset(hub);
    } else {
        sync_settings(hub);
    }
    sample_counters(hub);
    count_down_capture(hub);
    ++hub.frame_number;
}

}  // namespace
}  // namespace k17::trace

void y3dToolsNewFrame(Y3DToolsInstance* hub) {
    if (!hub || k17::trace::boundary_under_way.exchange(true)) return;
    k17::trace::end_frame(*hub);
    k17::trace::boundary_under_way = false;
}
