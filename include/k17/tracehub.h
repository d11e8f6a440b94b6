// What tracehub exports to the tracing shims: the hub instance and its frame control, the log
// stream, the profiler link, counter slices, timing hooks and wrappers of the operating system.
//
// Locks, outermost first: the frame lock (held by a frame boundary across its call-outs), the
// global tools lock, a monitor queue's lock, the stream lock. So never set or remove a tools
// instance, or release the hub, while holding the global tools lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "k17/export.h"
#include "k17/trace_format.h"

namespace k17::trace {

// A setting that a frame boundary changes on one thread while shims read it, without a lock, on
// others. Records made of these can still be copied as a whole.
template <typename T>
class Live {
public:
    constexpr Live(T value = T{}) : value_(value) {}
    Live(const Live& other) : Live(static_cast<T>(other)) {}
    Live& operator=(const Live& other) { return *this = static_cast<T>(other); }
    Live& operator=(T value) {
        value_.store(value, std::memory_order_relaxed);
        return *this;
    }
    operator T() const { return value_.load(std::memory_order_relaxed); }

private:
    std::atomic<T> value_;
};

// A piece of a record's payload. A null piece is empty, whatever its size.
struct Bytes {
    const void* data = nullptr;
    uint32_t size = 0;
};

}  // namespace k17::trace

struct Y3DToolsMonitorQueue;
struct Y3DToolsStateEntry;

// The initial values are those of a reset.
struct Y3DToolsSettings {
    template <typename T>
    using Live = k17::trace::Live<T>;

    Live<uint32_t> capture_count;  // frames still to capture
    Live<bool> capturing;          // in the live copy only
    Live<bool> profile_log;
    Live<uint32_t> frame_delimiters{kDelimitEverything};
    Live<bool> sampling;
    Live<uint32_t> sampling_period;  // ms
    Live<uint32_t> sampling_slots{3};
    Live<uint8_t> perf_mode;
    Live<bool> counters_changed;
    Live<bool> per_draw;
    Live<uint8_t> per_draw_mode;
};

// One per process. Shims use `live`, `per_draw_queue` and the member functions; the rest is the
// hub's own.
struct Y3DToolsInstance {
    bool capturing() const { return live.capturing; }
    bool ends_frame(Y3DToolsFrameDelimiterMask call) const { return live.frame_delimiters & call; }

    // Returns the number of the draw being made, and advances it. Numbers skip 0.
    uint32_t take_draw_number() {
        uint32_t number = draw_number.load(std::memory_order_relaxed);
        while (!draw_number.compare_exchange_weak(number, number == UINT32_MAX ? 1 : number + 1)) {
        }
        return number;
    }

    // Written under the global tools lock, and but for additions to a list under the frame lock
    // too.
    void* egl_tools = nullptr;
    Y3DToolsStateEntry* es1_tools = nullptr;
    Y3DToolsStateEntry* es2_tools = nullptr;

    uint32_t references = 1;
    uint32_t process_id = 0;
    uint32_t frame_number = 1;

    // What commands leave for the next frame boundary, under the global tools lock.
    bool registration_pending = false;
    bool reset_pending = false;
    bool settings_dirty = false;
    bool capture_count_pending = false;
    Y3DToolsSettings pending;

    Y3DToolsSettings live;
    k17::trace::Live<uint32_t> slice_start;  // ms
    bool per_draw_flush_requested = false;
    Y3DToolsMonitorQueue* sampling_queue = nullptr;
    uint32_t slice_id = 1;
    Y3DToolsMonitorQueue* per_draw_queue = nullptr;
    std::atomic<uint32_t> draw_number = 1;
};

// The control entries that each shim exports under its prefix (yeglTools, yglTools, ygl2Tools).
// The hub calls them with these types, so a shim takes its instance as `void*`.
struct Y3DToolsLibraryTable {
#define TOOLS_CONTROL_ENTRY(result, name, parameters) result(*name) parameters;
#include "k17/tools_control_entries.inc"
};

// Adds a reference to the hub, making it if need be. Null when a tools library is missing.
K17_API Y3DToolsInstance* y3dToolsInit();
K17_API void y3dToolsRelease(Y3DToolsInstance* hub);
// The hub when `hub` is null or names it, else null.
K17_API Y3DToolsInstance* y3dToolsGetInstancePtr(const Y3DToolsInstance* hub);
K17_API uint32_t y3dToolsGetInstanceID(const Y3DToolsInstance* hub);

K17_API void y3dToolsAddYGLToolsStateEntry(Y3DToolsInstance* hub, void* tools);
K17_API void y3dToolsAddYGL2ToolsStateEntry(Y3DToolsInstance* hub, void* tools);
// These wait for a frame boundary that is under way, so no call-out reaches a removed instance.
K17_API void y3dToolsSetYEGLToolsPtr(Y3DToolsInstance* hub, void* tools);
K17_API void y3dToolsRemoveYGLToolsStateEntry(Y3DToolsInstance* hub, void* tools);
K17_API void y3dToolsRemoveYGL2ToolsStateEntry(Y3DToolsInstance* hub, void* tools);

// A frame boundary. Returns at once while another one is under way, on this thread or any other.
K17_API void y3dToolsNewFrame(Y3DToolsInstance* hub);

// The global tools lock, which is recursive.
K17_API void y3dToolsEnterCriticalSection();
K17_API void y3dToolsLeaveCriticalSection();

// Writes one whole record, which no other thread's can interleave (see k17/trace_record.h).
K17_API void y3dToolsLogRecord(uint32_t id, uint32_t instance, const k17::trace::Bytes* pieces,
                               size_t count);
// Appends raw bytes to stream 0, the only one.
K17_API void y3dToolsLog(uint32_t stream, const void* data, uint32_t size);
K17_API void y3dToolsLogFlushLogBuffer(uint32_t stream, uint32_t flag);
// The first argument of y3dToolsLogText: whether its packet is sent at once or once it is full.
enum Y3DToolsTextFlush : int { kTextWaitsForPacket = 0, kTextFlushesPacket = 1 };
K17_API void y3dToolsLogText(int flush, uint32_t instance, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

K17_API void y3dToolsYXRegisterWithProfilerApp(Y3DToolsInstance* hub);
K17_API void y3dToolsYXDeregisterFromProfilerApp(Y3DToolsInstance* hub);
K17_API void y3dToolsYXDecodeStream(const void* message, uint32_t length);

// The first receiver starts the link and the last stops it. `key` is k17::trace::link_key(api).
K17_API int yxpRegisterCB(uint32_t key);
K17_API void yxpDeregisterCB(uint32_t key);
K17_API int yxpIsConnectionActive();
K17_API int yxpSendData(const void* data, uint32_t length, uint32_t flag);

K17_API void y3dToolsMonitorQueueBeginTimeSlice(Y3DToolsMonitorQueue* queue, uint32_t slice_id);
K17_API void y3dToolsMonitorQueueEndTimeSlice(Y3DToolsMonitorQueue* queue);

// Hooks with which a driver can time its entries and resolves. Calls of the first two types are
// counted.
enum _Y3DToolsDriverProfileAPIType : uint32_t { kDriverProfileFirstApi, kDriverProfileSecondApi };

K17_API void y3dToolsDriverProfileEnter(_Y3DToolsDriverProfileAPIType type);
K17_API void y3dToolsDriverProfileExit();
K17_API void y3dToolsDriverProfileResolveEnter();
K17_API void y3dToolsDriverProfileResolveExit(uint32_t first_word, uint32_t second_word);
K17_API void y3dToolsDriverProfileUnresolve();

K17_API void* y3dToolsDrvMalloc(size_t size);
K17_API void* y3dToolsDrvCalloc(size_t size);
K17_API void y3dToolsDrvFree(void* block);
// Cuts the text to size - 1 characters and fills the rest of `target` with zeros.
K17_API void y3dToolsDrvStrCpy(char* target, size_t size, const char* source);
K17_API const char* y3dToolsDrvGetAppName();
K17_API uint32_t y3dToolsDrvGetProcessID();
K17_API uint32_t y3dToolsDrvGetThreadID();
K17_API uint64_t y3dToolsDrvGetCPUTickCount();
K17_API uint32_t y3dToolsDrvGetTimeMS();
K17_API uint64_t y3dToolsDrvGetTimeUS();
K17_API void* y3dToolsDrvAllocCritSect();
K17_API void y3dToolsDrvFreeCritSect(void* section);
K17_API void y3dToolsDrvEnterCritSect(void* section);
K17_API void y3dToolsDrvExitCritSect(void* section);
K17_API void y3dToolsDrvSleep(uint32_t ms);
K17_API void DebugPrint(const char* format, ...);  // prints nothing

namespace k17::trace {

// Holds the global tools lock for a scope.
class ToolsLock {
public:
    ToolsLock() { y3dToolsEnterCriticalSection(); }
    ~ToolsLock() { y3dToolsLeaveCriticalSection(); }
    ToolsLock(const ToolsLock&) = delete;
    ToolsLock& operator=(const ToolsLock&) = delete;
};

}  // namespace k17::trace
