// What the tools libraries use in place of the platform.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "k17/tracehub.h"
#include "os/loader.h"
#include "os/sync.h"
#include "os/thread.h"

void* y3dToolsDrvMalloc(size_t size) { return std::malloc(size); }

void* y3dToolsDrvCalloc(size_t size) { return std::calloc(1, size); }

void y3dToolsDrvFree(void* block) { std::free(block); }

void y3dToolsDrvStrCpy(char* target, size_t size, const char* source) {
    if (size == 0 || !target || !source) return;
    for (size_t i = 0; i < size - 1; ++i) target[i] = *source ? *source++ : '\0';
    target[size - 1] = '\0';
}

const char* y3dToolsDrvGetAppName() {
    static thread_local char name[MAX_PATH];
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    const auto narrow = [](wchar_t unit) { return unit < 0x80 ? static_cast<char>(unit) : '?'; };
    *std::transform(path, path + length, name, narrow) = '\0';
    return name;
}

uint32_t y3dToolsDrvGetProcessID() { return GetCurrentProcessId(); }

uint32_t y3dToolsDrvGetThreadID() { return GetCurrentThreadId(); }

uint64_t y3dToolsDrvGetCPUTickCount() {
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    return count.QuadPart;
}

uint32_t y3dToolsDrvGetTimeMS() { return GetTickCount(); }

uint64_t y3dToolsDrvGetTimeUS() {
    static const uint64_t frequency = [] {
        LARGE_INTEGER ticks_per_second;
        QueryPerformanceFrequency(&ticks_per_second);
        return ticks_per_second.QuadPart;
    }();
    return y3dToolsDrvGetCPUTickCount() * 1'000'000 / frequency;
}

void* y3dToolsDrvAllocCritSect() {
    auto* section = new (std::nothrow) CRITICAL_SECTION;
    if (section) InitializeCriticalSection(section);
    return section;
}

void y3dToolsDrvFreeCritSect(void* section) {
    if (!section) return;
    DeleteCriticalSection(static_cast<CRITICAL_SECTION*>(section));
    delete static_cast<CRITICAL_SECTION*>(section);
}

void y3dToolsDrvEnterCritSect(void* section) {
    if (section) EnterCriticalSection(static_cast<CRITICAL_SECTION*>(section));
}

void y3dToolsDrvExitCritSect(void* section) {
    if (section) LeaveCriticalSection(static_cast<CRITICAL_SECTION*>(section));
}

void y3dToolsDrvSleep(uint32_t ms) { Sleep(ms); }

void DebugPrint(const char* /*format*/, ...) {}
