// Performance counters. The pipeline counts all the time; a monitor reports the difference between
// its begin and its end, and so sees the work of one context only.
#include <cstring>
#include <numeric>
#include <span>
#include <vector>

#include "boundary.h"
#include "context.h"

using namespace k17;
using namespace k17::drawmill;

namespace {

using gpu::Statistics;

struct Counter {
    const char* name;
    uint64_t Statistics::*total;
};

struct Group {
    const char* name;
    std::span<const Counter> counters;
};

constexpr Counter kVertexCounters[] = {
    {"VTX_NO_DRAWS", &Statistics::draws},
    {"VTX_NO_INDICES", &Statistics::indices},
    {"VTX_NO_VERTICES_SHADED", &Statistics::vertices_shaded},
};

constexpr Counter kPrimitiveCounters[] = {
    {"PRIM_NO_PRIMITIVES", &Statistics::primitives},
    {"PRIM_NO_POINTS", &Statistics::points},
    {"PRIM_NO_LINES", &Statistics::lines},
    {"PRIM_NO_TRIANGLES", &Statistics::triangles},
    {"PRIM_NO_CLIPPED", &Statistics::primitives_clipped},
    {"PRIM_NO_CULLED", &Statistics::primitives_culled},
};

constexpr Counter kScanCounters[] = {
    {"SC_NO_PIXELS_PRE_EZ", &Statistics::pixels_covered},
    {"SC_NO_PIXELS_POST_EZ", &Statistics::pixels_past_early_depth},
    {"SC_NO_QUADS_SHADED", &Statistics::quads_shaded},
    {"SC_NO_PIXELS_WRITTEN", &Statistics::pixels_written},
};

constexpr Group kGroups[] = {
    {"VERTICES", kVertexCounters},
    {"PRIMITIVES", kPrimitiveCounters},
    {"SCAN_CONVERSION", kScanCounters},
};

const Group* find_group(uint32_t group) {
    return group < std::size(kGroups) ? &kGroups[group] : nullptr;
}

const Counter* find_counter(uint32_t group, uint32_t counter) {
    const Group* found = find_group(group);
    return found && counter < found->counters.size() ? &found->counters[counter] : nullptr;
}

// Groups and counters are both numbered from 0.
void list_numbers(std::size_t total, int32_t* count, int32_t capacity, uint32_t* numbers) {
    if (count) *count = static_cast<int32_t>(total);
    if (numbers)
        std::iota(numbers, numbers + std::clamp(capacity, 0, static_cast<int32_t>(total)), 0);
}

// As the client receives it.
struct Result {
    uint32_t group;
    uint32_t counter;
    uint64_t value;
};
static_assert(sizeof(Result) == 16);

}  // namespace

struct dw_perfcounter {
    enum class Phase { Idle, Counting, Done };

    std::vector<Result> selected;
    Phase phase = Phase::Idle;
    Statistics at_begin;
};

using Phase = dw_perfcounter::Phase;

void dw_get_perf_monitor_groups(int32_t* count, int32_t capacity, uint32_t* groups) {
    list_numbers(std::size(kGroups), count, capacity, groups);
}

int32_t dw_get_perf_monitor_counters(uint32_t group, int32_t* count, int32_t* max_active,
                                     int32_t capacity, uint32_t* counters) {
    const Group* found = find_group(group);
    const std::size_t total = found ? found->counters.size() : 0;
    list_numbers(total, count, capacity, counters);
    if (max_active) *max_active = static_cast<int32_t>(total);
    return found ? DW_OK : DW_ERROR_INVALID;
}

const char* dw_get_perf_monitor_group_string(uint32_t group) {
    const Group* found = find_group(group);
    return found ? found->name : nullptr;
}

const char* dw_get_perf_monitor_counter_string(uint32_t group, uint32_t counter) {
    const Counter* found = find_counter(group, counter);
    return found ? found->name : nullptr;
}

int32_t dw_get_perf_monitor_counter_info(uint32_t group, uint32_t counter, int32_t info,
                                         void* data) {
    constexpr int32_t kType = DW_COUNTER_UINT64;
    constexpr uint64_t kRange[] = {0, UINT64_MAX};
    if (!find_counter(group, counter) || !up_to(info, DW_COUNTER_INFO_RANGE))
        return DW_ERROR_INVALID;
    if (data && info == DW_COUNTER_INFO_TYPE) std::memcpy(data, &kType, sizeof kType);
    if (data && info == DW_COUNTER_INFO_RANGE) std::memcpy(data, kRange, sizeof kRange);
    return DW_OK;
}

dw_perfcounter* dw_perfcounter_create(dw_context*) { return new (std::nothrow) dw_perfcounter; }

void dw_perfcounter_destroy(dw_context*, dw_perfcounter* monitor) { delete monitor; }

int32_t dw_perfcounter_select(dw_perfcounter* monitor, int32_t enable, int32_t group, int32_t count,
                              const uint32_t* counters) {
    if (!enable && group == DW_ALL_GROUPS) {
        *monitor = {};
        return DW_OK;
    }
    if (count < 0 || (count > 0 && !counters)) return DW_ERROR_INVALID;
    const auto group_number = static_cast<uint32_t>(group);
    const std::span listed(counters, static_cast<std::size_t>(count));
    if (!std::ranges::all_of(
            listed, [&](uint32_t counter) { return find_counter(group_number, counter); })) {
        return DW_ERROR_INVALID;
    }
    monitor->phase = Phase::Idle;
    return guarded([&] {
        for (const uint32_t counter : listed) {
            const auto same = [&](const Result& r) {
                return r.group == group_number && r.counter == counter;
            };
            if (!enable) {
                std::erase_if(monitor->selected, same);
            } else if (std::ranges::none_of(monitor->selected, same)) {
                monitor->selected.push_back({group_number, counter, 0});
            }
        }
        return DW_OK;
    });
}

dw_perfcounter* dw_perfcounter_clear(dw_context*, dw_perfcounter* monitor) {
    monitor->phase = Phase::Idle;
    return monitor;
}

int32_t dw_perfcounter_begin(dw_context* context, dw_perfcounter* monitor, uint32_t) {
    if (monitor->phase == Phase::Counting) return DW_ERROR_INVALID;
    monitor->phase = Phase::Counting;
    monitor->at_begin = context->pipeline.statistics();
    return DW_OK;
}

int32_t dw_perfcounter_end(dw_context* context, dw_perfcounter* monitor, uint32_t) {
    if (monitor->phase != Phase::Counting) return DW_ERROR_INVALID;
    for (Result& result : monitor->selected) {
        const auto total = find_counter(result.group, result.counter)->total;
        result.value = context->pipeline.statistics().*total - monitor->at_begin.*total;
    }
    monitor->phase = Phase::Done;
    return DW_OK;
}

int32_t dw_perfcounter_getdata(dw_context*, dw_perfcounter* monitor, int32_t query, int32_t size,
                               void* data, int32_t* bytes_written) {
    if (!up_to(query, DW_COUNTER_RESULT) || size < 0) return DW_ERROR_INVALID;
    const bool done = monitor->phase == Phase::Done;
    const std::size_t room = data ? size : 0;
    const auto results =
        std::as_bytes(std::span(monitor->selected).first(done ? monitor->selected.size() : 0));
    const auto word =
        static_cast<uint32_t>(query == DW_COUNTER_RESULT_AVAILABLE ? done : results.size());

    std::span<const std::byte> answer =
        std::as_bytes(std::span(&word, room >= sizeof word ? 1 : 0));
    if (query == DW_COUNTER_RESULT)
        answer = results.first(std::min(results.size(), room - room % sizeof(Result)));
    std::ranges::copy(answer, static_cast<std::byte*>(data));
    if (bytes_written) *bytes_written = static_cast<int32_t>(answer.size());
    return DW_OK;
}
