// The ES 2.0 tools instance, and the control entries that es2core and the hub call.
#pragma once

#include "glshim/instance.h"
#include "glshim/texture_overrides.h"
#include "k17/es2_trace_format.h"
#include "program_table.h"
#include "settings.h"

namespace k17::trace::es2 {

// Locks, outermost first: the hub's, the program table's, the state reader's.
struct Ygl2ToolsInstance : gl::ShimInstance {
    using ShimInstance::ShimInstance;

    // Written by commands, under the global tools lock.
    bool settingsChanged = false;
    bool loggingChanged = false;
    bool connectedPending = false;
    Ygl2ToolsSettings pendingSettings;
    Ygl2ToolsLogging pendingLogging;

    // Changed only at frame boundaries.
    Ygl2ToolsSettings liveSettings;
    Ygl2ToolsLogging liveLogging;
    bool connected = false;
    bool registration_owed = false;  // it was due while no context was current
    gl::TextureOverrider texture_overrider;

    Ygl2ToolsSavedState savedState;
    Ygl2ToolsStateReader stateReader;
    Ygl2ToolsProgramTable programTable{*this};
};

// The library's only instance, which serves every thread.
extern constinit gl::InstanceSlot<Ygl2ToolsInstance> ygl2ToolsFirstInstance;

// The control entries take their instance as the hub knows it.
inline Ygl2ToolsInstance& instance_of(void* tools) {
    return *static_cast<Ygl2ToolsInstance*>(tools);
}

// Adds the pending one-shot requests to those not yet served, and forgets them.
void move_requests(OneShotRequests& pending, OneShotRequests& live);

}  // namespace k17::trace::es2

K17_API void* ygl2ToolsInit(void* context);
K17_API void ygl2ToolsRelease(void* context);

// The entries of Y3DToolsLibraryTable.
#define TOOLS_CONTROL_ENTRY(result, name, parameters) K17_API result ygl2Tools##name parameters;
#include "k17/tools_control_entries.inc"
