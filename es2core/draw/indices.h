// The indices of one glDrawElements call, from the application's arguments to the back end.
#pragma once

#include "core/context.h"
#include "k17/find_row.h"

namespace k17::es2 {

struct IndexType {
    GLenum gl;
    dw_index_type code;
    uint32_t size;
};

inline constexpr IndexType kIndexTypes[] = {
    {GL_UNSIGNED_SHORT, DW_INDEX_16, 2},
    {GL_UNSIGNED_INT, DW_INDEX_32, 4},
    {GL_UNSIGNED_BYTE, DW_INDEX_8, 1},
};

// Copies indices into a vertex buffer of their own. Null when it fails; the back end then reads
// the indices where they are.
dw_vbo* upload_indices(es2_context& ctx, const uint8_t* data, uint32_t size);
// current_indices after a change: brings the buffer's vertex buffer up to date, and remembers it
// with the count of buffer changes that it was brought up to.
dw_vbo* refresh_indices(es2_context& ctx, es2_buffer& buffer, uint32_t changes);

// The element buffer's vertex buffer, brought up to date. The one that the last indexed draw
// found current stands while no buffer's contents have changed since.
inline dw_vbo* current_indices(es2_context& ctx, es2_buffer& buffer) {
    const VertexState& state = ctx.vertices;
    const uint32_t changes = ctx.shared->buffer_changes.load(std::memory_order_relaxed);
    if (!ctx.bypass.unchanged_indices && state.checked_indices == &buffer &&
        state.checked_indices_changes == changes)
        return buffer.vbo;
    return refresh_indices(ctx, buffer, changes);
}

// Inline, as glDrawElements is their only caller, so that an indexed draw with nothing changed
// makes no call of its own before the back end's.
class DrawIndices {
public:
    struct Range {
        uint32_t first;
        uint64_t count;
    };

    // Checks the type, and that all `count` indices exist. Records its own errors.
    bool locate(const es2_context& ctx, GLenum type, const void* indices, uint32_t count) {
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
        // The back end addresses a buffer in whole indices, so an odd offset takes the copying
        // path.
        if (!ctx.bypass.element_buffer && offset % index_size_ == 0) buffer_ = ctx.element_buffer;
        return true;
    }

    // Finds the vertices that the indices touch, and renumbers the indices to start at the first
    // of them, as streams that were copied for this range need. Records its own errors.
    std::optional<Range> rebase();

    void draw(es2_context& ctx, GLenum mode) const {
        dw_index_source source = {data_, nullptr};
        uint32_t first = 0;
        if (buffer_ && buffer_->vbo) {
            source = {buffer_->contents.data(), current_indices(ctx, *buffer_)};
            first = static_cast<uint32_t>(data_ - buffer_->contents.data()) / index_size_;
        } else {
            source.vbo = upload_indices(ctx, data_, count_ * index_size_);
        }
        dw_primitive_drawelements(ctx.backend, mode, type_, &source, first, count_);
    }

private:
    template <class Index>
    std::optional<Range> rebase_as();

    int32_t type_ = 0;  // dw_index_type
    uint32_t index_size_ = 0;
    uint32_t count_ = 0;
    const uint8_t* data_ = nullptr;
    es2_buffer* buffer_ = nullptr;  // the element buffer that holds data_, if one does
    OsVector<uint8_t> rebased_;
};

}  // namespace k17::es2
