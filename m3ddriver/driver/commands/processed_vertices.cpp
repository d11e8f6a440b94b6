// Runs vertices of the bound stream through the vertex program, into another vertex buffer.
#include <algorithm>

#include "commands/commands.h"
#include "matrix.h"
#include "resources/buffers.h"

namespace k17::d3dm {
namespace {

// A position, two colours, and three lanes for each stage.
constexpr size_t kMaxExports = 3 + 3 * kStageCount;

bool holds(const d3dm_vertex_buffer& buffer, uint32_t start, uint32_t count) {
    return start < buffer.vertex_count && count <= buffer.vertex_count - start;
}

bool has_room_for_colors(const RenderStates& states, VertexFormat from, VertexFormat to,
                         bool copies) {
    const bool lit = states.on(RenderState::Lighting);
    const bool diffuse = lit || (copies && from.has_diffuse());
    const bool specular =
        (lit ? states.on(RenderState::Specular) : copies && from.has_specular()) ||
        (states.on(RenderState::Fog) && states.on(RenderState::VertexFogMode));
    return (!diffuse || to.has_diffuse()) && (!specular || to.has_specular());
}

bool computes_coordinates(const d3dm_stage& stage) {
    return stage.active && (stage.transform_count != 0 || stage.generation != Generation::None);
}

bool has_room_for_copied_sets(VertexFormat from, VertexFormat to) {
    for (uint32_t set = 0; set < from.set_count(); ++set) {
        if (from.components(set) > to.components(set)) return false;
    }
    return true;
}

// Every active stage takes the next set of the destination, unless it only repeats a source set.
bool has_room_for_stages(const d3dm_context& context, VertexFormat from, VertexFormat to) {
    std::array<bool, VertexFormat::kMaxSets> taken{};
    uint32_t set = 0;
    for (const d3dm_stage& stage : context.stages) {
        if (!stage.active) continue;
        const bool repeats = std::exchange(taken[stage.coordinate_index], true);
        if (repeats && !computes_coordinates(stage)) continue;
        if (set >= to.set_count()) return false;
        const uint32_t room = to.components(set++);
        if (stage.generation != Generation::None && room < 3) return false;
        if (!repeats && room < from.components(stage.coordinate_index)) return false;
    }
    return true;
}

bool is_acceptable(const d3dm_context& context, const ProcessVerticesRecord& record,
                   const d3dm_vertex_buffer& destination) {
    const VertexFormat from = context.stream->format, to = destination.format;
    const bool copies = record.flags != kProcessChangedOnly;
    if (from.pretransformed() || !to.pretransformed() ||
        !holds(*context.stream, record.source_start, record.count) ||
        !holds(destination, record.destination_start, record.count) ||
        record.flags > kProcessChangedOnly || to.has_normal() ||
        !has_room_for_colors(context.states, from, to, copies)) {
        return false;
    }
    if (!copies) return true;
    return std::ranges::any_of(context.stages, computes_coordinates)
               ? has_room_for_stages(context, from, to)
               : has_room_for_copied_sets(from, to);
}

// A program numbers its exports without gaps, so a colour that it does not write must not take up
// a place in the table.
bool run_program(d3dm_context& context, const ProcessVerticesRecord& record,
                 d3dm_vertex_buffer& destination) {
    const fft_vertex_key& key = context.vertex_binding.key;
    const auto descriptors = destination.build_descriptors(DescriptorForm::Processed);
    std::array<const dw_vertex_attrib*, kMaxExports> table;
    auto next = descriptors.begin();
    int32_t count = 0;
    const auto take = [&](bool exported) {
        if (exported) table[count++] = *next;
        ++next;
    };
    take(true);
    if (destination.format.has_diffuse()) take(key.exports(vs::kExportDiffuse));
    if (destination.format.has_specular()) take(key.exports(vs::kExportSpecular));
    while (next != descriptors.end()) take(true);

    destination.written_by_gpu = true;
    return dw_process_vertices(context.backend, record.source_start, record.destination_start,
                               record.count, table.data(), count) == DW_OK;
}

void convert_words(std::byte* words, uint32_t count) {
    for (std::byte* word = words; count > 0; --count, word += sizeof(float)) {
        float value;
        std::memcpy(&value, word, sizeof value);
        const int32_t fixed = to_fixed(value);
        std::memcpy(word, &fixed, sizeof fixed);
    }
}

// Only what the program has just written holds floats; anything else is in fixed point already.
bool convert_to_fixed(const fft_vertex_key& key, d3dm_vertex_buffer& buffer, uint32_t start,
                      uint32_t count) {
    d3dm_locked_region region;
    if (buffer.lock({.left = static_cast<int32_t>(start * buffer.stride)}, region, 0) < 0)
        return false;
    uint32_t exported_lanes = 0;
    for (uint32_t s = 0; s < kStageCount; ++s) exported_lanes += key.exported_lanes(s);

    const VertexFormat format = buffer.format;
    for (uint32_t i = 0; i < count; ++i) {
        std::byte* vertex = static_cast<std::byte*>(region.address) + i * buffer.stride;
        if (format.fixed_position()) convert_words(vertex, format.position_components());
        for (uint32_t set = 0, remaining = exported_lanes; set < format.set_count(); ++set) {
            const uint32_t written = std::min(remaining, format.components(set));
            if (format.fixed_set(set)) convert_words(vertex + format.set_offset(set), written);
            remaining -= written;
        }
    }
    return buffer.unlock() >= 0;
}

// Preparation switches off the stages that have nothing to export, for this draw only.
bool prepare_processing(d3dm_context& context, const ProcessedDraw& processed) {
    std::array<bool, kStageCount> active;
    std::ranges::transform(context.stages, active.begin(), &d3dm_stage::active);
    context.processed = processed;
    const bool prepared = prepare_draw(context);
    context.processed = {};
    for (uint32_t s = 0; s < kStageCount; ++s) context.stages[s].active = active[s];
    return prepared;
}

}  // namespace

bool process_vertices(d3dm_context& context, const ProcessVerticesRecord& record) {
    d3dm_vertex_buffer* destination = find_exactly<d3dm_vertex_buffer>(record.destination);
    if (!context.stream || !destination || !is_acceptable(context, record, *destination))
        return false;
    if (!prepare_processing(context, {true, record.flags == kProcessChangedOnly, destination}) ||
        !run_program(context, record, *destination)) {
        return false;
    }
    return !destination->convert_on_processing ||
           convert_to_fixed(context.vertex_binding.key, *destination, record.destination_start,
                            record.count);
}

}  // namespace k17::d3dm
