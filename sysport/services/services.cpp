// The services that both OS layers offer: mostly thin wrappers over one platform call.
#include "services.h"

#include <cstdlib>
#include <cstring>

#include "os/loader.h"
#include "os/memory.h"
#include "os/thread.h"

struct os_lib_handle {
    HMODULE module;
};

namespace k17::services {

static_assert(sizeof(os_stats) == 8 * 8);
static_assert(sizeof(os_sysinfo) == 10 * 4);

alignas(8) constinit os_stats statistics = {};

std::optional<WideName> widen(const char* name, size_t longest) {
    WideName wide;
    if (!name || std::mbstowcs(wide.data(), name, longest + 1) > longest) return std::nullopt;
    return wide;
}

void* memcpy(void* to, const void* from, size_t size) { return std::memcpy(to, from, size); }
void* memset(void* to, int value, size_t size) { return std::memset(to, value, size); }
int memcmp(const void* a, const void* b, size_t size) { return std::memcmp(a, b, size); }
char* strcpy(char* to, const char* from) { return std::strcpy(to, from); }
char* strncpy(char* to, const char* from, size_t size) { return std::strncpy(to, from, size); }
char* strcat(char* to, const char* from) { return std::strcat(to, from); }
int strcmp(const char* a, const char* b) { return std::strcmp(a, b); }
int strncmp(const char* a, const char* b, size_t size) { return std::strncmp(a, b, size); }
size_t strlen(const char* text) { return std::strlen(text); }
int atoi(const char* text) { return std::atoi(text); }
unsigned long strtoul(const char* text, char** end, int base) {
    return std::strtoul(text, end, base);
}

void* shared_malloc(size_t size) {
    count_shared_allocation(size);
    return nullptr;
}

void* shared_calloc(size_t count, size_t size) { return shared_malloc(count * size); }
void* shared_realloc(void*, size_t) { return nullptr; }

void* shared_free(void* block) {
    count(statistics.shared_frees);
    return block;
}

os_mutex* mutex_create(const char* name) {
    auto* mutex = static_cast<os_mutex*>(layer.mutex_records.allocate(sizeof(os_mutex)));
    if (!mutex) return nullptr;
    if (name) {
        const auto wide = widen(name, kLongestObjectName);
        mutex->kind = os_mutex::Kind::Named;
        mutex->handle = wide ? CreateMutexW(nullptr, FALSE, wide->data()) : nullptr;
        if (!mutex->handle) {
            layer.mutex_records.release(mutex);
            return nullptr;
        }
    } else {
        mutex->kind = os_mutex::Kind::Unnamed;
        InitializeCriticalSection(&mutex->section);
    }
    count(statistics.objects_created);
    return mutex;
}

os_mutex* mutex_open(const char* name) { return name ? mutex_create(name) : nullptr; }

int mutex_free(os_mutex* mutex) {
    if (!mutex) return kFailed;
    if (mutex->kind == os_mutex::Kind::Named) {
        CloseHandle(mutex->handle);
    } else {
        DeleteCriticalSection(&mutex->section);
    }
    layer.mutex_records.release(mutex);
    count(statistics.objects_freed);
    return kSucceeded;
}

int mutex_lockwait(os_mutex* mutex, int milliseconds) {
    if (!mutex) return kFailed;
    if (mutex->kind == os_mutex::Kind::Named) return event_wait(mutex->handle, milliseconds);
    EnterCriticalSection(&mutex->section);
    return kSucceeded;
}

int mutex_lock(os_mutex* mutex) { return mutex_lockwait(mutex, static_cast<int>(INFINITE)); }
int mutex_locktry(os_mutex* mutex) { return mutex_lockwait(mutex, 0); }

int mutex_unlock(os_mutex* mutex) {
    if (!mutex) return kFailed;
    if (mutex->kind == os_mutex::Kind::Named) {
        ReleaseMutex(mutex->handle);
    } else {
        LeaveCriticalSection(&mutex->section);
    }
    return kSucceeded;
}

int32_t interlock_incr(int32_t* word) { return InterlockedIncrement(word); }
int32_t interlock_decr(int32_t* word) { return InterlockedDecrement(word); }
int32_t interlock_xchg(int32_t* word, int32_t value) { return InterlockedExchange(word, value); }
int32_t interlock_xchgadd(int32_t* word, int32_t addend) {
    return InterlockedExchangeAdd(word, addend);
}
int32_t interlock_compxchg(int32_t* word, int32_t exchange, int32_t comparand) {
    return InterlockedCompareExchange(word, exchange, comparand);
}

int event_destroy(os_handle event) {
    CloseHandle(event);
    return kSucceeded;
}

int event_signal(os_handle event) {
    EventModify(event, EVENT_SET);
    return kSucceeded;
}

int event_reset(os_handle event) {
    EventModify(event, EVENT_RESET);
    return kSucceeded;
}

int event_wait(os_handle event, int milliseconds) {
    return status(WaitForSingleObject(event, milliseconds) == WAIT_OBJECT_0);
}

int tls_alloc() { return static_cast<int>(TlsCall(TLS_FUNCALLOC, 0)); }
int tls_free(int slot) { return status(TlsCall(TLS_FUNCFREE, slot)); }
void* tls_read(int slot) { return TlsGetValue(slot); }
int tls_write(int slot, void* value) { return status(TlsSetValue(slot, value)); }

void sleep(uint32_t milliseconds) { Sleep(milliseconds); }
uint32_t process_getid() { return GetCurrentProcessId(); }
uint32_t thread_getid() { return GetCurrentThreadId(); }
uint32_t timestamp() { return GetTickCount(); }

os_handle thread_create(os_thread_entry entry, uint32_t* id) {
    return CreateThread(nullptr, 0, entry, nullptr, 0, id);
}

os_lib_handle* lib_map(const char* file_name) {
    const auto wide = widen(file_name, layer.longest_library_name);
    const HMODULE module = wide ? LoadLibraryW(wide->data()) : nullptr;
    if (!module) return nullptr;
    auto* library =
        static_cast<os_lib_handle*>(layer.library_records.allocate(sizeof(os_lib_handle)));
    if (!library) {
        FreeLibrary(module);
        return nullptr;
    }
    library->module = module;
    count(statistics.objects_created);
    return library;
}

void* lib_getaddr(os_lib_handle* library, const char* name) {
    const auto wide = widen(name, layer.longest_library_name);
    return library && wide ? GetProcAddressW(library->module, wide->data()) : nullptr;
}

int lib_unmap(os_lib_handle* library) {
    if (!library) return kFailed;
    const bool freed = FreeLibrary(library->module);
    layer.library_records.release(library);
    count(statistics.objects_freed);
    return status(freed);
}

int get_sysinfo(os_sysinfo* info) {
    if (!info) return kFailed;
    *info = {.page_size = kPageSize,
             .longest_path = MAX_PATH,
             .highest_tls_slot = TLS_MINIMUM_AVAILABLE - 1};
    return kSucceeded;
}

int get_stats(os_stats* stats) {
    for (const auto counter :
         {&os_stats::allocations, &os_stats::frees, &os_stats::bytes_allocated,
          &os_stats::shared_allocations, &os_stats::shared_frees, &os_stats::shared_bytes,
          &os_stats::objects_created, &os_stats::objects_freed}) {
        stats->*counter = std::atomic_ref(statistics.*counter).load(std::memory_order_relaxed);
    }
    return kSucceeded;
}

int interrupt_enable(int) { return kSucceeded; }
int interrupt_disable(int) { return kSucceeded; }
int interrupt_setcallback(int, void (*)()) { return kSucceeded; }
int interrupt_clearcallback(int) { return kSucceeded; }
uintptr_t enable_memoryleakcheck(uintptr_t argument) { return argument; }
uintptr_t assert_hook(uintptr_t argument) { return argument; }

int SyncBlock::start() {
    if (!mutex_) {
        os_mutex* created = mutex_create(name_);
        os_mutex* none = nullptr;
        if (!mutex_.compare_exchange_strong(none, created)) mutex_free(created);
    }
    return mutex_lock(mutex_);
}

int SyncBlock::end() { return mutex_unlock(mutex_); }

int SyncBlock::free() {
    os_mutex* mutex = mutex_.exchange(nullptr);
    if (!mutex) return kSucceeded;
    mutex_lock(mutex);
    mutex_unlock(mutex);
    return mutex_free(mutex);
}

}  // namespace k17::services
