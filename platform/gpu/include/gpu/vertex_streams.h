// Vertex data in memory, and its conversion for programs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "gpu/program.h"

namespace k17::gpu {

enum class VertexType : std::uint8_t {
    Byte,
    UnsignedByte,
    Short,
    UnsignedShort,
    Float,
    Fixed,
    Half,
    Unsigned1010102,  // one word, x in the highest bits
    Signed1010102,
};

struct VertexStream {
    std::span<const std::byte> bytes;  // from vertex 0 to the end of the allocation
    std::uint32_t stride = 0;
    VertexType type = VertexType::Float;
    int components = 4;  // 1 to 4
    bool normalized = false;
    std::array<std::uint8_t, 4> swizzle{0, 1, 2, 3};  // the stored component that each one reads
};

// The bytes that one vertex takes.
std::size_t element_size(VertexType type, int components);

class VertexStreams final : public VertexInputs {
public:
    void bind(int slot, const VertexStream& stream) {
        streams_[slot] = stream;
        bound_ |= 1u << slot;
    }
    void unbind_all() { bound_ = 0; }

    void fetch(int slot, const std::uint32_t* indices, int count, Vec4Lanes& out) const override;

private:
    std::array<VertexStream, kMaxVertexInputs> streams_{};
    std::uint32_t bound_ = 0;
};

}  // namespace k17::gpu
