// A generated pixel program: texture stages, the specular add, and fog.
#pragma once

#include "translator/emitter.h"
#include "translator/pixel_key.h"

namespace k17::d3dm {

struct fft_pixel_cache;
struct pixel_binding_block;

struct fft_pixel_program : fft_program {
    fft_pixel_key key{};
    fft_pixel_cache* cache = nullptr;
    pixel_binding_block* binding_block = nullptr;  // freed by the cache's on_free hook
    fft_pixel_program* next = nullptr;

    // Assigned by the cache's hooks.
    std::array<int32_t, kStageCount> in_texcoord{};
    int32_t in_fog = 0;
    int32_t in_depth = 0;     // the copy of the position
    int32_t c_fog_range = 0;  // 0, 1, log2 e, 0
    int32_t c_fog_color = 0;
    int32_t c_fog_params = 0;  // start, A, B, end
    std::array<int32_t, kStageCount> c_stage{};

    fft_operand op_fog;
    fft_operand op_specular;
    std::array<fft_operand, kStageCount> op_texture;
    std::array<fft_operand, kStageCount> op_stage;

    uint32_t const_count = 0;
    uint32_t used_constant_count = 0;
    bool uses_constants = false;
    OsArray<bool> constant_used;  // by stage
    OsArray<Vector> constant_values;

    // Known once it is compiled.
    uint32_t colour_interp_mask = 0;  // clear for the interpolators that carry colours
    std::array<int32_t, kStageCount> coord_interp{kAbsent, kAbsent, kAbsent, kAbsent};
};

fft_status fft_pixel_generate_body(fft_pixel_program& program);
fft_status fft_pixel_fixed_color_program(fft_pixel_program& program);
fft_status fft_pixel_fixed_texture_program(fft_pixel_program& program);

// Writes stage s into op_stage[s]. `current` is what the stages before it have made.
void fft_pixel_combine_stage(fft_pixel_program& program, uint32_t s, fft_register current);

inline constexpr fft_register kDiffuseInput{il::RegisterType::PrimaryColour, 0};
inline constexpr fft_register kSpecularInput{il::RegisterType::SecondaryColour, 0};

}  // namespace k17::d3dm
