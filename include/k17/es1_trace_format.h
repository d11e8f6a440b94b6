// The records and commands of the ES 1.1 tools. Call records are in k17/es1_call_items.inc.
#pragma once

#include "k17/trace_format.h"

namespace k17::trace::es1 {

// To the PC.
inline constexpr uint32_t kVersions = 0x03010002;    // {record class id, version} pairs
inline constexpr uint32_t kDriverInfo = 0x03010003;  // two ids, 0, three names, the extensions
inline constexpr uint32_t kDeregistered = 0x03010004;
inline constexpr uint32_t kCommandList = 0x03010006;    // ids
inline constexpr uint32_t kCounterResult = 0x03010009;  // CounterResult

enum class CounterValueType : uint32_t { Unsigned32, Unsigned64, Float, Percentage };

// The values that the type does not use are 0.
struct CounterResult {
    uint32_t counter;
    uint32_t group;
    uint32_t elapsed_ms;
    CounterValueType type;
    float float_value;
    uint32_t value32;
    uint64_t value64;
};
static_assert(sizeof(CounterResult) == 32);

// From the PC. The payload is one flag word, unless a comment says otherwise.
enum CommandId : uint32_t {
    kConnect = 0x03020002,

    kLogCalls = 0x03020003,
    kLogSnapshots = 0x03020007,
    kLogImageData = 0x03020005,
    kLogArrayData = 0x03020006,
    kLogTextures = 0x03020008,
    kLogTextureImages = 0x03020009,
    kLogBuffers = 0x0302000a,
    kLogBufferData = 0x0302000b,
    kLogRenderbuffers = 0x0302000c,
    kLogFramebuffers = 0x0302000e,

    kSkipRendering = 0x03020010,
    kSkipDrawArrays = 0x03020011,
    kSkipDrawElements = 0x03020012,
    kSkipNothing = 0x03020013,  // its flag goes nowhere
    kSkipBufferDraws = 0x03020014,
    kSkipClientDraws = 0x03020015,
    kStripColor = 0x03020017,
    kStripDepth = 0x03020018,
    kStripStencil = 0x03020019,
    kSkipDrawTexture = 0x0302001a,
    kSkipReadPixels = 0x0302001b,
    kSkipFinish = 0x0302001c,
    kSkipFlush = 0x0302001d,

    kTextureOff = 0x0302001e,     // flag, unit
    kTextureSize = 0x0302001f,    // flag, width, height
    kTextureFilter = 0x03020020,  // flag, minification, magnification
    kLightingOff = 0x03020021,
    kFogOff = 0x03020022,
    kCullOff = 0x03020023,
    kCullEverything = 0x03020024,
    kOnePixelScissor = 0x03020025,
    kAlphaTestOff = 0x03020026,
    kAlphaReject = 0x03020027,
    kBlendOff = 0x03020028,
    kStencilOff = 0x03020029,
    kStencilReject = 0x0302002a,
    kDepthOff = 0x0302002b,
    kDepthReject = 0x0302002c,
    kColorWritesOff = 0x0302002d,

    kSelectCounter = 0x0302002e,  // group, counter, flag
};

// The records of a state snapshot; tools/es1trace/state_groups.cpp shows their words.
enum StateGroup : uint32_t {
    kEnables = 0x03030002,
    kCurrentValues = 0x03030003,
    kVertexArray = 0x03030004,
    kColorArray = 0x03030005,
    kNormalArray = 0x03030006,
    kTexCoordArray = 0x03030007,
    kPointSizeArray = 0x03030008,
    kMatrixIndexArray = 0x03030009,
    kWeightArray = 0x0303000a,
    kMatrixStacks = 0x0303000b,
    kModelviewMatrix = 0x0303000c,
    kProjectionMatrix = 0x0303000d,
    kTextureMatrix = 0x0303000e,
    kPaletteMatrix = 0x0303000f,
    kPointParameters = 0x03030010,
    kLineWidth = 0x03030011,
    kLightModel = 0x03030012,
    kMaterial = 0x03030013,
    kLight = 0x03030014,
    kFog = 0x03030015,
    kPolygonOffset = 0x03030016,
    kCulling = 0x03030017,
    kViewport = 0x03030018,
    kClipPlane = 0x03030019,
    kScissorBox = 0x0303001a,
    kAlphaTest = 0x0303001b,
    kBlending = 0x0303001c,
    kLogicOp = 0x0303001d,
    kSampleCoverage = 0x0303001e,
    kDepth = 0x0303001f,
    kStencil = 0x03030020,
    kColor = 0x03030021,
    kPixelStore = 0x03030022,
    kActiveUnits = 0x03030023,
    kTextureEnvironment = 0x03030024,
    kBufferBindings = 0x03030027,
    kRenderbufferBinding = 0x0303002a,
    kFramebufferBinding = 0x0303002d,
    kError = 0x03030030,
};

// Objects. Buffers and framebuffers share their ids; only the size tells their records apart.
inline constexpr uint32_t kTexture = 0x03030025;
inline constexpr uint32_t kTextureDeleted = 0x03030026;
inline constexpr uint32_t kRenderbuffer = 0x0303002b;
inline constexpr uint32_t kRenderbufferDeleted = 0x0303002c;
inline constexpr uint32_t kBuffer = 0x0303002e;
inline constexpr uint32_t kBufferDeleted = 0x0303002f;
inline constexpr uint32_t kFramebuffer = 0x0303002e;
inline constexpr uint32_t kFramebufferDeleted = 0x0303002f;

// What a draw reads from client memory: the texture unit or 0, a byte count, the bytes.
inline constexpr uint32_t kVertexData = 0x03040002;
inline constexpr uint32_t kColorData = 0x03040003;
inline constexpr uint32_t kNormalData = 0x03040004;
inline constexpr uint32_t kTexCoordData = 0x03040005;
inline constexpr uint32_t kPointSizeData = 0x03040006;
inline constexpr uint32_t kMatrixIndexData = 0x03040007;
inline constexpr uint32_t kWeightData = 0x03040008;
inline constexpr uint32_t kIndexData = 0x03040009;

inline constexpr uint32_t kTextureImage = 0x0304000a;  // an image header, the texels
inline constexpr uint32_t kBufferData = 0x0304000b;    // name, target, a usage, size, the bytes

}  // namespace k17::trace::es1
