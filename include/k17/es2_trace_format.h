// The records of the OpenGL ES 2.0 tools. docs/es2trace.md describes the longer payloads.
#pragma once

#include "k17/trace_format.h"

namespace k17::trace::es2 {

inline constexpr uint32_t kRegistrationVersion = 0x04010001;  // these five only inside kVersions
inline constexpr uint32_t kCommandVersion = 0x04020002;
inline constexpr uint32_t kStateVersion = 0x04030001;
inline constexpr uint32_t kDataVersion = 0x04040001;
inline constexpr uint32_t kCallVersion = 0x04050001;
inline constexpr uint32_t kVersions = 0x04010002;    // {id, value} pairs
inline constexpr uint32_t kDriverInfo = 0x04010003;  // DriverInfo
inline constexpr uint32_t kDeregistered = 0x04010004;
inline constexpr uint32_t kLimits = 0x04010005;
inline constexpr uint32_t kCommandList = 0x04010006;  // ids

// From the PC. The first word is on when it is not 0; any further words are noted.
inline constexpr uint32_t kSelectShims = 0x04020001;
inline constexpr uint32_t kLogCalls = 0x04020003;
inline constexpr uint32_t kDumpStatePerDraw = 0x04020004;
inline constexpr uint32_t kTrackTextures = 0x04020005;
inline constexpr uint32_t kLogVertexData = 0x04020006;
inline constexpr uint32_t kTrackBuffers = 0x04020007;
inline constexpr uint32_t kTrackShaders = 0x04020008;
inline constexpr uint32_t kTrackPrograms = 0x04020009;
inline constexpr uint32_t kDumpGroups = 0x0402000a;
inline constexpr uint32_t kDumpTextureStates = 0x0402000b;
inline constexpr uint32_t kDumpTextureImages = 0x0402000c;    // a spare flag
inline constexpr uint32_t kDumpTextureImagesOf = 0x0402000d;  // texture
inline constexpr uint32_t kDumpBufferStates = 0x0402000e;
inline constexpr uint32_t kDumpBufferData = 0x0402000f;    // a spare flag
inline constexpr uint32_t kDumpBufferDataOf = 0x04020010;  // buffer
inline constexpr uint32_t kDumpFramebufferStates = 0x04020011;
inline constexpr uint32_t kDumpRenderbufferStates = 0x04020012;
inline constexpr uint32_t kDumpRenderbufferImages = 0x04020013;   // a spare flag
inline constexpr uint32_t kDumpRenderbufferImageOf = 0x04020014;  // renderbuffer
inline constexpr uint32_t kDumpShaderStates = 0x04020015;
inline constexpr uint32_t kDumpShaderSources = 0x04020016;   // a spare flag
inline constexpr uint32_t kDumpShaderSourceOf = 0x04020017;  // shader
inline constexpr uint32_t kDumpProgramStates = 0x04020018;
inline constexpr uint32_t kDumpProgramSources = 0x04020019;    // a spare flag
inline constexpr uint32_t kDumpProgramSourcesOf = 0x0402001a;  // program
inline constexpr uint32_t kSkipAll = 0x0402001b;
inline constexpr uint32_t kSkipDrawArrays = 0x0402001c;
inline constexpr uint32_t kSkipDrawElements = 0x0402001d;
inline constexpr uint32_t kSpareSkip = 0x0402001e;
inline constexpr uint32_t kSkipBufferDraws = 0x0402001f;
inline constexpr uint32_t kSkipClientDraws = 0x04020020;
inline constexpr uint32_t kClearSkipColor = 0x04020021;
inline constexpr uint32_t kClearSkipDepth = 0x04020022;
inline constexpr uint32_t kClearSkipStencil = 0x04020023;
inline constexpr uint32_t kSkipReadPixels = 0x04020024;
inline constexpr uint32_t kSkipFinish = 0x04020025;
inline constexpr uint32_t kSkipFlush = 0x04020026;
inline constexpr uint32_t kMarkFlag = 0x04020027;               // index below 32
inline constexpr uint32_t kOverrideTextureSize = 0x04020028;    // width, height
inline constexpr uint32_t kOverrideTextureFilter = 0x04020029;  // minification, magnification
inline constexpr uint32_t kNoCulling = 0x0402002a;
inline constexpr uint32_t kCullAll = 0x0402002b;
inline constexpr uint32_t kTinyScissor = 0x0402002c;
inline constexpr uint32_t kTinyViewport = 0x0402002d;
inline constexpr uint32_t kNoBlending = 0x0402002e;
inline constexpr uint32_t kNoStencil = 0x0402002f;
inline constexpr uint32_t kStencilNever = 0x04020030;
inline constexpr uint32_t kNoDepthTest = 0x04020031;
inline constexpr uint32_t kDepthNever = 0x04020032;
inline constexpr uint32_t kNoColorWrites = 0x04020033;
inline constexpr uint32_t kNoMultisample = 0x04020034;
inline constexpr uint32_t kUseReplacementPrograms = 0x04020035;
inline constexpr uint32_t kReplaceProgram = 0x04020036;  // Replacement instead, and two sources
inline constexpr uint32_t kFastestTextureHint = 0x04020038;
inline constexpr uint32_t kInfiniteFastDriver = 0x04020039;
inline constexpr uint32_t kInfiniteFastHardware = 0x0402003a;
inline constexpr uint32_t kForceWriteonlyRendering = 0x0402003b;
inline constexpr uint32_t kSpareOverride = 0x0402003c;
inline constexpr uint32_t kPowerOverride = 0x0402003d;
inline constexpr uint32_t kLogDraws = 0x0402003f;

// To the PC.
inline constexpr uint32_t kReplacementEnded = 0x0402003e;  // the application's program

inline constexpr uint32_t kEnables = 0x04030002;
inline constexpr uint32_t kLineWidth = 0x04030003;
inline constexpr uint32_t kPixelStorage = 0x04030004;
inline constexpr uint32_t kPolygonOffset = 0x04030005;
inline constexpr uint32_t kFaceCulling = 0x04030006;
inline constexpr uint32_t kViewport = 0x04030007;
inline constexpr uint32_t kScissorBox = 0x04030008;
inline constexpr uint32_t kBlending = 0x04030009;
inline constexpr uint32_t kSampleCoverage = 0x0403000a;
inline constexpr uint32_t kDepthState = 0x0403000b;
inline constexpr uint32_t kStencilState = 0x0403000c;
inline constexpr uint32_t kColorState = 0x0403000d;
inline constexpr uint32_t kTextureUnit = 0x0403000e;
inline constexpr uint32_t kActiveTexture = 0x0403000f;
inline constexpr uint32_t kBufferBindings = 0x04030010;
inline constexpr uint32_t kRenderbufferBinding = 0x04030011;
inline constexpr uint32_t kFramebufferBinding = 0x04030012;
inline constexpr uint32_t kCurrentProgram = 0x04030013;
inline constexpr uint32_t kVertexAttribute = 0x04030014;
inline constexpr uint32_t kHints = 0x04030015;

// The first six also name the classes of objects.
inline constexpr uint32_t kTextureState = 0x04030017;
inline constexpr uint32_t kBufferState = 0x04030019;
inline constexpr uint32_t kRenderbufferState = 0x0403001b;
inline constexpr uint32_t kFramebufferState = 0x0403001d;
inline constexpr uint32_t kShaderState = 0x0403001f;
inline constexpr uint32_t kProgramState = 0x04030021;
inline constexpr uint32_t kProgramAttribute = 0x04030023;
inline constexpr uint32_t kProgramUniform = 0x04030024;

inline constexpr uint32_t kVertexData = 0x04040002;
inline constexpr uint32_t kTextureImage = 0x04040003;
inline constexpr uint32_t kBufferData = 0x04040004;
inline constexpr uint32_t kRenderbufferImage = 0x04040005;
inline constexpr uint32_t kShaderSource = 0x04040006;
inline constexpr uint32_t kProgramSources = 0x04040007;

// The other call records follow in the order of the dispatch slots.
inline constexpr uint32_t kFirstCall = 0x04050002;

struct DriverInfo {
    uint32_t tools_instance;
    uint32_t hub_instance;
    char vendor[128];
    char version[128];
    char renderer[128];
    char extensions[2048];
    char shading_language_version[128];
};
static_assert(sizeof(DriverInfo) == 2568);

enum class ReplacementMode : uint32_t { TakeBack = 0, Build = 1 };

struct Replacement {
    ReplacementMode mode;
    uint32_t program;
    uint32_t vertex_bytes;  // both count the terminator
    uint32_t fragment_bytes;
};
static_assert(sizeof(Replacement) == 16);

}  // namespace k17::trace::es2
