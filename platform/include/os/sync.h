// Critical sections, mutexes, events, waits and interlocked operations.
#pragma once

#include "os/base.h"

// A recursive lock that is private to the process.
struct CRITICAL_SECTION {
    alignas(8) unsigned char opaque[64];
};

K17_API void InitializeCriticalSection(CRITICAL_SECTION* section);
K17_API void DeleteCriticalSection(CRITICAL_SECTION* section);
K17_API void EnterCriticalSection(CRITICAL_SECTION* section);
K17_API void LeaveCriticalSection(CRITICAL_SECTION* section);

class CriticalSectionLock {
public:
    explicit CriticalSectionLock(CRITICAL_SECTION* section) : section_(section) {
        EnterCriticalSection(section_);
    }
    ~CriticalSectionLock() { LeaveCriticalSection(section_); }
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

private:
    CRITICAL_SECTION* section_;
};

// A recursive lock, common to all processes of the device that use the name. It is released when
// its holder's process dies.
K17_API HANDLE CreateMutexW(void* security, BOOL initially_owned, const wchar_t* name);
K17_API BOOL ReleaseMutex(HANDLE mutex);

inline constexpr DWORD EVENT_RESET = 2;
inline constexpr DWORD EVENT_SET = 3;

// Events are private to the process: the name must be null.
K17_API HANDLE CreateEventW(void* security, BOOL manual_reset, BOOL signalled, const wchar_t* name);
K17_API BOOL EventModify(HANDLE event, DWORD operation);
inline BOOL SetEvent(HANDLE event) { return EventModify(event, EVENT_SET); }

inline constexpr DWORD INFINITE = 0xFFFFFFFF;
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

// Waits for a mutex, an event or the end of a thread.
K17_API DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);

// Increment and decrement answer the new value, the others the old one.
K17_API LONG InterlockedIncrement(LONG* word);
K17_API LONG InterlockedDecrement(LONG* word);
K17_API LONG InterlockedExchange(LONG* word, LONG value);
K17_API LONG InterlockedCompareExchange(LONG* word, LONG exchange, LONG comparand);
K17_API LONG InterlockedExchangeAdd(LONG* word, LONG addend);
