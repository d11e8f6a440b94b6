// The commands that store what a scene is drawn with: targets, transforms, lights and buffers.
#include "commands/commands.h"
#include "matrix.h"
#include "resources/buffers.h"
#include "resources/surface.h"

namespace k17::d3dm {
namespace {

// Only colours are converted: the other numbers of a light or a material stay as they came.
template <class Colors>
void convert_colors(Colors& colors, Format format) {
    if (format == Format::Float) return;
    for (Vector* color : {&colors.diffuse, &colors.ambient, &colors.specular})
        convert_fixed_fields(*color);
}

}  // namespace

bool set_render_target(d3dm_context& context, const RenderTargetRecord& record) {
    d3dm_surface* color = find_image(record.color);
    if (context.scene_open || !color) return false;
    // Taken at once: a depth handle refused below fails the record, but the colour target stays.
    context.render_target = color;

    // Without a new depth buffer the back end gets none, but the context remembers the old one.
    d3dm_surface* depth = find_exactly<d3dm_surface>(record.depth_stencil);
    if (record.depth_stencil && !depth) return false;
    if (depth) context.depth_stencil = depth;

    dw_resolve(context.backend, DW_RESOLVE_TARGET_CHANGE);
    return dw_context_setrendertargets(context.backend, color->backend,
                                       depth ? depth->backend : nullptr, nullptr) == DW_OK;
}

bool set_transform(d3dm_context& context, const d3dm_transform& record) {
    if (!is_value_format(record.format) || record.slot >= kTextureTransform + kStageCount)
        return false;
    context.constant_sources_current = false;
    if (record.slot < kTextureTransform) {
        d3dm_transform* const by_slot[] = {&context.world, &context.view, &context.projection};
        *by_slot[record.slot] = record;
        context.change_flags |= kChangedWorld << record.slot;
        context.combined_current = false;
        context.eye_space.current = false;
        return true;
    }
    const uint32_t stage = record.slot - kTextureTransform;
    context.stages[stage].transform = record;
    matrix_to_float(context.stages[stage].transform);
    context.change_flags |= kChangedTextureTransform << stage;
    return true;
}

bool set_viewport(d3dm_context& context, const d3dm_viewport& record) {
    context.viewport = record;
    context.constant_sources_current = false;
    context.change_flags |= kChangedViewport;
    if (!context.render_target || !context.render_target->backend) return true;
    dw_viewport(context.backend, DW_ORIENTATION_WINDOW, record.x, record.y, record.width,
                record.height);
    dw_depth_range_normalized(context.backend, record.min_z, record.max_z);
    dw_scissor(context.backend, DW_ORIENTATION_WINDOW, 0, 0, record.width, record.height);
    return true;
}

bool set_material(d3dm_context& context, const MaterialRecord& record) {
    if (!is_value_format(record.format)) return false;
    context.material = record.material;
    convert_colors(context.material, record.format);
    context.constant_sources_current = false;
    return true;
}

bool set_light(d3dm_context& context, uint32_t index, const LightData& data) {
    if (!is_value_format(data.format) || index >= kLightCount) return false;
    context.lights[index] = data.light;
    convert_colors(context.lights[index], data.format);
    context.constant_sources_current = false;
    return true;
}

bool enable_light(d3dm_context& context, uint32_t index, bool on) {
    if (index >= kLightCount) return false;
    const uint32_t bit = 1u << index;
    context.enabled_lights = on ? context.enabled_lights | bit : context.enabled_lights & ~bit;
    return true;
}

bool set_vertex_stream(d3dm_context& context, const VertexStreamRecord& record) {
    if (record.stream != 0) return false;
    // A handle that names no vertex buffer fails the record and leaves the stream unbound.
    d3dm_vertex_buffer* buffer = context.stream = find_exactly<d3dm_vertex_buffer>(record.buffer);
    if (buffer) buffer->build_descriptors(DescriptorForm::Stream);

    const bool in_clip_space = !buffer || !buffer->format.pretransformed();
    dw_state_enables(context.backend, DW_ENABLE_VIEWPORT_TRANSFORM, in_clip_space);
    dw_state_enables(context.backend, DW_ENABLE_CLIP, in_clip_space);
    context.change_flags |= kChangedStream;
    return buffer || !record.buffer;
}

bool set_index_buffer(d3dm_context& context, const IndexBufferRecord& record) {
    d3dm_index_buffer* buffer = find_exactly<d3dm_index_buffer>(record.buffer);
    if (record.buffer && !buffer) return false;
    context.index_buffer = buffer;
    return true;
}

}  // namespace k17::d3dm
