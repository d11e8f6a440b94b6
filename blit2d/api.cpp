// The exported entries: they check their arguments, keep the drawing state, and call the engine.
#include <algorithm>

#include "batch.h"
#include "blit.h"
#include "k17/one_of.h"
#include "os/loader.h"
#include "shapes.h"
#include "surface.h"

namespace {

// Far outside any surface, yet small enough that sums of a few coordinates cannot overflow.
int32_t limited(int32_t coordinate) { return std::clamp(coordinate, -(1 << 24), 1 << 24); }

n2d_point point_or_origin(const n2d_point* point) {
    return point ? n2d_point{limited(point->x), limited(point->y)} : n2d_point{};
}

n2d_rect limited(const n2d_rect& rect) {
    return {limited(rect.x), limited(rect.y), limited(rect.width), limited(rect.height)};
}

using k17::is_one_of;

bool is_rotation(int32_t degrees) { return is_one_of(degrees, 0, 90, 180, 270); }

n2d_status check(const n2d_context* context) {
    return n2d_is_live(context) ? N2D_STATUS_OK : N2D_STATUS_INVALID;
}

// Null stands for no surface; any other must be one that this context allocated and still has.
n2d_status check(const n2d_context* context, const n2d_surface* surface) {
    if (!n2d_is_live(context)) return N2D_STATUS_INVALID;
    return !surface || n2d_owns(*context, surface) ? N2D_STATUS_OK : N2D_STATUS_INVALID;
}

bool is_owned(const n2d_context* context, const n2d_surface* surface) {
    return n2d_is_live(context) && n2d_owns(*context, surface);
}

n2d_status check_drawing(const n2d_context* context) {
    if (!n2d_is_live(context)) return N2D_STATUS_INVALID;
    return context->hardware_blits ? N2D_STATUS_OK : N2D_STATUS_NOT_SUPPORTED;
}

template <class Value>
n2d_status store(n2d_context* context, Value n2d_draw_state::*field, Value value) {
    if (const n2d_status status = check(context)) return status;
    context->state.*field = value;
    return N2D_STATUS_OK;
}

// For what a pending batch is drawn with.
template <class Value>
n2d_status flush_and_store(n2d_context* context, Value n2d_draw_state::*field, Value value) {
    if (const n2d_status status = check(context)) return status;
    const bool unchanged = context->state.*field == value && !context->bypass.batch;
    const n2d_status flushed = unchanged ? N2D_STATUS_OK : n2d_flush_batch(*context);
    context->state.*field = value;
    return flushed;
}

n2d_status status_of(int device_result) {
    return device_result == PVL_SUCCESS ? N2D_STATUS_OK : N2D_STATUS_FAILED;
}

}  // namespace

K17_PASSIVE_LIBRARY_ENTRY(n2d_dll_main)

int32_t n2dCreateContext(n2d_context** context) {
    return context ? n2d_engine_create_context(context) : N2D_STATUS_INVALID;
}

int32_t n2dDestroyContext(n2d_context* context, uint32_t) {
    return n2d_is_live(context) ? n2d_engine_destroy_context(*context) : N2D_STATUS_INVALID;
}

int32_t n2dSurfAlloc(n2d_context* context, n2d_surface** surface, n2d_surface_desc* desc) {
    return n2d_is_live(context) && surface && desc ? n2d_surface_alloc(*context, surface, *desc)
                                                   : N2D_STATUS_INVALID;
}

int32_t n2dSurfFree(n2d_context* context, n2d_surface* surface) {
    return is_owned(context, surface) ? n2d_surface_free(*context, *surface) : N2D_STATUS_INVALID;
}

int32_t n2dSurfLock(n2d_context* context, n2d_surface* surface, void** pixels) {
    if (!pixels) return N2D_STATUS_INVALID;
    *pixels = nullptr;
    return is_owned(context, surface) && !surface->locked()
               ? n2d_surface_lock(*context, *surface, pixels)
               : N2D_STATUS_INVALID;
}

// Applications have come to expect this answer, even of a successful unlock, so a surface that is
// not the context's gets it too, and is left alone.
int32_t n2dSurfUnlock(n2d_context* context, n2d_surface* surface) {
    if (is_owned(context, surface) && surface->locked()) n2d_surface_unlock(*context, *surface);
    return N2D_STATUS_NOT_SUPPORTED;
}

int32_t n2dTranslatePhysaddr(n2d_context*, void* address, uint32_t* gpu_address) {
    return status_of(pvl_translate_physaddr(address, gpu_address));
}

int32_t n2dSetDstSurface(n2d_context* context, n2d_surface* surface) {
    if (const n2d_status status = check(context, surface)) return status;
    return flush_and_store(context, &n2d_draw_state::destination, surface);
}

int32_t n2dSetSrcSurface(n2d_context* context, n2d_surface* surface) {
    if (const n2d_status status = check(context, surface)) return status;
    return store(context, &n2d_draw_state::source, surface);
}

int32_t n2dSetBrushSurface(n2d_context* context, n2d_surface* surface, const n2d_point* offset) {
    if (const n2d_status status = check(context, surface)) return status;
    store(context, &n2d_draw_state::brush_offset, point_or_origin(offset));
    return store(context, &n2d_draw_state::brush, surface);
}

int32_t n2dSetMaskSurface(n2d_context* context, n2d_surface* surface, const n2d_point* offset) {
    if (const n2d_status status = check(context, surface)) return status;
    if (surface && !is_one_of(surface->format, N2D_FORMAT_MASK_1, N2D_FORMAT_MASK_8))
        return N2D_STATUS_NOT_SUPPORTED;
    store(context, &n2d_draw_state::mask_offset, point_or_origin(offset));
    return store(context, &n2d_draw_state::mask, surface);
}

int32_t n2dSetSrcRectangle(n2d_context* context, const n2d_rect* rect) {
    if (const n2d_status status = check(context)) return status;
    context->state.has_source_rect = rect != nullptr;
    if (rect) context->state.source_rect = limited(*rect);
    return N2D_STATUS_OK;
}

int32_t n2dSetDstRectangle(n2d_context* context, const n2d_rect* rect) {
    if (const n2d_status status = check(context)) return status;
    context->state.has_destination_rect = rect != nullptr;
    if (rect) context->state.destination_rect = limited(*rect);
    return N2D_STATUS_OK;
}

int32_t n2dSetDstClipRect(n2d_context* context, const n2d_rect* rect) {
    if (const n2d_status status = check(context)) return status;
    n2d_draw_state& state = context->state;
    const bool unchanged =
        rect ? state.has_clip_rect && state.clip_rect == limited(*rect) : !state.has_clip_rect;
    if (unchanged && !context->bypass.batch) return N2D_STATUS_OK;
    const n2d_status flushed = n2d_flush_batch(*context);
    state.has_clip_rect = rect != nullptr;
    if (rect) state.clip_rect = limited(*rect);
    return flushed;
}

int32_t n2dSetSrcRotate(n2d_context* context, int32_t degrees) {
    return is_rotation(degrees) ? store(context, &n2d_draw_state::source_rotation, degrees)
                                : N2D_STATUS_NOT_SUPPORTED;
}

int32_t n2dSetDstRotate(n2d_context* context, int32_t degrees) {
    return is_rotation(degrees)
               ? flush_and_store(context, &n2d_draw_state::destination_rotation, degrees)
               : N2D_STATUS_NOT_SUPPORTED;
}

int32_t n2dSetFgColor(n2d_context* context, uint32_t color) {
    return flush_and_store(context, &n2d_draw_state::foreground, color);
}

int32_t n2dSetBgColor(n2d_context* context, uint32_t color) {
    return store(context, &n2d_draw_state::background, color);
}

int32_t n2dSetSrcColorkey(n2d_context* context, uint32_t key, int32_t enable) {
    if (const n2d_status status = check(context)) return status;
    context->state.source_key_on = enable != 0;
    if (enable) context->state.source_key = key;
    return N2D_STATUS_OK;
}

int32_t n2dSetDstColorkey(n2d_context* context, uint32_t key) {
    store(context, &n2d_draw_state::destination_key, key);
    return N2D_STATUS_NOT_SUPPORTED;
}

int32_t n2dSetRop(n2d_context* context, int32_t rop) {
    if (!is_one_of(rop, N2D_ROP_NOT_PATTERN, N2D_ROP_NOT_SOURCE, N2D_ROP_MASKED_SOURCE,
                   N2D_ROP_SOURCE, N2D_ROP_PATTERN)) {
        return N2D_STATUS_NOT_SUPPORTED;
    }
    return flush_and_store(context, &n2d_draw_state::rop, rop);
}

int32_t n2dSetGradientDirection(n2d_context* context, int32_t direction) {
    if (direction < N2D_GRADIENT_DOWN || direction > N2D_GRADIENT_LEFT)
        return N2D_STATUS_NOT_SUPPORTED;
    return store(context, &n2d_draw_state::gradient_direction, direction);
}

int32_t n2dSetStretchMode(n2d_context* context, int32_t mode) {
    if (!is_one_of(mode, N2D_STRETCH_NEAREST, N2D_STRETCH_LINEAR)) return N2D_STATUS_NOT_SUPPORTED;
    return store(context, &n2d_draw_state::stretch_mode, mode);
}

int32_t n2dSetBlendMode(n2d_context* context, int32_t mode) {
    return store(context, &n2d_draw_state::blend_mode, mode);
}

int32_t n2dSetGlobalAlpha(n2d_context* context, int32_t alpha) {
    if (alpha < 0 || alpha > n2d_draw_state::kOpaque) return N2D_STATUS_INVALID;
    return store(context, &n2d_draw_state::global_alpha, alpha);
}

int32_t n2dDrawBlit(n2d_context* context) {
    if (const n2d_status status = check_drawing(context)) return status;
    return n2d_draw_blit(*context);
}

int32_t n2dDrawRect(n2d_context* context, int32_t mode) {
    if (const n2d_status status = check_drawing(context)) return status;
    return n2d_draw_rect(*context, mode);
}

int32_t n2dDrawLine(n2d_context* context, const n2d_point* start, const n2d_point* end,
                    uint32_t flags) {
    if (const n2d_status status = check_drawing(context)) return status;
    return start && end
               ? n2d_draw_line(*context, point_or_origin(start), point_or_origin(end), flags)
               : N2D_STATUS_INVALID;
}

int32_t n2dFlush(n2d_context* context, uint32_t, uint32_t) {
    return n2d_is_live(context) ? n2d_flush_batch(*context) : N2D_STATUS_INVALID;
}

int32_t n2dFinish(n2d_context* context, uint32_t) {
    return n2d_is_live(context) ? n2d_finish(*context) : N2D_STATUS_INVALID;
}

int32_t n2dWaitForTimestamp(n2d_context* context) {
    return n2d_is_live(context) ? n2d_cmdbuf_drain(*context) : N2D_STATUS_INVALID;
}

int32_t n2dWaitForTimestampAsync(n2d_context* context) {
    return n2d_is_live(context)
               ? n2d_wait_timestamp(*context, context->last_timestamp, PVL_TIMESTAMP_RETIRED)
               : N2D_STATUS_INVALID;
}

int32_t n2dWaitIrq(n2d_context* context, uint32_t* count, uint32_t timeout_ms) {
    if (const n2d_status status = check(context)) return status;
    return status_of(
        pvl_device_waitirq(context->device, PVL_INTERRUPT_COMMANDS_DONE, count, timeout_ms));
}

int32_t n2dDrawArc(n2d_context*) { return N2D_STATUS_NOT_SUPPORTED; }
int32_t n2dGetDisplayInfo(n2d_context*) { return N2D_STATUS_NOT_SUPPORTED; }
int32_t n2dSetDisplaySurface(n2d_context*) { return N2D_STATUS_NOT_SUPPORTED; }
int32_t n2dGetCurrentDisplaySurface(n2d_context*) { return N2D_STATUS_NOT_SUPPORTED; }
