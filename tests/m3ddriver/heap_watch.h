// Counts the driver's allocations, and fails one on request. The program's own os_malloc, os_calloc
// and os_free take the place of sysport's, and pass the calls on.
#pragma once

namespace k17::test {

struct HeapWatch {
    long allocations = 0;
    long live_blocks = 0;
    long failing = -1;  // the value of `allocations` at which one fails
};

extern HeapWatch heap;

}  // namespace k17::test
