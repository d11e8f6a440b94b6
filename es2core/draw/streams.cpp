// Stream building: buffer objects are attached as they are, everything else is copied per draw.
#include "draw/streams.h"

#include <bit>

namespace k17::es2 {
namespace {

// Calls `visit` with each set bit's index, lowest first, until it returns false.
template <class Visit>
bool all_attributes(uint32_t mask, Visit visit) {
    for (; mask != 0; mask &= mask - 1)
        if (!visit(std::countr_zero(mask))) return false;
    return true;
}

bool is_client_array(const es2_context& ctx, const es2_vertex_attrib& array) {
    return array.buffer == &ctx.default_array_buffer;
}

bool has_data(const es2_context& ctx, const es2_vertex_attrib& array) {
    return is_client_array(ctx, array) ? array.offset != 0 : !array.buffer->contents.empty();
}

bool stream_from_buffer(es2_context& ctx, es2_vertex_attrib& array) {
    if (is_client_array(ctx, array)) return false;
    const TableLock lock(ctx.shared->buffers);
    allocate_vbo(ctx, *array.buffer);
    array.vbo = refresh_vbo(ctx, *array.buffer);
    if (array.vbo) dw_vbo_setelements_stride(array.vbo, array.stride);
    return array.vbo != nullptr;
}

// Only the application knows how long a client array is.
bool holds_vertices(const es2_context& ctx, const es2_vertex_attrib& array, uint64_t end) {
    if (is_client_array(ctx, array)) return true;
    const uint64_t size = array.buffer->contents.size();
    return array.offset <= size &&
           (end - 1) * array.stride + element_size(array) <= size - array.offset;
}

// Leaves the new buffer in the record.
bool copy_vertices(es2_context& ctx, dw_vertex_attrib& record, uint32_t first, uint32_t count) {
    record.vbo = dw_vbo_alloc(ctx.backend, DW_VBO_PER_DRAW, 0);
    if (!record.vbo) return false;
    if (dw_vbo_cache_vertex_attrib(ctx.backend, record.vbo, first, count, &record) == DW_OK)
        return true;
    dw_vbo_free(ctx.backend, std::exchange(record.vbo, nullptr));
    return false;
}

const dw_vertex_attrib* copy_array(es2_context& ctx, es2_vertex_attrib& array, uint32_t first,
                                   uint32_t count) {
    array.data = is_client_array(ctx, array) ? reinterpret_cast<const void*>(array.offset)
                                             : array.buffer->contents.data() + array.offset;
    return copy_vertices(ctx, array, first, count) ? &array : nullptr;
}

const dw_vertex_attrib* copy_constant(es2_context& ctx, es2_vertex_constant& constant) {
    if (!copy_vertices(ctx, constant, 0, 1)) return nullptr;
    dw_vbo_setelements_stride(constant.vbo, 0);
    return &constant;
}

// One stream for each of the program's attributes, in its fetch order; `record_at` gives the
// record that feeds a location.
template <class RecordAt>
int32_t attach(es2_context& ctx, const es2_program& program, RecordAt record_at) {
    OsVector<const dw_vertex_attrib*>& streams = ctx.vertices.stream_list;
    for (int32_t k = 0; k < program.stream_count; ++k)
        streams[k] = record_at(program.locations[program.fetch_order[k]]);
    return dw_primitive_attachvbos(ctx.backend, program.stream_count, streams.data(),
                                   program.fetch_order.data());
}

}  // namespace

Streams attach_changed_streams(es2_context& ctx, const es2_program& program) {
    VertexState& state = ctx.vertices;
    if (state.enabled == 0) return Streams::Refused;
    const uint32_t buffer_changes = ctx.shared->buffer_changes.load(std::memory_order_relaxed);
    const uint32_t wanted = state.enabled & program.location_mask;
    if (!all_attributes(wanted, [&](int index) { return has_data(ctx, state.arrays[index]); }))
        return Streams::Refused;

    state.attached = 0;
    all_attributes(wanted, [&](int index) {
        if (stream_from_buffer(ctx, state.arrays[index])) state.attached |= 1u << index;
        return true;
    });
    state.streamed_enabled = state.enabled;
    state.streamed_link = program.link_serial;
    state.streamed_buffer_changes = buffer_changes;
    // Only the attributes that buffer objects supply: the others are copied for each draw.
    state.streams_dirty = state.attached != program.location_mask;
    if (state.streams_dirty) return Streams::PerDraw;
    attach(ctx, program, [&](int index) { return &state.arrays[index]; });
    return Streams::Buffers;
}

bool attach_per_draw_streams(es2_context& ctx, const es2_program& program, uint32_t first,
                             uint64_t count) {
    VertexState& state = ctx.vertices;
    if (!all_attributes(state.enabled & program.location_mask, [&](int index) {
            return holds_vertices(ctx, state.arrays[index], first + count);
        }))
        return fail(GL_INVALID_OPERATION);
    if (count > kMaxAllocation) return fail(GL_OUT_OF_MEMORY);

    int32_t streams = 0;
    const bool copied = all_attributes(program.location_mask, [&](int index) {
        const dw_vertex_attrib* record =
            state.enabled >> index & 1
                ? copy_array(ctx, state.arrays[index], first, static_cast<uint32_t>(count))
                : copy_constant(ctx, state.constants[index]);
        if (record) state.stream_list[streams++] = record;
        return record != nullptr;
    });
    // The attach call takes the buffers over.
    const auto record_at = [&](int index) -> const dw_vertex_attrib* {
        if (state.enabled >> index & 1) return &state.arrays[index];
        return &state.constants[index];
    };
    if (copied) return attach(ctx, program, record_at) == DW_OK || fail(GL_OUT_OF_MEMORY);
    while (streams > 0) dw_vbo_free(ctx.backend, state.stream_list[--streams]->vbo);
    return fail(GL_OUT_OF_MEMORY);
}

}  // namespace k17::es2
