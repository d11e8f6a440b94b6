// GPU counters, read per time slice. A slice's results are read only when the ring of monitors has
// come round to it again, so that reading never waits for the GPU.
#pragma once

#include <mutex>
#include <vector>

#include "k17/tracehub.h"

struct Y3DToolsMonitorQueue {
public:
    Y3DToolsMonitorQueue(uint32_t slot_count, Y3DToolsMonitorQueueId id)
        : id_(id), wanted_slots_(slot_count) {}
    ~Y3DToolsMonitorQueue() { drop_monitors(); }

    // Both take effect at the next slice. An `add` other than 0 and 1 changes nothing.
    void set_slots(uint32_t slot_count);
    void set_counter(uint8_t add, uint32_t group, uint32_t counter);
    void reset();

    void begin_slice(uint32_t slice_id);
    void end_slice();
    // Ends and reads every slot.
    void flush(bool log);

private:
    struct Counter {
        uint32_t group, counter;

        bool operator==(const Counter&) const = default;
    };

    enum class State : uint32_t { Idle = 0xf0000001, Running, Ended };

    struct Slot {
        uint32_t monitor = 0;  // stays 0 when no context was current
        uint32_t selected = 0;
        uint32_t time_ms = 0;  // of the start while running, then the duration
        State state = State::Idle;
        uint32_t slice_id = 0;
    };

    Slot make_slot() const;
    void rebuild_ring();
    void drop_monitors();
    void advance(bool flushing, bool log);
    void read(const Slot& slot, bool log);

    const Y3DToolsMonitorQueueId id_;
    std::mutex mutex_;  // commands come on the link thread, slices on any of the application's
    std::vector<Slot> slots_;
    size_t current_ = 0;
    bool slice_open_ = false;
    uint32_t wanted_slots_;
    std::vector<Counter> counters_;
    bool counters_changed_ = false;
    std::vector<uint32_t> results_;
};

namespace k17::trace {

// The driver's switch that makes counters count for the whole GPU.
void y3dToolsSetPerfMonitorEnable(bool on);

}  // namespace k17::trace
