// Finding, making and binding vertex programs.
#include "binding/vertex_binding.h"

#include <numeric>

#include "binding/binding_block.h"
#include "context.h"
#include "driver.h"

namespace k17::d3dm {
namespace {

bool material_reads(const fft_vertex_key& key, MaterialSource color) {
    const auto is = [&](vs::Field source) { return key.get<MaterialSource>(source) == color; };
    return key.has(vs::kLighting) && key.has(vs::kColorMaterial) &&
           (is(vs::kDiffuseSource) || is(vs::kAmbientSource) ||
            (is(vs::kSpecularSource) && key.has(vs::kSpecular)));
}

bool needs_diffuse(const fft_vertex_key& key) {
    const bool drawn =
        key.has(vs::kTexcoords) ? key.has(vs::kStagesReadDiffuse) : !key.has(vs::kConstantDiffuse);
    return drawn || key.exports(vs::kExportDiffuse) ||
           material_reads(key, MaterialSource::VertexDiffuse);
}

bool needs_specular(const fft_vertex_key& key) {
    const bool carries_fog = key.has(vs::kFog) && key.has(vs::kVertexFog) &&
                             !key.has(vs::kPixelFog) && !key.has(vs::kFogFormula);
    return (key.has(vs::kTexcoords) && key.has(vs::kStagesReadSpecular)) || carries_fog ||
           key.has(vs::kSpecular) || key.exports(vs::kExportSpecular) ||
           material_reads(key, MaterialSource::VertexSpecular);
}

void assign_inputs(fft_vertex_program& program) {
    const fft_vertex_key& key = program.key;
    int32_t next = 0;
    program.in_position = next++;
    if (key.has(vs::kNeedsEyeNormal) && !key.has(vs::kNoNormal)) program.in_normal = next++;
    if (needs_diffuse(key)) program.in_diffuse = next++;
    if (needs_specular(key)) program.in_specular = next++;
    program.input_count = next;
    for (uint32_t s = 0; s < kStageCount; ++s) {
        const uint32_t control = key.texcoord_ctl[s];
        if (!texcoord::kOutput.test(control) || !texcoord::kHasInput.test(control)) continue;
        program.in_texcoord[s] = next + texcoord::kInputIndex.get(control);
        ++program.input_count;
    }
}

void assign_outputs(fft_vertex_program& program) {
    program.out_position = program.out_diffuse = program.out_specular = 0;
    std::iota(program.out_texcoord.begin(), program.out_texcoord.end(), 0);
    program.out_fog = kFogInterpolant;
    program.out_position_copy = kPositionCopyInterpolant;
    program.aux_map_a[0] = program.aux_map_b[0] = 0;
}

void configure(fft_vertex_cache& cache) {
    int32_t inputs, constants, texture_units;
    dw_gpushader_supportedvalues(DW_SHADER_VERTEX, &inputs, &constants, &texture_units);
    cache.max_constants = constants;
    cache.max_lights = kLightCount;
    cache.max_texcoord_sets = kStageCount;
    cache.input_map_size = 2;
    cache.aux_map_a_size = cache.aux_map_b_size = 1;
    cache.max_temps = 32;
    cache.reserved_param = 2;
    cache.initial_buckets = 5;
    cache.grow_buckets = 2137;
    cache.chain_limit = 7;
    cache.max_buckets = 64303;
    cache.max_programs = 1000000;
    cache.on_create = assign_inputs;
    cache.on_layout = assign_outputs;
    cache.on_free = free_binding_blocks;
}

fft_status generate(fft_vertex_program& program) {
    fft_vertex_program_generate(*program.cache, program);
    return program.cache->status;
}

// Null unless `write` and the compiler both succeed; the binding then knows why.
ProgramPtr<fft_vertex_program> make_program(vertex_program_binding& binding,
                                            const fft_vertex_key& key,
                                            fft_status (*write)(fft_vertex_program&),
                                            const fft_pixel_program& pixel) {
    compiler_holder& compiler = binding.context->driver->compiler;
    ProgramPtr<fft_vertex_program> program(
        fft_vertex_program_create(binding.cache, key, binding.context));
    const fft_status written = program ? write(*program) : fft_status::OutOfMemory;
    if (written != fft_status::Success) {
        binding.short_of_memory = written == fft_status::OutOfMemory;
        return nullptr;
    }
    if (!compiler.compile(*program, pixel)) {
        binding.short_of_memory = compiler.short_of_memory();
        return nullptr;
    }
    return program;
}

}  // namespace

vertex_program_binding::~vertex_program_binding() { fft_vertex_cache_destroy(cache); }

d3dm_result vertex_program_binding::init(d3dm_context& owner) {
    context = &owner;
    configure(cache);
    fft_vertex_cache_create(cache);
    if (cache.status != fft_status::Success) return E_FAIL;

    const fft_pixel_program& pixel = *context->pixel_binding.textured_copy_program;
    fft_vertex_key fixed{};
    fixed.set(vs::kPositionSpace, PositionSpace::Clip);
    position_program = make_program(*this, fixed, fft_vertex_fixed_position_program, pixel);
    texture_program = make_program(*this, fixed, fft_vertex_fixed_texture_program, pixel);
    if (!position_program || !texture_program) return E_FAIL;

    fixed.set(vs::kUtility, true);
    for (size_t space = 0; space < utility_programs.size(); ++space) {
        fixed.set(vs::kPositionSpace, space);
        utility_programs[space] = make_program(*this, fixed, generate, pixel);
        if (!utility_programs[space]) return E_FAIL;
    }
    return S_OK;
}

const fft_vertex_program& vertex_program_binding::utility_program_for(
    const fft_vertex_program& program) const {
    return *utility_programs[program.key.get(vs::kPositionSpace) % utility_programs.size()];
}

const fft_vertex_program* vertex_program_binding::prepare(const fft_pixel_program& pixel) {
    update_key();
    fft_vertex_program* program = find_or_make(pixel);
    if (!program) return nullptr;
    bind(*program);
    load_constants(*program);
    return program;
}

fft_vertex_program* vertex_program_binding::find_or_make(const fft_pixel_program& pixel) {
    if (context->bypass.vertex_cache) fft_vertex_cache_purge(cache);
    if (fft_vertex_program* cached = fft_vertex_cache_find(cache, key)) {
        compiler_holder& compiler = context->driver->compiler;
        if (compiler.compile(*cached, pixel)) return cached;
        short_of_memory = compiler.short_of_memory();
        return nullptr;
    }
    // A new program may take the place of one that the cache has freed.
    loaded_ = {};
    fft_vertex_program* program = make_program(*this, key, generate, pixel).release();
    if (program) fft_vertex_cache_insert(cache, program);
    return program;
}

void vertex_program_binding::bind(fft_vertex_program& program) {
    const compiled_block& binning = *utility_program_for(program).binding_block;
    const compiled_block& plain = *program.binding_block;
    const int32_t kinds[] = {DW_SHADER_BINNING, DW_SHADER_BINNED_VERTEX, DW_SHADER_VERTEX};
    const uint32_t* microcode[] = {binning.microcode(), plain.microcode(), plain.microcode()};
    const uint32_t lengths[] = {binning.microcode_words(), plain.microcode_words(),
                                plain.microcode_words()};
    dw_gpuprogram_setshaderbinary(context->backend, context->program, std::size(kinds), kinds,
                                  microcode, lengths);
    cache.last_bound = &program;
    cache.rebind = false;
}

}  // namespace k17::d3dm
