// Bounds on the client memory that records copy.
#include "glshim/client_arrays.h"

#include <algorithm>

namespace k17::trace::gl {
namespace {

constexpr int64_t kLargestCopy = INT32_MAX;

// Indices may lie at any alignment.
template <typename Index>
uint32_t highest_index(const void* indices, GLsizei count) {
    const auto* next = static_cast<const uint8_t*>(indices);
    Index highest = 0;
    for (GLsizei i = 0; i < count; ++i, next += sizeof(Index)) {
        Index index;
        std::memcpy(&index, next, sizeof index);
        highest = std::max(highest, index);
    }
    return highest;
}

}  // namespace

Bytes array_bytes(const void* array, int64_t count, uint32_t element_bytes) {
    if (!array || count <= 0 || element_bytes == 0 || count > kLargestCopy / element_bytes)
        return {};
    return {array, static_cast<uint32_t>(count * element_bytes)};
}

Bytes name_bytes(const char* name) {
    return name ? array_bytes(name, std::strlen(name) + 1, 1) : Bytes{};
}

uint32_t index_size(GLenum type) {
    if (type == GL_UNSIGNED_BYTE) return 1;
    if (type == GL_UNSIGNED_SHORT) return 2;
    return type == GL_UNSIGNED_INT ? 4 : 0;
}

uint32_t index_range(GLsizei count, GLenum type, const void* indices) {
    const uint32_t size = index_size(type);
    if (!indices || size == 0 || count > kLargestCopy / size) return 0;
    if (type == GL_UNSIGNED_BYTE) return highest_index<uint8_t>(indices, count) + 1;
    if (type == GL_UNSIGNED_SHORT) return highest_index<uint16_t>(indices, count) + 1;
    return highest_index<uint32_t>(indices, count) + 1;  // 0xffffffff wraps to "none"
}

std::optional<VertexData> vertex_data(const VertexArray& array, int64_t first, int64_t count) {
    if (!array.pointer || first < 0 || count < 0) return std::nullopt;
    if (count == 0 || array.stride == 0) return VertexData{};
    if (first + count > kLargestCopy / array.stride) return std::nullopt;

    const uint32_t gap = array.stride - std::min(array.stride, array.element_bytes);
    VertexData data{{static_cast<const uint8_t*>(array.pointer) + first * array.stride,
                     static_cast<uint32_t>(count * array.stride - gap)},
                    ZeroedBytes(gap)};
    if (data.padding.size() != gap) return std::nullopt;
    return data;
}

}  // namespace k17::trace::gl
