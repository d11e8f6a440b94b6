// A generated vertex program: transform, lighting, fog and texture coordinates.
#pragma once

#include "translator/emitter.h"
#include "translator/vertex_key.h"

namespace k17::d3dm {

struct d3dm_context;
struct fft_vertex_cache;
struct vertex_binding_block;

// The utility programs read these three by number. No layout reaches them.
inline constexpr int32_t kUtilityBiasRegister = 253;
inline constexpr int32_t kUtilityScaleRegister = 254;
inline constexpr int32_t kUtilityPackingRegister = 255;

inline constexpr size_t kConstantWords = 223;

template <size_t Count>
constexpr std::array<int32_t, Count> all_absent() {
    std::array<int32_t, Count> registers;
    registers.fill(kAbsent);
    return registers;
}

struct fft_vertex_program : fft_program {
    d3dm_context* owner = nullptr;
    fft_vertex_key key{};
    fft_vertex_cache* cache = nullptr;
    vertex_binding_block* binding_block = nullptr;  // freed by the cache's on_free hook
    fft_vertex_program* next = nullptr;

    // Assigned by the cache's hooks.
    uint32_t input_count = 0;
    int32_t in_position = kAbsent, in_normal = kAbsent;
    int32_t in_diffuse = kAbsent, in_specular = kAbsent;
    std::array<int32_t, kStageCount> in_texcoord = all_absent<kStageCount>();
    int32_t out_position = kAbsent, out_diffuse = kAbsent, out_specular = kAbsent;
    int32_t out_fog = kAbsent, out_position_copy = kAbsent;
    std::array<int32_t, kStageCount> out_texcoord = all_absent<kStageCount>();
    // For inputs and outputs that the generator has no use for.
    OsArray<int32_t> input_map, aux_map_a, aux_map_b;

    uint32_t constant_count = 0;
    OsArray<Vector> constant_values;
    std::array<int32_t, kConstantWords> const_reg = all_absent<kConstantWords>();

    uint32_t export_index = 0;
    fft_operand op_export;
    fft_operand op_eye_position, op_eye_normal, op_unit_normal;
    fft_operand op_eye_dist2, op_eye_rdist, op_eye_dir, op_reflection;
    fft_operand op_vertex_fog;
    fft_operand op_color_acc, op_specular_acc;
    fft_operand op_mat_ambient, op_mat_diffuse, op_mat_specular;
    std::array<fft_operand, kLightCount> op_light_vec, op_light_dist;

    // The first register of an item that has been laid out.
    int32_t register_of(fft_constant item) const;
};

fft_status fft_vertex_layout_constants(fft_vertex_program& program);
fft_status fft_vertex_generate(fft_vertex_program& program);
fft_status fft_vertex_fixed_position_program(fft_vertex_program& program);
fft_status fft_vertex_fixed_texture_program(fft_vertex_program& program);

}  // namespace k17::d3dm
