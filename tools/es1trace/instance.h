// The ES 1.1 tools instance: what the profiler has asked of ES 1.1, and what is kept to answer it.
#pragma once

#include "counters.h"
#include "glshim/instance.h"
#include "glshim/texture_overrides.h"
#include "k17/es1_trace_format.h"
#include "overrides.h"

namespace k17::trace::es1 {

// The kinds of object of which the next captured frame starts with a full dump.
struct DumpRequests {
    bool textures = false;
    bool buffers = false;
    bool renderbuffers = false;
    bool framebuffers = false;
};

struct YglToolsInstance : gl::ShimInstance {
    using ShimInstance::ShimInstance;

    // Under the global tools lock, because commands write them.
    bool overrides_pending = false;
    YglToolsOverrideSettings pending_overrides;
    bool logging_pending = false;
    YglToolsLoggingSettings pending_logging;
    bool connected_pending = false;
    Counters counters;

    // Changed at frame boundaries, and read by shims without a lock.
    YglToolsOverrideSettings overrides;
    YglToolsLoggingSettings logging;

    // Only frame boundaries touch these. What is owed waits for one with a current context.
    DumpRequests dump_requests;
    bool connected = false;
    bool registration_owed = false;
    bool texture_push_owed = false;
    gl::TextureOverrider texture_overrider;

    YglToolsShadowState shadow;
};

extern constinit gl::InstanceSlot<YglToolsInstance> instance_slot;

// The control entries take their instance as the hub knows it.
inline YglToolsInstance& instance_of(void* tools) { return *static_cast<YglToolsInstance*>(tools); }

}  // namespace k17::trace::es1

// `which` names the driver, as for yglToolsLoadDriver. Null when tracing cannot start.
K17_API void* yglToolsInit(void* context, int which);
K17_API void yglToolsRelease(void* context);

// The entries of Y3DToolsLibraryTable.
#define TOOLS_CONTROL_ENTRY(result, name, parameters) K17_API result yglTools##name parameters;
#include "k17/tools_control_entries.inc"
