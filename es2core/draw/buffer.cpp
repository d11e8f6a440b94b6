// The buffer object entries, and the upkeep of each buffer's copy in the back end.
#include "draw/buffer.h"

#include "core/objects.h"

namespace k17::es2 {
namespace {

// Null for a target that is not one.
es2_buffer* bound_buffer(const es2_context& ctx, GLenum target) {
    if (target == GL_ARRAY_BUFFER) return ctx.array_buffer;
    return target == GL_ELEMENT_ARRAY_BUFFER ? ctx.element_buffer : nullptr;
}

void rebind(es2_context& ctx, es2_buffer*& binding, es2_buffer& fallback, GLuint name) {
    binding = &bind_object(ctx, ctx.shared->buffers, name, *binding, fallback, destroy_buffer,
                           [] { return os_new<es2_buffer>(); });
}

void free_storage(es2_context& ctx, es2_buffer& buffer) {
    buffer.contents.reset();
    dw_vbo_free(ctx.backend, std::exchange(buffer.vbo, nullptr));
    buffer.filled_from = nullptr;
}

void outdate_streams(es2_context& ctx) {
    ctx.shared->buffer_changes.fetch_add(1, std::memory_order_relaxed);
}

void invalidate_range(es2_buffer& buffer, GLintptr offset, GLsizeiptr size) {
    if (buffer.vbo && dw_vbo_cache_valid(buffer.vbo))
        dw_vbo_cache_invalidate(buffer.vbo, static_cast<uint32_t>(offset),
                                static_cast<uint32_t>(size));
}

}  // namespace

void hold_buffer(es2_buffer& buffer) { ++buffer.holds; }

void drop_buffer(es2_context& ctx, es2_buffer& buffer) {
    if (--buffer.holds > 0) return;
    free_storage(ctx, buffer);
    os_delete(&buffer);
}

void allocate_vbo(es2_context& ctx, es2_buffer& buffer) {
    if (buffer.vbo || ctx.settings->flags0.has(PanelFlag0::UncachedVbos)) return;
    const auto size = static_cast<uint32_t>(buffer.contents.size());
    buffer.vbo = dw_vbo_alloc(ctx.backend, DW_VBO_PERSISTENT, size);
    if (!buffer.vbo) es2_set_error(GL_OUT_OF_MEMORY);
}

dw_vbo* refresh_vbo(es2_context& ctx, es2_buffer& buffer) {
    // Two contexts may both be drawing from a buffer that neither has filled yet.
    const TableLock lock(ctx.shared->buffers);
    if (!buffer.vbo) return nullptr;
    const uint8_t* source = buffer.contents.data();
    if (!ctx.bypass.current_vbo && dw_vbo_cache_valid(buffer.vbo) &&
        dw_vbo_cache_current(buffer.vbo) && buffer.filled_from == source)
        return buffer.vbo;
    if (dw_vbo_cache_buffer(ctx.backend, buffer.vbo, source) != DW_OK) return nullptr;
    buffer.filled_from = source;
    return buffer.vbo;
}

void destroy_buffer(es2_context& ctx, es2_object_header& object) {
    auto& buffer = static_cast<es2_buffer&>(object);
    if (ctx.array_buffer == &buffer) ctx.array_buffer = &ctx.default_array_buffer;
    if (ctx.element_buffer == &buffer) ctx.element_buffer = &ctx.default_element_buffer;
    for (es2_vertex_attrib& array : ctx.vertices.arrays) {
        if (array.buffer != &buffer) continue;
        set_array_source(ctx, array, ctx.default_array_buffer, 0);
    }
    drop_buffer(ctx, buffer);
}

void release_buffer_bindings(es2_context& ctx) {
    rebind(ctx, ctx.element_buffer, ctx.default_element_buffer, 0);
    rebind(ctx, ctx.array_buffer, ctx.default_array_buffer, 0);
    for (es2_vertex_attrib& array : ctx.vertices.arrays)
        set_array_source(ctx, array, ctx.default_array_buffer, 0);
}

K17_API void ygl2DrvAPI_glGenBuffers(GLsizei n, GLuint* buffers) {
    generate_names(&es2_share_group::buffers, n, buffers);
}

K17_API void ygl2DrvAPI_glDeleteBuffers(GLsizei n, const GLuint* buffers) {
    delete_names(&es2_share_group::buffers, n, buffers, destroy_buffer);
}

K17_API GLboolean ygl2DrvAPI_glIsBuffer(GLuint buffer) {
    return is_object(&es2_share_group::buffers, buffer);
}

K17_API void ygl2DrvAPI_glGetBuffersTVX(GLuint* buffers, GLint maximum, GLint* count) {
    list_names(&es2_share_group::buffers, buffers, maximum, count);
}

K17_API void ygl2DrvAPI_glBindBuffer(GLenum target, GLuint buffer) {
    es2_context* ctx = entry_context();
    if (!ctx) return;
    if (target == GL_ELEMENT_ARRAY_BUFFER)
        return rebind(*ctx, ctx->element_buffer, ctx->default_element_buffer, buffer);
    if (target != GL_ARRAY_BUFFER) return es2_set_error(GL_INVALID_ENUM);

    const es2_buffer* before = ctx->array_buffer;
    rebind(*ctx, ctx->array_buffer, ctx->default_array_buffer, buffer);
    if (ctx->array_buffer != before) ctx->vertices.streams_dirty = true;
}

K17_API void ygl2DrvAPI_glBufferData(GLenum target, GLsizeiptr size, const void* data,
                                     GLenum usage) {
    es2_context* ctx = entry_context();
    if (!ctx) return;
    const SharedObjectsLock lock(*ctx->shared);
    es2_buffer* buffer = bound_buffer(*ctx, target);
    if (!buffer) return es2_set_error(GL_INVALID_ENUM);
    if (size < 1) return es2_set_error(GL_INVALID_VALUE);
    if (buffer->name == 0) return es2_set_error(GL_INVALID_OPERATION);

    outdate_streams(*ctx);
    if (buffer->contents.size() != static_cast<size_t>(size)) {
        free_storage(*ctx, *buffer);
        const bool allocated =
            data ? buffer->contents.resize(size) : buffer->contents.assign(size, 0);
        if (!allocated) return es2_set_error(GL_OUT_OF_MEMORY);
    }
    if (data) std::memmove(buffer->contents.data(), data, size);
    buffer->usage = usage;
    invalidate_range(*buffer, 0, size);
    allocate_vbo(*ctx, *buffer);
}

K17_API void ygl2DrvAPI_glBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size,
                                        const void* data) {
    es2_context* ctx = entry_context();
    if (!ctx) return;
    const SharedObjectsLock lock(*ctx->shared);
    es2_buffer* buffer = bound_buffer(*ctx, target);
    if (!buffer) return es2_set_error(GL_INVALID_ENUM);
    if (size < 1 || offset < 0) return es2_set_error(GL_INVALID_VALUE);
    // Buffer 0 and a buffer without storage have a capacity of 0.
    const auto capacity = static_cast<GLsizeiptr>(buffer->contents.size());
    if (size > capacity || offset > capacity - size) return es2_set_error(GL_INVALID_OPERATION);
    if (!data) return es2_set_error(GL_INVALID_VALUE);

    std::memmove(buffer->contents.data() + offset, data, size);
    invalidate_range(*buffer, offset, size);
    outdate_streams(*ctx);
}

K17_API void ygl2DrvAPI_glGetBufferParameteriv(GLenum target, GLenum pname, GLint* params) {
    const es2_context* ctx = entry_context();
    if (!ctx) return;
    const SharedObjectsLock lock(*ctx->shared);
    const es2_buffer* buffer = bound_buffer(*ctx, target);
    if (!buffer) return es2_set_error(GL_INVALID_ENUM);
    switch (pname) {
    case GL_BUFFER_SIZE:
        return store(params, buffer->contents.size());
    case GL_BUFFER_USAGE:
        return store(params, buffer->usage);
    case GL_BUFFER_ACCESS_OES:
        return store(params, GL_WRITE_ONLY_OES);
    case GL_BUFFER_MAPPED_OES:
        return store(params, GL_FALSE);
    default:
        return es2_set_error(GL_INVALID_ENUM);
    }
}

K17_API void ygl2DrvAPI_glGetBufferPointervKYX(GLenum target, void** params) {
    const es2_context* ctx = current_context();
    if (!ctx) return;
    const es2_buffer* buffer = bound_buffer(*ctx, target);
    store(params, buffer ? buffer->contents.data() : nullptr);
}

// Buffers cannot be mapped, and the extension is not advertised; its entries only fill their slots.
K17_API void* ygl2DrvAPI_glMapBufferOES(GLenum, GLenum) { return nullptr; }
K17_API GLboolean ygl2DrvAPI_glUnmapBufferOES(GLenum) { return GL_FALSE; }
K17_API void ygl2DrvAPI_glGetBufferPointervOES(GLenum, GLenum, void**) {}

}  // namespace k17::es2
