// Vertex and index buffers, and the streams that a context has attached.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "drawmill.h"
#include "gpu/vertex_streams.h"
#include "memory.h"

namespace k17::drawmill {
class PerDrawPool;
}

struct dw_vbo {
    std::shared_ptr<k17::drawmill::Block> block;  // a per-draw buffer's may be larger than `size`
    uint32_t size = 0;
    uint32_t stride = 0;
    bool filled = false;
    bool current = false;
    k17::drawmill::PerDrawPool* pool = nullptr;  // null for a persistent buffer
    bool spare = false;

    std::span<std::byte> bytes() const {
        return block ? block->bytes().first(size) : std::span<std::byte>{};
    }
};

namespace k17::drawmill {

// Per-draw buffers are used again with their memory, so that steady drawing allocates nothing.
class PerDrawPool {
public:
    // With `keep_memory` false, a buffer used again gets fresh memory.
    dw_vbo* take(bool keep_memory);
    void give_back(dw_vbo& vbo);

private:
    std::vector<std::unique_ptr<dw_vbo>> all_;
    std::vector<dw_vbo*> spare_;
};

// Nothing when a code or count is out of range. The stream has no bytes yet.
std::optional<gpu::VertexStream> stream_layout(const dw_vertex_attrib& attrib);

class AttachedStreams {
public:
    int32_t attach(std::span<const dw_vertex_attrib* const> records, const int32_t* inputs);
    // For a per-draw buffer that is freed although it is attached.
    void disown(const dw_vbo& vbo);

    const gpu::VertexStreams& streams() const { return streams_; }

private:
    struct Source {
        std::shared_ptr<Block> block;
        dw_vbo* per_draw = nullptr;
    };

    std::array<Source, gpu::kMaxVertexInputs> sources_;
    std::size_t count_ = 0;
    gpu::VertexStreams streams_;
};

}  // namespace k17::drawmill
