// The EGL tools' side of the conversation with the PC: their registration and their commands.
#include <algorithm>

#include "instance.h"

namespace k17::trace::egl {
namespace {

constexpr uint32_t kRecordVersions[] = {kRegistrationVersion, 1, kCommandVersion, 2,
                                        kCallVersion,         3};

constexpr uint32_t kAdvertisedCommands[] = {
    kSelectShims,  kLogCalls,     kLogCurrentState, kLogDisplays,          kLogSurfaces,
    kCaptureColor, kCaptureDepth, kCaptureStencil,  kLogContexts,          kLogImages,
    kSkipCalls,    kSkipSwap,     kWaitAtFrameEnd,  kOverrideSwapInterval, kFrameSleep,
    kFrameRate};

template <typename Settings>
struct Switch {
    uint32_t command;
    Live<bool> Settings::*field;
};

constexpr Switch<Logging> kLoggingSwitches[] = {
    {kLogCalls, &Logging::calls},         {kLogCurrentState, &Logging::current_state},
    {kLogDisplays, &Logging::displays},   {kLogSurfaces, &Logging::surfaces},
    {kCaptureColor, &Logging::color},     {kCaptureDepth, &Logging::depth},
    {kCaptureStencil, &Logging::stencil}, {kLogContexts, &Logging::contexts},
    {kLogImages, &Logging::images},       {kFrameRate, &Logging::frame_rate},
};

constexpr Switch<Overrides> kOverrideSwitches[] = {
    {kSkipCalls, &Overrides::skip_calls},
    {kSkipSwap, &Overrides::skip_swap},
    {kWaitAtFrameEnd, &Overrides::wait_at_frame_end},
    {kOverrideSwapInterval, &Overrides::swap_interval_on},
    {kFrameSleep, &Overrides::frame_sleep},
};

// Answers whether the command is one of the switches.
template <typename Settings, size_t kCount>
bool set_switch(const Switch<Settings> (&switches)[kCount], const Command& command,
                Settings& pending, bool& dirty) {
    const auto* found = std::ranges::find(switches, command.id, &Switch<Settings>::command);
    if (found == std::end(switches)) return false;
    pending.*found->field = command.word(0) != 0;
    dirty = true;
    return true;
}

bool carry_out(YeglToolsInstance& tools, const Command& command) {
    if (command.id == kReserved) return true;
    const uint32_t words = command.id == kOverrideSwapInterval ? 2 : 1;
    if (command.payload_bytes != words * sizeof(uint32_t)) return false;

    if (command.id == kSelectShims) {
        yeglToolsYXSetConnected(&tools, command.word(0) != 0);
        return true;
    }
    if (command.id == kOverrideSwapInterval)
        tools.pending_overrides.swap_interval = static_cast<uint8_t>(command.word(1));
    return set_switch(kLoggingSwitches, command, tools.pending_logging, tools.logging_dirty) ||
           set_switch(kOverrideSwitches, command, tools.pending_overrides, tools.overrides_dirty);
}

const char* current_display_string(EGLint name) {
    const EGLDisplay display = yeglDrvAPI_eglGetCurrentDisplay();
    const char* text = yeglDrvAPI_eglQueryString(display, name);
    if (!text) yeglDrvAPI_eglGetError();  // not the application's error
    return text;
}

}  // namespace
}  // namespace k17::trace::egl

using namespace k17::trace;
using namespace k17::trace::egl;

void yeglToolsYXDecodeStream(const void* message, uint32_t length) {
    for_each_command(message, length, [](const Command& command) {
        if (api_of(command.id) != Y3DToolsApi::Egl ||
            class_of(command.id) != Y3DToolsRecordClass::Command)
            return false;
        const ToolsLock lock;  // keeps the instance from being released
        void* tools = yeglToolsGetInstancePtr(command.instance);
        return !tools || carry_out(instance_of(tools), command);
    });
}

void yeglToolsYXRegisterWithProfilerApp(void* tools) {
    if (!yxpIsConnectionActive()) return;
    const YeglToolsInstance& instance = instance_of(tools);
    DriverInfo info{instance.id(), y3dToolsGetInstanceID(instance.hub)};
    y3dToolsDrvStrCpy(info.vendor, sizeof info.vendor, current_display_string(EGL_VENDOR));
    y3dToolsDrvStrCpy(info.version, sizeof info.version, current_display_string(EGL_VERSION));
    const PaddedText extensions(current_display_string(EGL_EXTENSIONS));

    instance.write(kVersions, bytes_of(kRecordVersions));
    instance.write(kDriverInfo, bytes_of(info), extensions.text, extensions.padding);
    instance.write(kCommandList, bytes_of(kAdvertisedCommands));
    instance.write(kMetricList, kFrameRate);
    flush_log();
}

void yeglToolsYXDeregisterFromProfilerApp(void* tools) {
    if (!yxpIsConnectionActive()) return;
    instance_of(tools).write(kDeregistered);
    flush_log();
}
