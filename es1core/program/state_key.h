// The digest of the fixed-function state from which shaders are generated, and under which their
// program is cached. Keys are compared as bytes, so every spare bit is named and stays 0.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace k17::es1 {

inline constexpr int kTextureUnits = 2;
inline constexpr int kCombinerArguments = 3;
// The cached keys' light_types field gives each enabled light this many bits, in light order.
inline constexpr int kLightTypeBits = 2;

// Kinds of modelview-projection matrix. 0 to 3 count the leading rows that differ from identity.
inline constexpr uint32_t kGeneralTransform = 4;
inline constexpr uint32_t kScaleTranslateTransform = 5;

enum class AlphaTest : uint32_t { None, Never, Less, Equal, Lequal, Greater, Notequal, Gequal };

struct TransformBits {
    uint32_t palette : 1;
    uint32_t vertex_units : 4;
    uint32_t lighting : 1;
    uint32_t normalize : 1;
    uint32_t light_count : 4;
    uint32_t needs_eye_position : 1;
    uint32_t fog_coordinate : 1;
    uint32_t alpha_factor : 1;
    uint32_t no_normal_matrix : 1;
    uint32_t all_directional : 1;  // and all eight enabled
    uint32_t no_directional : 1;
    uint32_t no_spot : 1;
    uint32_t no_ambient : 1;
    uint32_t no_diffuse : 1;
    uint32_t no_specular : 1;
    uint32_t no_generation : 1;
    uint32_t transform_kind : 3;
    AlphaTest alpha_test : 3;
    uint32_t spare : 4;

    // The lights are turned towards the model, which saves transforming each normal.
    bool lights_in_object_space() const {
        return !palette && no_normal_matrix && all_directional && no_generation;
    }
};

enum class Operand : uint32_t { Alpha, OneMinusAlpha, Color, OneMinusColor };
enum class Source : uint32_t { None, Texture, Texture0, Texture1, Constant, Primary, Previous };

struct CombinerArgument {
    Operand operand : 2;
    Source source : 3;
    uint32_t spare : 27;
};

// The five plain environment modes, then the functions of GL_COMBINE.
enum class EnvFunction : uint32_t {
    None,
    Modulate,
    Decal,
    Add,
    Blend,
    Replace,
    CombineReplace,
    CombineModulate,
    CombineAdd,
    CombineAddSigned,
    CombineInterpolate,
    CombineSubtract,
    CombineDot3Rgb,
    CombineDot3Rgba,
};

enum class FormatClass : uint32_t {
    Alpha,
    Luminance,
    LuminanceAlpha,
    Rgb,
    Rgba,
    Yuyv,
    Uyvy,
    Yv12,
    Nv21,
    Yuv422,
};

struct es1_unit_env_key {
    CombinerArgument rgb[kCombinerArguments];
    CombinerArgument alpha[kCombinerArguments];
    EnvFunction function : 4;
    EnvFunction alpha_function : 4;
    uint32_t scaled : 1;
    FormatClass format : 4;
    uint32_t spare : 19;
};

enum class Generation : uint32_t { None, NormalMap, ReflectionMap };
enum class TextureMatrixKind : uint32_t { Identity, Scale, ScaleTranslate, General };

struct UnitBits {
    uint32_t enabled : 1;
    uint32_t cube_map : 1;
    Generation generation : 2;
    TextureMatrixKind matrix_kind : 2;
    uint32_t projective : 1;
    uint32_t spare : 25;
};

enum class FogMode : uint32_t { Off, Linear, Exp, Exp2 };

struct RasterBits {
    uint32_t packed_coordinates : 1;  // both units' (s, t) travel in one varying
    uint32_t two_sided : 1;
    uint32_t varying_color : 1;  // otherwise the colour is a uniform
    uint32_t color_material : 1;
    uint32_t clip_plane : 1;
    uint32_t flat : 1;
    FogMode fog : 2;
    uint32_t pass_through : 1;
    uint32_t points : 1;
    uint32_t smooth_points : 1;
    uint32_t coord_replace : 2;  // a bit per unit
    uint32_t smooth_lines : 1;

    // Set in cached keys only, for what shapes the text from outside the context's key.
    uint32_t point_attenuation : 1;
    uint32_t normalize_generated : 1;
    uint32_t light_types : 16;  // kLightTypeBits per enabled light
};

struct es1_state_key {
    TransformBits transform_bits;
    es1_unit_env_key unit_env[kTextureUnits];
    UnitBits unit_bits[kTextureUnits];
    RasterBits raster_bits;

    bool any_unit_enabled() const { return unit_bits[0].enabled || unit_bits[1].enabled; }
};
static_assert(sizeof(es1_state_key) == 72);
static_assert(std::has_unique_object_representations_v<es1_state_key>);

inline int compare_keys(const es1_state_key& a, const es1_state_key& b) {
    return std::memcmp(&a, &b, sizeof a);
}

// The same as compare_keys(a, b) == 0. In two parts, each of a size that the compiler compares
// in place, for the draw that finds its program.
inline bool same_keys(const es1_state_key& a, const es1_state_key& b) {
    constexpr size_t kFirst = 64;
    const auto* x = reinterpret_cast<const unsigned char*>(&a);
    const auto* y = reinterpret_cast<const unsigned char*>(&b);
    return std::memcmp(x, y, kFirst) == 0 &&
           std::memcmp(x + kFirst, y + kFirst, sizeof a - kFirst) == 0;
}

// The pass-through vertex shader computes no fog factor, clip distance or back colour, so its
// fragment shader must not read them.
inline es1_state_key as_generated(es1_state_key key) {
    if (RasterBits& raster = key.raster_bits; raster.pass_through) {
        raster.fog = FogMode::Off;
        raster.clip_plane = raster.two_sided = false;
    }
    return key;
}

}  // namespace k17::es1
