// The outline of a vertex program, its position, unlit colours and texture coordinates, and the two
// fixed vertex programs.
#include "translator/vertex_steps.h"

namespace k17::d3dm {
namespace {

using enum OperandKind;

// Pixel fog takes its distance from a copy of the position.
void output_position(fft_vertex_program& program) {
    const fft_register output = position_output(program.out_position);
    if (!program.key.has(vs::kPositionCopy)) return emit_clip_position(program, output);

    const auto output_twice = [&](fft_register position) {
        fft_emit_mov(program, output, position);
        if (program.key.has(vs::kCopyHasInverseW))
            fft_emit_rcp(program, position.lanes("w"), position["wwww"]);
        fft_emit_mov(program, interpolant(program.out_position_copy), position);
    };
    if (!program.key.transforms_position()) return output_twice(vertex_input(program.in_position));
    const fft_scratch position(program, FourLanes);
    emit_clip_position(program, position.whole());
    output_twice(position.whole());
}

void output_unlit_colors(fft_vertex_program& program) {
    if (program.key.has(vs::kConstantDiffuse)) {
        fft_emit_mov(program, diffuse_output(program),
                     constant(program, ConstantKind::MaterialDiffuse));
    } else if (program.in_diffuse != kAbsent) {
        fft_emit_mov(program, diffuse_output(program), vertex_input(program.in_diffuse));
    }
    if (program.in_specular != kAbsent)
        fft_emit_mov(program, specular_output(program), vertex_input(program.in_specular));
}

// Directions are mapped from -1..1 to 0..1. The pixel program divides by w, so w is 1.
void generate_texcoords(fft_vertex_program& program, fft_register target, GenerationCode code) {
    const fft_register half = constant(program, ConstantKind::Half);
    switch (code) {
    case GenerationCode::EyeNormal:
        fft_emit_mad(program, target.lanes("xyz"), eye_normal(program), half, half);
        break;
    case GenerationCode::EyePosition:
        fft_emit_mov(program, target.lanes("xyz"), eye_position(program));
        break;
    case GenerationCode::Reflection:
        fft_emit_mad(program, target.lanes("xyz"), reflection(program), half, half);
        break;
    default:
        return fft_fail(program, fft_status::InvalidIndex);
    }
    fft_emit_mov(program, target.lanes("w"), constant(program, ConstantKind::One));
}

void output_texcoords(fft_vertex_program& program, uint32_t set) {
    const uint32_t control = program.key.texcoord_ctl[set];
    const auto generation = static_cast<GenerationCode>(texcoord::kGeneration.get(control));
    const bool generated = generation != GenerationCode::None;
    const fft_register output = interpolant(program.out_texcoord[set]);
    const fft_source input = input_or_zero(program.in_texcoord[set], "xyzw");

    if (texcoord::kTransformed.test(control)) {
        const fft_scratch untransformed(program, FourLanes);
        if (generated) generate_texcoords(program, untransformed.whole(), generation);
        emit_transform(program, output, constant(program, ConstantKind::TextureTransform, set),
                       generated ? untransformed["xyzw"] : input);
    } else if (generated) {
        generate_texcoords(program, output, generation);
    } else if (texcoord::kHasInput.test(control)) {
        fft_emit_mov(program, output, input);
    }
}

void emit_utility_program(fft_vertex_program& program) {
    if (!program.key.transforms_position())
        return emit_utility_body(program, vertex_input(program.in_position));
    const fft_scratch position(program, FourLanes);
    program.out_position = position.reg;
    emit_clip_position(program, position.whole());
    emit_utility_body(program, position.whole());
}

void emit_program(fft_vertex_program& program) {
    const fft_vertex_key& key = program.key;
    output_position(program);
    if (key.has(vs::kProcessed)) export_position(program);

    if (key.has(vs::kNeedsEyePosition)) eye_position(program);
    if (key.has(vs::kNeedsEyeNormal)) eye_normal(program);
    if (key.has(vs::kNormalize)) unit_normal(program);
    if (key.has(vs::kFog) && key.has(vs::kVertexFog)) emit_vertex_fog(program);

    if (key.has(vs::kLighting)) {
        fft_vertex_lighting(program);
    } else {
        output_unlit_colors(program);
    }
    export_colors(program);

    for (uint32_t set = 0; set < program.cache->max_texcoord_sets; ++set) {
        if (!key.outputs_set(set)) continue;
        output_texcoords(program, set);
        export_texcoords(program, set);
    }
}

}  // namespace

void emit_transform(fft_vertex_program& program, fft_register target, fft_register first_row,
                    fft_source source) {
    for (int row = 0; row < kLaneCount; ++row) {
        fft_emit_dp4(program, target.lanes(Lanes::only(row)),
                     constant_register(first_row.number + row), source);
    }
}

void emit_clip_position(fft_vertex_program& program, fft_register target) {
    const fft_register input = vertex_input(program.in_position);
    if (!program.key.transforms_position()) return fft_emit_mov(program, target, input);
    emit_transform(program, target, constant(program, ConstantKind::ClipTransform), input);
}

fft_status fft_vertex_generate(fft_vertex_program& program) {
    fft_program_begin(program, il::Stage::Vertex);
    program.key.has(vs::kUtility) ? emit_utility_program(program) : emit_program(program);
    return fft_program_end(program);
}

fft_status fft_vertex_fixed_position_program(fft_vertex_program& program) {
    fft_program_begin(program, il::Stage::Vertex);
    fft_emit_mov(program, temp_register(0), vertex_input(0));
    fft_emit_mov(program, position_output(0), temp_register(0));
    return fft_program_end(program);
}

// Its stream has the texture coordinates first.
fft_status fft_vertex_fixed_texture_program(fft_vertex_program& program) {
    const auto declare = [&](uint32_t element, fft_dest input) {
        fft_emit(program, il::InstructionToken(il::Opcode::DeclareStreamInput, element), {input});
    };
    fft_program_begin(program, il::Stage::Vertex);
    declare(0, vertex_input(1));
    declare(1, vertex_input(0));
    fft_emit_mov(program, temp_register(0), vertex_input(0));
    fft_emit_mov(program, temp_register(1), vertex_input(1));
    fft_emit_mov(program, position_output(0), temp_register(0));
    fft_emit_mov(program, interpolant(0), temp_register(1));
    return fft_program_end(program);
}

}  // namespace k17::d3dm
