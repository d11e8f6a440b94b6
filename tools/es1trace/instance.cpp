// The life of the tools instance, and the control entries that the hub calls at frame boundaries.
#include "instance.h"

#include "k17/dispatch.h"
#include "object_dumps.h"
#include "os/loader.h"

namespace k17::trace::es1 {
namespace {

using Logging = YglToolsLoggingSettings;

// A new size alone pushes nothing: it reaches the driver with the next change of the filters.
void take_overrides(YglToolsInstance& tools) {
    tools.texture_push_owed |= tools.pending_overrides.filter != tools.overrides.filter;
    tools.overrides = tools.pending_overrides;
}

void take_logging(YglToolsInstance& tools) {
    const auto comes_on = [&](LoggingSwitch kind) {
        return tools.pending_logging.*kind && !(tools.logging.*kind);
    };
    DumpRequests& requests = tools.dump_requests;
    requests.textures |= comes_on(&Logging::textures) || comes_on(&Logging::texture_images);
    requests.buffers |= comes_on(&Logging::buffers) || comes_on(&Logging::buffer_data);
    requests.renderbuffers |= comes_on(&Logging::renderbuffers);
    requests.framebuffers |= comes_on(&Logging::framebuffers);
    tools.logging = tools.pending_logging;
}

void take_pending_settings(YglToolsInstance& tools) {
    const ToolsLock lock;
    if (std::exchange(tools.overrides_pending, false)) take_overrides(tools);
    if (std::exchange(tools.logging_pending, false)) take_logging(tools);
}

void sync_counters(YglToolsInstance& tools) {
    const ToolsLock lock;
    if (std::exchange(tools.counters.selection_pending, false))
        yglToolsApplyCounterSelection(tools);
}

void sync_connection(YglToolsInstance& tools) {
    const bool wanted = [&] {
        const ToolsLock lock;
        return tools.connected_pending;
    }();
    if (std::exchange(tools.connected, wanted) != wanted) yglToolsYXSetConnected(&tools, wanted);
}

// Shims that stayed selected would swallow every call once the driver is unloaded.
void shut_down(void* tools) {
    if (instance_of(tools).connected) yglToolsYXSetConnected(tools, false);
    yglToolsReset(tools);
}

}  // namespace

K17_PASSIVE_LIBRARY_ENTRY(ygl_dll_main)

constinit gl::InstanceSlot<YglToolsInstance> instance_slot(Y3DToolsApi::Es1,
                                                           y3dToolsAddYGLToolsStateEntry,
                                                           y3dToolsRemoveYGLToolsStateEntry);

}  // namespace k17::trace::es1

using namespace k17::trace;
using namespace k17::trace::es1;

void* yglToolsInit(void* context, int which) {
    return yglToolsLoadDriver(which) ? instance_slot.init(to_word(context)) : nullptr;
}

void yglToolsRelease(void*) {
    if (instance_slot.release(shut_down)) yglToolsUnloadDriver();
}

void* yglToolsGetInstancePtr(uint32_t) { return instance_slot.find().get(); }

uint32_t yglToolsGetInstanceID(void* tools) { return instance_of(tools).instanceId; }

void* yglToolsGetY3DToolsPtr(void* tools, Y3DToolsInstance** hub) {
    *hub = instance_of(tools).hub;
    return tools;
}

void yglToolsSync(void* instance) {
    YglToolsInstance& tools = instance_of(instance);
    take_pending_settings(tools);
    if (!has_current_context()) return;
    if (tools.registration_owed) yglToolsYXRegisterWithProfilerApp(instance);
    if (std::exchange(tools.texture_push_owed, false)) yglToolsPushTextureOverrides(tools);
    sync_counters(tools);
    sync_connection(tools);
}

// Overrides that have been pushed stay in the driver until the next push, or the disconnect.
void yglToolsReset(void* instance) {
    YglToolsInstance& tools = instance_of(instance);
    const ToolsLock lock;
    yglToolsResetCounters(tools);
    tools.overrides = tools.pending_overrides = {};
    tools.logging = tools.pending_logging = {};
    tools.overrides_pending = tools.logging_pending = tools.texture_push_owed = false;
    tools.dump_requests = {};
}

void yglToolsUpdateAPILoggingState(void* instance) {
    if (!has_current_context()) return;
    YglToolsInstance& tools = instance_of(instance);
    const DumpRequests requests = std::exchange(tools.dump_requests, {});
    if (requests.textures) yglToolsDumpAllTextures(tools);
    if (requests.buffers) yglToolsDumpAllBuffers(tools);
    if (requests.renderbuffers) yglToolsDumpAllRenderbuffers(tools);
    if (requests.framebuffers) yglToolsDumpAllFramebuffers(tools);
}

void yglToolsYXSetConnected(void* instance, int connected) {
    YglToolsInstance& tools = instance_of(instance);
    if (connected == 1) {
        yglToolsSelectDriverTarget(k17::dispatch::kShimTarget);
        if (has_current_context()) yglToolsReadInitialState(tools);
    } else {
        yglToolsApplyStateOverrides(tools, ApplyMode::RestoreApplication);
        yglToolsSelectDriverTarget(k17::dispatch::kDriverTarget);
    }
    tools.overrides.dirty = true;
}

void yglToolsDrvUpdateMetrics(void* tools, uint32_t) {
    const ToolsLock lock;
    if (has_current_context()) step_monitors(instance_of(tools));
}
