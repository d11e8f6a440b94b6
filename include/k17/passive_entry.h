// The entry function of a library that has nothing to set up or tear down.
#pragma once

#include "os/loader.h"

// Defines `entry`, which only switches thread notifications off. Every library needs a copy of its
// own, since the loader tells libraries apart by the address of their entry.
#define K17_PASSIVE_LIBRARY_ENTRY(entry)                                       \
    static BOOL entry(HINSTANCE instance, DWORD reason, void*) {               \
        if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance); \
        return TRUE;                                                           \
    }                                                                          \
    K17_LIBRARY_ENTRY(entry)
