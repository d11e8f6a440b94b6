// The fixed-function state of a draw. Window y counts rows of the target's Image, so a client whose
// y points up draws into a flipped view. The defaults change nothing and test nothing.
#pragma once

#include <array>
#include <cstdint>

#include "gpu/image.h"

namespace k17::gpu {

inline constexpr float kMaxPointSize = 256;
inline constexpr float kMaxLineWidth = 16;

// Indices of everything that is kept for each facing.
inline constexpr int kBackFace = 0;
inline constexpr int kFrontFace = 1;

// Three bits: passes when less, when equal, when greater.
enum class Compare : std::uint8_t {
    Never,
    Less,
    Equal,
    LessEqual,
    Greater,
    NotEqual,
    GreaterEqual,
    Always
};

enum class StencilOp : std::uint8_t {
    Keep,
    Zero,
    Replace,
    Increment,
    Decrement,
    Invert,
    IncrementWrap,
    DecrementWrap
};

enum class BlendOp : std::uint8_t { Add, Subtract, Min, Max, ReverseSubtract };

// Each odd value is one minus the value before it.
enum class BlendFactor : std::uint8_t {
    Zero = 0,
    One,
    SourceColor = 4,
    OneMinusSourceColor,
    SourceAlpha,
    OneMinusSourceAlpha,
    DestinationColor,
    OneMinusDestinationColor,
    DestinationAlpha,
    OneMinusDestinationAlpha,
    ConstantColor,
    OneMinusConstantColor,
    ConstantAlpha,
    OneMinusConstantAlpha,
    SourceAlphaSaturate,
};
// The bit that makes a factor one minus its even neighbour.
inline constexpr unsigned kBlendOneMinus = 1;

enum class Fill : std::uint8_t { Points, Lines, Solid };
enum class Rounding : std::uint8_t { Truncate, Nearest, NearestEven };

struct Viewport {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    float near_depth = 0;
    float far_depth = 1;
    bool invert_y = false;  // clip-space y points towards row 0
};

// From clip coordinates to the window.
struct TransformState {
    bool use_viewport = true;  // otherwise positions are window x, y, z and 1 / w already
    Viewport viewport;
    bool clip = true;  // against the view volume, which needs the viewport
    bool clip_z_from_zero = false;
    bool integer_pixel_centers = false;
    Rounding rounding = Rounding::NearestEven;
};

struct RasterState {
    Rect scissor = kEverywhere;
    bool multisample = true;
    bool front_is_positive = true;  // front faces turn from the x axis towards the y axis
    std::array<bool, 2> cull{};
    std::array<Fill, 2> fill{Fill::Solid, Fill::Solid};
    float offset_factor = 0;
    float offset_units = 0;  // in steps of the depth buffer
    float line_width = 1;
    bool last_pixel = false;
    float point_size = 1;
    bool first_vertex_provokes = false;
    std::uint32_t smooth_varyings = ~0u;       // bit n: interpolator n
    std::uint64_t cylindrical_components = 0;  // four bits for each interpolator
};

struct CoverageState {
    Compare alpha_test = Compare::Always;
    float alpha_reference = 0;
    bool alpha_to_coverage = false;
    float sample_coverage = 1;
    bool invert_sample_coverage = false;
};

struct StencilFace {
    Compare compare = Compare::Always;
    std::uint8_t reference = 0;
    std::uint8_t compare_mask = 0xFF;
    std::uint8_t write_mask = 0xFF;
    StencilOp on_fail = StencilOp::Keep;
    StencilOp on_depth_fail = StencilOp::Keep;
    StencilOp on_pass = StencilOp::Keep;
};

struct DepthStencilState {
    bool depth_test = false;
    Compare depth_compare = Compare::Less;
    bool depth_write = true;
    bool stencil_test = false;
    std::array<StencilFace, 2> stencil{};
};

struct BlendEquation {
    BlendOp operation = BlendOp::Add;
    BlendFactor source = BlendFactor::One;
    BlendFactor destination = BlendFactor::Zero;
};

inline constexpr std::uint8_t kLogicCopy = 0b1100;

struct ColorState {
    Color fog_color{};
    bool blend = false;
    BlendEquation rgb;
    BlendEquation alpha;
    Color blend_constant{};
    bool logic = false;                     // takes the place of blending
    std::uint8_t logic_table = kLogicCopy;  // the result for source 1100 and destination 1010
    unsigned write_mask = kAllChannels;     // bit 0 is red
};

struct RenderState {
    TransformState transform;
    RasterState raster;
    CoverageState coverage;
    DepthStencilState depth_stencil;
    ColorState color;
};

// Either image may be empty. Their slices are the samples: 1, 2 or 4.
struct Framebuffer {
    Image color;
    Image depth_stencil;
};

}  // namespace k17::gpu
