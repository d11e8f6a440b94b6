// Drives es2core's performance monitors, and turns their results into counter samples.
#include "monitor_queue.h"

#include <algorithm>
#include <span>

#include "binding.h"
#include "k17/trace_record.h"

using namespace k17::trace;

namespace {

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
    if (results.size() < 2) return false;
    sample.group = results[0];
    sample.counter = results[1];
    const ValueFormat format = format_of(driver, sample.group, sample.counter);
    if (results.size() < 2 + format.words) return false;
    sample.type = format.type;
    sample.value = 0;
    std::memcpy(&sample.value, results.data() + 2, format.words * sizeof(uint32_t));
    results = results.subspan(2 + format.words);
    return true;
}

// The driver, if it may be asked about this monitor now.
const DriverEntries* driver_for(uint32_t monitor) { return monitor ? current_driver() : nullptr; }

}  // namespace

void Y3DToolsMonitorQueue::set_slots(uint32_t slot_count) {
    const std::scoped_lock lock(mutex_);
    wanted_slots_ = slot_count;
}

void Y3DToolsMonitorQueue::set_counter(uint8_t add, uint32_t group, uint32_t counter) {
    const std::scoped_lock lock(mutex_);
    const auto listed = std::ranges::find(counters_, Counter{group, counter});
    if (add == 1 && listed == counters_.end())
        counters_.push_back({group, counter});
    else if (add == 0 && listed != counters_.end())
        counters_.erase(listed);
    else
        return;
    counters_changed_ = true;
}

void Y3DToolsMonitorQueue::reset() {
    const std::scoped_lock lock(mutex_);
    drop_monitors();
    counters_.clear();
    counters_changed_ = false;
}

void Y3DToolsMonitorQueue::begin_slice(uint32_t slice_id) {
    const std::scoped_lock lock(mutex_);
    if (slice_open_ || counters_.empty()) return;
    rebuild_ring();
    if (slots_.empty()) return;

    Slot& slot = slots_[current_];
    slot.state = State::Running;
    slot.slice_id = slice_id;
    if (const DriverEntries* driver = driver_for(slot.monitor)) {
        driver->select_counters(slot.monitor, GL_FALSE, 0, 0, nullptr);  // drops its old results
        driver->begin_monitor(slot.monitor);
    }
    slot.time_ms = y3dToolsDrvGetTimeMS();
    slice_open_ = true;
}

void Y3DToolsMonitorQueue::end_slice() {
    const std::scoped_lock lock(mutex_);
    if (!slice_open_ || counters_.empty()) return;
    advance(false, true);
    slice_open_ = false;
}

void Y3DToolsMonitorQueue::flush(bool log) {
    const std::scoped_lock lock(mutex_);
    for (size_t i = 0; i < slots_.size(); ++i) advance(true, log);
    current_ = 0;
    slice_open_ = false;
}

Y3DToolsMonitorQueue::Slot Y3DToolsMonitorQueue::make_slot() const {
    Slot slot;
    const DriverEntries* driver = current_driver();
    if (driver) driver->gen_monitors(1, &slot.monitor);
    if (!slot.monitor) return slot;
    for (const auto& [group, counter] : counters_)
        driver->select_counters(slot.monitor, GL_TRUE, group, 1, &counter);
    slot.selected = static_cast<uint32_t>(counters_.size());
    return slot;
}

// A ring that only has to grow keeps its monitors, and the results that wait in them.
void Y3DToolsMonitorQueue::rebuild_ring() {
    if (counters_changed_ || slots_.size() > wanted_slots_) drop_monitors();
    while (slots_.size() < wanted_slots_) slots_.push_back(make_slot());
    counters_changed_ = false;
}

void Y3DToolsMonitorQueue::drop_monitors() {
    for (const Slot& slot : slots_) {
        const DriverEntries* driver = driver_for(slot.monitor);
        if (!driver) continue;
        if (slot.state == State::Running) driver->end_monitor(slot.monitor);
        driver->delete_monitors(1, &slot.monitor);
    }
    slots_.clear();
    current_ = 0;
    slice_open_ = false;
}

void Y3DToolsMonitorQueue::advance(bool flushing, bool log) {
    Slot& slot = slots_[current_];
    const bool running = slot.state == State::Running;
    if (running) {
        if (const DriverEntries* driver = driver_for(slot.monitor))
            driver->end_monitor(slot.monitor);
        slot.time_ms = y3dToolsDrvGetTimeMS() - slot.time_ms;
        slot.state = State::Ended;
    }
    if (running || (flushing && slot.state == State::Idle))
        current_ = (current_ + 1) % slots_.size();

    Slot& oldest = slots_[current_];
    if (oldest.state != State::Ended) return;
    oldest.state = State::Idle;
    read(oldest, log);
}

void Y3DToolsMonitorQueue::read(const Slot& slot, bool log) {
    const DriverEntries* driver = slot.selected ? current_driver() : nullptr;
    if (!driver) return;
    GLuint size = 0;
    GLint written = 0;
    driver->get_counter_data(slot.monitor, GL_PERFMON_RESULT_SIZE_TVX, sizeof size, &size,
                             &written);
    results_.resize(size / sizeof(uint32_t));
    if (results_.empty()) return;
    written = 0;
    driver->get_counter_data(slot.monitor, GL_PERFMON_RESULT_TVX,
                             static_cast<GLsizei>(elements_of(results_).size), results_.data(),
                             &written);
    if (static_cast<GLuint>(written) != size || !log) return;

    Y3DToolsCounterSample sample{id_, slot.time_ms, slot.time_ms * uint64_t{1000}, slot.slice_id};
    std::span<const uint32_t> results = results_;
    for (uint32_t i = 0; i < slot.selected && take_result(*driver, results, sample); ++i)
        write_record(hub::kCounterSample, 0, bytes_of(sample));
}

void k17::trace::y3dToolsSetPerfMonitorEnable(bool on) {
    if (const DriverEntries* driver = current_driver())
        (on ? driver->enable : driver->disable)(GL_PERFMON_GLOBAL_MODE_TVX);
}

void y3dToolsMonitorQueueBeginTimeSlice(Y3DToolsMonitorQueue* queue, uint32_t slice_id) {
    if (queue) queue->begin_slice(slice_id);
}

void y3dToolsMonitorQueueEndTimeSlice(Y3DToolsMonitorQueue* queue) {
    if (queue) queue->end_slice();
}
