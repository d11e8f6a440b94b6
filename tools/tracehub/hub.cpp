// The hub instance: its creation and release, and the tools instances that it knows.
#include "hub.h"

#include <new>
#include <utility>

#include "log_stream.h"
#include "monitor_queue.h"
#include "os/loader.h"

namespace k17::trace {

constinit std::recursive_mutex frame_mutex;
constinit ToolTables tool_tables = {};

namespace {

constexpr uint32_t kPerDrawSlots = 4;

constinit Y3DToolsInstance* process_hub = nullptr;  // under the global tools lock

void destroy(Y3DToolsInstance* hub) {
    for (Y3DToolsStateEntry* entry : {hub->es1_tools, hub->es2_tools})
        while (entry) delete std::exchange(entry, entry->next);
    y3dToolsMonitorQueueDestroy(hub->sampling_queue);
    y3dToolsMonitorQueueDestroy(hub->per_draw_queue);
    delete hub;
}

Y3DToolsInstance* create() {
    auto* hub = new (std::nothrow) Y3DToolsInstance;
    if (!hub) return nullptr;
    hub->process_id = y3dToolsDrvGetProcessID();
    hub->sampling_queue =
        y3dToolsMonitorQueueCreate(hub->live.sampling_slots, Y3DToolsMonitorQueueId::Sampling);
    hub->per_draw_queue =
        y3dToolsMonitorQueueCreate(kPerDrawSlots, Y3DToolsMonitorQueueId::PerDraw);
    if (!hub->sampling_queue || !hub->per_draw_queue) {
        destroy(hub);
        return nullptr;
    }
    reset_settings(*hub);
    y3dToolsLogReset();
    yxpRegisterCB(link_key(Y3DToolsApi::Hub));
    y3dToolsDriverProfileInit();
    return hub;
}

// Answers whether that was the last reference. The link thread has ended when this returns.
bool drop_reference(Y3DToolsInstance* hub) {
    const std::scoped_lock frames(frame_mutex);
    const ToolsLock lock;
    if (hub != process_hub || --hub->references > 0) return false;
    process_hub = nullptr;
    y3dToolsDriverProfileShutdown();
    close_capture(*hub);
    yxpDeregisterCB(link_key(Y3DToolsApi::Hub));
    y3dToolsLogRelease();
    reset_settings(*hub);
    destroy(hub);
    return true;
}

Y3DToolsStateEntry*& link_to(Y3DToolsStateEntry*& head, const void* tools) {
    Y3DToolsStateEntry** link = &head;
    while (*link && (*link)->tools != tools) link = &(*link)->next;
    return *link;
}

using ToolsList = Y3DToolsStateEntry* Y3DToolsInstance::*;

// Called inside eglMakeCurrent, whose locks a boundary on another thread may be waiting for: so not
// under the frame lock. A new head does not disturb a walk that has begun.
void add_tools(Y3DToolsInstance* hub, ToolsList list, void* tools) {
    const ToolsLock lock;
    if (!hub || link_to(hub->*list, tools)) return;
    if (auto* entry = new (std::nothrow) Y3DToolsStateEntry{tools, hub->*list}) hub->*list = entry;
}

void remove_tools(Y3DToolsInstance* hub, ToolsList list, void* tools) {
    if (!hub) return;
    const std::scoped_lock frames(frame_mutex);
    const ToolsLock lock;
    Y3DToolsStateEntry*& link = link_to(hub->*list, tools);
    if (link) delete std::exchange(link, link->next);
}

}  // namespace

K17_PASSIVE_LIBRARY_ENTRY(hub_dll_main)

void reset_settings(Y3DToolsInstance& hub) {
    const Y3DToolsSettings defaults;
    {
        const ToolsLock lock;
        hub.pending = defaults;
        hub.settings_dirty = hub.capture_count_pending = false;
        hub.slice_start = 0;
    }
    hub.per_draw_flush_requested = false;
    y3dToolsMonitorQueueReset(*hub.sampling_queue);
    y3dToolsMonitorQueueSetSlots(*hub.sampling_queue, defaults.sampling_slots);
    y3dToolsMonitorQueueReset(*hub.per_draw_queue);
    y3dToolsSetPerfMonitorEnable(false);
    hub.live = defaults;
}

void close_capture(const Y3DToolsInstance& hub) {
    if (!hub.capturing()) return;
    write_hub_record(hub, hub::kFrameEnd, hub.frame_number);
    write_hub_record(hub, hub::kCaptureStopped);
}

}  // namespace k17::trace

using namespace k17::trace;

Y3DToolsInstance* y3dToolsInit() {
    const ToolsLock lock;
    if (process_hub) {
        ++process_hub->references;
        return process_hub;
    }
    if (!y3dToolsBindToolLibraries()) return nullptr;
    y3dToolsCopyLibraryTables(&tool_tables.egl, &tool_tables.es1, &tool_tables.es2);
    process_hub = create();
    if (!process_hub) y3dToolsUnbindToolLibraries();
    return process_hub;
}

void y3dToolsRelease(Y3DToolsInstance* hub) {
    if (!hub || !drop_reference(hub)) return;
    const ToolsLock lock;
    if (!process_hub) y3dToolsUnbindToolLibraries();  // else another thread has made a new one
}

Y3DToolsInstance* y3dToolsGetInstancePtr(const Y3DToolsInstance* hub) {
    const ToolsLock lock;
    return !hub || hub == process_hub ? process_hub : nullptr;
}

uint32_t y3dToolsGetInstanceID(const Y3DToolsInstance* hub) { return to_word(hub); }

void y3dToolsSetYEGLToolsPtr(Y3DToolsInstance* hub, void* tools) {
    if (!hub) return;
    const std::scoped_lock frames(frame_mutex);
    const ToolsLock lock;
    hub->egl_tools = tools;
    // A PC that is already listening can have sent its connect command by now. Without the shims no
    // frame boundary would ever answer it.
    if (tools && hub->registration_pending) tool_tables.egl.YXSetConnected(tools, 1);
}

void y3dToolsAddYGLToolsStateEntry(Y3DToolsInstance* hub, void* tools) {
    add_tools(hub, &Y3DToolsInstance::es1_tools, tools);
}

void y3dToolsAddYGL2ToolsStateEntry(Y3DToolsInstance* hub, void* tools) {
    add_tools(hub, &Y3DToolsInstance::es2_tools, tools);
}

void y3dToolsRemoveYGLToolsStateEntry(Y3DToolsInstance* hub, void* tools) {
    remove_tools(hub, &Y3DToolsInstance::es1_tools, tools);
}

void y3dToolsRemoveYGL2ToolsStateEntry(Y3DToolsInstance* hub, void* tools) {
    remove_tools(hub, &Y3DToolsInstance::es2_tools, tools);
}
