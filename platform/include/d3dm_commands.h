// The command buffers that the Direct3D Mobile runtime hands to a driver, and the values in them.
// A command is a d3dm_command_token and `count` records. The layout is the same on every host.
#pragma once

#include <array>
#include <cstdint>

namespace k17::d3dm {

// Names a resource. 0 is null.
using d3dm_handle = uint32_t;

using Vector = std::array<float, 4>;
using Matrix = std::array<float, 16>;  // row-major

inline constexpr Matrix kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

inline constexpr uint32_t kLightCount = 8;
inline constexpr uint32_t kStageCount = 4;

// clang-format off
// Channels are named from the most significant bit.
enum class Format : uint32_t {
    Unknown, R8G8B8, A8R8G8B8, X8R8G8B8, R5G6B5, X1R5G5B5, A1R5G5B5, A4R4G4B4, R3G3B2, A8R3G3B2,
    X4R4G4B4, A8P8, P8, A8,
    D32 = 21, D15S1, D24S8, D16, D24X8, D24X4S4,
    Index16, Index32, VertexData,
    Float,
    Fixed,  // signed 16.16, in the bits of a record's float fields
};

enum class RenderState : uint32_t {
    FillMode, ShadeMode, DepthWrite, AlphaTest, LastPixel, SourceBlend, DestinationBlend, CullMode,
    DepthCompare, AlphaReference, AlphaCompare, Dither, Blend, Fog, Specular, FogColor,
    PixelFogMode, FogStart, FogEnd, FogDensity, DepthBias, RangeFog, Stencil, StencilFail,
    StencilDepthFail, StencilPass, StencilCompare, StencilReference, StencilMask, StencilWriteMask,
    TextureFactor, TexturePerspective, Wrap0, Wrap1, Wrap2, Wrap3, Clipping, Lighting, Ambient,
    VertexFogMode, ColorVertex, LocalViewer, NormalizeNormals, DiffuseSource, SpecularSource,
    AmbientSource, ColorWrite, BlendOperation, DepthTest, SlopeDepthBias,
};
inline constexpr uint32_t kRenderStateCount = 50;

enum class StageState : uint16_t {
    Texture, ColorOperation, ColorArgument1, ColorArgument2, AlphaOperation, AlphaArgument1,
    AlphaArgument2, CoordinateIndex, AddressU, AddressV, BorderColor, MagFilter, MinFilter,
    MipFilter, LodBias, MaxMipLevel, MaxAnisotropy, TransformFlags, AddressW, ColorArgument0,
    AlphaArgument0, ResultArgument,
};

enum class FillMode : uint32_t { Point = 1, Wireframe, Solid };
enum class ShadeMode : uint32_t { Flat = 1, Smooth };
enum class CullMode : uint32_t { None = 1, Clockwise, CounterClockwise };
enum class Compare : uint32_t {
    Never = 1, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always,
};
enum class StencilOperation : uint32_t {
    Keep = 1, Zero, Replace, IncrementClamped, DecrementClamped, Invert, Increment, Decrement,
};
enum class BlendFactor : uint32_t {
    Zero = 1, One, SourceColor, InverseSourceColor, SourceAlpha, InverseSourceAlpha,
    DestinationAlpha, InverseDestinationAlpha, DestinationColor, InverseDestinationColor,
    SourceAlphaSaturated,
};
enum class BlendOperation : uint32_t { Add = 1, Subtract, ReverseSubtract, Min, Max };
enum class FogMode : uint32_t { None, Exponential, ExponentialSquared, Linear };
enum class MaterialSource : uint32_t { Material, VertexDiffuse, VertexSpecular };
// RenderState::ColorWrite: a bit for each channel that drawing writes.
enum ColorWriteBit : uint32_t {
    kWriteRed = 0x1,
    kWriteGreen = 0x2,
    kWriteBlue = 0x4,
    kWriteAlpha = 0x8,
    kWriteAllChannels = kWriteRed | kWriteGreen | kWriteBlue | kWriteAlpha,
};

enum class StageOperation : uint32_t {
    Disable = 1, SelectArgument1, SelectArgument2, Modulate, Modulate2x, Modulate4x, Add,
    AddSigned, AddSigned2x, Subtract, AddSmooth, BlendDiffuseAlpha, BlendTextureAlpha,
    BlendFactorAlpha, BlendTextureAlphaPremultiplied,
    // Not among this GPU's capabilities.
    FirstUnsupported, FirstBumpMap = 22, LastBumpMap,
    DotProduct3, MultiplyAdd, Interpolate,
};
// clang-format on

// A stage's argument is a source, with any of the two modifiers.
enum StageArgument : uint32_t {
    kArgumentDiffuse = 0,
    kArgumentCurrent = 1,
    kArgumentTexture = 2,
    kArgumentFactor = 3,
    kArgumentSpecular = 4,
    kArgumentComplement = 0x10,
    kArgumentAlphaReplicate = 0x20,
    kArgumentModifiers = 0x30,
};

// The upper half of StageState::CoordinateIndex.
enum class Generation : uint32_t {
    None = 0,
    EyeNormal = 0x10000,
    EyePosition = 0x20000,
    Reflection = 0x30000,
};

// StageState::TransformFlags is a count of coordinates, with this bit to divide by the last one.
inline constexpr uint32_t kTransformProjected = 0x100;

enum class AddressMode : uint32_t { Wrap = 1, Mirror, Clamp };
enum class Filter : uint32_t { None, Point, Linear, Anisotropic };

// The vertex format flags: one position, and any of the others.
enum VertexFlag : uint32_t {
    kPositionFloat = 0,
    kPositionFixed = 1,
    kWindowPositionFixed = 2,  // x, y, z and 1 / w, already transformed
    kWindowPositionFloat = 3,
    kNormalFloat = 0x8,
    kNormalFixed = 0x10,
    kDiffuse = 0x40,
    kSpecular = 0x80,
};

// Texture coordinate sets: their count, then two bits of size code for each set, then two bits of
// number format for each set.
inline constexpr uint32_t kCoordinateCountShift = 8;
inline constexpr uint32_t kCoordinateSizeShift = 16;
inline constexpr uint32_t kCoordinateFormatShift = 24;
inline constexpr uint32_t kBitsPerCoordinateSet = 2;

constexpr uint32_t coordinate_sets(uint32_t count) { return count << kCoordinateCountShift; }
// The size code is 3 for one component, 0 for two and 1 for three.
constexpr uint32_t coordinate_size(uint32_t set, uint32_t components) {
    return (components == 1 ? 3u : components - 2)
           << (kCoordinateSizeShift + kBitsPerCoordinateSet * set);
}
constexpr uint32_t fixed_coordinates(uint32_t set) {
    return 1u << (kCoordinateFormatShift + kBitsPerCoordinateSet * set);
}

enum class Command : uint8_t {
    BeginScene,
    EndScene,
    Present,
    Copy,
    Clear,
    RenderTarget,
    RenderState,
    Transform,
    Viewport,
    Material,
    SkippedWordA,
    Light,
    StageState,
    SkippedWordB,
    SkippedTable,
    ProcessVertices,
    Draw,
    DrawIndexed,
    VertexStream,
    IndexBuffer,
    ColorFill,
    StretchCopy,
};

struct d3dm_command_token {
    Command command;
    uint8_t reserved;
    uint16_t count;
};

// Right and bottom are exclusive.
struct d3dm_rect {
    int32_t left, top, right, bottom;

    constexpr int32_t width() const { return right - left; }
    constexpr int32_t height() const { return bottom - top; }
    constexpr bool empty() const { return left >= right || top >= bottom; }
};

// Its clip rectangles follow.
struct PresentRecord {
    static constexpr Command kCommand = Command::Present;
    d3dm_handle source;
    d3dm_rect source_rect;
    d3dm_rect destination_rect;
    uint32_t rect_count;
};

struct CopyRecord {
    static constexpr Command kCommand = Command::Copy;
    d3dm_handle source;
    d3dm_rect source_rect;
    d3dm_handle destination;
    int32_t x, y;
};

enum ClearFlag : uint32_t { kClearColor = 1, kClearDepth = 2, kClearStencil = 4 };

// Its rectangles follow.
struct ClearRecord {
    static constexpr Command kCommand = Command::Clear;
    uint32_t flags;
    uint32_t color;  // ARGB
    float depth;
    uint32_t stencil;
    uint32_t rect_count;
};

struct RenderTargetRecord {
    static constexpr Command kCommand = Command::RenderTarget;
    d3dm_handle color;
    d3dm_handle depth_stencil;
};

struct RenderStateRecord {
    static constexpr Command kCommand = Command::RenderState;
    RenderState state;
    uint32_t value;
};

// The texture transform of stage s has slot kTextureTransform + s.
enum TransformSlot : uint32_t { kWorld, kView, kProjection, kTextureTransform };

struct d3dm_transform {
    static constexpr Command kCommand = Command::Transform;
    uint32_t slot;
    Matrix values;
    Format format;
};

struct d3dm_viewport {
    static constexpr Command kCommand = Command::Viewport;
    int32_t x, y, width, height;
    float min_z, max_z;
};

struct d3dm_material {
    Vector diffuse, ambient, specular;
    float power;
};

struct MaterialRecord {
    static constexpr Command kCommand = Command::Material;
    d3dm_material material;
    Format format;
};

enum class LightType : uint32_t { Point = 1, Spot, Directional };
enum class LightAction : uint32_t { Enable, Disable, SetAndEnable, SetAndDisable };

struct d3dm_light {
    LightType type;
    Vector diffuse, specular, ambient;
    std::array<float, 3> position, direction;
    float range;
    std::array<float, 3> attenuation;
};

// A LightData follows for the two actions that set the light.
struct LightRecord {
    static constexpr Command kCommand = Command::Light;
    uint32_t index;
    LightAction action;
};

struct LightData {
    d3dm_light light;
    Format format;
};

struct StageStateRecord {
    static constexpr Command kCommand = Command::StageState;
    uint16_t stage;
    StageState state;
    uint32_t value;
};

// With `has_table` 1, kSkippedTableBytes follow.
struct SkippedTableRecord {
    static constexpr Command kCommand = Command::SkippedTable;
    uint32_t reserved;
    uint32_t has_table;
};
inline constexpr uint32_t kSkippedTableBytes = 1024;

// In ProcessVerticesRecord::flags: write only what the vertex program changes.
inline constexpr uint32_t kProcessChangedOnly = 1;

struct ProcessVerticesRecord {
    static constexpr Command kCommand = Command::ProcessVertices;
    uint32_t source_start;
    uint32_t destination_start;
    uint32_t count;
    d3dm_handle destination;
    uint32_t flags;
};

enum class Primitive : uint32_t { Points = 1, Lines, LineStrip, Triangles, TriangleStrip, Fan };

struct DrawRecord {
    static constexpr Command kCommand = Command::Draw;
    Primitive primitive;
    uint32_t start_vertex;
    uint32_t primitive_count;
};

struct DrawIndexedRecord {
    static constexpr Command kCommand = Command::DrawIndexed;
    Primitive primitive;
    int32_t base_vertex;
    uint32_t vertex_range;
    uint32_t start_index;
    uint32_t primitive_count;
    uint32_t min_vertex;
};

struct VertexStreamRecord {
    static constexpr Command kCommand = Command::VertexStream;
    uint32_t stream;
    d3dm_handle buffer;
    uint32_t reserved;
};

struct IndexBufferRecord {
    static constexpr Command kCommand = Command::IndexBuffer;
    d3dm_handle buffer;
    uint32_t reserved;
};

struct ColorFillRecord {
    static constexpr Command kCommand = Command::ColorFill;
    uint32_t color;  // ARGB
    d3dm_handle surface;
    d3dm_rect rect;
};

struct StretchCopyRecord {
    static constexpr Command kCommand = Command::StretchCopy;
    d3dm_handle source;
    d3dm_rect source_rect;
    d3dm_handle destination;
    d3dm_rect destination_rect;
    Filter filter;
};

static_assert(static_cast<uint32_t>(RenderState::SlopeDepthBias) == kRenderStateCount - 1);
static_assert(sizeof(d3dm_command_token) == 4 && sizeof(PresentRecord) == 40 &&
              sizeof(CopyRecord) == 32 && sizeof(ClearRecord) == 20 &&
              sizeof(RenderTargetRecord) == 8 && sizeof(RenderStateRecord) == 8 &&
              sizeof(d3dm_transform) == 72 && sizeof(d3dm_viewport) == 24 &&
              sizeof(MaterialRecord) == 56 && sizeof(LightRecord) + sizeof(LightData) == 104 &&
              sizeof(StageStateRecord) == 8 && sizeof(SkippedTableRecord) == 8 &&
              sizeof(ProcessVerticesRecord) == 20 && sizeof(DrawRecord) == 12 &&
              sizeof(DrawIndexedRecord) == 24 && sizeof(VertexStreamRecord) == 12 &&
              sizeof(IndexBufferRecord) == 8 && sizeof(ColorFillRecord) == 24 &&
              sizeof(StretchCopyRecord) == 44);

}  // namespace k17::d3dm
