// Finding, making and binding pixel programs.
#include "binding/pixel_binding.h"

#include <numbers>
#include <numeric>

#include "binding/binding_block.h"
#include "context.h"
#include "driver.h"

namespace k17::d3dm {
namespace {

void assign_inputs(fft_pixel_program& program) {
    std::iota(program.in_texcoord.begin(), program.in_texcoord.end(), 0);
    program.in_fog = kFogInterpolant;
    program.in_depth = kPositionCopyInterpolant;
}

void assign_constants(fft_pixel_program& program) {
    int32_t next = 0;
    if (program.key.fogged()) {
        program.c_fog_range = next++;
        program.c_fog_color = next++;
        program.c_fog_params = next++;
    }
    std::iota(program.c_stage.begin(), program.c_stage.end(), next);
}

void configure(fft_pixel_cache& cache) {
    int32_t inputs, constants, texture_units;
    dw_gpushader_supportedvalues(DW_SHADER_FRAGMENT, &inputs, &constants, &texture_units);
    cache.max_constants = constants;
    cache.max_stages = cache.stage_const_slots = kStageCount;
    cache.keep_constant_values = true;
    cache.max_temps = 63;
    cache.initial_buckets = 5;
    cache.grow_buckets = 787;
    cache.chain_limit = 7;
    cache.max_buckets = 10257;
    cache.max_programs = 1024;
    cache.on_create = assign_inputs;
    cache.on_layout = assign_constants;
    cache.on_free = free_binding_blocks;
}

// What a disabled stage last did must not make a second program of the same state.
fft_pixel_key without_disabled_stages(fft_pixel_key key) {
    for (fft_stage_key& stage : key.stage) {
        if (!stage.get(stage_key::kEnabled)) stage = {};
    }
    return key;
}

}  // namespace

pixel_program_binding::~pixel_program_binding() { fft_pixel_cache_destroy(cache); }

d3dm_result pixel_program_binding::init(d3dm_context& owner) {
    context = &owner;
    configure(cache);
    fft_pixel_cache_create(cache);
    const auto make = [&](ProgramPtr<fft_pixel_program>& program, auto write) {
        program.reset(fft_pixel_program_create(cache, key));
        return program && write(*program) == fft_status::Success &&
               context->driver->compiler.compile(*program);
    };
    const bool ready = cache.status == fft_status::Success &&
                       make(constant_color_program, fft_pixel_fixed_color_program) &&
                       make(textured_copy_program, fft_pixel_fixed_texture_program);
    return ready ? S_OK : E_FAIL;
}

const fft_pixel_program* pixel_program_binding::prepare() {
    update_key();
    fft_pixel_program* program = find_or_make(without_disabled_stages(key));
    if (!program) return nullptr;
    bind(*program);
    load_constants(*program);
    return program;
}

fft_pixel_program* pixel_program_binding::find_or_make(const fft_pixel_key& wanted) {
    if (context->bypass.pixel_cache) fft_pixel_cache_purge(cache);
    if (fft_pixel_program* cached = fft_pixel_cache_find(cache, wanted)) return cached;
    compiler_holder& compiler = context->driver->compiler;
    ProgramPtr<fft_pixel_program> program(fft_pixel_program_create(cache, wanted));
    if (program) fft_pixel_program_generate(cache, *program);
    if (cache.status != fft_status::Success) {
        short_of_memory = cache.status == fft_status::OutOfMemory;
        return nullptr;
    }
    if (!compiler.compile(*program)) {
        short_of_memory = compiler.short_of_memory();
        return nullptr;
    }
    fft_pixel_cache_insert(cache, program.get());
    return program.release();
}

void pixel_program_binding::bind(fft_pixel_program& program) {
    const int32_t kind = DW_SHADER_FRAGMENT;
    const uint32_t* microcode = program.binding_block->microcode();
    const uint32_t length = program.binding_block->microcode_words();
    dw_gpuprogram_setshaderbinary(context->backend, context->program, 1, &kind, &microcode,
                                  &length);
    cache.last_bound = &program;
    cache.rebind = false;
}

void pixel_program_binding::load_constants(fft_pixel_program& program) const {
    const auto load = [&](int32_t reg, const Vector& value) {
        dw_gpuprogram_loadconstants(context->backend, 0, DW_STAGE_FRAGMENT, kLaneCount * reg,
                                    kLaneCount, 1, value.data());
    };
    if (fog_on) {
        load(program.c_fog_range, {0, 1, std::numbers::log2e_v<float>, 0});
        load(program.c_fog_color, color_to_float4(context->fog_color));
        load(program.c_fog_params, fog.as_constant());
    }
    for (uint32_t s = 0; s < cache.max_stages; ++s) {
        if (!program.constant_used[s]) continue;
        program.constant_values[s] = color_to_float4(context->states[RenderState::TextureFactor]);
        load(program.c_stage[s], program.constant_values[s]);
    }
}

}  // namespace k17::d3dm
