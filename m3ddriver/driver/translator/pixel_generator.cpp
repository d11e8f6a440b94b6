// The pixel program of a key, apart from the combiners, and the two fixed pixel programs.
#include "translator/cache.h"

namespace k17::d3dm {
namespace {

using enum OperandKind;
using il::Opcode;

constexpr fft_register kColorOutput{il::RegisterType::ColourOutput, 0};

// All four components, interpolated at the centroid.
constexpr il::Token kDeclareInput =
    il::InstructionToken(Opcode::DeclarePixelInput, 0xFF) | il::instruction::kCentroid(1);
// In a sampler's declaration and in a stage's sample: coordinates run from 0 to 1.
constexpr il::Token kNormalizedCoordinates = il::instruction::kSamplerDimension(1);

void declare_input(fft_program& program, fft_register input, il::Token flags = 0) {
    fft_emit(program, kDeclareInput | flags, {input.without_modifier()});
}

void declare_sampler(fft_program& program, uint32_t sampler) {
    fft_emit(program, il::InstructionToken(Opcode::DeclareSampler, sampler) |
                          il::instruction::kSamplerType(il::SamplerType::Texture2D) |
                          kNormalizedCoordinates);
}

bool stage_runs(const fft_pixel_program& program, uint32_t s) {
    return program.key.has(ps::kStages) && program.key.stage[s].get(stage_key::kEnabled);
}

bool stage_samples(const fft_pixel_program& program, uint32_t s) {
    return stage_runs(program, s) && program.key.stage[s].get(stage_key::kSamples);
}

void declare_inputs(fft_pixel_program& program) {
    const fft_pixel_key& key = program.key;
    declare_input(program, kDiffuseInput);
    if (key.has(ps::kAddSpecular) || key.has(ps::kReadsSpecular))
        declare_input(program, kSpecularInput);
    for (uint32_t s = 0; s < program.cache->max_stages; ++s) {
        if (!stage_samples(program, s)) continue;
        declare_input(program, interpolant(s));
        declare_sampler(program, s);
    }
    if (key.fogged())
        declare_input(program,
                      interpolant(key.has(ps::kVertexFog) ? program.in_fog : program.in_depth));
}

// Coordinates are always divided: by the last of a projected set, and otherwise by w.
fft_source sample_coordinates(const fft_stage_key& stage, uint32_t s) {
    using enum il::Select;
    const uint32_t count = stage.get(stage_key::kProjectedCount);
    const bool projected = stage.get(stage_key::kProjected) && count >= 2;
    const il::Select divisor = projected ? static_cast<il::Select>(count - 1) : W;
    return interpolant(s)[{X, Y, Z, divisor}].with(il::src::kDivideBy(W));
}

void sample_textures(fft_pixel_program& program) {
    for (uint32_t s = 0; s < program.cache->max_stages; ++s) {
        if (stage_runs(program, s)) fft_allocate(program, FourLanes, program.op_stage[s]);
        if (!stage_samples(program, s)) continue;
        const fft_dest texel = fft_allocate(program, FourLanes, program.op_texture[s]);
        fft_emit(program, il::InstructionToken(Opcode::Sample, s) | kNormalizedCoordinates,
                 {texel, sample_coordinates(program.key.stage[s], s)});
    }
}

// Each of these three takes the colour so far, and answers where it is afterwards.

fft_register combine_stages(fft_pixel_program& program, fft_register color) {
    for (uint32_t s = 0; s < kStageCount; ++s) {
        if (!stage_runs(program, s)) continue;
        fft_pixel_combine_stage(program, s, color);
        color = program.op_stage[s].whole();
    }
    return color;
}

fft_register add_specular(fft_pixel_program& program, fft_register color) {
    const fft_register sum = color.type == il::RegisterType::Temp
                                 ? color
                                 : fft_allocate(program, FourLanes, program.op_specular).whole();
    fft_emit_add(program, sum, color, kSpecularInput["xyz0"]);
    return sum;
}

// Alpha is blended with the fog colour's, like the other channels.
fft_register blend_fog(fft_pixel_program& program, fft_register color) {
    const fft_operand& fog = program.op_fog;
    const fft_register range = constant_register(program.c_fog_range);
    const fft_source fog_color = constant_register(program.c_fog_color);
    fft_emit_clamp(program, fog, fog, range["xxxx"], range["yyyy"]);
    const fft_scratch difference(program, FourLanes), share(program, FourLanes);
    fft_emit_add(program, difference, color, -fog_color);
    fft_emit_mul(program, share, fog, difference);
    fft_emit_add(program, fog, fog_color, share);
    return fog.whole();
}

// e ^ (B d) or e ^ (B d d), as a power of two.
void exponential_fog(fft_pixel_program& program, fft_source distance, bool squared) {
    const fft_scratch exponent(program, FourLanes);
    if (squared) fft_emit_mul(program, exponent, distance, distance);
    fft_emit_mul(program, exponent, constant_register(program.c_fog_params)["zzzz"],
                 squared ? exponent["zzzz"] : distance);
    fft_emit_mul(program, exponent, constant_register(program.c_fog_range)["zzzz"],
                 exponent["zzzz"]);
    fft_emit_exp2(program, program.op_fog, exponent);
}

// A + B d as (0, A, B, 0) . (0, 1, d, 0), and constant outside the range.
void linear_fog(fft_pixel_program& program, fft_source distance) {
    const fft_register range = constant_register(program.c_fog_range);
    const fft_register parameters = constant_register(program.c_fog_params);
    const fft_scratch factors(program, FourLanes), terms(program, FourLanes);
    fft_emit_mov(program, factors, range);
    fft_emit_mov(program, factors.lanes("yz"), parameters);
    fft_emit_mov(program, terms, range);
    fft_emit_mov(program, terms.lanes("z"), distance);
    fft_emit_dp4(program, program.op_fog, factors, terms);

    fft_emit_if(program, distance, il::Relation::Less, parameters["xxxx"]);
    fft_emit_mov(program, program.op_fog, range["yyyy"]);
    fft_emit_endif(program);
    fft_emit_if(program, distance, il::Relation::Greater, parameters["wwww"]);
    fft_emit_mov(program, program.op_fog, range["xxxx"]);
    fft_emit_endif(program);
}

void compute_fog_factor(fft_pixel_program& program) {
    const fft_pixel_key& key = program.key;
    fft_allocate(program, FourLanes, program.op_fog);
    if (key.has(ps::kVertexFog))
        return fft_emit_mov(program, program.op_fog, interpolant(program.in_fog)["xxxx"]);

    const fft_register position = interpolant(program.in_depth);
    const fft_source distance = key.has(ps::kFogByZ) ? position["zzzz"] : position["wwww"];
    const auto formula = static_cast<FogMode>(ps::kFogFormula.get(key.ps_flags));
    if (formula == FogMode::Linear) {
        linear_fog(program, distance);
    } else if (formula != FogMode::None) {
        exponential_fog(program, distance, formula == FogMode::ExponentialSquared);
    }
}

void write_output(fft_program& program, Opcode move, fft_register color) {
    fft_emit(program, il::InstructionToken(move), {kColorOutput.without_modifier(), color["xyzw"]});
}

void release_results(fft_pixel_program& program) {
    for (uint32_t s = 0; s < kStageCount; ++s) {
        fft_reg_free(program.regmap, program.op_texture[s]);
        fft_reg_free(program.regmap, program.op_stage[s]);
    }
    fft_reg_free(program.regmap, program.op_fog);
    fft_reg_free(program.regmap, program.op_specular);
}

}  // namespace

fft_status fft_pixel_generate_body(fft_pixel_program& program) {
    fft_program_begin(program, il::Stage::Pixel);
    declare_inputs(program);
    sample_textures(program);

    fft_register color = combine_stages(program, kDiffuseInput);
    if (program.key.has(ps::kAddSpecular)) color = add_specular(program, color);
    if (program.key.fogged()) {
        compute_fog_factor(program);
        color = blend_fog(program, color);
    }
    const bool computed = color.type == il::RegisterType::Temp;
    write_output(program, computed ? Opcode::ColourMove : Opcode::Move, color);

    release_results(program);
    return fft_program_end(program);
}

fft_status fft_pixel_fixed_color_program(fft_pixel_program& program) {
    fft_program_begin(program, il::Stage::Pixel);
    fft_emit_mov(program, temp_register(0), constant_register(0));
    write_output(program, Opcode::Move, temp_register(0));
    return fft_program_end(program);
}

fft_status fft_pixel_fixed_texture_program(fft_pixel_program& program) {
    fft_program_begin(program, il::Stage::Pixel);
    declare_input(program, interpolant(0),
                  il::instruction::kInputBias(1) | il::instruction::kInputInvert(1));
    declare_sampler(program, 0);
    fft_emit(program, il::InstructionToken(Opcode::Sample),
             {temp_register(0).without_modifier(), interpolant(0)["xyyy"]});
    write_output(program, Opcode::Move, temp_register(0));
    return fft_program_end(program);
}

}  // namespace k17::d3dm
