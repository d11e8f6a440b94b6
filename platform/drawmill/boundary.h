// What the exported calls share: no exception leaves them, and no unchecked code enters.
#pragma once

#include <new>

#include "drawmill.h"

namespace k17::drawmill {

// Gives `failure` in place of the result when the heap or GPU memory runs out.
template <class Result, class Work>
Result guarded(Result failure, Work work) {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        return failure;
    }
}

template <class Work>
int32_t guarded(Work work) {
    return guarded<int32_t>(DW_ERROR_OUT_OF_MEMORY, work);
}

template <class Work>
auto guarded_allocation(Work work) {
    return guarded<decltype(work())>(nullptr, work);
}

constexpr bool up_to(int32_t code, int32_t last) { return code >= 0 && code <= last; }

}  // namespace k17::drawmill
