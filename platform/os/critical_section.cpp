// Critical sections and interlocked operations.
#include <pthread.h>

#include <atomic>
#include <new>

#include "os/sync.h"

namespace {

// Recursion is counted here because the host's plain mutex is much cheaper than its recursive one,
// and every small allocation takes a critical section.
struct Section {
    pthread_mutex_t mutex;
    std::atomic<void*> owner;
    unsigned depth;
};
static_assert(sizeof(Section) <= sizeof(CRITICAL_SECTION));

Section& section_in(CRITICAL_SECTION* storage) {
    return *std::launder(reinterpret_cast<Section*>(storage));
}

void* this_thread() { return __builtin_thread_pointer(); }

}  // namespace

void InitializeCriticalSection(CRITICAL_SECTION* storage) {
    pthread_mutex_init(&(new (storage) Section{})->mutex, nullptr);
}

void DeleteCriticalSection(CRITICAL_SECTION* storage) {
    Section& section = section_in(storage);
    // The handheld lets a holder delete its section; the host does not.
    if (section.owner.load(std::memory_order_relaxed) == this_thread()) {
        pthread_mutex_unlock(&section.mutex);
    }
    pthread_mutex_destroy(&section.mutex);
}

void EnterCriticalSection(CRITICAL_SECTION* storage) {
    Section& section = section_in(storage);
    if (section.owner.load(std::memory_order_relaxed) != this_thread()) {
        pthread_mutex_lock(&section.mutex);
        section.owner.store(this_thread(), std::memory_order_relaxed);
    }
    ++section.depth;
}

void LeaveCriticalSection(CRITICAL_SECTION* storage) {
    Section& section = section_in(storage);
    if (section.owner.load(std::memory_order_relaxed) != this_thread()) return;
    if (--section.depth != 0) return;
    section.owner.store(nullptr, std::memory_order_relaxed);
    pthread_mutex_unlock(&section.mutex);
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
