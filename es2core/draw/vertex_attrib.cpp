// The entries that set and query generic vertex attributes.
#include "draw/vertex_attrib.h"

#include "core/context.h"
#include "glslfront.h"

namespace k17::es2 {
namespace {

constexpr int32_t kPacked = 0;  // all components share one 32-bit word

struct VertexType {
    GLenum gl;
    int32_t code;
    int32_t component_size;
};

constexpr VertexType kVertexTypes[] = {
    {GL_BYTE, DW_VERTEX_BYTE, 1},
    {GL_UNSIGNED_BYTE, DW_VERTEX_UNSIGNED_BYTE, 1},
    {GL_SHORT, DW_VERTEX_SHORT, 2},
    {GL_UNSIGNED_SHORT, DW_VERTEX_UNSIGNED_SHORT, 2},
    {GL_FLOAT, DW_VERTEX_FLOAT, 4},
    {GL_FIXED, DW_VERTEX_FIXED, 4},
    {GL_HALF_FLOAT_OES, DW_VERTEX_HALF_FLOAT, 2},
    {GL_UNSIGNED_INT_10_10_10_2_OES, DW_VERTEX_UNSIGNED_10_10_10_2, kPacked},
    {GL_INT_10_10_10_2_OES, DW_VERTEX_SIGNED_10_10_10_2, kPacked},
};

constexpr dw_vertex_attrib kFourFloats = {
    .type = DW_VERTEX_FLOAT, .component_size = 4, .components = 4, .swizzle = DW_SWIZZLE_XYZW};

constexpr std::array<float, 4> kDefaultValue = {0, 0, 0, 1};

const VertexType& type_of(const dw_vertex_attrib& attrib) {
    return *find_row(kVertexTypes, &VertexType::code, attrib.type);
}

bool check_index(const es2_context& ctx, GLuint index) {
    return index < ctx.vertices.arrays.size() || fail(GL_INVALID_VALUE);
}

void set_constant(GLuint index, const GLfloat* values, int count) {
    es2_context* ctx = entry_context();
    if (!ctx || !check_index(*ctx, index)) return;
    if (!values) return es2_set_error(GL_INVALID_VALUE);
    std::array<float, 4>& value = ctx->vertices.constants[index].value;
    value = kDefaultValue;
    std::copy_n(values, count, value.begin());
}

void set_constant(GLuint index, std::initializer_list<GLfloat> values) {
    set_constant(index, values.begin(), static_cast<int>(values.size()));
}

template <class T>
void get_attrib(GLuint index, GLenum pname, T* params) {
    const es2_context* ctx = current_context();
    if (!ctx || !check_index(*ctx, index)) return;
    const es2_vertex_attrib& array = ctx->vertices.arrays[index];
    switch (pname) {
    case GL_VERTEX_ATTRIB_ARRAY_ENABLED:
        return store(params, ctx->vertices.enabled >> index & 1);
    case GL_VERTEX_ATTRIB_ARRAY_SIZE:
        return store(params, array.components);
    case GL_VERTEX_ATTRIB_ARRAY_STRIDE:  // the worked-out stride, even where 0 was given
        return store(params, array.stride);
    case GL_VERTEX_ATTRIB_ARRAY_TYPE:
        return store(params, type_of(array).gl);
    case GL_VERTEX_ATTRIB_ARRAY_NORMALIZED:
        return store(params, array.normalized);
    case GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING:
        return store(params, array.buffer->name);
    case GL_CURRENT_VERTEX_ATTRIB:
        if (!params) return;
        for (const float component : ctx->vertices.constants[index].value)
            *params++ = convert_float<T>(component);
        return;
    default:
        return es2_set_error(GL_INVALID_ENUM);
    }
}

}  // namespace

bool init_vertex_state(es2_context& ctx) {
    VertexState& state = ctx.vertices;
    const int32_t count = ctx.limits.vertex_attributes;
    if (!state.arrays.assign(count, {kFourFloats, &ctx.default_array_buffer}) ||
        !state.constants.assign(count, {kFourFloats, kDefaultValue}) ||
        !state.stream_list.assign(GLSL_MAX_VERTEX_INPUTS, nullptr))
        return false;
    for (es2_vertex_constant& constant : state.constants) constant.data = constant.value.data();
    return true;
}

void set_array_source(es2_context& ctx, es2_vertex_attrib& array, es2_buffer& buffer,
                      uintptr_t offset) {
    es2_buffer& previous = *std::exchange(array.buffer, &buffer);
    if (&buffer != &ctx.default_array_buffer) hold_buffer(buffer);
    if (&previous != &ctx.default_array_buffer) drop_buffer(ctx, previous);
    array.offset = offset;
    ctx.vertices.streams_dirty = true;
}

int32_t element_size(const dw_vertex_attrib& attrib) {
    const int32_t component_size = type_of(attrib).component_size;
    return component_size == kPacked ? 4 : component_size * attrib.components;
}

K17_API void ygl2DrvAPI_glEnableVertexAttribArray(GLuint index) {
    es2_context* ctx = entry_context();
    if (ctx && check_index(*ctx, index)) ctx->vertices.enabled |= 1u << index;
}

K17_API void ygl2DrvAPI_glDisableVertexAttribArray(GLuint index) {
    es2_context* ctx = entry_context();
    if (ctx && check_index(*ctx, index)) ctx->vertices.enabled &= ~(1u << index);
}

K17_API void ygl2DrvAPI_glVertexAttribPointer(GLuint index, GLint size, GLenum type,
                                              GLboolean normalized, GLsizei stride,
                                              const void* pointer) {
    es2_context* ctx = entry_context();
    if (!ctx || !check_index(*ctx, index)) return;
    if (size < 1 || size > 4 || stride < 0) return es2_set_error(GL_INVALID_VALUE);
    const VertexType* row = find_row(kVertexTypes, &VertexType::gl, type);
    if (!row) return es2_set_error(GL_INVALID_ENUM);

    es2_vertex_attrib& array = ctx->vertices.arrays[index];
    set_array_source(*ctx, array, *ctx->array_buffer, reinterpret_cast<uintptr_t>(pointer));
    array.type = row->code;
    if (row->component_size != kPacked) array.component_size = row->component_size;
    array.components = size;
    array.stride = stride != 0 ? stride : element_size(array);
    array.normalized = normalized != GL_FALSE;
}

K17_API void ygl2DrvAPI_glVertexAttrib1f(GLuint index, GLfloat x) { set_constant(index, {x}); }

K17_API void ygl2DrvAPI_glVertexAttrib2f(GLuint index, GLfloat x, GLfloat y) {
    set_constant(index, {x, y});
}

K17_API void ygl2DrvAPI_glVertexAttrib3f(GLuint index, GLfloat x, GLfloat y, GLfloat z) {
    set_constant(index, {x, y, z});
}

K17_API void ygl2DrvAPI_glVertexAttrib4f(GLuint index, GLfloat x, GLfloat y, GLfloat z, GLfloat w) {
    set_constant(index, {x, y, z, w});
}

K17_API void ygl2DrvAPI_glVertexAttrib1fv(GLuint index, const GLfloat* values) {
    set_constant(index, values, 1);
}

K17_API void ygl2DrvAPI_glVertexAttrib2fv(GLuint index, const GLfloat* values) {
    set_constant(index, values, 2);
}

K17_API void ygl2DrvAPI_glVertexAttrib3fv(GLuint index, const GLfloat* values) {
    set_constant(index, values, 3);
}

K17_API void ygl2DrvAPI_glVertexAttrib4fv(GLuint index, const GLfloat* values) {
    set_constant(index, values, 4);
}

K17_API void ygl2DrvAPI_glGetVertexAttribiv(GLuint index, GLenum pname, GLint* params) {
    get_attrib(index, pname, params);
}

K17_API void ygl2DrvAPI_glGetVertexAttribfv(GLuint index, GLenum pname, GLfloat* params) {
    get_attrib(index, pname, params);
}

K17_API void ygl2DrvAPI_glGetVertexAttribPointerv(GLuint index, GLenum pname, void** pointer) {
    const es2_context* ctx = entry_context();
    if (!ctx || !check_index(*ctx, index)) return;
    if (pname != GL_VERTEX_ATTRIB_ARRAY_POINTER) return es2_set_error(GL_INVALID_ENUM);
    store(pointer, reinterpret_cast<void*>(ctx->vertices.arrays[index].offset));
}

}  // namespace k17::es2
