// What packets have set in a GPU context, and its meaning in the terms of the pipeline.
#pragma once

#include <optional>
#include <span>

#include "gpu/pipeline.h"
#include "gpu/texture.h"
#include "gpu/vertex_streams.h"
#include "gpu_packets.h"
#include "microcode.h"

namespace k17::kernel {

struct ContextState {
    std::array<uint32_t, packets::kRegisterCount> registers{};
    std::array<uint32_t, packets::kFetchSlotCount * packets::kFetchSlotWords> fetch_words{};
    gpu::Constants constants{};  // one bank serves both stages

    uint32_t operator[](packets::Register which) const {
        return registers[static_cast<uint32_t>(which)];
    }

    gpu::RenderState render_state() const;

    // These give nothing for a value that the GPU does not know, or memory that is not allocated.
    std::optional<gpu::Image> color_target(const gpu::Rect& scissor) const;
    bool read_texture(uint32_t slot, gpu::Texture& texture) const;
    std::optional<std::span<const std::byte>> vertex_bytes(uint32_t slot) const;
};

// The stream that a vertex fetch instruction describes, still without its bytes.
std::optional<gpu::VertexStream> stream_of(const microcode::FetchInstruction& fetch);

// From a GPU address to the end of its allocation; empty when nothing is allocated there.
std::span<std::byte> gpu_memory_at(uint32_t address);

}  // namespace k17::kernel
