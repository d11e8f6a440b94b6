// What travels between the tools libraries and the profiler on the PC. Every word is 32 bits and
// little-endian on every host. Records follow one another without padding, and span packets.
#pragma once

#include <cstdint>

enum class Y3DToolsApi : uint32_t { Hub = 0x01, Egl = 0x02, Es1 = 0x03, Es2 = 0x04 };

enum class Y3DToolsRecordClass : uint32_t {
    Registration = 0x01,
    Command = 0x02,  // also the events and metrics that the device sends
    State = 0x03,
    Capture = 0x04,
    Call = 0x05,
};

struct Y3DToolsRecordHeader {
    uint32_t id;
    uint32_t payload_bytes;
    uint32_t instance;
};
static_assert(sizeof(Y3DToolsRecordHeader) == 12);

// Only packets to the PC have one; its commands are bare records.
struct Y3DToolsPacketHeader {
    uint32_t magic;
    uint32_t sequence;  // a gap means that packets were dropped
    uint32_t payload_bytes;
};
static_assert(sizeof(Y3DToolsPacketHeader) == 12);

// The calls that end a frame.
enum Y3DToolsFrameDelimiterMask : uint32_t {
    kDelimitEglSwapBuffers = 0x1,
    kDelimitEglMakeCurrent = 0x2,
    kDelimitEglCopyBuffers = 0x4,
    kDelimitEglWaitGL = 0x8,
    kDelimitEglWaitNative = 0x10,
    kDelimitEglWaitClient = 0x20,
    kDelimitEglBindAPI = 0x40,
    kDelimitGlClear = 0x80,
    kDelimitGlFinish = 0x100,
    kDelimitGlFlush = 0x200,
    kDelimitEglLockSurface = 0x400,
    kDelimitEglUnlockSurface = 0x800,
    kDelimitEverything = 0xffffffff,
};

enum class Y3DToolsMonitorQueueId : uint32_t { Sampling = 0x71000001, PerDraw = 0x71000002 };

enum class Y3DToolsCounterValueType : uint32_t {
    Unsigned32 = 0x72000001,
    Unsigned64 = 0x72000002,
    Float = 0x72000003,
    Percentage = 0x72000004,
};

struct Y3DToolsCounterSample {
    Y3DToolsMonitorQueueId queue;
    uint32_t duration_ms;
    uint64_t duration_us;
    uint32_t slice;
    uint32_t group;
    uint32_t counter;
    Y3DToolsCounterValueType type;
    uint64_t value;  // a 32-bit value lies in the low half
};
static_assert(sizeof(Y3DToolsCounterSample) == 40);

namespace k17::trace {

inline constexpr uint32_t kPacketMagic = 0xabcd0001;
inline constexpr uint32_t kPacketBytes = 1024;  // at most, header included
inline constexpr uint16_t kDefaultPort = 20816;

// Where the device's registry names the PC to connect to, under HKEY_LOCAL_MACHINE.
inline constexpr wchar_t kLinkKey[] = L"SOFTWARE\\Brennic\\VEVozazavi";
inline constexpr wchar_t kPcAddressValue[] = L"PCAddress";  // a string
inline constexpr wchar_t kPcPortValue[] = L"PCPort";        // a number

constexpr uint32_t record_id(Y3DToolsApi api, Y3DToolsRecordClass kind, uint32_t item) {
    return static_cast<uint32_t>(api) << 24 | static_cast<uint32_t>(kind) << 16 | item;
}
constexpr Y3DToolsApi api_of(uint32_t id) { return static_cast<Y3DToolsApi>(id >> 24); }
constexpr Y3DToolsRecordClass class_of(uint32_t id) {
    return static_cast<Y3DToolsRecordClass>(id >> 16 & 0xff);
}

// The key under which a library receives its commands from the link.
constexpr uint32_t link_key(Y3DToolsApi api) { return static_cast<uint32_t>(api) << 24; }

// The hub's records, with their payloads.
namespace hub {

inline constexpr uint32_t kRegistrationVersion = 0x01010001;  // only inside kVersions
inline constexpr uint32_t kCommandVersion = 0x01020001;       // likewise
inline constexpr uint32_t kVersions = 0x01010002;             // {id, value} pairs
inline constexpr uint32_t kApplication = 0x01010003;          // 128-byte name, process id
inline constexpr uint32_t kDeregistered = 0x01010004;
inline constexpr uint32_t kCommandList = 0x01010005;  // ids
inline constexpr uint32_t kRegistrationEnd = 0x01010006;

// From the PC. Instance id 0 addresses the hub of this process.
inline constexpr uint32_t kConnect = 0x01020002;
inline constexpr uint32_t kReset = 0x01020003;
inline constexpr uint32_t kCapture = 0x01020006;  // frame count
inline constexpr uint32_t kStopCapture = 0x01020007;
inline constexpr uint32_t kSamplingOn = 0x01020008;  // period in ms, slot count, perf mode
inline constexpr uint32_t kSamplingOff = 0x01020009;
inline constexpr uint32_t kSelectCounter = 0x0102000a;  // queue id, add, group, counter
inline constexpr uint32_t kProfileLog = 0x0102000c;     // on
inline constexpr uint32_t kPerDrawOn = 0x0102000e;      // mode
inline constexpr uint32_t kPerDrawOff = 0x0102000f;
inline constexpr uint32_t kFrameDelimiters = 0x01020010;  // Y3DToolsFrameDelimiterMask

// To the PC.
inline constexpr uint32_t kResetDone = 0x01020003;
inline constexpr uint32_t kFrameStart = 0x01020004;  // frame number
inline constexpr uint32_t kFrameEnd = 0x01020005;    // frame number
inline constexpr uint32_t kCaptureStarted = 0x01020006;
inline constexpr uint32_t kCaptureStopped = 0x01020007;
inline constexpr uint32_t kCounterSample = 0x0102000b;  // Y3DToolsCounterSample
inline constexpr uint32_t kDriverProfile = 0x0102000c;  // two words, 64-bit us, unresolves, 0
inline constexpr uint32_t kText = 0x0102000d;           // instance, length, text

inline constexpr uint32_t kCaptureForever = 0xefffffff;  // as a frame count

}  // namespace hub
}  // namespace k17::trace
