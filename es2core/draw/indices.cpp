// Locating, rebasing and submitting indices.
#include "draw/indices.h"

namespace k17::es2 {
namespace {

struct IndexType {
    GLenum gl;
    dw_index_type code;
    uint32_t size;
};

constexpr IndexType kIndexTypes[] = {
    {GL_UNSIGNED_SHORT, DW_INDEX_16, 2},
    {GL_UNSIGNED_INT, DW_INDEX_32, 4},
    {GL_UNSIGNED_BYTE, DW_INDEX_8, 1},
};

// The application's indices need not be aligned.
template <class Index>
Index load_index(const uint8_t* data, size_t position) {
    Index index;
    std::memcpy(&index, data + position * sizeof(Index), sizeof(Index));
    return index;
}

// Null when it fails; the back end then reads the indices where they are.
dw_vbo* upload(es2_context& ctx, const uint8_t* data, uint32_t size) {
    dw_vbo* vbo = dw_vbo_alloc(ctx.backend, DW_VBO_PER_DRAW, size);
    if (!vbo || dw_vbo_cache_buffer(ctx.backend, vbo, data) == DW_OK) return vbo;
    dw_vbo_free(ctx.backend, vbo);
    return nullptr;
}

// The element buffer's vertex buffer, brought up to date. The one that the last indexed draw
// found current stands while no buffer's contents have changed since.
dw_vbo* current_indices(es2_context& ctx, es2_buffer& buffer) {
    VertexState& state = ctx.vertices;
    const uint32_t changes = ctx.shared->buffer_changes.load(std::memory_order_relaxed);
    if (!ctx.bypass.unchanged_indices && state.checked_indices == &buffer &&
        state.checked_indices_changes == changes)
        return buffer.vbo;
    dw_vbo* vbo = refresh_vbo(ctx, buffer);
    state.checked_indices = vbo ? &buffer : nullptr;
    state.checked_indices_changes = changes;
    return vbo;
}

}  // namespace

bool DrawIndices::locate(const es2_context& ctx, GLenum type, const void* indices, uint32_t count) {
    const IndexType* row = find_row(kIndexTypes, &IndexType::gl, type);
    if (!row) return fail(GL_INVALID_ENUM);
    type_ = row->code;
    index_size_ = row->size;
    count_ = count;
    const uint64_t bytes = uint64_t{count} * index_size_;

    if (ctx.element_buffer == &ctx.default_element_buffer) {
        if (!indices) return fail(GL_INVALID_OPERATION);
        data_ = static_cast<const uint8_t*>(indices);
        return bytes <= kMaxAllocation || fail(GL_OUT_OF_MEMORY);
    }

    const auto offset = reinterpret_cast<uintptr_t>(indices);
    const OsVector<uint8_t>& contents = ctx.element_buffer->contents;
    if (offset > contents.size() || bytes > contents.size() - offset)
        return fail(GL_INVALID_OPERATION);
    data_ = contents.data() + offset;
    // The back end addresses a buffer in whole indices, so an odd offset takes the copying path.
    if (!ctx.bypass.element_buffer && offset % index_size_ == 0) buffer_ = ctx.element_buffer;
    return true;
}

template <class Index>
std::optional<DrawIndices::Range> DrawIndices::rebase_as() {
    Index lowest = load_index<Index>(data_, 0);
    Index highest = lowest;
    for (uint32_t i = 1; i < count_; ++i) {
        const Index index = load_index<Index>(data_, i);
        lowest = std::min(lowest, index);
        highest = std::max(highest, index);
    }
    const Range range = {lowest, uint64_t{highest} - lowest + 1};
    if (lowest == 0) return range;

    if (!rebased_.resize(align_up<uint64_t>(uint64_t{count_} * sizeof(Index), 4)))
        return fail<std::optional<Range>>(GL_OUT_OF_MEMORY);
    for (uint32_t i = 0; i < count_; ++i) {
        const auto index = static_cast<Index>(load_index<Index>(data_, i) - lowest);
        std::memcpy(&rebased_[i * sizeof(Index)], &index, sizeof(Index));
    }
    data_ = rebased_.data();
    buffer_ = nullptr;
    return range;
}

std::optional<DrawIndices::Range> DrawIndices::rebase() {
    if (type_ == DW_INDEX_8) return rebase_as<uint8_t>();
    return type_ == DW_INDEX_16 ? rebase_as<uint16_t>() : rebase_as<uint32_t>();
}

void DrawIndices::draw(es2_context& ctx, GLenum mode) const {
    dw_index_source source = {data_, nullptr};
    uint32_t first = 0;
    if (buffer_ && buffer_->vbo) {
        source = {buffer_->contents.data(), current_indices(ctx, *buffer_)};
        first = static_cast<uint32_t>(data_ - buffer_->contents.data()) / index_size_;
    } else {
        source.vbo = upload(ctx, data_, count_ * index_size_);
    }
    dw_primitive_drawelements(ctx.backend, mode, type_, &source, first, count_);
}

}  // namespace k17::es2
