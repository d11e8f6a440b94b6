// The one implementation behind the services of k17/os_services.inc, and what it asks of the layer
// that links it.
#pragma once

#include <array>
#include <atomic>
#include <optional>

#include "k17/os_types.h"
#include "os/sync.h"

struct os_mutex {
    enum class Kind : int32_t { Unnamed, Named } kind;
    HANDLE handle;             // named only
    CRITICAL_SECTION section;  // unnamed only
};

namespace k17::services {

#define OS_SERVICE(result, name, parameters, arguments) result name parameters;
#include "k17/os_services.inc"

struct Allocator {
    void* (*allocate)(size_t size);
    void (*release)(void* block);
};

struct Layer {
    Allocator mutex_records;
    Allocator library_records;
    size_t longest_library_name;  // also of an entry's name
};

// Defined by sysport and by kernport.
extern const Layer layer;

inline constexpr size_t kLongestObjectName = 255;

using WideName = std::array<wchar_t, MAX_PATH>;
// Nothing when the name is null, longer than `longest` or not valid text.
std::optional<WideName> widen(const char* name, size_t longest);

// What the services that answer a status give.
inline constexpr int kSucceeded = 0;
inline constexpr int kFailed = -1;

constexpr int status(bool succeeded) { return succeeded ? kSucceeded : kFailed; }

extern os_stats statistics;

// A load and a store: a locked addition would cost more than the allocation that it counts.
inline void count(uint64_t& counter, int64_t amount = 1) {
    std::atomic_ref word(counter);
    word.store(word.load(std::memory_order_relaxed) + amount, std::memory_order_relaxed);
}

// Sizes count as signed 32-bit numbers.
inline void count_allocation(size_t size) {
    count(statistics.allocations);
    count(statistics.bytes_allocated, static_cast<int32_t>(size));
}

inline void count_shared_allocation(size_t size) {
    count(statistics.shared_allocations);
    count(statistics.shared_bytes, static_cast<int32_t>(size));
}

// A named mutex that is created at its first use.
class SyncBlock {
public:
    constexpr explicit SyncBlock(const char* name) : name_(name) {}

    int start();
    int end();
    int free();

private:
    const char* name_;
    std::atomic<os_mutex*> mutex_ = nullptr;
};

}  // namespace k17::services
