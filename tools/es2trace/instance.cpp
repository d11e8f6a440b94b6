// Creation and release of the tools instance, and what it does at frame boundaries.
#include "instance.h"

#include <optional>

#include "k17/dispatch.h"
#include "os/loader.h"
#include "overrides.h"
#include "records.h"
#include "replacement.h"

namespace k17::trace::es2 {

constinit gl::InstanceSlot<Ygl2ToolsInstance> ygl2ToolsFirstInstance(
    Y3DToolsApi::Es2, y3dToolsAddYGL2ToolsStateEntry, y3dToolsRemoveYGL2ToolsStateEntry);

namespace {

struct ClassRequest {
    uint32_t object_class;
    Request OneShotRequests::*states;
    Request OneShotRequests::*data;  // null for a class without data
};

// Both tables are in the order of serving.
constexpr ClassRequest kClassRequests[] = {
    {kTextureState, &OneShotRequests::textureStatesOnce, &OneShotRequests::textureImagesOnce},
    {kBufferState, &OneShotRequests::bufferStatesOnce, &OneShotRequests::bufferDataOnce},
    {kRenderbufferState, &OneShotRequests::renderbufferStatesOnce,
     &OneShotRequests::renderbufferImagesOnce},
    {kFramebufferState, &OneShotRequests::framebufferStatesOnce, nullptr},
    {kShaderState, &OneShotRequests::shaderStatesOnce, &OneShotRequests::shaderSourcesOnce},
    {kProgramState, &OneShotRequests::programStatesOnce, &OneShotRequests::programSourcesOnce},
};

struct ObjectRequest {
    Request OneShotRequests::*request;
    ObjectWriter write;
};

constexpr ObjectRequest kObjectRequests[] = {
    {&OneShotRequests::textureImagesOf, ygl2ToolsLogTextureImages},
    {&OneShotRequests::bufferDataOf, ygl2ToolsLogBufferData},
    {&OneShotRequests::renderbufferImageOf, ygl2ToolsLogRenderbufferImage},
    {&OneShotRequests::shaderSourceOf, ygl2ToolsLogShaderSource},
    {&OneShotRequests::programSourcesOf, ygl2ToolsDumpProgramObject},
};

struct PendingSettings {
    Ygl2ToolsSettings settings;
    Y3DToolsBuffer replacements;
};

bool pending_connection(const Ygl2ToolsInstance& tools) {
    const ToolsLock lock;
    return tools.connectedPending;
}

// A copy, so that the link thread need not wait while the driver compiles.
std::optional<PendingSettings> take_pending_settings(Ygl2ToolsInstance& tools) {
    const ToolsLock lock;
    if (!std::exchange(tools.settingsChanged, false)) return std::nullopt;
    Y3DToolsBuffer& queue = ygl2ToolsReplacementQueue(tools.programTable);
    PendingSettings pending{tools.pendingSettings, queue};
    queue.Clear();
    return pending;
}

void sync_connection(Ygl2ToolsInstance& tools) {
    const bool connected = pending_connection(tools);
    if (std::exchange(tools.connected, connected) != connected)
        ygl2ToolsYXSetConnected(&tools, connected);
}

void sync_settings(Ygl2ToolsInstance& tools) {
    const std::optional<PendingSettings> pending = take_pending_settings(tools);
    if (!pending) return;
    push_driver_settings(tools, pending->settings);
    work_off_replacements(tools, pending->replacements);
    tools.liveSettings = pending->settings;
}

void sync_logging(Ygl2ToolsInstance& tools) {
    const ToolsLock lock;
    if (!std::exchange(tools.loggingChanged, false)) return;
    OneShotRequests requests = tools.liveLogging.requests;
    move_requests(tools.pendingLogging.requests, requests);
    tools.liveLogging = tools.pendingLogging;
    tools.liveLogging.requests = requests;
}

}  // namespace

K17_PASSIVE_LIBRARY_ENTRY(es2trace_dll_main)

}  // namespace k17::trace::es2

using namespace k17::trace;
using namespace k17::trace::es2;

void* ygl2ToolsInit(void* context) { return ygl2ToolsFirstInstance.init(to_word(context)); }

void ygl2ToolsRelease(void* /*context*/) { ygl2ToolsFirstInstance.release(ygl2ToolsReset); }

void* ygl2ToolsGetInstancePtr(uint32_t /*instance_id*/) {
    return ygl2ToolsFirstInstance.find().get();
}

uint32_t ygl2ToolsGetInstanceID(void* tools) { return instance_of(tools).instanceId; }

void* ygl2ToolsGetY3DToolsPtr(void* tools, Y3DToolsInstance** hub) {
    *hub = instance_of(tools).hub;
    return tools;
}

void ygl2ToolsYXSetConnected(void* tools, int connected) {
    Ygl2ToolsInstance& instance = instance_of(tools);
    instance.liveSettings.overridesDirty = true;
    if (connected == 1) {
        ygl2ToolsJumpTableSelectTarget(k17::dispatch::kShimTarget);
        ygl2ToolsSaveRenderState(instance);
    } else {
        ygl2ToolsApplyRenderOverrides(instance, true);
        select_current_program(instance.programTable, false);
        ygl2ToolsJumpTableSelectTarget(k17::dispatch::kDriverTarget);
    }
}

// Whatever needs the driver stays pending until a boundary at which a context is current.
void ygl2ToolsSync(void* tools) {
    Ygl2ToolsInstance& instance = instance_of(tools);
    if (has_context()) {
        if (instance.registration_owed) ygl2ToolsYXRegisterWithProfilerApp(tools);
        sync_connection(instance);
        sync_settings(instance);
        select_current_program(instance.programTable,
                               instance.connected && instance.liveSettings.useReplacementPrograms);
    }
    sync_logging(instance);
}

// Overrides that are in force stay in the driver.
void ygl2ToolsReset(void* tools) {
    Ygl2ToolsInstance& instance = instance_of(tools);
    ygl2ToolsRevertReplacement(instance.programTable, kEveryProgram);
    const ToolsLock lock;
    instance.liveSettings = instance.pendingSettings = {};
    instance.liveLogging = instance.pendingLogging = {};
    instance.settingsChanged = instance.loggingChanged = false;
}

void ygl2ToolsUpdateAPILoggingState(void* tools) {
    if (!has_context()) return;
    Ygl2ToolsInstance& instance = instance_of(tools);
    const OneShotRequests requests = std::exchange(instance.liveLogging.requests, {});
    const Reading reading(instance.stateReader);
    for (const ClassRequest& row : kClassRequests) {
        const bool states = (requests.*row.states).wanted;
        const bool data = row.data && (requests.*row.data).wanted;
        if (states || data) ygl2ToolsLogObjectClass(instance, row.object_class, states, data);
    }
    for (const ObjectRequest& row : kObjectRequests)
        if (const Request& request = requests.*row.request; request.wanted)
            row.write(instance, request.argument);
    if (requests.dumpGroupsOnce.wanted) ygl2ToolsDumpStateGroups(instance);
}

// The hub samples the counters of ES 2.0 itself.
void ygl2ToolsDrvUpdateMetrics(void* /*tools*/, uint32_t /*elapsed_ms*/) {}
