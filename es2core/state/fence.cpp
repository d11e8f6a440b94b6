// The fence entries. A name becomes a fence when it is first set, generated or not.
#include "state/fence.h"

#include "core/objects.h"

namespace k17::es2 {
namespace {

void es2_fence_release(es2_context&, es2_object_header& object) {
    auto& fence = static_cast<es2_fence&>(object);
    dw_fence_destroy(fence.backend);
    os_delete(&fence);
}

es2_fence* find_fence(const es2_context& ctx, GLuint name) {
    auto* fence = find_object<es2_fence>(ctx.shared->fences, name);
    return fence ? fence : fail<es2_fence*>(GL_INVALID_OPERATION);
}

es2_fence* find_or_create_fence(es2_name_table& table, GLuint name) {
    const TableLock lock(table);
    if (auto* existing = find_object<es2_fence>(table, name)) return existing;
    OsPtr<es2_fence> fence = os_make<es2_fence>();
    if (fence) fence->backend = dw_fence_create(fence.get());
    if (!fence || !fence->backend) return fail<es2_fence*>(GL_OUT_OF_MEMORY);
    // Fences are never bound, so the table's is their only reference.
    es2_name_table_insert(table, *fence, name, 1);
    return fence.release();
}

}  // namespace

void es2_fence_table_init(es2_share_group& group) {
    es2_name_table_init(group.fences, group.mutex);
}

void es2_fence_table_free(es2_context& ctx) {
    es2_name_table_delete_all(ctx.shared->fences, es2_fence_release, ctx);
}

K17_API void ygl2DrvAPI_glGenFencesNV(GLsizei n, GLuint* fences) {
    generate_names(&es2_share_group::fences, n, fences);
}

K17_API void ygl2DrvAPI_glDeleteFencesNV(GLsizei n, const GLuint* fences) {
    delete_names(&es2_share_group::fences, n, fences, es2_fence_release);
}

K17_API GLboolean ygl2DrvAPI_glIsFenceNV(GLuint fence) {
    return is_object(&es2_share_group::fences, fence);
}

K17_API void ygl2DrvAPI_glSetFenceNV(GLuint name, GLenum condition) {
    es2_context* ctx = entry_context();
    if (!ctx) return;
    if (condition != GL_ALL_COMPLETED_NV) return es2_set_error(GL_INVALID_ENUM);
    const SharedObjectsLock shared(*ctx->shared);
    if (const es2_fence* fence = find_or_create_fence(ctx->shared->fences, name))
        dw_set_fence(ctx->backend, fence->backend);
}

K17_API GLboolean ygl2DrvAPI_glTestFenceNV(GLuint name) {
    const es2_context* ctx = current_context();
    if (!ctx) return GL_FALSE;
    if (ctx->infinitely_fast()) return GL_TRUE;
    const SharedObjectsLock shared(*ctx->shared);
    const es2_fence* fence = find_fence(*ctx, name);
    return fence && dw_test_fence(ctx->backend, fence->backend, false);
}

K17_API void ygl2DrvAPI_glFinishFenceNV(GLuint name) {
    const es2_context* ctx = entry_context();
    if (!ctx) return;
    const SharedObjectsLock shared(*ctx->shared);
    if (const es2_fence* fence = find_fence(*ctx, name))
        dw_test_fence(ctx->backend, fence->backend, true);
}

K17_API void ygl2DrvAPI_glGetFenceivNV(GLuint name, GLenum pname, GLint* params) {
    const es2_context* ctx = entry_context();
    if (!ctx) return;
    const SharedObjectsLock shared(*ctx->shared);
    const es2_fence* fence = find_fence(*ctx, name);
    if (!fence) return;
    switch (pname) {
    case GL_FENCE_STATUS_NV:
        return store(params, dw_test_fence(ctx->backend, fence->backend, false));
    case GL_FENCE_CONDITION_NV:
        return store(params, GL_ALL_COMPLETED_NV);
    default:
        return es2_set_error(GL_INVALID_ENUM);
    }
}

}  // namespace k17::es2
