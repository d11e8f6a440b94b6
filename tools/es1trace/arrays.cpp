// Finds the client memory behind a draw.
#include "arrays.h"

#include "glshim/client_arrays.h"

namespace k17::trace::es1 {
namespace {

// Vendor component types, of which we need to know only the size.
constexpr GLenum kVendorByteType = 0x8c96;
constexpr GLenum kFirstVendorShortType = 0x8c97;
constexpr GLenum kSecondVendorShortType = 0x8c98;

// The names under which the driver knows an array and its properties.
struct ArrayNames {
    GLenum enable, buffer, type, stride, pointer;
};

struct ArrayKind {
    uint32_t arrays() const { return group == kTexCoordArray ? texture_units() : 1; }

    StateGroup group;
    uint32_t data_record;
    ArrayNames names;
    GLenum size_name;
    GLint fixed_size;  // for an array whose size has no name
};

// clang-format off
#define NAMES(array, suffix)                                                \
    {array##suffix, array##_BUFFER_BINDING##suffix, array##_TYPE##suffix,   \
     array##_STRIDE##suffix, array##_POINTER##suffix}
// clang-format on

constexpr ArrayKind kArrayKinds[] = {
    {kVertexArray, kVertexData, NAMES(GL_VERTEX_ARRAY, ), GL_VERTEX_ARRAY_SIZE},
    {kColorArray, kColorData, NAMES(GL_COLOR_ARRAY, ), GL_COLOR_ARRAY_SIZE},
    {kNormalArray, kNormalData, NAMES(GL_NORMAL_ARRAY, ), 0, 3},
    {kTexCoordArray, kTexCoordData, NAMES(GL_TEXTURE_COORD_ARRAY, ), GL_TEXTURE_COORD_ARRAY_SIZE},
    {kPointSizeArray, kPointSizeData, NAMES(GL_POINT_SIZE_ARRAY, _OES), 0, 1},
    {kMatrixIndexArray, kMatrixIndexData, NAMES(GL_MATRIX_INDEX_ARRAY, _OES),
     GL_MATRIX_INDEX_ARRAY_SIZE_OES},
    {kWeightArray, kWeightData, NAMES(GL_WEIGHT_ARRAY, _OES), GL_WEIGHT_ARRAY_SIZE_OES},
};

#undef NAMES

uint32_t type_size(GLenum type) {
    switch (type) {
    case GL_BYTE:
    case GL_UNSIGNED_BYTE:
    case kVendorByteType:
        return 1;
    case GL_SHORT:
    case GL_UNSIGNED_SHORT:
    case kFirstVendorShortType:
    case kSecondVendorShortType:
        return 2;
    case GL_FLOAT:
    case GL_FIXED:
        return 4;
    default:
        return 0;
    }
}

ArrayState read_array(const ArrayKind& kind) {
    const gl::DriverQueries& get = queries();
    void* pointer = nullptr;
    driver().glGetPointerv(kind.names.pointer, &pointer);
    return {.buffer = static_cast<GLuint>(get.integer(kind.names.buffer)),
            .enabled = driver().glIsEnabled(kind.names.enable) != GL_FALSE,
            .size = kind.size_name ? get.integer(kind.size_name) : kind.fixed_size,
            .type = static_cast<GLenum>(get.integer(kind.names.type)),
            .stride = get.integer(kind.names.stride),
            .pointer = pointer};
}

template <typename Visit>
void for_each_enabled_array(Visit visit) {
    for (const ArrayKind& kind : kArrayKinds)
        for (uint32_t unit = 0, arrays = kind.arrays(); unit < arrays; ++unit)
            if (const ArrayState array = query_array(kind.group, unit); array.enabled)
                visit(kind, unit, array);
}

std::optional<gl::VertexData> yglToolsGetArrayBytes(const ArrayState& array, int64_t first,
                                                    int64_t count) {
    const uint32_t element_bytes = array.size * type_size(array.type);
    const uint32_t stride = array.stride != 0 ? array.stride : element_bytes;
    return gl::vertex_data({array.pointer, stride, element_bytes}, first, count);
}

}  // namespace

ArrayState query_array(StateGroup group, uint32_t unit) {
    const ArrayKind& kind = *std::ranges::find(kArrayKinds, group, &ArrayKind::group);
    if (group != kTexCoordArray) return read_array(kind);
    if (unit >= kind.arrays()) return {};
    const auto selected = ScopedUnit::client_active(unit);
    return read_array(kind);
}

bool yglToolsDrawUsesBuffers(bool with_indices) {
    bool uses = with_indices && queries().bound_buffer(GL_ELEMENT_ARRAY_BUFFER) != 0;
    for_each_enabled_array(
        [&](const ArrayKind&, uint32_t, const ArrayState& array) { uses |= array.buffer != 0; });
    return uses;
}

void log_array_data(const YglToolsInstance& tools, int64_t first, int64_t count) {
    for_each_enabled_array([&](const ArrayKind& kind, uint32_t unit, const ArrayState& array) {
        if (array.buffer != 0) return;
        if (const std::optional<gl::VertexData> data = yglToolsGetArrayBytes(array, first, count))
            tools.write(kind.data_record, unit, data->size(), data->elements,
                        data->padding.bytes());
    });
}

void log_indexed_data(const YglToolsInstance& tools, GLsizei count, GLenum type,
                      const void* indices) {
    // ES 1.1 has no 32-bit indices.
    const bool readable = count >= 0 && (type == GL_UNSIGNED_BYTE || type == GL_UNSIGNED_SHORT);
    log_array_data(tools, 0, readable ? queries().draw_index_range(count, type, indices) : 0);
    if (queries().bound_buffer(GL_ELEMENT_ARRAY_BUFFER) != 0) return;
    const Bytes data = readable ? gl::array_bytes(indices, count, gl::index_size(type)) : Bytes{};
    tools.write(kIndexData, 0, data.size, data);
}

}  // namespace k17::trace::es1
