// Loads a program's executable, constants and samplers into the back end as they fall due.
#include "program/upload.h"

#include "framebuffer/render_targets.h"

namespace k17::es2 {
namespace {

// The first of the two fragment registers that uniforms cannot have.
constexpr int32_t kDepthTransformRegister = 222;

void mark_all_samplers(es2_program& program) {
    program.sampler_mask = (1u << program.sampler_units.size()) - 1;
    program.dirty.set(Dirty::Samplers);
}

uint32_t smooth_interpolators(const glsl_linker_data& linked) {
    uint32_t flat = 0;
    for (size_t i = 0; i < linked.slots.size(); ++i)
        if (linked.slots[i].flat) flat |= 1u << i;
    return ~flat;
}

void write_depth_range(const es2_context& ctx, const glsl_depth_range_place& place,
                       OsVector<float>& cache) {
    if (place.reg < 0) return;
    float* values = &cache[place.reg * kRegisterFloats];
    values[place.near_component] = ctx.depth_near;
    values[place.far_component] = ctx.depth_far;
    values[place.difference_component] = ctx.depth_far - ctx.depth_near;
}

void upload_depth_transform(es2_context& ctx) {
    const float values[] = {(ctx.depth_far - ctx.depth_near) * 0.5f,
                            (ctx.depth_near + ctx.depth_far) * 0.5f, 0.5f,
                            static_cast<float>(draw_surface_height(ctx)) - 0.5f};
    dw_gpuprogram_loadconstants(ctx.backend, kDriverConstantBank, DW_STAGE_FRAGMENT,
                                kDepthTransformRegister * kRegisterFloats, kRegisterFloats, 1,
                                values);
}

void upload_constants(es2_context& ctx, es2_program& program) {
    const glsl_linker_data& linked = *program.linked;
    if (linked.has_depth_range) {
        write_depth_range(ctx, linked.vertex_depth_range, program.constants[DW_STAGE_VERTEX]);
        write_depth_range(ctx, linked.fragment_depth_range, program.constants[DW_STAGE_FRAGMENT]);
    }
    for (const dw_stage stage : {DW_STAGE_VERTEX, DW_STAGE_FRAGMENT}) {
        const OsVector<float>& cache = program.constants[stage];
        const auto registers = static_cast<int32_t>(cache.size() / kRegisterFloats);
        if (registers > 0)
            dw_gpuprogram_loadconstants(ctx.backend, kDriverConstantBank, stage, 0, kRegisterFloats,
                                        registers, cache.data());
    }
    if (linked.has_depth_transform) upload_depth_transform(ctx);
    program.dirty.clear(Dirty::Constants);
}

bool upload_samplers(es2_context& ctx, es2_program& program) {
    const std::vector<glsl_sampler>& samplers = program.linked->samplers;
    int32_t slots[GLSL_MAX_COMBINED_TEXTURE_UNITS] = {};
    dw_texture* textures[GLSL_MAX_COMBINED_TEXTURE_UNITS] = {};
    int32_t count = 0;
    for (size_t i = 0; i < samplers.size(); ++i) {
        if (!(program.sampler_mask >> i & 1)) continue;
        const size_t target = target_of_sampler(samplers[i].type).index;
        slots[count] = samplers[i].hardware_slot;
        textures[count++] = ctx.textures[target][program.sampler_units[i]]->backend;
    }
    // The back end refuses only a slot that it does not have: the program cannot run here, which
    // is no lack of memory.
    if (dw_gpuprogram_loadsamplers(ctx.backend, count, slots, textures) != DW_OK)
        return fail(GL_INVALID_OPERATION);
    program.dirty.clear(Dirty::Samplers);
    program.sampler_mask = 0;
    return true;
}

}  // namespace

void restart_upload(es2_context& ctx, es2_program& program) {
    program.dirty_context = ctx.serial;
    program.dirty.set(Dirty::Executable);
    program.dirty.set(Dirty::Constants);
    mark_all_samplers(program);
    dw_shade_mode_mask(ctx.backend, smooth_interpolators(*program.linked));
}

bool upload_due(es2_context& ctx, es2_program& program) {
    const ProgramClaim claim(ctx, program);
    if (ctx.bypass.executable_upload || program.dirty.has(Dirty::Executable)) {
        dw_gpuprogram_loadexecutable(ctx.backend, program.gpu_program, 1);
        program.dirty.clear(Dirty::Executable);
    }
    if (ctx.bypass.constant_upload || program.dirty.has(Dirty::Constants))
        upload_constants(ctx, program);
    if (ctx.bypass.sampler_upload) mark_all_samplers(program);
    return !program.dirty.has(Dirty::Samplers) || upload_samplers(ctx, program);
}

// While the flags speak of another context, these three mark more than they must, which is
// harmless.
void es2_texture_changed(es2_context& ctx, GLenum sampler_type, int32_t unit) {
    es2_program* program = ctx.program;
    if (!program) return;
    const TableLock lock(ctx.shared->shaders_and_programs);
    if (!program->is_linked()) return;
    const std::vector<glsl_sampler>& samplers = program->linked->samplers;
    // The five YUV sampler types share one binding, whose format may change after it is made.
    const TextureTarget& target = target_of_sampler(sampler_type);
    for (size_t i = 0; i < samplers.size(); ++i) {
        if (program->sampler_units[i] != unit || &target_of_sampler(samplers[i].type) != &target)
            continue;
        program->sampler_mask |= 1u << i;
        program->dirty.set(Dirty::Samplers);
    }
}

void depth_range_changed(es2_context& ctx) {
    if (!ctx.program) return;
    const TableLock lock(ctx.shared->shaders_and_programs);
    ctx.program->dirty.set(Dirty::Constants);
}

void all_samplers_changed(es2_context& ctx) {
    for_each_object(ctx.shared->shaders_and_programs, [](es2_object_header& object) {
        if (is_program(object)) mark_all_samplers(static_cast<es2_program&>(object));
    });
}

}  // namespace k17::es2
