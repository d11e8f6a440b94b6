// The frame rate of each surface: frames are counted as they end, and reported once per time slice.
#include <algorithm>
#include <new>
#include <utility>

#include "instance.h"

namespace {

constexpr uint32_t kMsPerSecond = 1000;

}  // namespace

using namespace k17::trace::egl;

void yeglToolsDrvNewFrame(void* tools, EGLDisplay display, EGLSurface surface) {
    YeglToolsInstance& instance = instance_of(tools);
    const std::scoped_lock lock(instance.mutex);
    auto& counters = instance.frame_counters;
    auto counter = std::ranges::find_if(counters, [&](const YeglFrameCounter& candidate) {
        return candidate.display == display && candidate.surface == surface;
    });
    if (counter == counters.end()) {
        try {
            counter = counters.insert(counters.begin(), {display, surface});
        } catch (const std::bad_alloc&) {
            return;  // the surface's frames go uncounted until there is memory for it
        }
    }
    ++counter->frames;
}

// Frames of a slice that took no measurable time count towards the next.
void yeglToolsDrvUpdateMetrics(void* tools, uint32_t elapsed_ms) {
    YeglToolsInstance& instance = instance_of(tools);
    if (!instance.logging.frame_rate || elapsed_ms == 0) return;
    const std::scoped_lock lock(instance.mutex);
    for (YeglFrameCounter& counter : instance.frame_counters) {
        const uint32_t frames =
            counter.frames - std::exchange(counter.frames_at_last_metric, counter.frames);
        instance.write(kFrameRate, counter.surface,
                       static_cast<float>(frames * kMsPerSecond) / static_cast<float>(elapsed_ms));
    }
}
