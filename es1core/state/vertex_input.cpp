// Where vertices come from: client arrays, buffer bindings and the current attributes.
#include <span>

#include "core/context.h"

namespace k17::es1 {
namespace {

ClientArray* find_array(es1_context& ctx, GLenum name) {
    ClientArrays& arrays = ctx.arrays;
    switch (name) {
    case GL_VERTEX_ARRAY:
        return &arrays.vertex;
    case GL_NORMAL_ARRAY:
        return &arrays.normal;
    case GL_COLOR_ARRAY:
        return &arrays.color;
    case GL_TEXTURE_COORD_ARRAY:
        return &arrays.texcoord[ctx.client_unit];
    case GL_POINT_SIZE_ARRAY_OES:
        return &arrays.point_size;
    case GL_MATRIX_INDEX_ARRAY_OES:
        return &arrays.matrix_index;
    case GL_WEIGHT_ARRAY_OES:
        return &arrays.weight;
    default:
        return nullptr;
    }
}

void set_client_state(GLenum name, bool on) {
    es1_context* ctx = entry_context();
    if (!ctx) return;
    ClientArray* array = find_array(*ctx, name);
    if (!array) return es1_set_error(GL_INVALID_ENUM);
    array->enabled = on;
    ctx->update_varying_color();
    ctx->touch(Feed::Arrays);
}

bool check_layout(GLint size, GLint min_size, GLint max_size, GLsizei stride) {
    return (size >= min_size && size <= max_size && stride >= 0) || fail(GL_INVALID_VALUE);
}

template <class... Types>
bool check_type(GLenum type, Types... accepted) {
    return is_one_of(type, accepted...) || fail(GL_INVALID_ENUM);
}

bool check_signed_type(GLenum type) {
    return check_type(type, GL_BYTE, GL_SHORT, GL_FIXED, GL_FLOAT);
}

void set_array(es1_context& ctx, ClientArray& array, GLint size, GLenum type, GLsizei stride,
               const void* pointer) {
    array = {array.enabled, size, type, stride, pointer, ctx.array_buffer};
    ctx.touch(Feed::Arrays);
}

// Otherwise the next draw would bind the name anew, and take the arrays' offsets for addresses.
void forget_buffer(es1_context& ctx, GLuint name) {
    if (ctx.array_buffer == name) ctx.array_buffer = 0;
    if (ctx.element_array_buffer == name) ctx.element_array_buffer = 0;
    auto& [vertex, texcoord, color, normal, matrix_index, weight, point_size] = ctx.arrays;
    for (ClientArray* array : {&vertex, &texcoord[0], &texcoord[1], &color, &normal, &matrix_index,
                               &weight, &point_size}) {
        if (array->buffer != name) continue;
        array->buffer = 0;
        array->pointer = nullptr;
        ctx.touch(Feed::Arrays);
    }
}

}  // namespace

K17_API void yglDrvAPI_glBindBuffer(GLenum target, GLuint buffer) {
    es1_context* ctx = current_context();
    if (!ctx) return;
    if (target == GL_ARRAY_BUFFER) ctx->array_buffer = buffer;
    if (target == GL_ELEMENT_ARRAY_BUFFER) ctx->element_array_buffer = buffer;
    gl2.glBindBuffer(target, buffer);
}

// es2core keeps a deleted buffer bound until the binding changes, where ES 1.1 unbinds it: the
// bindings that the deletion cleared here are cleared there too, or later loads would reach it.
K17_API void yglDrvAPI_glDeleteBuffers(GLsizei n, const GLuint* buffers) {
    es1_context* ctx = current_context();
    if (!ctx) return;
    const GLuint array_buffer = ctx->array_buffer;
    const GLuint element_array_buffer = ctx->element_array_buffer;
    if (buffers && n > 0) {
        for (const GLuint name : std::span(buffers, n))
            if (name != 0) forget_buffer(*ctx, name);
        count_buffer_deletion();
    }
    gl2.glDeleteBuffers(n, buffers);
    if (ctx->array_buffer != array_buffer) gl2.glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (ctx->element_array_buffer != element_array_buffer)
        gl2.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

K17_API void yglDrvAPI_glEnableClientState(GLenum array) { set_client_state(array, true); }

K17_API void yglDrvAPI_glDisableClientState(GLenum array) { set_client_state(array, false); }

K17_API void yglDrvAPI_glVertexPointer(GLint size, GLenum type, GLsizei stride,
                                       const void* pointer) {
    es1_context* ctx = entry_context();
    if (ctx && check_layout(size, 2, 4, stride) && check_signed_type(type))
        set_array(*ctx, ctx->arrays.vertex, size, type, stride, pointer);
}

K17_API void yglDrvAPI_glColorPointer(GLint size, GLenum type, GLsizei stride,
                                      const void* pointer) {
    es1_context* ctx = entry_context();
    if (ctx && check_layout(size, 4, 4, stride) &&
        check_type(type, GL_UNSIGNED_BYTE, GL_FIXED, GL_FLOAT))
        set_array(*ctx, ctx->arrays.color, size, type, stride, pointer);
}

K17_API void yglDrvAPI_glNormalPointer(GLenum type, GLsizei stride, const void* pointer) {
    es1_context* ctx = entry_context();
    if (ctx && (stride >= 0 || fail(GL_INVALID_VALUE)) && check_signed_type(type))
        set_array(*ctx, ctx->arrays.normal, 3, type, stride, pointer);
}

K17_API void yglDrvAPI_glTexCoordPointer(GLint size, GLenum type, GLsizei stride,
                                         const void* pointer) {
    es1_context* ctx = entry_context();
    if (!ctx || !check_layout(size, 2, 4, stride) || !check_signed_type(type)) return;
    ClientArray& array = ctx->arrays.texcoord[ctx->client_unit];
    // The size decides whether the unit samples projectively.
    if (array.size != size) ctx->stamp_unit(&UnitStamps::texture, ctx->client_unit);
    set_array(*ctx, array, size, type, stride, pointer);
}

K17_API void yglDrvAPI_glPointSizePointerOES(GLenum type, GLsizei stride, const void* pointer) {
    es1_context* ctx = entry_context();
    if (ctx && (stride >= 0 || fail(GL_INVALID_VALUE)) && check_type(type, GL_FIXED, GL_FLOAT))
        set_array(*ctx, ctx->arrays.point_size, 1, type, stride, pointer);
}

K17_API void yglDrvAPI_glMatrixIndexPointerOES(GLint size, GLenum type, GLsizei stride,
                                               const void* pointer) {
    es1_context* ctx = entry_context();
    if (ctx && check_type(type, GL_UNSIGNED_BYTE, GL_UNSIGNED_SHORT) &&
        check_layout(size, 1, kVertexUnits, stride))
        set_array(*ctx, ctx->arrays.matrix_index, size, type, stride, pointer);
}

K17_API void yglDrvAPI_glWeightPointerOES(GLint size, GLenum type, GLsizei stride,
                                          const void* pointer) {
    es1_context* ctx = entry_context();
    if (ctx && check_layout(size, 1, kVertexUnits, stride) && check_signed_type(type))
        set_array(*ctx, ctx->arrays.weight, size, type, stride, pointer);
}

K17_API void yglDrvAPI_glColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
    es1_context* ctx = entry_context();
    if (!ctx) return;
    ctx->current.color = {red, green, blue, alpha};
    ctx->touch(Feed::CurrentValues);
}

K17_API void yglDrvAPI_glColor4ub(GLubyte red, GLubyte green, GLubyte blue, GLubyte alpha) {
    constexpr float kScale = 1.0f / 255.0f;
    yglDrvAPI_glColor4f(red * kScale, green * kScale, blue * kScale, alpha * kScale);
}

K17_API void yglDrvAPI_glColor4x(GLfixed red, GLfixed green, GLfixed blue, GLfixed alpha) {
    yglDrvAPI_glColor4f(from_fixed(red), from_fixed(green), from_fixed(blue), from_fixed(alpha));
}

K17_API void yglDrvAPI_glNormal3f(GLfloat nx, GLfloat ny, GLfloat nz) {
    es1_context* ctx = current_context();
    if (!ctx) return;
    ctx->current.normal = {nx, ny, nz};
    ctx->touch(Feed::CurrentValues);
}

K17_API void yglDrvAPI_glNormal3x(GLfixed nx, GLfixed ny, GLfixed nz) {
    yglDrvAPI_glNormal3f(from_fixed(nx), from_fixed(ny), from_fixed(nz));
}

K17_API void yglDrvAPI_glMultiTexCoord4f(GLenum target, GLfloat s, GLfloat t, GLfloat r,
                                         GLfloat q) {
    es1_context* ctx = entry_context();
    if (!ctx) return;
    const std::optional<int> unit = index_in(target, GL_TEXTURE0, kTextureUnits);
    if (!unit) return es1_set_error(GL_INVALID_ENUM);
    ctx->current.texcoord[*unit] = {s, t, r, q};
    ctx->touch(Feed::CurrentValues);
}

K17_API void yglDrvAPI_glMultiTexCoord4x(GLenum target, GLfixed s, GLfixed t, GLfixed r,
                                         GLfixed q) {
    yglDrvAPI_glMultiTexCoord4f(target, from_fixed(s), from_fixed(t), from_fixed(r), from_fixed(q));
}

}  // namespace k17::es1
