// Processes, threads, thread-local slots and clocks.
#pragma once

#include "os/base.h"

K17_API DWORD GetCurrentProcessId();
// Never 0, and never used again for another thread of the process.
K17_API DWORD GetCurrentThreadId();

using LPTHREAD_START_ROUTINE = DWORD (*)(void* parameter);

// The handle is signalled once the thread has ended. Closing it earlier lets the thread run on.
K17_API HANDLE CreateThread(void* security, DWORD stack_size, LPTHREAD_START_ROUTINE entry,
                            void* parameter, DWORD flags, DWORD* thread_id);
K17_API void Sleep(DWORD milliseconds);

inline constexpr DWORD TLS_FUNCALLOC = 0;
inline constexpr DWORD TLS_FUNCFREE = 1;
inline constexpr DWORD TLS_MINIMUM_AVAILABLE = 64;
inline constexpr DWORD TLS_OUT_OF_INDEXES = 0xFFFFFFFF;

// Allocates a slot, which then reads as null on every thread, or frees one (answering a BOOL).
K17_API DWORD TlsCall(DWORD operation, DWORD slot);
// Null for a slot that is not allocated.
K17_API void* TlsGetValue(DWORD slot);
K17_API BOOL TlsSetValue(DWORD slot, void* value);

struct LARGE_INTEGER {
    int64_t QuadPart;
};

// Milliseconds since the system started.
K17_API DWORD GetTickCount();
// The counter runs at 1 MHz.
K17_API BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
K17_API BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
