// A library for the loader's tests. It refuses to attach while PROBE_REFUSES is set.
#include <cstdlib>

#include "os/loader.h"

static constinit int* notifications = nullptr;

// From now on, counts each notification in counts[reason].
K17_API void probe_watch(int* counts) { notifications = counts; }

static BOOL probe_main(HINSTANCE, DWORD reason, void*) {
    if (notifications) ++notifications[reason];
    return reason != DLL_PROCESS_ATTACH || !std::getenv("PROBE_REFUSES");
}

K17_LIBRARY_ENTRY(probe_main)
