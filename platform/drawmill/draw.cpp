// Draws, clears, and vertex processing without drawing.
#include <cstring>

#include "boundary.h"
#include "context.h"

using namespace k17;
using namespace k17::drawmill;

namespace {

static_assert(DW_TRIANGLE_FAN == static_cast<int>(gpu::Topology::TriangleFan));

constexpr int kIndexSizes[] = {2, 4, 1};  // by dw_index_type

// Keeps the clip coordinates of every vertex, for the primitive log.
class PositionLog final : public gpu::VertexSink {
public:
    PositionLog(std::vector<float>& positions, uint32_t count) : positions_(positions) {
        if (count > positions.max_size() / 4) throw std::bad_alloc();
        positions_.resize(std::size_t{4} * count);
    }

    void begin_batch(uint32_t ordinal) override { ordinal_ = ordinal; }
    void store(int, const gpu::Vec4Lanes&, unsigned, gpu::LaneMask) override {}

    void end_batch(const gpu::VertexBatch& batch) override {
        for (int lane = 0; lane < batch.count && (batch.live & gpu::lane_bit(lane)); ++lane) {
            for (int c = 0; c < 4; ++c)
                positions_[4 * (ordinal_ + lane) + c] = batch.position[c][lane];
        }
    }

private:
    std::vector<float>& positions_;
    std::size_t ordinal_ = 0;
};

// Stores a program's memory exports into vertex buffers.
class VertexWriter final : public gpu::VertexSink {
public:
    VertexWriter(std::span<const dw_vertex_attrib* const> elements, uint32_t first)
        : elements_(elements), first_(first) {}

    void begin_batch(uint32_t ordinal) override { ordinal_ = ordinal; }
    void end_batch(const gpu::VertexBatch&) override {}

    void store(int element, const gpu::Vec4Lanes& values, unsigned write_mask,
               gpu::LaneMask lanes) override {
        if (element < 0 || element >= std::ssize(elements_) || !elements_[element]) return;
        const dw_vertex_attrib& attrib = *elements_[element];
        const auto layout = stream_layout(attrib);
        if (!layout || !attrib.vbo || attrib.offset > attrib.vbo->size) return;
        const std::span<std::byte> bytes = attrib.vbo->bytes().subspan(attrib.offset);
        const bool is_color = layout->type == gpu::VertexType::UnsignedByte;
        const std::size_t size = is_color ? 1 : sizeof(float);
        attrib.vbo->filled = true;

        for (int lane = 0; lane < gpu::kLanes; ++lane) {
            const uint64_t offset = (first_ + ordinal_ + lane) * layout->stride;
            if (!(lanes & gpu::lane_bit(lane)) || offset + size * layout->components > bytes.size())
                continue;
            for (int c = 0; c < 4; ++c) {
                if (!(write_mask >> c & 1) || layout->swizzle[c] >= layout->components) continue;
                store_component(
                    values[c][lane], is_color,
                    &bytes[static_cast<std::size_t>(offset) + size * layout->swizzle[c]]);
            }
        }
    }

private:
    static void store_component(float value, bool is_color, std::byte* destination) {
        if (is_color) {
            gpu::encode_pixel(gpu::format_info(gpu::Format::L8), {value}, destination);
        } else {
            std::memcpy(destination, &value, sizeof value);
        }
    }

    std::span<const dw_vertex_attrib* const> elements_;
    uint64_t first_;
    uint64_t ordinal_ = 0;
};

// Runs `work` on the draw that the context's streams, textures and programs make of the vertices.
template <class Work>
int32_t submit(dw_context& context, int32_t primitive, const gpu::VertexRange& vertices,
               Work work) {
    const auto& [vertex_program, fragment_program] = context.executable;
    if (!up_to(primitive, DW_TRIANGLE_FAN) || !vertex_program || !fragment_program)
        return DW_ERROR_INVALID;
    if (context.skips_drawing()) return DW_OK;
    return guarded([&] {
        work(gpu::Draw{static_cast<gpu::Topology>(primitive), vertices, context.streams.streams(),
                       context.textures.current(context.state.is_direct3d(),
                                                context.bypass.texture_description),
                       *vertex_program, context.constants[DW_STAGE_VERTEX], *fragment_program,
                       context.constants[DW_STAGE_FRAGMENT]});
        return DW_OK;
    });
}

int32_t draw(dw_context& context, int32_t primitive, const gpu::VertexRange& vertices) {
    context.logged_positions.clear();
    return submit(context, primitive, vertices, [&](const gpu::Draw& draw) {
        const DrawArea area = begin_drawing(context);
        context.pipeline.draw(draw, effective_state(context.state, area.scissor), area.framebuffer);
        if (context.is_set(PanelFlag0::LogPrimitives)) {
            PositionLog log(context.logged_positions, vertices.count);
            context.pipeline.process_vertices(draw, log);
        }
    });
}

int32_t draw_indexed(dw_context& context, int32_t primitive, int32_t type,
                     const dw_index_source& source, uint32_t first, uint32_t count) {
    if (!up_to(type, DW_INDEX_8)) return DW_ERROR_INVALID;
    gpu::VertexRange vertices{first, count, static_cast<const std::byte*>(source.pointer),
                              kIndexSizes[type]};
    if (dw_vbo_cache_valid(source.vbo)) {
        if ((uint64_t{first} + count) * vertices.index_size > source.vbo->size)
            return DW_ERROR_INVALID;
        vertices.indices = source.vbo->bytes().data();
    }
    return vertices.indices ? draw(context, primitive, vertices) : DW_ERROR_INVALID;
}

}  // namespace

int32_t dw_primitive_drawarrays(dw_context* context, int32_t primitive, uint32_t first,
                                uint32_t count) {
    return draw(*context, primitive, {first, count});
}

int32_t dw_primitive_drawelements(dw_context* context, int32_t primitive, int32_t type,
                                  const dw_index_source* indices, uint32_t first, uint32_t count) {
    const int32_t result = draw_indexed(*context, primitive, type, *indices, first, count);
    if (indices->vbo && indices->vbo->pool) dw_vbo_free(context, indices->vbo);
    return result;
}

int32_t dw_primitive_clear(dw_context* context, uint32_t mask) {
    if (context->skips_drawing()) return DW_OK;
    const ClientState& client = context->state;
    const gpu::DepthStencilState& masks = client.values.depth_stencil;
    const auto [framebuffer, scissor] = begin_drawing(*context);
    if (mask & DW_CLEAR_COLOR) {
        gpu::clear_color(framebuffer.color, scissor, client.clear_color,
                         client.values.color.write_mask);
    }
    const bool clears_depth = (mask & DW_CLEAR_DEPTH) && masks.depth_write;
    gpu::clear_depth_stencil(
        framebuffer.depth_stencil, scissor,
        clears_depth ? std::optional(client.clear_depth) : std::nullopt, client.clear_stencil,
        mask & DW_CLEAR_STENCIL ? masks.stencil[gpu::kFrontFace].write_mask : 0);
    return DW_OK;
}

const float* dw_primitive_query_xform_buffer(dw_context* context, uint32_t* count) {
    const std::vector<float>& positions = context->logged_positions;
    if (count) *count = static_cast<uint32_t>(positions.size() / 4);
    return positions.empty() ? nullptr : positions.data();
}

int32_t dw_process_vertices(dw_context* context, uint32_t source_first, uint32_t destination_first,
                            uint32_t count, const dw_vertex_attrib* const* destination,
                            int32_t destination_count) {
    if (!destination || destination_count < 0) return DW_ERROR_INVALID;
    return submit(*context, DW_POINTS, {source_first, count}, [&](const gpu::Draw& draw) {
        VertexWriter writer({destination, static_cast<std::size_t>(destination_count)},
                            destination_first);
        context->pipeline.process_vertices(draw, writer);
    });
}
