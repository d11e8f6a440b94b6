// The state that selects a pixel program.
#pragma once

#include "d3dm_commands.h"
#include "frontend/il_tokens.h"

namespace k17::d3dm {

// The fields of fft_pixel_key::ps_flags.
namespace ps {
constexpr il::Field kAddSpecular{1, 1};
constexpr il::Field kReadsSpecular{2, 1};
constexpr il::Field kFogFormula{3, 2};  // FogMode
constexpr il::Field kStages{8, 1};
constexpr il::Field kFogByZ{15, 1};  // else by w of the position copy
constexpr il::Field kVertexFog{16, 1};
constexpr il::Field kPixelFog{17, 1};
}  // namespace ps

// What an argument of a stage reads. The samples of stages 0 to 3 follow FirstSample.
enum class Selector : uint32_t {
    Texture,
    Constant,
    Diffuse,
    Current,
    FirstSample,
    Zero = 12,
    One = 13,
    Specular = 15,
};

// Alpha arguments know the first only.
enum ArgumentModifier : uint32_t { kComplemented = 1, kAlphaReplicated = 2 };

// clang-format off
enum class ColorCode : uint32_t {
    Select1, Multiply, Add, AddSigned, Blend, Subtract, Dot3 = 7, Select2, MultiplyAdd,
};
enum class AlphaCode : uint32_t {
    Select1, Multiply, Add, AddSigned, Blend, Subtract, Select2, MultiplyAdd,
};
// clang-format on

enum class ScaleCode : uint32_t { Unset, Times1, Times2, Times4 };

// The two words of a stage.
struct fft_stage_key {
    uint32_t stage_color;
    uint32_t stage_alpha;

    struct Field {
        uint32_t fft_stage_key::*word;
        il::Field bits;
    };

    constexpr uint32_t get(Field field) const { return field.bits.get(this->*field.word); }
    constexpr void set(Field field, auto value) { field.bits.set(this->*field.word, value); }
    bool operator==(const fft_stage_key&) const = default;
};

namespace stage_key {
using Field = fft_stage_key::Field;
constexpr auto kFirst = &fft_stage_key::stage_color;
constexpr auto kSecond = &fft_stage_key::stage_alpha;

constexpr Field kEnabled{kFirst, {0, 1}};
constexpr Field kProjected{kSecond, {17, 1}};
constexpr Field kProjectedCount{kSecond, {18, 2}};
constexpr Field kSamples{kSecond, {20, 1}};

struct Half {
    Field operation;
    Field scale;
    std::array<Field, 3> selectors;
    std::array<Field, 3> modifiers;
};

constexpr Half kColor{{kFirst, {1, 4}},
                      {kFirst, {5, 2}},
                      {{{kFirst, {14, 4}}, {kFirst, {18, 4}}, {kFirst, {22, 4}}}},
                      {{{kSecond, {8, 2}}, {kSecond, {10, 2}}, {kSecond, {12, 2}}}}};
constexpr Half kAlpha{{kFirst, {7, 5}},
                      {kFirst, {12, 2}},
                      {{{kFirst, {26, 4}}, {kSecond, {0, 4}}, {kSecond, {4, 4}}}},
                      {{{kSecond, {14, 1}}, {kSecond, {15, 1}}, {kSecond, {16, 1}}}}};
}  // namespace stage_key

struct fft_pixel_key {
    uint32_t ps_flags;
    std::array<fft_stage_key, kStageCount> stage;

    bool has(il::Field flag) const { return flag.test(ps_flags); }
    bool fogged() const { return has(ps::kVertexFog) || has(ps::kPixelFog); }
    bool operator==(const fft_pixel_key&) const = default;
};
static_assert(sizeof(fft_pixel_key) == 36);

}  // namespace k17::d3dm
