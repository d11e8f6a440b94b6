// Drives es2core's performance monitors, and turns their results into counter samples.
#include "monitor_queue.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <span>
#include <vector>

#include "binding.h"
#include "k17/trace_record.h"

struct Y3DToolsMonitorQueue {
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

    const Y3DToolsMonitorQueueId id;
    uint32_t wanted_slots;
    std::mutex mutex;  // commands come on the link thread, slices on any of the application's
    std::vector<Slot> slots;
    size_t current = 0;
    bool slice_open = false;
    std::vector<Counter> counters;
    bool counters_changed = false;
    std::vector<uint32_t> results;
};

namespace k17::trace {
namespace {

using Counter = Y3DToolsMonitorQueue::Counter;
using Slot = Y3DToolsMonitorQueue::Slot;
using State = Y3DToolsMonitorQueue::State;

constexpr uint64_t kUsPerMs = 1000;
// Each result starts with its group and its counter, and then holds the value.
constexpr size_t kResultIdWords = 2;

struct ValueFormat {
    GLenum driver_type;
    Y3DToolsCounterValueType type;
    size_t words;
};

constexpr ValueFormat kValueFormats[] = {
    {GL_UNSIGNED_INT, Y3DToolsCounterValueType::Unsigned32, 1},
    {GL_UNSIGNED_INT64_TVX, Y3DToolsCounterValueType::Unsigned64, 2},
    {GL_FLOAT, Y3DToolsCounterValueType::Float, 1},
    {GL_PERCENTAGE_TVX, Y3DToolsCounterValueType::Percentage, 1},
};

// An unknown type keeps the driver's code, and has no value.
ValueFormat format_of(const DriverEntries& driver, uint32_t group, uint32_t counter) {
    GLenum type = 0;
    driver.get_counter_info(group, counter, GL_COUNTER_TYPE_TVX, &type);
    const auto* known = std::ranges::find(kValueFormats, type, &ValueFormat::driver_type);
    if (known != std::end(kValueFormats)) return *known;
    return {type, static_cast<Y3DToolsCounterValueType>(type), 0};
}

// Takes one {group, counter, value} off the front, unless it does not fit.
bool take_result(const DriverEntries& driver, std::span<const uint32_t>& results,
                 Y3DToolsCounterSample& sample) {
    if (results.size() < kResultIdWords) return false;
    sample.group = results[0];
    sample.counter = results[1];
    const ValueFormat format = format_of(driver, sample.group, sample.counter);
    if (results.size() < kResultIdWords + format.words) return false;
    sample.type = format.type;
    sample.value = 0;
    std::memcpy(&sample.value, results.data() + kResultIdWords, format.words * sizeof(uint32_t));
    results = results.subspan(kResultIdWords + format.words);
    return true;
}

// The driver, if it may be asked about this monitor now.
const DriverEntries* driver_for(uint32_t monitor) { return monitor ? current_driver() : nullptr; }

Slot make_slot(const Y3DToolsMonitorQueue& queue) {
    Slot slot;
    const DriverEntries* driver = current_driver();
    if (driver) driver->gen_monitors(1, &slot.monitor);
    if (!slot.monitor) return slot;
    for (const auto& [group, counter] : queue.counters)
        driver->select_counters(slot.monitor, GL_TRUE, group, 1, &counter);
    slot.selected = static_cast<uint32_t>(queue.counters.size());
    return slot;
}

void y3dToolsMonitorQueueDropMonitors(Y3DToolsMonitorQueue& queue) {
    for (const Slot& slot : queue.slots) {
        const DriverEntries* driver = driver_for(slot.monitor);
        if (!driver) continue;
        if (slot.state == State::Running) driver->end_monitor(slot.monitor);
        driver->delete_monitors(1, &slot.monitor);
    }
    queue.slots.clear();
    queue.current = 0;
    queue.slice_open = false;
}

// A ring that only has to grow keeps its monitors, and the results that wait in them. Without
// memory for the ring it stays as it is, to be built at a later slice; no monitor is made first.
void rebuild_ring(Y3DToolsMonitorQueue& queue) {
    if (queue.counters_changed || queue.slots.size() > queue.wanted_slots)
        y3dToolsMonitorQueueDropMonitors(queue);
    try {
        queue.slots.reserve(queue.wanted_slots);
    } catch (const std::bad_alloc&) {
        return;
    }
    while (queue.slots.size() < queue.wanted_slots) queue.slots.push_back(make_slot(queue));
    queue.counters_changed = false;
}

void read_slot(Y3DToolsMonitorQueue& queue, const Slot& slot, bool log) {
    const DriverEntries* driver = slot.selected ? current_driver() : nullptr;
    if (!driver) return;
    GLuint size = 0;
    GLint written = 0;
    driver->get_counter_data(slot.monitor, GL_PERFMON_RESULT_SIZE_TVX, sizeof size, &size,
                             &written);
    try {
        queue.results.resize(size / sizeof(uint32_t));
    } catch (const std::bad_alloc&) {
        return;  // the slot's sample is lost, as one that is not ready would be
    }
    if (queue.results.empty()) return;
    written = 0;
    driver->get_counter_data(slot.monitor, GL_PERFMON_RESULT_TVX,
                             static_cast<GLsizei>(elements_of(queue.results).size),
                             queue.results.data(), &written);
    if (static_cast<GLuint>(written) != size || !log) return;

    Y3DToolsCounterSample sample{queue.id, slot.time_ms, slot.time_ms * kUsPerMs, slot.slice_id};
    std::span<const uint32_t> results = queue.results;
    for (uint32_t i = 0; i < slot.selected && take_result(*driver, results, sample); ++i)
        write_record(hub::kCounterSample, 0, bytes_of(sample));
}

void advance(Y3DToolsMonitorQueue& queue, bool flushing, bool log) {
    Slot& slot = queue.slots[queue.current];
    const bool running = slot.state == State::Running;
    if (running) {
        if (const DriverEntries* driver = driver_for(slot.monitor))
            driver->end_monitor(slot.monitor);
        slot.time_ms = y3dToolsDrvGetTimeMS() - slot.time_ms;
        slot.state = State::Ended;
    }
    if (running || (flushing && slot.state == State::Idle))
        queue.current = (queue.current + 1) % queue.slots.size();

    Slot& oldest = queue.slots[queue.current];
    if (oldest.state != State::Ended) return;
    oldest.state = State::Idle;
    read_slot(queue, oldest, log);
}

}  // namespace

Y3DToolsMonitorQueue* y3dToolsMonitorQueueCreate(uint32_t slot_count, Y3DToolsMonitorQueueId id) {
    return new (std::nothrow) Y3DToolsMonitorQueue{id, slot_count};
}

void y3dToolsMonitorQueueDestroy(Y3DToolsMonitorQueue* queue) {
    if (queue) y3dToolsMonitorQueueDropMonitors(*queue);
    delete queue;
}

void y3dToolsMonitorQueueSetSlots(Y3DToolsMonitorQueue& queue, uint32_t slot_count) {
    const std::scoped_lock lock(queue.mutex);
    queue.wanted_slots = slot_count;
}

void y3dToolsMonitorQueueSetCounter(Y3DToolsMonitorQueue& queue, uint8_t add, uint32_t group,
                                    uint32_t counter) {
    const std::scoped_lock lock(queue.mutex);
    const auto listed = std::ranges::find(queue.counters, Counter{group, counter});
    if (add == 1 && listed == queue.counters.end()) {
        try {
            queue.counters.push_back({group, counter});
        } catch (const std::bad_alloc&) {
            return;  // as if the counter had not been asked for
        }
    } else if (add == 0 && listed != queue.counters.end())
        queue.counters.erase(listed);
    else
        return;
    queue.counters_changed = true;
}

void y3dToolsMonitorQueueReset(Y3DToolsMonitorQueue& queue) {
    const std::scoped_lock lock(queue.mutex);
    y3dToolsMonitorQueueDropMonitors(queue);
    queue.counters.clear();
    queue.counters_changed = false;
}

void y3dToolsMonitorQueueFlush(Y3DToolsMonitorQueue& queue, bool log) {
    const std::scoped_lock lock(queue.mutex);
    for (size_t i = 0; i < queue.slots.size(); ++i) advance(queue, true, log);
    queue.current = 0;
    queue.slice_open = false;
}

void y3dToolsSetPerfMonitorEnable(bool on) {
    if (const DriverEntries* driver = current_driver())
        (on ? driver->enable : driver->disable)(GL_PERFMON_GLOBAL_MODE_TVX);
}

}  // namespace k17::trace

using namespace k17::trace;

void y3dToolsMonitorQueueBeginTimeSlice(Y3DToolsMonitorQueue* queue, uint32_t slice_id) {
    if (!queue) return;
    const std::scoped_lock lock(queue->mutex);
    if (queue->slice_open || queue->counters.empty()) return;
    rebuild_ring(*queue);
    if (queue->slots.empty()) return;

    Slot& slot = queue->slots[queue->current];
    slot.state = State::Running;
    slot.slice_id = slice_id;
    if (const DriverEntries* driver = driver_for(slot.monitor)) {
        driver->select_counters(slot.monitor, GL_FALSE, 0, 0, nullptr);  // drops its old results
        driver->begin_monitor(slot.monitor);
    }
    slot.time_ms = y3dToolsDrvGetTimeMS();
    queue->slice_open = true;
}

void y3dToolsMonitorQueueEndTimeSlice(Y3DToolsMonitorQueue* queue) {
    if (!queue) return;
    const std::scoped_lock lock(queue->mutex);
    if (!queue->slice_open || queue->counters.empty()) return;
    advance(*queue, false, true);
    queue->slice_open = false;
}
