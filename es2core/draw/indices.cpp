// Rebasing indices, and the slow paths of submitting them.
#include "draw/indices.h"

namespace k17::es2 {
namespace {

// The application's indices need not be aligned.
template <class Index>
Index load_index(const uint8_t* data, size_t position) {
    Index index;
    std::memcpy(&index, data + position * sizeof(Index), sizeof(Index));
    return index;
}

}  // namespace

// Null when it fails; the back end then reads the indices where they are.
dw_vbo* upload_indices(es2_context& ctx, const uint8_t* data, uint32_t size) {
    dw_vbo* vbo = dw_vbo_alloc(ctx.backend, DW_VBO_PER_DRAW, size);
    if (!vbo || dw_vbo_cache_buffer(ctx.backend, vbo, data) == DW_OK) return vbo;
    dw_vbo_free(ctx.backend, vbo);
    return nullptr;
}

dw_vbo* refresh_indices(es2_context& ctx, es2_buffer& buffer, uint32_t changes) {
    VertexState& state = ctx.vertices;
    dw_vbo* vbo = refresh_vbo(ctx, buffer);
    state.checked_indices = vbo ? &buffer : nullptr;
    state.checked_indices_changes = changes;
    return vbo;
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

}  // namespace k17::es2
