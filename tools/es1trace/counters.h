// Samples GPU counters with a ring of monitors, so that reading a result never waits for the GPU.
// The callers hold the global tools lock.
#pragma once

#include <array>
#include <vector>

#include "driver.h"

namespace k17::trace::es1 {

struct YglToolsInstance;

struct YglToolsCounterNode {
    bool operator==(const YglToolsCounterNode&) const = default;

    GLuint group;
    GLuint counter;
};

struct YglToolsMonitorSlot {
    enum class State : uint32_t { Idle = 0xf0000001, Running, Ended };

    GLuint monitor = 0;
    State state = State::Idle;
    uint32_t time_ms = 0;  // of the start while running, then the duration
};

// The monitors of the ring. A slot is read when the ring comes round to it again.
inline constexpr size_t kMonitorSlots = 4;

struct Counters {
    bool selection_pending = false;
    std::vector<YglToolsCounterNode> requested;
    std::vector<YglToolsCounterNode> active;
    size_t current_slot = 0;
    std::array<YglToolsMonitorSlot, kMonitorSlots> slots;
    bool monitors_created = false;
};

// These two need a current context.
void yglToolsApplyCounterSelection(YglToolsInstance& tools);
void step_monitors(YglToolsInstance& tools);

// Without a current context, the monitors stop at the next frame boundary that has one.
void yglToolsResetCounters(YglToolsInstance& tools);

}  // namespace k17::trace::es1
