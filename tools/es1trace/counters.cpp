// Steps the monitor ring, and turns its results into records.
#include "counters.h"

#include <new>

#include "instance.h"

namespace k17::trace::es1 {
namespace {

using Slot = YglToolsMonitorSlot;
using State = Slot::State;

void select_counter(const Slot& slot, GLboolean on, const YglToolsCounterNode& node) {
    driver().glSelectPerfMonitorCountersTVX(slot.monitor, on, node.group, 1, &node.counter);
}

void create_monitors(Counters& counters) {
    for (Slot& slot : counters.slots) {
        driver().glGenPerfMonitorsTVX(1, &slot.monitor);
        for (const YglToolsCounterNode& node : counters.active) select_counter(slot, GL_TRUE, node);
    }
    counters.monitors_created = true;
}

void begin(Slot& slot) {
    driver().glBeginPerfMonitorTVX(slot.monitor);
    slot.state = State::Running;
    slot.time_ms = y3dToolsDrvGetTimeMS();
}

void end(Slot& slot) {
    driver().glEndPerfMonitorTVX(slot.monitor);
    slot.state = State::Ended;
    slot.time_ms = y3dToolsDrvGetTimeMS() - slot.time_ms;
}

// Takes a value off the front, unless it does not fit.
template <typename T>
bool take(std::span<const GLuint>& words, T& value) {
    if (words.size_bytes() < sizeof value) return false;
    std::memcpy(&value, words.data(), sizeof value);
    words = words.subspan(sizeof value / sizeof(GLuint));
    return true;
}

// An unknown type ends the walk, since the length of its entry is unknown too.
bool take_result(std::span<const GLuint>& words, CounterResult& result) {
    if (!take(words, result.group) || !take(words, result.counter)) return false;
    GLenum type = 0;
    driver().glGetPerfMonitorCounterInfoTVX(result.group, result.counter, GL_COUNTER_TYPE_TVX,
                                            &type);
    const auto take_as = [&](CounterValueType wire_type, auto& value) {
        result.type = wire_type;
        return take(words, value);
    };
    switch (type) {
    case GL_UNSIGNED_INT:
        return take_as(CounterValueType::Unsigned32, result.value32);
    case GL_UNSIGNED_INT64_TVX:
        return take_as(CounterValueType::Unsigned64, result.value64);
    case GL_FLOAT:
        return take_as(CounterValueType::Float, result.float_value);
    case GL_PERCENTAGE_TVX:
        return take_as(CounterValueType::Percentage, result.float_value);
    default:
        return false;
    }
}

// The words lie in `scratch`.
std::span<const GLuint> fetch_results(GLuint monitor, Y3DToolsBuffer& scratch) {
    const auto get = driver().glGetPerfMonitorCounterDataTVX;
    GLuint size = 0;
    get(monitor, GL_PERFMON_RESULT_SIZE_TVX, sizeof size, &size, nullptr);
    const std::span<GLuint> words = gl::zeroed_scratch<GLuint>(scratch, size / sizeof(GLuint));
    if (words.empty()) return {};
    GLint written = 0;
    get(monitor, GL_PERFMON_RESULT_TVX, static_cast<GLsizei>(words.size_bytes()), words.data(),
        &written);
    return words.first(std::min<size_t>(words.size(), written / sizeof(GLuint)));
}

void read_results(const YglToolsInstance& tools, Slot& slot) {
    slot.state = State::Idle;
    Y3DToolsBuffer scratch;
    for (auto words = fetch_results(slot.monitor, scratch); !words.empty();) {
        CounterResult result{.elapsed_ms = slot.time_ms};
        if (!take_result(words, result)) return;
        // Selecting it anew makes the monitor forget the value.
        select_counter(slot, GL_FALSE, {result.group, result.counter});
        select_counter(slot, GL_TRUE, {result.group, result.counter});
        tools.write(kCounterResult, bytes_of(result));
    }
}

void stop_monitors(YglToolsInstance& tools) {
    Counters& counters = tools.counters;
    if (!std::exchange(counters.monitors_created, false)) return;
    const HiddenErrors hidden;
    for (Slot& slot : counters.slots) {
        if (slot.state == State::Running) end(slot);
        if (slot.state == State::Ended) read_results(tools, slot);
        driver().glDeletePerfMonitorsTVX(1, &slot.monitor);
        slot = {};
    }
    counters.current_slot = 0;
}

}  // namespace

void yglToolsApplyCounterSelection(YglToolsInstance& tools) {
    stop_monitors(tools);
    try {
        tools.counters.active = tools.counters.requested;
    } catch (const std::bad_alloc&) {
        tools.counters.active.clear();  // sampling nothing, rather than letting the failure out
    }
}

void yglToolsResetCounters(YglToolsInstance& tools) {
    tools.counters.requested.clear();
    tools.counters.active.clear();
    if (has_current_context())
        stop_monitors(tools);
    else
        tools.counters.selection_pending = true;
}

void step_monitors(YglToolsInstance& tools) {
    Counters& counters = tools.counters;
    if (counters.active.empty()) return;
    const HiddenErrors hidden;  // the counters are whatever the profiler named
    if (!counters.monitors_created) create_monitors(counters);

    if (Slot& slot = counters.slots[counters.current_slot]; slot.state == State::Running) {
        end(slot);
        counters.current_slot = (counters.current_slot + 1) % counters.slots.size();
    }
    Slot& oldest = counters.slots[counters.current_slot];
    if (oldest.state == State::Ended) read_results(tools, oldest);
    begin(oldest);
}

}  // namespace k17::trace::es1
