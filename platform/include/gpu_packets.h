// The packets of a GPU command buffer, and the registers and constants that they write.
#pragma once

#include <cstdint>

namespace k17::packets {

struct Bits {
    uint8_t first;
    uint8_t width;

    constexpr uint32_t mask() const { return ((1u << width) - 1) << first; }
    constexpr uint32_t get(uint32_t word) const { return (word & mask()) >> first; }
    constexpr uint32_t operator()(auto value) const {
        return (static_cast<uint32_t>(value) << first) & mask();
    }
    constexpr uint32_t replace(uint32_t word, auto value) const {
        return (word & ~mask()) | (*this)(value);
    }
};

// A header is followed by its payload.
namespace header {
inline constexpr Bits kType{30, 2};
inline constexpr Bits kLastPayloadIndex{16, 14};
inline constexpr Bits kOpcode{8, 8};          // of a command
inline constexpr Bits kFirstRegister{0, 16};  // of a direct write
}  // namespace header

enum class PacketType : uint32_t { DirectWrite = 0, Command = 3 };

enum class Opcode : uint32_t {
    Draw = 0x22,            // 0, draw word
    Idle = 0x26,            // 0
    Program = 0x2B,         // kind, length, microcode
    Constants = 0x2D,       // space and offset, values
    InlineDraw = 0x36,      // 0, draw word, vertex data
    Close = 0x46,           // event
    CacheFlushWait = 0x52,  // register, value, mask, poll interval
};

enum class ProgramKind : uint32_t { Vertex, Pixel };

enum class Space : uint32_t { ShaderConstants = 0, FetchSlots = 1, Registers = 4 };
inline constexpr Bits kConstantSpace{16, 16};
inline constexpr Bits kConstantOffset{0, 16};  // in words

enum class Primitive : uint32_t {
    Lines = 2,
    TriangleStrip = 6,
    Rectangles = 8,
    // A rectangle whose source may overlap it. The two flags say where the source lies.
    CopyRectangle = 0x10,
    CopyRectangleRightwards = 0x11,
    CopyRectangleDownwards = 0x12,
    CopyRectangleDownAndRight = 0x13,
    SingleLine = 0x15,
};

enum class VertexSource : uint32_t { Inline = 1, FetchSlots = 2 };

namespace draw {
inline constexpr Bits kPrimitive{0, 6};
inline constexpr Bits kSource{6, 2};
inline constexpr Bits kVertexCount{16, 16};
}  // namespace draw

// Written by direct packets.
enum class DirectRegister : uint32_t {
    ScratchMask = 0x0579,
    FlushSize = 0x0A29,
    FlushBase = 0x0A2A,
    FlushControl = 0x0A2B,
    ShaderRegisterSplit = 0x0D00,
    TextureCacheInvalidate = 0x0E00,
    BackEndControl = 0x0F01,
};

// Written by constant packets. Those that blit2d only ever sets to a default are named for the
// group that they stand in.
enum class Register : uint32_t {
    SurfaceInfo = 0x000,
    ColorInfo = 0x001,
    DepthInfo = 0x002,
    ColorBase = 0x006,
    ScreenTopLeft = 0x00E,
    ScreenBottomRight = 0x00F,
    ScissorTopLeft = 0x081,
    ScissorBottomRight = 0x082,
    HighestIndex = 0x100,
    LowestIndex = 0x101,
    IndexOffset = 0x102,
    ColorMask = 0x104,
    ViewportDepthScale = 0x113,
    ViewportDepthOffset = 0x114,
    ProgramControl = 0x180,
    ProgramOptions = 0x181,
    SmoothInterpolators = 0x182,
    CylindricalWrapLow = 0x183,
    CylindricalWrapHigh = 0x184,
    DepthControl = 0x200,
    BlendControl = 0x201,
    ColorControl = 0x202,
    BinControl = 0x203,
    ClipControl = 0x204,
    SetupControl = 0x205,
    ViewportControl = 0x206,
    BinLimit = 0x207,
    OutputMode = 0x208,
    PointSize = 0x280,
    PointSizeLimits = 0x281,
    LineWidth = 0x282,
    LineStipple = 0x283,
    VisibilityQuery = 0x293,
    LineControl = 0x300,
    SampleControl = 0x301,
    VertexControl = 0x302,
    VertexConstantRange = 0x307,
    PixelConstantRange = 0x308,
    SampleMask = 0x312,
    VertexReuseDepth = 0x316,
    VertexReleaseDistance = 0x317,
    ColorDestinationMask = 0x326,
};
inline constexpr uint32_t kRegisterCount = 0x400;

inline constexpr uint32_t kPageMask = 0xFFFFF000;

namespace surface_info {
inline constexpr Bits kPitch{0, 14};  // in drawn pixels
// One drawn pixel covers 1 << shift pixels of a row.
inline constexpr Bits kShift{14, 2};
}  // namespace surface_info

enum class ColorFormat : uint32_t {
    Bits4444 = 0,
    Bits1555 = 1,
    Bits565 = 2,
    Bits8888 = 5,
    Bits888 = 14
};

// Where a colour format's channels lie in its pixel. Without a swap red lies above green and blue;
// the swaps exchange red and blue, or move alpha to the other end of the pixel.
enum class ByteSwap : uint32_t { ExchangeRedBlue = 0, None = 1, MoveAlpha = 3 };

// The rest of the word is the surface's page address.
namespace color_info {
inline constexpr Bits kFormat{0, 4};
inline constexpr uint32_t kLinearRounded = 0x50;
inline constexpr Bits kSwap{9, 2};  // a ByteSwap
}  // namespace color_info

// A corner of a scissor; the bottom right one lies outside.
namespace corner {
inline constexpr Bits kX{0, 15};
inline constexpr Bits kY{16, 15};
inline constexpr uint32_t kNoWindowOffset = 1u << 31;
}  // namespace corner

inline constexpr uint32_t kColorControlDither = 0x1000;
inline constexpr uint32_t kSetupControlWaitForRows = 0x00800000;
inline constexpr uint32_t kLineControlLastPixel = 0x400;
inline constexpr uint32_t kVertexControlHalfPixelCenters = 1;

inline constexpr uint32_t kFetchSlotWords = 6;
inline constexpr uint32_t kFetchSlotCount = 32;

// The low bits of a fetch slot's first word.
inline constexpr Bits kFetchKind{0, 2};
enum class FetchKind : uint32_t { Texture = 2, Vertices = 3 };

// A vertex slot begins with these words; the fetch instruction gives format and stride.
struct VertexConstant {
    uint32_t address;  // with the FetchKind in its low bits
    uint32_t end;
};

// A texture slot has these words:
struct TextureConstant {
    uint32_t layout;
    uint32_t address;  // the page address, and a microcode::DataFormat
    uint32_t size;
    uint32_t sampling;
    uint32_t levels;
    uint32_t shape;
};
static_assert(sizeof(TextureConstant) == kFetchSlotWords * sizeof(uint32_t));

enum class TextureWrap : uint32_t { Repeat = 0, Clamp = 2 };
enum class TextureFilter : uint32_t { Point, Linear };

namespace texture {
inline constexpr Bits kWrapX{10, 3};  // layout
inline constexpr Bits kWrapY{13, 3};
inline constexpr Bits kPitch{22, 9};
inline constexpr uint32_t kPitchUnit = 32;  // texels
inline constexpr Bits kFormat{0, 6};        // address
inline constexpr Bits kLastColumn{0, 13};   // size
inline constexpr Bits kLastRow{13, 13};
// sampling: a microcode::FetchSelect for each of red, green, blue and alpha; x is the lowest field
// of a texel.
inline constexpr Bits kSelectors[4] = {{1, 3}, {4, 3}, {7, 3}, {10, 3}};
inline constexpr Bits kMagFilter{19, 2};
inline constexpr Bits kMinFilter{21, 2};
inline constexpr uint32_t kBaseLevelOnly = 0x01000000;
inline constexpr uint32_t kAllLevels = 0x3C0;  // levels
inline constexpr uint32_t kFlat = 0x200;       // shape
}  // namespace texture

}  // namespace k17::packets
