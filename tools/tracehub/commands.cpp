// The hub's side of the conversation with the PC: its registration, and the commands it takes.
#include <algorithm>

#include "hub.h"
#include "monitor_queue.h"

namespace k17::trace {
namespace {

constexpr uint32_t kMaxSamplingSlots = 256;

constexpr uint32_t kVersions[] = {hub::kRegistrationVersion, 2, hub::kCommandVersion, 4};

// The PC knows the counter and delimiter commands without being told.
constexpr uint32_t kAdvertisedCommands[] = {hub::kConnect,     hub::kReset,      hub::kCapture,
                                            hub::kStopCapture, hub::kSamplingOn, hub::kSamplingOff,
                                            hub::kPerDrawOn,   hub::kPerDrawOff, hub::kProfileLog};

struct CommandSize {
    uint32_t id;
    uint32_t payload_bytes;
};

constexpr CommandSize kCommandSizes[] = {
    {hub::kConnect, 0},        {hub::kReset, 0},           {hub::kCapture, 4},
    {hub::kStopCapture, 0},    {hub::kSamplingOn, 12},     {hub::kSamplingOff, 0},
    {hub::kSelectCounter, 16}, {hub::kProfileLog, 4},      {hub::kPerDrawOn, 4},
    {hub::kPerDrawOff, 0},     {hub::kFrameDelimiters, 4},
};

bool is_well_formed(const Command& command) {
    const auto* known = std::ranges::find(kCommandSizes, command.id, &CommandSize::id);
    if (known == std::end(kCommandSizes) || known->payload_bytes != command.payload_bytes)
        return false;
    return command.id != hub::kSamplingOn || command.word(1) <= kMaxSamplingSlots;
}

bool is_addressed_to(const Y3DToolsInstance& hub, const Command& command) {
    return command.id == hub::kConnect || command.instance == 0 ||
           command.instance == y3dToolsGetInstanceID(&hub);
}

void connect(Y3DToolsInstance& hub) {
    if (hub.egl_tools) tool_tables.egl.YXSetConnected(hub.egl_tools, 1);
    y3dToolsDriverProfileSetEnabled(true);
    hub.registration_pending = true;
}

void select_counter(Y3DToolsInstance& hub, const Command& command) {
    const auto queue = static_cast<Y3DToolsMonitorQueueId>(command.word(0));
    const auto add = static_cast<uint8_t>(command.word(1));
    if (queue == Y3DToolsMonitorQueueId::PerDraw)
        y3dToolsMonitorQueueSetCounter(*hub.per_draw_queue, add, command.word(2), command.word(3));
    if (queue != Y3DToolsMonitorQueueId::Sampling) return;
    y3dToolsMonitorQueueSetCounter(*hub.sampling_queue, add, command.word(2), command.word(3));
    hub.pending.counters_changed = true;
    hub.settings_dirty = true;
}

void change_setting(Y3DToolsInstance& hub, const Command& command) {
    Y3DToolsSettings& pending = hub.pending;
    switch (command.id) {
    case hub::kCapture:
    case hub::kStopCapture:
        pending.capture_count = command.id == hub::kCapture ? command.word(0) : 0;
        hub.capture_count_pending = true;
        break;
    case hub::kSamplingOn:
        pending.sampling = true;
        pending.sampling_period = command.word(0);
        pending.sampling_slots = command.word(1);
        pending.perf_mode = static_cast<uint8_t>(command.word(2));
        hub.slice_start = 0;  // so the first slice starts at the next boundary
        break;
    case hub::kSamplingOff:
        pending.sampling = false;
        break;
    case hub::kProfileLog:
        pending.profile_log = command.word(0) != 0;
        break;
    case hub::kPerDrawOn:
        pending.per_draw = true;
        pending.per_draw_mode = static_cast<uint8_t>(command.word(0));
        break;
    case hub::kPerDrawOff:
        pending.per_draw = false;
        break;
    case hub::kFrameDelimiters:
        pending.frame_delimiters = command.word(0);
        break;
    }
    hub.settings_dirty = true;
}

bool carry_out(Y3DToolsInstance& hub, const Command& command) {
    if (!is_well_formed(command) || !is_addressed_to(hub, command)) return false;
    if (command.id == hub::kConnect)
        connect(hub);
    else if (command.id == hub::kReset)
        hub.reset_pending = true;
    else if (command.id == hub::kSelectCounter)
        select_counter(hub, command);
    else
        change_setting(hub, command);
    return true;
}

}  // namespace
}  // namespace k17::trace

using namespace k17::trace;

void y3dToolsYXDecodeStream(const void* message, uint32_t length) {
    const ToolsLock lock;
    Y3DToolsInstance* hub = y3dToolsGetInstancePtr(nullptr);
    if (!hub) return;
    for_each_command(message, length, [hub](const Command& next) { return carry_out(*hub, next); });
}

void y3dToolsYXRegisterWithProfilerApp(Y3DToolsInstance* hub) {
    if (!hub || !yxpIsConnectionActive()) return;
    char application[128];
    y3dToolsDrvStrCpy(application, sizeof application, y3dToolsDrvGetAppName());
    write_hub_record(*hub, hub::kVersions, bytes_of(kVersions));
    write_hub_record(*hub, hub::kApplication, bytes_of(application), hub->process_id);
    write_hub_record(*hub, hub::kCommandList, bytes_of(kAdvertisedCommands));
    write_hub_record(*hub, hub::kRegistrationEnd);
    flush_log();
}

void y3dToolsYXDeregisterFromProfilerApp(Y3DToolsInstance* hub) {
    if (!hub || !yxpIsConnectionActive()) return;
    write_hub_record(*hub, hub::kDeregistered);
    flush_log();
}
