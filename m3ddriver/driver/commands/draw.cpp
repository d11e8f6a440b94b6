// The two commands that draw primitives.
#include "commands/commands.h"
#include "resources/buffers.h"

namespace k17::d3dm {
namespace {

struct Topology {
    dw_primitive mode;
    uint32_t vertices_per_primitive;
    uint32_t extra_vertices;
    bool lines;
};

// By Primitive, from 1.
constexpr Topology kTopologies[] = {
    {DW_POINTS, 1, 0, false},    {DW_LINES, 2, 0, true},           {DW_LINE_STRIP, 1, 1, true},
    {DW_TRIANGLES, 3, 0, false}, {DW_TRIANGLE_STRIP, 1, 2, false}, {DW_TRIANGLE_FAN, 1, 2, false},
};

// Runs `submit(mode, count)` if the primitives take no more vertices or indices than there are.
template <class Submit>
bool draw_primitives(d3dm_context& context, Primitive primitive, uint32_t primitive_count,
                     uint32_t available, Submit submit) {
    const uint32_t index = static_cast<uint32_t>(primitive) - 1;
    if (index >= std::size(kTopologies)) return false;
    const Topology& topology = kTopologies[index];
    const uint64_t count =
        uint64_t{primitive_count} * topology.vertices_per_primitive + topology.extra_vertices;
    if (count > available || !prepare_draw(context)) return false;

    const bool last_pixel = topology.lines && context.states.on(RenderState::LastPixel);
    if (last_pixel) dw_state_enables(context.backend, DW_ENABLE_LAST_PIXEL, 1);
    const int32_t result = submit(topology.mode, static_cast<uint32_t>(count));
    if (last_pixel) dw_state_enables(context.backend, DW_ENABLE_LAST_PIXEL, 0);
    return result == DW_OK;
}

}  // namespace

bool draw(d3dm_context& context, const DrawRecord& record) {
    if (!context.scene_open || !context.stream) return false;
    const uint32_t vertex_count = context.stream->vertex_count;
    if (record.start_vertex >= vertex_count) return false;
    return draw_primitives(context, record.primitive, record.primitive_count,
                           vertex_count - record.start_vertex, [&](int32_t mode, uint32_t count) {
                               return dw_primitive_drawarrays(context.backend, mode,
                                                              record.start_vertex, count);
                           });
}

// The base vertex enters the range test only; it is not added to the indices.
bool draw_indexed(d3dm_context& context, const DrawIndexedRecord& record) {
    const d3dm_index_buffer* indices = context.index_buffer;
    if (!context.scene_open || !context.stream || !indices) return false;
    const int64_t vertex_count = context.stream->vertex_count;
    const int64_t first_vertex = int64_t{record.min_vertex} + record.base_vertex;
    if (first_vertex < 0 || first_vertex >= vertex_count ||
        first_vertex + record.vertex_range > vertex_count ||
        record.start_index > indices->index_count()) {
        return false;
    }

    const dw_index_source source{indices->system_copy.get(), indices->backend};
    const dw_index_type type = indices->format == Format::Index16 ? DW_INDEX_16 : DW_INDEX_32;
    return draw_primitives(context, record.primitive, record.primitive_count,
                           indices->index_count() - record.start_index,
                           [&](int32_t mode, uint32_t count) {
                               return dw_primitive_drawelements(context.backend, mode, type,
                                                                &source, record.start_index, count);
                           });
}

}  // namespace k17::d3dm
