// Counts the driver's allocations, and fails them on request. A program that uses a watch has its
// own os_malloc, os_calloc, os_realloc and os_free, which pass the calls on to sysport's.
#pragma once

#include <cstdint>
#include <set>

namespace k17::test {

// Watches the calling thread while it exists; a thread has one watch at a time.
class HeapWatch {
public:
    // With part of a library's file name, only the requests from that library's own code count.
    explicit HeapWatch(const char* only_library = nullptr);
    ~HeapWatch();
    HeapWatch(const HeapWatch&) = delete;
    HeapWatch& operator=(const HeapWatch&) = delete;

    const char* const only_library;
    int requests = 0;
    int failing_request = 0;  // counted from 1
    bool exhausted = false;   // every request fails
    // A heap that holds this many blocks: a request fails while as many are live.
    std::size_t most_live = SIZE_MAX;
    std::set<void*> live;  // allocated under the watch, and not freed since
};

}  // namespace k17::test
