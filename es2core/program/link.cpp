// glLinkProgram, and the hand-over of a linker output to the back end.
#include "program/link.h"

#include "framebuffer/render_targets.h"
#include "program/upload.h"

namespace k17::es2 {
namespace {

constinit uint32_t links_finished = 0;  // under the global mutex

bool is_float_type(GLenum type) {
    return type == GL_FLOAT || (type >= GL_FLOAT_VEC2 && type <= GL_FLOAT_VEC4) ||
           (type >= GL_FLOAT_MAT2 && type <= GL_FLOAT_MAT4);
}

bool fits_limits(const Limits& limits, const glsl_linker_data& linked) {
    int32_t slots = 0;
    for (const glsl_slot& slot : linked.slots)
        if (is_float_type(slot.type)) slots += slot.slot_count;
    const auto samplers_with = [&](bool glsl_sampler::*use) {
        return std::ranges::count(linked.samplers, true, use);
    };
    return slots <= limits.vertex_attributes &&
           samplers_with(&glsl_sampler::used_by_vertex) <= limits.vertex_texture_units &&
           samplers_with(&glsl_sampler::used_by_fragment) <= limits.fragment_texture_units &&
           std::ssize(linked.samplers) <= GLSL_MAX_COMBINED_TEXTURE_UNITS;
}

// For code that flips gl_FragCoord itself.
void patch_render_target_height(const es2_context& ctx, glsl_linker_data& linked) {
    constexpr size_t kHeaderWords = 4;
    constexpr size_t kWordsPerRegister = 8;
    const glsl_constant_place& place = linked.render_target_height;
    if (place.reg < 0) return;
    const size_t word = kHeaderWords + kWordsPerRegister * place.reg + place.component;
    for (glsl_constant_block& block : linked.constant_blocks)
        if (word < block.words.size()) block.words[word] = draw_surface_height(ctx);
}

bool create_gpu_program(es2_context& ctx, es2_program& program, const glsl_linker_data& linked) {
    dw_gpuprogram_free(ctx.backend, program.gpu_program);
    program.gpu_program = dw_gpuprogram_alloc(ctx.backend);
    return program.gpu_program && dw_gpuprogram_setshaderbinary_and_linkerdata(
                                      ctx.backend, program.gpu_program, &linked) == DW_OK;
}

void free_uniform_tables(es2_program& program) {
    for (OsVector<float>& cache : program.constants) cache.reset();
    program.sampler_units.reset();
    program.sampler_mask = 0;
}

bool copy_sources(es2_program& program) {
    for (const dw_stage stage : {DW_STAGE_VERTEX, DW_STAGE_FRAGMENT}) {
        program.sources[stage] = duplicate_text(program.shaders[stage]->compiled_source.get());
        if (!program.sources[stage]) return fail(GL_OUT_OF_MEMORY);
    }
    return true;
}

}  // namespace

void discard_link(es2_program& program) {
    program.link_status = BuildStatus::Failed;
    free_binary(program);
    program.linked.reset();
    free_uniform_tables(program);
    for (Text& source : program.sources) source.reset();
}

void finish_link(es2_context& ctx, es2_program& program, LinkerData linked) {
    patch_render_target_height(ctx, *linked);
    if (!fits_limits(ctx.limits, *linked) || !build_uniform_tables(program, *linked) ||
        !assign_attribute_locations(program, *linked, ctx.limits.vertex_attributes) ||
        !create_gpu_program(ctx, program, *linked))
        return free_uniform_tables(program);

    const TableLock lock(ctx.shared->shaders_and_programs);
    program.linked = std::move(linked);
    program.link_status = BuildStatus::Succeeded;
    program.link_serial = ++links_finished;
    program.dirty_context = 0;
    if (&program == ctx.program) restart_upload(ctx, program);
}

K17_API void ygl2DrvAPI_glLinkProgram(GLuint name) {
    es2_context* ctx = entry_context();
    if (!ctx) return;
    const OsLock lock(es2_global_mutex);
    const SharedObjectsLock shared(*ctx->shared);
    es2_program* program = find_program(*ctx, name);
    if (!program) return;

    program->from_binary = false;
    discard_link(*program);
    const auto is_compiled = [](const es2_shader* shader) {
        return shader && shader->status == BuildStatus::Succeeded;
    };
    if (!std::ranges::all_of(program->shaders, is_compiled) || !copy_sources(*program)) return;

    glsl_linker_data* linked = nullptr;
    if (__link_shaders(&linked, program->info_log, kInfoLogSize, 0, 0, 0, 0,
                       program->shaders[DW_STAGE_VERTEX]->compiled,
                       program->shaders[DW_STAGE_FRAGMENT]->compiled, ctx->settings) == 0)
        finish_link(*ctx, *program, LinkerData(linked));
}

}  // namespace k17::es2
