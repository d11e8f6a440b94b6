// Brings the back end's programs, constants, streams and samplers up to date for a draw.
#include "commands/commands.h"
#include "driver.h"
#include "matrix.h"
#include "resources/buffers.h"
#include "resources/texture.h"

namespace k17::d3dm {
namespace {

constexpr int kWrapBitsPerInterpolator = 4;
// The wrap mask comes in two words of eight interpolators each; the second is always sent clear.
constexpr int32_t kLowInterpolators = 0, kHighInterpolators = 1;
// Asks for the load even when the program is the one loaded already.
constexpr int32_t kForceLoad = 1;

void analyse_stages(d3dm_context& context) {
    bool first = true;  // until a stage has run, the current colour is the diffuse one
    for (d3dm_stage& stage : context.stages) {
        if (!stage.active) continue;
        stage.reads_texture = stage_reads_source(stage, kArgumentTexture);
        stage.reads_specular = stage_reads_source(stage, kArgumentSpecular);
        stage.reads_diffuse = stage_reads_source(stage, kArgumentDiffuse) ||
                              (first && stage_reads_source(stage, kArgumentCurrent));
        stage.active = context.processed.running ? stage.transform_count != 0
                                                 : !stage.reads_texture || stage.texture;
        first = first && !stage.active;
    }
}

void send_interpolation(const d3dm_context& context, const fft_pixel_program& program) {
    const bool flat = context.states.as<ShadeMode>(RenderState::ShadeMode) == ShadeMode::Flat;
    dw_shade_mode_mask(context.backend, flat ? program.colour_interp_mask : ~0u);

    uint32_t wrapping = 0;
    for (uint32_t s = 0; s < kStageCount; ++s) {
        if (context.stages[s].active && program.coord_interp[s] != kAbsent)
            wrapping |= context.states.wrap(s)
                        << kWrapBitsPerInterpolator * program.coord_interp[s];
    }
    dw_wrap_mode_mask(context.backend, kLowInterpolators, wrapping);
    dw_wrap_mode_mask(context.backend, kHighInterpolators, 0);
}

// Stages that name the same set share its input register.
int32_t input_of_set(const d3dm_context& context, const fft_vertex_program& program, uint32_t set) {
    for (uint32_t s = 0; s < kStageCount; ++s) {
        if (program.in_texcoord[s] != kAbsent && context.stages[s].coordinate_index == set)
            return program.in_texcoord[s];
    }
    return kAbsent;
}

void map_attributes(d3dm_context& context, const fft_vertex_program& program) {
    auto& map = context.vertex_binding.attribute_map;
    map.fill(kAbsent);
    size_t count = 0;
    const auto feed = [&](uint32_t attribute, int32_t input) {
        if (context.stream->has(attribute)) map[count++] = input;
    };
    feed(kAttributePosition, program.in_position);
    feed(kAttributeNormal, program.in_normal);
    feed(kAttributeDiffuse, program.in_diffuse);
    feed(kAttributeSpecular, program.in_specular);
    for (uint32_t set = 0; set < VertexFormat::kMaxSets; ++set)
        feed(kAttributeSet << set, input_of_set(context, program, set));
}

// Another context may have processed vertices into the buffer since it was bound here.
void attach_stream(d3dm_context& context) {
    const auto descriptors = context.stream->build_descriptors(DescriptorForm::Stream);
    dw_primitive_attachvbos(context.backend, context.stream->descriptor_count, descriptors.data(),
                            context.vertex_binding.attribute_map.data());
}

void load_samplers(const d3dm_context& context) {
    std::array<int32_t, kStageCount> slots;
    std::array<dw_texture*, kStageCount> textures;
    int32_t count = 0;
    for (uint32_t s = 0; s < kStageCount; ++s) {
        if (!context.stages[s].texture) continue;
        slots[count] = s;
        textures[count++] = context.stages[s].texture->chain->backend;
    }
    if (count > 0)
        dw_gpuprogram_loadsamplers(context.backend, count, slots.data(), textures.data());
}

// The heap ends long before either cache's own limit, and the application's own objects share it,
// so a program that could not allocate takes the place of every cached one, whichever of the two
// programs it is. Answers whether there were any.
bool give_way(d3dm_context& context) {
    fft_pixel_cache& pixels = context.pixel_binding.cache;
    fft_vertex_cache& vertices = context.vertex_binding.cache;
    const bool pixels_give_way = pixels.program_count > 0;
    const bool vertices_give_way = vertices.program_count > 0;
    if (pixels_give_way) fft_pixel_cache_purge(pixels);
    if (vertices_give_way) fft_vertex_cache_purge(vertices);
    return pixels_give_way || vertices_give_way;
}

// The programs, their constants, the linker data, the masks and the attribute map that the state
// asks for; the back end keeps them from one draw to the next.
bool prepare_programs(d3dm_context& context) {
    if (context.has_changed(kChangedWorld | kChangedView | kChangedProjection) &&
        (!context.combined_current || context.bypass.combined_matrix)) {
        context.combined =
            matrix_multiply_rows(context.projection, matrix_multiply(context.view, context.world));
        context.combined_current = true;
    }
    if (context.has_changed(kChangedAnyCoordinates)) analyse_stages(context);

    const fft_pixel_program* pixel = nullptr;
    const fft_vertex_program* vertex = nullptr;
    const auto bind_programs = [&] {
        pixel = context.pixel_binding.prepare();
        vertex = pixel ? context.vertex_binding.prepare(*pixel) : nullptr;
        return vertex != nullptr;
    };
    // Memory is all that emptying the caches can give; a program that the GPU cannot run keeps
    // failing, and must not empty them at every draw.
    const auto short_of_memory = [&] {
        return pixel ? context.vertex_binding.short_of_memory
                     : context.pixel_binding.short_of_memory;
    };
    if (!bind_programs() && !(short_of_memory() && give_way(context) && bind_programs()))
        return false;
    build_linker_data(context.backend, context.program, context.linker_data, *vertex,
                      context.vertex_binding.utility_program_for(*vertex), *pixel);
    send_interpolation(context, *pixel);
    map_attributes(context, *vertex);
    return true;
}

}  // namespace

// A processed draw binds programs of its own, so the draw after it prepares afresh.
bool prepare_draw(d3dm_context& context) {
    const bool processing = context.processed.running;
    if (!context.prepared || processing || context.bypass.prepared) {
        context.prepared = false;
        if (!prepare_programs(context)) return false;
        context.prepared = !processing;
    }
    attach_stream(context);
    if (dw_gpuprogram_loadexecutable(context.backend, context.program, kForceLoad) != DW_OK)
        return false;
    load_samplers(context);
    return true;
}

}  // namespace k17::d3dm
