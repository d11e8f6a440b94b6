// Critical sections and interlocked operations.
#include <pthread.h>
#include <sys/single_threaded.h>

#include <atomic>
#include <new>

#include "os/sync.h"

namespace {

// Every small allocation takes a critical section, so a process with one thread skips the mutex and
// only records the owner.
struct Section {
    pthread_mutex_t mutex;
    std::atomic<void*> owner;
    unsigned depth;
    bool mutex_held;
};
static_assert(sizeof(Section) <= sizeof(CRITICAL_SECTION));

Section& section_in(CRITICAL_SECTION* storage) {
    return *std::launder(reinterpret_cast<Section*>(storage));
}

void* this_thread() { return __builtin_thread_pointer(); }

[[gnu::noinline]] void acquire_among_threads(Section& section) {
    pthread_mutex_lock(&section.mutex);
    // The owner may have entered without the mutex, before it started the process's second thread.
    while (section.owner.load(std::memory_order_acquire)) sched_yield();
    section.owner.store(this_thread(), std::memory_order_relaxed);
    section.depth = 1;
    section.mutex_held = true;
}

}  // namespace

void InitializeCriticalSection(CRITICAL_SECTION* storage) {
    pthread_mutex_init(&(new (storage) Section{})->mutex, nullptr);
}

void DeleteCriticalSection(CRITICAL_SECTION* storage) {
    Section& section = section_in(storage);
    // The handheld lets a holder delete its section; the host does not.
    if (section.owner.load(std::memory_order_relaxed) == this_thread() && section.mutex_held) {
        pthread_mutex_unlock(&section.mutex);
    }
    pthread_mutex_destroy(&section.mutex);
}

void EnterCriticalSection(CRITICAL_SECTION* storage) {
    Section& section = section_in(storage);
    if (section.owner.load(std::memory_order_relaxed) == this_thread()) {
        ++section.depth;
    } else if (__libc_single_threaded) {
        section.owner.store(this_thread(), std::memory_order_relaxed);
        section.depth = 1;
        section.mutex_held = false;
    } else {
        acquire_among_threads(section);
    }
}

void LeaveCriticalSection(CRITICAL_SECTION* storage) {
    Section& section = section_in(storage);
    if (section.owner.load(std::memory_order_relaxed) != this_thread()) return;
    if (--section.depth != 0) return;
    const bool mutex_held = section.mutex_held;
    section.owner.store(nullptr, std::memory_order_release);
    if (mutex_held) pthread_mutex_unlock(&section.mutex);
}

LONG InterlockedIncrement(LONG* word) { return ++std::atomic_ref(*word); }

LONG InterlockedDecrement(LONG* word) { return --std::atomic_ref(*word); }

LONG InterlockedExchange(LONG* word, LONG value) { return std::atomic_ref(*word).exchange(value); }

LONG InterlockedCompareExchange(LONG* word, LONG exchange, LONG comparand) {
    std::atomic_ref(*word).compare_exchange_strong(comparand, exchange);
    return comparand;
}

LONG InterlockedExchangeAdd(LONG* word, LONG addend) {
    return std::atomic_ref(*word).fetch_add(addend);
}
