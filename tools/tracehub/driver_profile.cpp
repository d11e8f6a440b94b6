// Hooks with which a driver times its own entries and its resolves.
#include <utility>

#include "hub.h"

namespace k17::trace {
namespace {

// Times are in microseconds. Only the outermost of nested calls or resolves counts.
struct DriverProfile {
    bool enabled = false;
    uint64_t driver_time = 0;
    uint64_t call_start = 0;
    uint64_t resolve_start = 0;
    uint32_t calls_by_type[kDriverProfileSecondApi + 1] = {};  // other types are only recorded
    uint32_t last_type = 0;
    uint32_t call_nesting = 0;
    uint32_t resolve_nesting = 0;
    uint32_t unresolves = 0;
};

constinit std::mutex profile_mutex;
constinit DriverProfile profile;

void y3dToolsDriverProfileClear() { profile = {.enabled = profile.enabled}; }

// An exit finds the nesting at 0 when a connect command has cleared it in mid-call.
bool leave_outermost(uint32_t& nesting) { return nesting > 0 && --nesting == 0; }

}  // namespace

void y3dToolsDriverProfileSetEnabled(bool on) {
    const std::scoped_lock lock(profile_mutex);
    y3dToolsDriverProfileClear();
    profile.enabled = on;
}

}  // namespace k17::trace

using namespace k17::trace;

void y3dToolsDriverProfileEnter(_Y3DToolsDriverProfileAPIType type) {
    const std::scoped_lock lock(profile_mutex);
    if (!profile.enabled || profile.call_nesting++ > 0) return;
    profile.call_start = y3dToolsDrvGetTimeUS();
    profile.last_type = type;
    if (type < std::size(profile.calls_by_type)) ++profile.calls_by_type[type];
}

void y3dToolsDriverProfileExit() {
    const std::scoped_lock lock(profile_mutex);
    if (profile.enabled && leave_outermost(profile.call_nesting))
        profile.driver_time += y3dToolsDrvGetTimeUS() - profile.call_start;
}

void y3dToolsDriverProfileResolveEnter() {
    const std::scoped_lock lock(profile_mutex);
    if (profile.resolve_nesting++ == 0) profile.resolve_start = y3dToolsDrvGetTimeUS();
}

void y3dToolsDriverProfileResolveExit(uint32_t first_word, uint32_t second_word) {
    const ToolsLock keeps_the_hub;
    const std::scoped_lock lock(profile_mutex);
    if (!leave_outermost(profile.resolve_nesting)) return;
    const uint64_t duration = y3dToolsDrvGetTimeUS() - profile.resolve_start;
    const uint32_t unresolves = std::exchange(profile.unresolves, 0);
    const Y3DToolsInstance* hub = y3dToolsGetInstancePtr(nullptr);
    if (hub && hub->capturing() && hub->live.profile_log && !hub->live.per_draw)
        write_hub_record(*hub, hub::kDriverProfile, first_word, second_word, bytes_of(duration),
                         unresolves, 0);
}

void y3dToolsDriverProfileUnresolve() {
    const std::scoped_lock lock(profile_mutex);
    ++profile.unresolves;
}
