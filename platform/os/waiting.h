// Waiting on a condition with the platform's time-outs.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "os/sync.h"

namespace k17os {

template <class Condition>
bool wait_for(std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
              DWORD milliseconds, Condition condition) {
    if (milliseconds != INFINITE) {
        return changed.wait_for(lock, std::chrono::milliseconds(milliseconds), condition);
    }
    changed.wait(lock, condition);
    return true;
}

}  // namespace k17os
