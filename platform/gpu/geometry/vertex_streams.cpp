// Vertex fetch: bounds each read by its stream, and converts to float.
#include "gpu/vertex_streams.h"

#include <cstring>
#include <limits>

#include "gpu/format.h"

namespace k17::gpu {
namespace {

using Vector = std::array<float, 4>;

constexpr Vector kMissing{0, 0, 0, 1};

constexpr float kFixedOne = 1 << 16;  // fixed-point values have sixteen fraction bits

// A 10:10:10:2 word holds x in its top ten bits, then y and z, and w in the lowest two.
constexpr int kWideBits = 10;
constexpr int kLastBits = 2;

template <class T>
T load(const std::byte* element, int component) {
    T value;
    std::memcpy(&value, element + component * sizeof value, sizeof value);
    return value;
}

// Signed values span -1 to 1 evenly, as OpenGL ES 2.0 has it, so none of them is exactly 0.
float normalize(std::int32_t value, int bits, bool is_signed) {
    return static_cast<float>(is_signed ? 2 * value + 1 : value) /
           static_cast<float>((1 << bits) - 1);
}

template <class T>
float read_integer(const std::byte* element, int component, bool normalized) {
    const T value = load<T>(element, component);
    return normalized ? normalize(value, 8 * sizeof value, std::numeric_limits<T>::is_signed)
                      : static_cast<float>(value);
}

template <bool Signed>
float read_1010102(const std::byte* element, int component, bool normalized) {
    constexpr int kWordBits = 32;
    const int bits = component < 3 ? kWideBits : kLastBits;
    const std::uint32_t at_top = load<std::uint32_t>(element, 0) << (kWideBits * component);
    const std::int32_t value = Signed ? static_cast<std::int32_t>(at_top) >> (kWordBits - bits)
                                      : static_cast<std::int32_t>(at_top >> (kWordBits - bits));
    return normalized ? normalize(value, bits, Signed) : static_cast<float>(value);
}

float read_float(const std::byte* element, int component, bool) {
    return load<float>(element, component);
}

float read_fixed(const std::byte* element, int component, bool) {
    return static_cast<float>(load<std::int32_t>(element, component)) / kFixedOne;
}

float read_half(const std::byte* element, int component, bool) {
    return half_to_float(load<std::uint16_t>(element, component));
}

template <float (*Read)(const std::byte*, int, bool)>
void fetch_as(const VertexStream& stream, const std::uint32_t* indices, int count, Vec4Lanes& out) {
    const std::size_t size = element_size(stream.type, stream.components);
    for (int lane = 0; lane < count; ++lane) {
        const std::uint64_t offset = std::uint64_t{indices[lane]} * stream.stride;
        Vector value = kMissing;
        if (offset + size <= stream.bytes.size()) {
            const std::byte* element = stream.bytes.data() + static_cast<std::size_t>(offset);
            for (int c = 0; c < stream.components; ++c)
                value[c] = Read(element, c, stream.normalized);
        }
        for (int c = 0; c < 4; ++c) out[c][lane] = value[stream.swizzle[c]];
    }
}

struct TypeInfo {
    std::size_t component_size;  // 0: all components share one word
    void (*fetch)(const VertexStream&, const std::uint32_t*, int, Vec4Lanes&);
};

// In the order of VertexType.
constexpr TypeInfo kTypes[] = {
    {1, fetch_as<read_integer<std::int8_t>>},
    {1, fetch_as<read_integer<std::uint8_t>>},
    {2, fetch_as<read_integer<std::int16_t>>},
    {2, fetch_as<read_integer<std::uint16_t>>},
    {4, fetch_as<read_float>},
    {4, fetch_as<read_fixed>},
    {2, fetch_as<read_half>},
    {0, fetch_as<read_1010102<false>>},
    {0, fetch_as<read_1010102<true>>},
};

}  // namespace

std::size_t element_size(VertexType type, int components) {
    const std::size_t size = kTypes[static_cast<int>(type)].component_size;
    return size ? size * components : sizeof(std::uint32_t);
}

void VertexStreams::fetch(int slot, const std::uint32_t* indices, int count, Vec4Lanes& out) const {
    static constexpr VertexStream kUnbound{};
    const bool bound = slot >= 0 && slot < kMaxVertexInputs && (bound_ >> slot & 1);
    const VertexStream& stream = bound ? streams_[slot] : kUnbound;
    kTypes[static_cast<int>(stream.type)].fetch(stream, indices, count, out);
}

}  // namespace k17::gpu
