// The mutex behind EGL's global lock.
//
// Every entry takes the global lock twice, as its call begins and as it ends, almost always with
// no other thread in the way. So taking and leaving the lock are one atomic instruction each while
// nobody waits, and a thread that must wait sleeps on the lock word until it is woken.
#pragma once

#include <atomic>
#include <cstdint>

namespace k17::egl {

class GlobalMutex {
public:
    constexpr GlobalMutex() = default;
    GlobalMutex(const GlobalMutex&) = delete;
    GlobalMutex& operator=(const GlobalMutex&) = delete;

    void lock() {
        uint32_t free = kFree;
        if (!state_.compare_exchange_strong(free, kHeld, std::memory_order_acquire)) lock_waiting();
    }

    void unlock() {
        if (state_.exchange(kFree, std::memory_order_release) == kHeldAndWaitedFor)
            state_.notify_one();
    }

private:
    static constexpr uint32_t kFree = 0;
    static constexpr uint32_t kHeld = 1;
    static constexpr uint32_t kHeldAndWaitedFor = 2;

    // Marks the lock as waited for before each sleep, so that whoever leaves it wakes a sleeper.
    // A thread that takes it here takes it in that state too: it cannot know whether others
    // still sleep, and waking one too many costs only a spurious wake.
    [[gnu::noinline]] void lock_waiting() {
        while (state_.exchange(kHeldAndWaitedFor, std::memory_order_acquire) != kFree)
            state_.wait(kHeldAndWaitedFor, std::memory_order_relaxed);
    }

    std::atomic<uint32_t> state_ = kFree;
};

}  // namespace k17::egl
