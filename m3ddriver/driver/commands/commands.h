// The command-buffer parser, and the handler of each record. A handler answers false to fail the
// buffer's status; the records after it still run.
#pragma once

#include <cstring>
#include <span>

#include "context.h"

namespace k17::d3dm {

d3dm_result process_commands(d3dm_context& context, const void* base, uint32_t start, uint32_t end);

// The rectangles that follow a record in the buffer, at any alignment.
struct RectList {
    std::span<const std::byte> bytes;

    size_t size() const { return bytes.size() / sizeof(d3dm_rect); }
    d3dm_rect operator[](size_t index) const {
        d3dm_rect rect;
        std::memcpy(&rect, &bytes[index * sizeof rect], sizeof rect);
        return rect;
    }
};

// scene_state.cpp
bool set_render_target(d3dm_context& context, const RenderTargetRecord& record);
bool set_transform(d3dm_context& context, const d3dm_transform& record);
bool set_viewport(d3dm_context& context, const d3dm_viewport& record);
bool set_material(d3dm_context& context, const MaterialRecord& record);
bool set_light(d3dm_context& context, uint32_t index, const LightData& data);
bool enable_light(d3dm_context& context, uint32_t index, bool on);
bool set_vertex_stream(d3dm_context& context, const VertexStreamRecord& record);
bool set_index_buffer(d3dm_context& context, const IndexBufferRecord& record);

// render_state.cpp
bool set_render_state(d3dm_context& context, const RenderStateRecord& record);
void send_color_write_mask(const d3dm_context& context);

// stage_state.cpp
bool set_stage_state(d3dm_context& context, const StageStateRecord& record);
bool stage_reads_source(const d3dm_stage& stage, StageArgument source);

// draw_preparation.cpp. False when the programs for the state cannot be had.
bool prepare_draw(d3dm_context& context);

// draw.cpp
bool draw(d3dm_context& context, const DrawRecord& record);
bool draw_indexed(d3dm_context& context, const DrawIndexedRecord& record);

// processed_vertices.cpp
bool process_vertices(d3dm_context& context, const ProcessVerticesRecord& record);

// clear.cpp
bool clear(d3dm_context& context, const ClearRecord& record, RectList rects);

// copies.cpp
bool fill_color(d3dm_context& context, const ColorFillRecord& record);
bool copy(d3dm_context& context, const CopyRecord& record);
bool stretch(d3dm_context& context, const StretchCopyRecord& record);

// present.cpp
bool present(d3dm_context& context, const PresentRecord& record, RectList clips);

}  // namespace k17::d3dm
