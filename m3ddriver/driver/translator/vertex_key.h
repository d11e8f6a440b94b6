// The state that selects a vertex program.
#pragma once

#include "d3dm_commands.h"
#include "frontend/il_tokens.h"

namespace k17::d3dm {

enum class PositionSpace : uint32_t {
    Object,
    Clip,  // the transform is the identity
    Window,
};
enum class FogDistance : uint32_t { Unset, Depth, Range };
enum class GenerationCode : uint32_t { None = 0, EyeNormal = 1, EyePosition = 2, Reflection = 4 };

// The fields of a texcoord_ctl word.
namespace texcoord {
constexpr il::Field kOutput{0, 1};
constexpr il::Field kTransformed{1, 1};
constexpr il::Field kGeneration{2, 3};  // GenerationCode
constexpr il::Field kHasInput{5, 1};
constexpr il::Field kExportedLanes{6, 2};
constexpr il::Field kInputIndex{8, 3};
}  // namespace texcoord

// The fields of the other three words of the key.
namespace vs {
enum class Word { Misc, Lighting, Flags };

struct Field {
    Word word;
    il::Field bits;
};

constexpr Field kStagesReadDiffuse{Word::Misc, {0, 1}};
constexpr Field kStagesReadSpecular{Word::Misc, {1, 1}};
constexpr Field kFog{Word::Misc, {2, 1}};
constexpr Field kVertexFog{Word::Misc, {7, 1}};
constexpr Field kPixelFog{Word::Misc, {8, 1}};
constexpr Field kGeneratesFromNormal{Word::Misc, {10, 1}};
constexpr Field kGeneratesFromPosition{Word::Misc, {11, 1}};

constexpr Field kLighting{Word::Lighting, {0, 1}};
constexpr Field kNoNormal{Word::Lighting, {1, 1}};
constexpr Field kNormalize{Word::Lighting, {2, 1}};
constexpr Field kSpecular{Word::Lighting, {3, 1}};
constexpr Field kLocalViewer{Word::Lighting, {4, 1}};
constexpr Field kColorMaterial{Word::Lighting, {5, 1}};
constexpr Field kDiffuseSource{Word::Lighting, {6, 2}};  // MaterialSource
constexpr Field kSpecularSource{Word::Lighting, {8, 2}};
constexpr Field kAmbientSource{Word::Lighting, {10, 2}};
constexpr Field kEnabledLights{Word::Lighting, {12, 8}};
constexpr Field kPositionalLights{Word::Lighting, {20, 8}};
constexpr Field kCopyHasInverseW{Word::Lighting, {28, 1}};
constexpr Field kPositionCopy{Word::Lighting, {29, 1}};
constexpr Field kFogFormula{Word::Lighting, {30, 2}};  // FogMode; None reads the specular alpha

constexpr Field kConstantDiffuse{Word::Flags, {1, 1}};
constexpr Field kProcessed{Word::Flags, {2, 1}};
constexpr Field kChangedOnly{Word::Flags, {3, 1}};
constexpr Field kExportDiffuse{Word::Flags, {4, 1}};
constexpr Field kExportSpecular{Word::Flags, {5, 1}};
constexpr Field kClipTest{Word::Flags, {6, 1}};
constexpr Field kPositionSpace{Word::Flags, {7, 2}};
constexpr Field kTexcoords{Word::Flags, {9, 1}};
constexpr Field kNeedsEyePosition{Word::Flags, {10, 1}};
constexpr Field kNeedsEyeNormal{Word::Flags, {11, 1}};
constexpr Field kEyeTransforms{Word::Flags, {12, 1}};
constexpr Field kFogDistance{Word::Flags, {13, 2}};
constexpr Field kUtility{Word::Flags, {15, 1}};
}  // namespace vs

struct fft_vertex_key {
    uint32_t vs_misc;
    std::array<uint16_t, kStageCount> texcoord_ctl;
    uint32_t lighting_ctl;
    uint32_t vs_flags;

    template <class T = uint32_t>
    T get(vs::Field field) const {
        return static_cast<T>(field.bits.get(this->*member_of(field)));
    }
    bool has(vs::Field field) const { return get(field) != 0; }
    // Whether a light is in a set of them: kEnabledLights or kPositionalLights.
    bool has_light(vs::Field lights, uint32_t light) const { return get(lights) >> light & 1; }
    void set(vs::Field field, auto value) { field.bits.set(this->*member_of(field), value); }
    bool operator==(const fft_vertex_key&) const = default;

    bool transforms_position() const {
        return get<PositionSpace>(vs::kPositionSpace) == PositionSpace::Object;
    }
    bool outputs_set(uint32_t set) const {
        return has(vs::kTexcoords) && texcoord::kOutput.test(texcoord_ctl[set]);
    }

    // What a processed-vertex draw writes after the position, in this order.
    bool exports(vs::Field color) const {
        return has(vs::kProcessed) && !has(vs::kChangedOnly) && has(color);
    }
    uint32_t exported_lanes(uint32_t set) const {
        const uint32_t control = texcoord_ctl[set];
        const bool changed =
            texcoord::kTransformed.test(control) || texcoord::kGeneration.test(control);
        const bool wanted = has(vs::kProcessed) && (changed || !has(vs::kChangedOnly));
        return wanted && outputs_set(set) ? texcoord::kExportedLanes.get(control) : 0;
    }

private:
    static constexpr uint32_t fft_vertex_key::*member_of(vs::Field field) {
        if (field.word == vs::Word::Misc) return &fft_vertex_key::vs_misc;
        return field.word == vs::Word::Flags ? &fft_vertex_key::vs_flags
                                             : &fft_vertex_key::lighting_ctl;
    }
};
static_assert(sizeof(fft_vertex_key) == 20);

}  // namespace k17::d3dm
