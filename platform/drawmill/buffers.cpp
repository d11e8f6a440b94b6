// Filling buffers from client memory, and attaching them as vertex streams.
#include "buffers.h"

#include <bit>
#include <cstring>
#include <utility>

#include "boundary.h"
#include "context.h"

namespace k17::drawmill {
namespace {

constexpr uint64_t kSmallestPerDrawBlock = 4096;

// A dw_vertex_attrib swizzle gives each of x, y, z and w a field of this many bits.
constexpr int kSwizzleFieldBits = 2;
constexpr uint32_t kSwizzleField = (1u << kSwizzleFieldBits) - 1;

void resize_per_draw(dw_vbo& vbo, uint64_t size) {
    if (!vbo.block || vbo.block->bytes().size() < size) {
        vbo.block = std::make_shared<Block>(std::bit_ceil(std::max(size, kSmallestPerDrawBlock)));
    }
    vbo.size = static_cast<uint32_t>(size);
}

}  // namespace

dw_vbo* PerDrawPool::take(bool keep_memory) {
    if (spare_.empty()) {
        spare_.reserve(all_.size() + 1);  // so that giving back cannot fail
        return all_.emplace_back(std::make_unique<dw_vbo>(dw_vbo{.pool = this})).get();
    }
    dw_vbo* vbo = spare_.back();
    spare_.pop_back();
    *vbo = {.block = keep_memory ? std::move(vbo->block) : nullptr, .pool = this};
    return vbo;
}

void PerDrawPool::give_back(dw_vbo& vbo) {
    if (!std::exchange(vbo.spare, true)) spare_.push_back(&vbo);
}

std::optional<gpu::VertexStream> stream_layout(const dw_vertex_attrib& attrib) {
    if (!up_to(attrib.type, DW_VERTEX_SIGNED_10_10_10_2) || attrib.components < 1 ||
        attrib.components > 4 || attrib.stride < 0) {
        return std::nullopt;
    }
    gpu::VertexStream stream{.stride = static_cast<uint32_t>(attrib.stride),
                             .type = static_cast<gpu::VertexType>(attrib.type),
                             .components = attrib.components,
                             .normalized = attrib.normalized != 0};
    for (int c = 0; c < 4; ++c)
        stream.swizzle[c] = attrib.swizzle >> (kSwizzleFieldBits * c) & kSwizzleField;
    return stream;
}

int32_t AttachedStreams::attach(std::span<const dw_vertex_attrib* const> records,
                                const int32_t* inputs) {
    for (Source& source : std::span(sources_).first(count_)) {
        dw_vbo* vbo = std::exchange(source, {}).per_draw;
        if (vbo && std::ranges::count(records, vbo, &dw_vertex_attrib::vbo) == 0)
            vbo->pool->give_back(*vbo);
    }
    streams_.unbind_all();
    count_ = records.size();

    int32_t result = DW_OK;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const dw_vertex_attrib& record = *records[i];
        dw_vbo* vbo = record.vbo;
        if (vbo) sources_[i] = {vbo->block, vbo->pool ? vbo : nullptr};
        if (inputs[i] < 0) continue;
        auto stream = stream_layout(record);
        if (!vbo || !stream || inputs[i] >= gpu::kMaxVertexInputs) {
            result = DW_ERROR_INVALID;
            continue;
        }
        if (vbo->pool) {
            stream->bytes = vbo->bytes();
            stream->stride = vbo->stride;
        } else {
            stream->bytes = vbo->bytes().subspan(std::min<uintptr_t>(record.offset, vbo->size));
        }
        streams_.bind(inputs[i], *stream);
    }
    return result;
}

void AttachedStreams::disown(const dw_vbo& vbo) {
    for (Source& source : std::span(sources_).first(count_)) {
        if (source.per_draw == &vbo) source.per_draw = nullptr;
    }
}

}  // namespace k17::drawmill

using namespace k17;
using namespace k17::drawmill;

dw_vbo* dw_vbo_alloc(dw_context* context, int32_t kind, uint32_t size) {
    if (kind == DW_VBO_PERSISTENT) {
        return guarded_allocation(
            [&] { return new dw_vbo{.block = std::make_shared<Block>(size), .size = size}; });
    }
    if (kind != DW_VBO_PER_DRAW) return nullptr;
    dw_vbo* vbo = guarded_allocation(
        [&] { return context->per_draw_buffers.take(!context->bypass.per_draw_memory); });
    if (!vbo) return nullptr;
    if (guarded([&] { return resize_per_draw(*vbo, size), DW_OK; }) == DW_OK) return vbo;
    vbo->pool->give_back(*vbo);
    return nullptr;
}

void dw_vbo_free(dw_context* context, dw_vbo* vbo) {
    if (vbo && vbo->pool) {
        context->streams.disown(*vbo);
        vbo->pool->give_back(*vbo);
    } else {
        delete vbo;
    }
}

int32_t dw_vbo_cache_buffer(dw_context*, dw_vbo* vbo, const void* source) {
    if (!vbo || !source) return DW_ERROR_INVALID;
    std::copy_n(static_cast<const std::byte*>(source), vbo->size, vbo->bytes().data());
    vbo->filled = vbo->current = true;
    return DW_OK;
}

int32_t dw_vbo_cache_vertex_attrib(dw_context*, dw_vbo* vbo, uint32_t first, uint32_t count,
                                   const dw_vertex_attrib* attrib) {
    const auto layout = stream_layout(*attrib);
    if (!vbo || !vbo->pool || !layout || !attrib->data) return DW_ERROR_INVALID;
    const std::size_t size = gpu::element_size(layout->type, layout->components);
    const std::size_t stride = layout->stride;
    return guarded([&] {
        resize_per_draw(*vbo, uint64_t{count} * size);
        const std::byte* source = static_cast<const std::byte*>(attrib->data) + first * stride;
        std::byte* destination = vbo->bytes().data();
        if (stride == size) {
            std::memcpy(destination, source, vbo->size);
        } else {
            for (std::size_t i = 0; i < count; ++i)
                std::memcpy(destination + i * size, source + i * stride, size);
        }
        vbo->stride = static_cast<uint32_t>(size);
        vbo->filled = vbo->current = true;
        return DW_OK;
    });
}

int32_t dw_vbo_cache_valid(const dw_vbo* vbo) { return vbo && vbo->filled; }
int32_t dw_vbo_cache_current(const dw_vbo* vbo) { return vbo && vbo->current; }

// Refilling always copies the whole buffer, so the range does not matter.
void dw_vbo_cache_invalidate(dw_vbo* vbo, uint32_t, uint32_t) { vbo->current = false; }

void dw_vbo_setelements_stride(dw_vbo* vbo, uint32_t stride) { vbo->stride = stride; }

void dw_vbo_sync_client_buffer(const dw_vbo* vbo, void* destination, uint32_t size) {
    std::copy_n(vbo->bytes().data(), std::min(size, vbo->size),
                static_cast<std::byte*>(destination));
}

int32_t dw_primitive_attachvbos(dw_context* context, int32_t count,
                                const dw_vertex_attrib* const* records, const int32_t* inputs) {
    if (!up_to(count, gpu::kMaxVertexInputs)) return DW_ERROR_INVALID;
    return context->streams.attach({records, static_cast<std::size_t>(count)}, inputs);
}
