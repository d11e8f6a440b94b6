// CPU timers: sums of the time between start and end calls, per counter.
#include <algorithm>
#include <new>

#include "k17/sysport.h"
#include "os/file.h"
#include "os/thread.h"

namespace {

int64_t now() {
    LARGE_INTEGER ticks;
    QueryPerformanceCounter(&ticks);
    return ticks.QuadPart;
}

}  // namespace

static_assert(sizeof(void*) != 4 || sizeof(os_cpu_timer_set) == 12 * 4);

os_cpu_timer_set* os_cpuTimerInit(int count, int delay_ms, int length_ms) {
    // Counted in totals, so that os_calloc sees an overflow.
    constexpr size_t kRecordTotals =
        (sizeof(os_cpu_timer_set) + sizeof(int64_t) - 1) / sizeof(int64_t);
    if (count < 0) return nullptr;
    auto* block = static_cast<int64_t*>(os_calloc(kRecordTotals + count, sizeof(int64_t)));
    if (!block) return nullptr;
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    const int64_t start = now() + delay_ms * frequency.QuadPart / 1000;
    return new (block) os_cpu_timer_set{.count = count,
                                        .window_start = start,
                                        .window_end = start + length_ms * frequency.QuadPart / 1000,
                                        .frequency = frequency.QuadPart,
                                        .totals = block + kRecordTotals};
}

void os_cpuTimerStart(os_cpu_timer_set* set) {
    const int64_t ticks = now();
    if (set->depth++ == 0 && set->window_start <= ticks && ticks <= set->window_end) {
        set->active = 1;
        set->window_start = ticks;
    }
}

void os_cpuTimerEnd(os_cpu_timer_set* set, int index) {
    if (--set->depth != 0 || !set->active) return;
    if (index >= 0 && index < set->count) set->totals[index] += now() - set->window_start;
    set->active = 0;
}

void os_cpuTimerPrint(const os_cpu_timer_set* set, const char* const* names, const char* path) {
    if (std::all_of(set->totals, set->totals + set->count,
                    [](int64_t total) { return total == 0; }))
        return;
    std::FILE* file = DeviceFileOpen(path, "w");
    if (!file) return;
    std::fputs("counter_name, milliseconds\n", file);
    for (int i = 0; i < set->count; ++i) {
        std::fprintf(file, "%s, %d\n", names[i],
                     static_cast<int32_t>(set->totals[i] * 1000 / set->frequency));
    }
    std::fputs("\n\n\n", file);
    std::fclose(file);
}
