// The indices of one glDrawElements call, from the application's arguments to the back end.
#pragma once

#include "core/context.h"

namespace k17::es2 {

class DrawIndices {
public:
    struct Range {
        uint32_t first;
        uint64_t count;
    };

    // Checks the type, and that all `count` indices exist. Records its own errors.
    bool locate(const es2_context& ctx, GLenum type, const void* indices, uint32_t count);

    // Finds the vertices that the indices touch, and renumbers the indices to start at the first
    // of them, as streams that were copied for this range need. Records its own errors.
    std::optional<Range> rebase();

    void draw(es2_context& ctx, GLenum mode) const;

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
