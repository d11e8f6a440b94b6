// What the hub's own files share: the instance, the frame lock and the call-out tables.
#pragma once

#include <mutex>

#include "binding.h"
#include "k17/trace_record.h"

struct Y3DToolsStateEntry {
    void* tools;
    Y3DToolsStateEntry* next;
};

namespace k17::trace {

// Held by a frame boundary, and by whoever takes away what it calls out to.
extern constinit std::recursive_mutex frame_mutex;
// Valid while the hub instance lives.
extern constinit ToolTables tool_tables;

template <typename... Fields>
void write_hub_record(const Y3DToolsInstance& hub, uint32_t id, Fields... fields) {
    write_record(id, y3dToolsGetInstanceID(&hub), fields...);
}

// Both need the frame lock, or an instance that nobody else can reach.
void reset_settings(Y3DToolsInstance& hub);
void close_capture(const Y3DToolsInstance& hub);

// Driver-profile timing. It is off from the hub's creation until a PC connects, and each of these
// starts it afresh.
void y3dToolsDriverProfileSetEnabled(bool on);
inline void y3dToolsDriverProfileInit() { y3dToolsDriverProfileSetEnabled(false); }
inline void y3dToolsDriverProfileShutdown() { y3dToolsDriverProfileSetEnabled(false); }

}  // namespace k17::trace
