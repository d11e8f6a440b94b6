// The records of the EGL tools, with their payloads. k17/egl_call_items.inc has the call records,
// each of which starts with the calling thread's id.
#pragma once

#include "k17/trace_format.h"

namespace k17::trace::egl {

inline constexpr uint32_t kRegistrationVersion = 0x02010001;  // only inside kVersions
inline constexpr uint32_t kCommandVersion = 0x02020002;       // likewise
inline constexpr uint32_t kCallVersion = 0x02050001;          // likewise
inline constexpr uint32_t kVersions = 0x02010002;             // {id, value} pairs
inline constexpr uint32_t kDriverInfo = 0x02010003;           // DriverInfo, extension string
inline constexpr uint32_t kDeregistered = 0x02010004;
inline constexpr uint32_t kCommandList = 0x02010005;  // ids
inline constexpr uint32_t kMetricList = 0x02010006;   // ids

// From the PC. Each carries one word, which is on when it is not 0.
inline constexpr uint32_t kSelectShims = 0x02020001;
inline constexpr uint32_t kLogCalls = 0x02020003;
inline constexpr uint32_t kLogCurrentState = 0x02020004;
inline constexpr uint32_t kLogDisplays = 0x02020005;
inline constexpr uint32_t kLogSurfaces = 0x02020006;
inline constexpr uint32_t kCaptureColor = 0x02020007;
inline constexpr uint32_t kCaptureDepth = 0x02020008;
inline constexpr uint32_t kCaptureStencil = 0x02020009;
inline constexpr uint32_t kLogContexts = 0x0202000a;
inline constexpr uint32_t kLogImages = 0x0202000b;
inline constexpr uint32_t kSkipCalls = 0x0202000d;
inline constexpr uint32_t kSkipSwap = 0x0202000e;
inline constexpr uint32_t kWaitAtFrameEnd = 0x0202000f;
inline constexpr uint32_t kOverrideSwapInterval = 0x02020011;  // and the interval
inline constexpr uint32_t kFrameRate = 0x02020012;  // to the PC: surface, frames a second (float)
inline constexpr uint32_t kReserved = 0x02020013;   // any payload, no effect
inline constexpr uint32_t kFrameSleep = 0x02020014;

// Thread, instance, draw surface, read surface, context, API, error.
inline constexpr uint32_t kCurrentState = 0x02030002;
// Display, initialised, swap interval, count, configs.
inline constexpr uint32_t kDisplay = 0x02030004;
inline constexpr uint32_t kDisplayTerminated = 0x02030005;
// These three carry the object, its display and attribute values; the others the object alone.
inline constexpr uint32_t kSurface = 0x02030006;
inline constexpr uint32_t kContext = 0x02030008;
inline constexpr uint32_t kImage = 0x0203000a;
inline constexpr uint32_t kSurfaceDestroyed = 0x02030007;
inline constexpr uint32_t kContextDestroyed = 0x02030009;
inline constexpr uint32_t kImageDestroyed = 0x0203000b;

inline constexpr uint32_t kFrameImage = 0x02040002;  // FrameImage, pixels from the bottom row up

struct DriverInfo {
    uint32_t instance;
    uint32_t hub_instance;
    char vendor[128];
    char version[128];
    char reserved[128];
};
static_assert(sizeof(DriverInfo) == 392);

enum class ImageContent : uint32_t { Color = 0, Depth = 2, DepthStencil = 4 };
enum class ImageChannels : uint32_t { Depth = 1, DepthStencil = 2, Rgba = 3 };

struct FrameImage {
    ImageContent content;
    ImageChannels channels;
    uint32_t bits[4];  // red, green, blue, alpha; or depth, stencil
    uint32_t width;
    uint32_t height;
    uint32_t row_bytes;
    uint32_t size;
};
static_assert(sizeof(FrameImage) == 40);

}  // namespace k17::trace::egl
