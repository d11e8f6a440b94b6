// Allocation routing, the registry settings behind it, and sysport's process attach and detach.
#include "router.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "k17/os_scoped.h"
#include "membucket.h"
#include "os/loader.h"
#include "os/memory.h"
#include "os/registry.h"
#include "private_heap.h"
#include "services.h"

namespace {

constexpr int32_t kDefaultRegionSize = 32 << 20;
constexpr int32_t kDefaultThreshold = 16 << 10;
constexpr int32_t kLowestThreshold = 128;
constexpr int32_t kMinimumExtension = 128 << 10;
constexpr size_t kLargestBlock = INT32_MAX;
constexpr wchar_t kSettingsKey[] = L"Drivers\\Builtin\\GL\\SharedHeapSettings";
constexpr wchar_t kProcessesKey[] = L"Drivers\\Builtin\\GL\\SharedHeapSettings\\Processes";
// The buffer for the executable's path, in characters; a longer path is cut short.
constexpr size_t kExecutablePathLength = 80;
constexpr char kBucketLockName[] = "{5CB33C67-6305-4db6-8704-626F96A73B3B}";  // one for the system

// One for the whole system.
struct SharedSection {
    bool initialised;
    int32_t system_threshold;
    membucket_descriptor bucket;
};

// The process's view of the shared heap; constant once the first allocation has set it up.
struct SharedHeap {
    os_mutex* lock;  // stays open until the process ends
    membucket_descriptor* bucket;
    size_t threshold;
    uintptr_t base;
    size_t size;

    bool holds(const void* block) const { return reinterpret_cast<uintptr_t>(block) - base < size; }
};

// Both are null before process attach and after detach.
constinit os_heap* heap = nullptr;
constinit os_mutex* heap_lock = nullptr;

bool os_reg_query_value(const wchar_t* path, const wchar_t* name, void* buffer, DWORD size) {
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, 0, &key) != ERROR_SUCCESS) return false;
    const LONG result = RegQueryValueExW(key, name, nullptr, nullptr, buffer, &size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

int32_t read_setting(const wchar_t* path, const wchar_t* name, int32_t fallback) {
    int32_t value = 0;
    return os_reg_query_value(path, name, &value, sizeof value) ? value : fallback;
}

void initialise_system(SharedSection& section) {
    section.system_threshold =
        std::max(kLowestThreshold,
                 read_setting(kSettingsKey, L"SharedHeapAllocThreshold", kDefaultThreshold));
    membucket_reserve(&section.bucket,
                      read_setting(kSettingsKey, L"SharedHeapSize", kDefaultRegionSize));
    section.initialised = true;
}

int32_t os_load_process_threshold(int32_t system_threshold) {
    wchar_t executable[kExecutablePathLength] = {};
    GetModuleFileNameW(nullptr, executable, std::size(executable));
    return std::max(kLowestThreshold, read_setting(kProcessesKey, executable, system_threshold));
}

// Kept out of line, so that the test of the guard stays in every allocation.
[[gnu::noinline]] SharedHeap join_shared_heap() {
    static constinit SharedSection unshared = {};
    auto* section =
        static_cast<SharedSection*>(MapSharedSection(L"sysport", sizeof(SharedSection)));
    if (!section) section = &unshared;

    os_mutex* mutex = os_mutex_create(kBucketLockName);
    k17::OsLock lock(mutex);
    if (!section->initialised) initialise_system(*section);
    membucket_descriptor& bucket = section->bucket;
    return {.lock = mutex,
            .bucket = &bucket,
            .threshold = static_cast<size_t>(os_load_process_threshold(section->system_threshold)),
            .base = reinterpret_cast<uintptr_t>(bucket.base),
            .size = bucket.base ? static_cast<size_t>(bucket.size) : 0};
}

// Other threads wait here until the first one has finished. A call would cost as much as the
// private heap's own work.
[[gnu::always_inline]] inline const SharedHeap& shared_heap() {
    static const SharedHeap joined = join_shared_heap();
    return joined;
}

// Runs a call of the private heap under its lock.
template <class Result, class... Parameters, class... Arguments>
Result on_private_heap(Result (*call)(os_heap*, Parameters...), Arguments... arguments) {
    if (!heap) return Result();
    CriticalSectionLock lock(&heap_lock->section);
    return call(heap, static_cast<Parameters>(arguments)...);
}

bool build_private_heap() {
    void* arena = std::malloc(os_heap::kSmallestArena);
    heap_lock = os_mutex_create(nullptr);
    heap = heap_lock ? os_heap_init(arena, os_heap::kSmallestArena) : nullptr;
    if (!heap) {
        std::free(arena);
        return false;
    }
    os_heap_set_grow(heap, 0, kMinimumExtension, os_heap_grow_cb, os_heap_release_cb);
    return true;
}

void destroy_private_heap() {
    os_heap* dying = std::exchange(heap, nullptr);
    os_mutex_free(std::exchange(heap_lock, nullptr));
    if (dying) os_heap_destroy(dying);
    std::free(dying);
}

BOOL os_dll_main(HINSTANCE, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH) return build_private_heap();
    if (reason == DLL_PROCESS_DETACH) destroy_private_heap();
    return TRUE;
}

}  // namespace

K17_LIBRARY_ENTRY(os_dll_main)

void* os_alloc_route(size_t size) {
    const SharedHeap& shared = shared_heap();
    if (size > kLargestBlock) return nullptr;
    if (size >= shared.threshold) {
        k17::OsLock lock(shared.lock);
        if (void* block = membucket_alloc(shared.bucket, static_cast<int32_t>(size))) return block;
    }
    return on_private_heap(os_heap_alloc, size);
}

void os_free_route(void* block) {
    if (!block) return;
    const SharedHeap& shared = shared_heap();
    if (!shared.holds(block)) return on_private_heap(os_heap_release_one, block);
    k17::OsLock lock(shared.lock);
    membucket_free(shared.bucket, block);
}

void* os_calloc_route(size_t count, size_t size) {
    if (count == 0 || size == 0 || count > kLargestBlock / size) return nullptr;
    size *= count;
    if (size < shared_heap().threshold) return on_private_heap(os_heap_calloc, size);
    void* block = os_alloc_route(size);
    return block ? std::memset(block, 0, size) : nullptr;
}

void* os_realloc_route(void* block, size_t size) {
    if (size == 0) {
        os_free_route(block);
        return nullptr;
    }
    const SharedHeap& shared = shared_heap();
    if (size < shared.threshold && !shared.holds(block))
        return on_private_heap(os_heap_realloc, block, size);

    void* moved = os_alloc_route(size);
    if (!moved || !block) return moved;
    const size_t usable =
        shared.holds(block) ? membucket_usable_size(block) : os_heap_usable_size(block);
    std::memcpy(moved, block, std::min(size, usable));
    os_free_route(block);
    return moved;
}
