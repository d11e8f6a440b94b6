// Fails the C++ allocations of the calling thread on request. A program that uses a watch has its
// own operator new and operator delete, which take their memory from malloc.
#pragma once

namespace k17::test {

// Watches the calling thread while it exists; a thread has one watch at a time.
class NewWatch {
public:
    // With part of a library's file name, only the allocations from that library's own code fail.
    explicit NewWatch(const char* only_library = nullptr);
    ~NewWatch();
    NewWatch(const NewWatch&) = delete;
    NewWatch& operator=(const NewWatch&) = delete;

    const char* const only_library;
    bool exhausted = true;  // every allocation fails
    int refused = 0;        // allocations that failed under the watch
};

}  // namespace k17::test
