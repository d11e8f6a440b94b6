// Threads, their identifiers and local slots, and the clocks.
#include "os/thread.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

#include "libraries.h"
#include "object.h"
#include "waiting.h"

using namespace k17os;

namespace {

// A slot's generation is odd while it is allocated. A thread's value counts only when it was
// written in the current generation, so freeing a slot need not visit the threads.
std::atomic<uint32_t> slot_generations[TLS_MINIMUM_AVAILABLE];
std::atomic<DWORD> last_thread_id;

constexpr bool is_allocated(uint32_t generation) { return generation % 2 == 1; }

struct ThreadRecord {
    DWORD id;
    struct {
        uint32_t generation;
        void* value;
    } slots[TLS_MINIMUM_AVAILABLE];
};

// Every GL call reads a slot, hence the fastest access model; it is fit for one pointer.
[[gnu::tls_model("initial-exec")]] thread_local ThreadRecord* current_record;

void end_thread(void*) {
    if (!current_record) return;
    notify_thread_detach();
    delete std::exchange(current_record, nullptr);
}

// Null when there is no memory for the record; the thread tries again at its next call.
ThreadRecord* adopt_thread(DWORD id) {
    static const pthread_key_t exit_hook = [] {
        pthread_key_t key;
        pthread_key_create(&key, end_thread);
        return key;
    }();
    current_record = new (std::nothrow) ThreadRecord{.id = id};
    if (current_record) pthread_setspecific(exit_hook, current_record);
    return current_record;
}

ThreadRecord* this_thread() {
    return current_record ? current_record : adopt_thread(++last_thread_id);
}

DWORD allocate_slot() {
    for (DWORD slot = 0; slot < TLS_MINIMUM_AVAILABLE; ++slot) {
        uint32_t generation = slot_generations[slot];
        if (!is_allocated(generation) &&
            slot_generations[slot].compare_exchange_strong(generation, generation + 1)) {
            return slot;
        }
    }
    return TLS_OUT_OF_INDEXES;
}

bool free_slot(DWORD slot) {
    if (slot >= TLS_MINIMUM_AVAILABLE) return false;
    uint32_t generation = slot_generations[slot];
    return is_allocated(generation) &&
           slot_generations[slot].compare_exchange_strong(generation, generation + 1);
}

class Thread : public Object {
public:
    Thread(LPTHREAD_START_ROUTINE entry, void* parameter, DWORD id)
        : thread_([=, state = state_] {
              adopt_thread(id);
              entry(parameter);
              end_thread(nullptr);
              std::lock_guard lock(state->lock);
              state->ended = true;
              state->changed.notify_all();
          }) {}

    ~Thread() override {
        if (thread_.joinable()) thread_.detach();
    }

    DWORD wait(DWORD milliseconds) override {
        std::unique_lock lock(state_->lock);
        if (!wait_for(state_->changed, lock, milliseconds, [&] { return state_->ended; })) {
            return WAIT_TIMEOUT;
        }
        if (thread_.joinable()) thread_.join();
        return WAIT_OBJECT_0;
    }

private:
    struct State {
        std::mutex lock;
        std::condition_variable changed;
        bool ended = false;
    };

    const std::shared_ptr<State> state_ = std::make_shared<State>();
    std::thread thread_;
};

// The performance counter counts microseconds.
constexpr int64_t kCounterFrequency = 1'000'000;
constexpr int64_t kCountsPerTick = kCounterFrequency / 1000;

int64_t microseconds_since_boot() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

// 0, which no thread has, when the thread cannot be given a record.
DWORD GetCurrentThreadId() {
    const ThreadRecord* record = this_thread();
    return record ? record->id : 0;
}

HANDLE CreateThread(void*, DWORD, LPTHREAD_START_ROUTINE entry, void* parameter, DWORD flags,
                    DWORD* thread_id) {
    if (!entry || flags != 0) return fail<HANDLE>(ERROR_INVALID_PARAMETER);
    const DWORD id = ++last_thread_id;
    if (thread_id) *thread_id = id;
    try {
        return add_handle(std::make_shared<Thread>(entry, parameter, id));
    } catch (const std::exception&) {
        return fail<HANDLE>(ERROR_NOT_ENOUGH_MEMORY);
    }
}

void Sleep(DWORD milliseconds) {
    if (milliseconds == 0) return std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

DWORD TlsCall(DWORD operation, DWORD slot) {
    if (operation == TLS_FUNCALLOC) return allocate_slot();
    return operation == TLS_FUNCFREE && free_slot(slot);
}

void* TlsGetValue(DWORD slot) {
    const ThreadRecord* record = current_record;
    if (!record || slot >= TLS_MINIMUM_AVAILABLE) return nullptr;
    const auto& [generation, value] = record->slots[slot];
    return generation == slot_generations[slot].load(std::memory_order_relaxed) ? value : nullptr;
}

BOOL TlsSetValue(DWORD slot, void* value) {
    const uint32_t generation = slot < TLS_MINIMUM_AVAILABLE ? slot_generations[slot].load() : 0;
    if (!is_allocated(generation)) return fail(ERROR_INVALID_PARAMETER);
    ThreadRecord* record = this_thread();
    if (!record) return fail(ERROR_NOT_ENOUGH_MEMORY);
    record->slots[slot] = {generation, value};
    return TRUE;
}

DWORD GetTickCount() { return static_cast<DWORD>(microseconds_since_boot() / kCountsPerTick); }

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    count->QuadPart = microseconds_since_boot();
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    frequency->QuadPart = kCounterFrequency;
    return TRUE;
}
