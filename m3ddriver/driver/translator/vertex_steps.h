// The steps of the vertex generator, as its files share them.
#pragma once

#include "translator/cache.h"

namespace k17::d3dm {

constexpr fft_register vertex_input(int32_t number) {
    return {il::RegisterType::VertexInput, number};
}
constexpr fft_register position_output(int32_t number) {
    return {il::RegisterType::Position, number};
}
inline fft_register diffuse_output(const fft_vertex_program& program) {
    return {il::RegisterType::PrimaryColour, program.out_diffuse};
}
inline fft_register specular_output(const fft_vertex_program& program) {
    return {il::RegisterType::SecondaryColour, program.out_specular};
}
inline fft_register constant(const fft_vertex_program& program, ConstantKind kind,
                             uint32_t sub = 0) {
    return constant_register(program.register_of({kind, sub}));
}

// An input that has no register reads as zero.
constexpr fft_source input_or_zero(int32_t number, Selects selects) {
    return number == kAbsent ? temp_register(0)["0000"] : vertex_input(number)[selects];
}

// vertex_generator.cpp: a dot product into each lane of `target`.
void emit_transform(fft_vertex_program& program, fft_register target, fft_register first_row,
                    fft_source source);
void emit_clip_position(fft_vertex_program& program, fft_register target);

// eye_space.cpp. Each value is computed where it is first asked for, so never ask inside an if.
const fft_operand& eye_position(fft_vertex_program& program);
const fft_operand& eye_normal(fft_vertex_program& program);
const fft_operand& unit_normal(fft_vertex_program& program);
const fft_operand& eye_direction(fft_vertex_program& program);
const fft_operand& reflection(fft_vertex_program& program);

// vertex_fog.cpp
void emit_vertex_fog(fft_vertex_program& program);

// vertex_lighting.cpp: writes the two colour outputs.
fft_status fft_vertex_lighting(fft_vertex_program& program);

// vertex_exports.cpp
void export_position(fft_vertex_program& program);
void export_colors(fft_vertex_program& program);
void export_texcoords(fft_vertex_program& program, uint32_t set);
void emit_utility_body(fft_vertex_program& program, fft_register position);

}  // namespace k17::d3dm
