// Fills and copies. The back end does all stretching, so a surface in system memory takes part
// through a temporary one.
#include "commands/copies.h"

#include <algorithm>

#include "commands/commands.h"

namespace k17::d3dm {
namespace {

SurfaceArea whole(d3dm_surface& surface) { return {surface, surface.bounds()}; }

bool copy_through_locks(const SurfaceArea& from, const SurfaceArea& to) {
    const size_t pixel = bytes_per_pixel(from.surface.format);
    d3dm_locked_region source, destination;
    if (pixel != bytes_per_pixel(to.surface.format) ||
        from.surface.lock(from.rect, source, kLockRead) < 0) {
        return false;
    }
    const bool writable = to.surface.lock(to.rect, destination, kLockRead | kLockWrite) >= 0;
    for (int32_t row = 0; writable && row < from.rect.height(); ++row) {
        std::memcpy(static_cast<std::byte*>(destination.address) + size_t{destination.pitch} * row,
                    static_cast<std::byte*>(source.address) + size_t{source.pitch} * row,
                    pixel * from.rect.width());
    }
    from.surface.unlock();
    return writable && to.surface.unlock() >= 0;
}

// The two areas have one size.
bool plain_copy(d3dm_context& context, const SurfaceArea& from, const SurfaceArea& to) {
    if (from.surface.backend && to.surface.backend)
        return stretch_copy(context, from, to, Filter::Point);
    return copy_through_locks(from, to);
}

bool blit_in_backend(d3dm_context& context, const SurfaceArea& from, const SurfaceArea& to,
                     Filter filter) {
    d3dm_locked_region unused;
    if (to.surface.lock(to.rect, unused, 0) < 0) return false;
    const int32_t result =
        dw_blt3d(context.backend, to.surface.backend, to.rect.left, to.rect.top, to.rect.width(),
                 to.rect.height(), from.surface.backend, from.rect.left, from.rect.top,
                 from.rect.width(), from.rect.height(), filter == Filter::Linear);
    dw_resolve(context.backend, DW_RESOLVE_FINISH);
    to.surface.unlock();
    return result == DW_OK;
}

int32_t saturated_sum(int32_t start, int32_t length) {
    return static_cast<int32_t>(std::min<int64_t>(int64_t{start} + length, INT32_MAX));
}

}  // namespace

bool init_temporary(d3dm_surface& surface, d3dm_context& context, const d3dm_rect& size,
                    Format format) {
    return surface.init({.width = static_cast<uint32_t>(size.width()),
                         .height = static_cast<uint32_t>(size.height()),
                         .format = format,
                         .usage = kUsageRenderTarget,
                         .kind = ResourceKind::Surface},
                        &context) >= 0;
}

bool stretch_copy(d3dm_context& context, const SurfaceArea& from, const SurfaceArea& to,
                  Filter filter) {
    if (from.rect.empty() || to.rect.empty()) return true;
    dw_resolve(context.backend, DW_RESOLVE_FINISH);
    if (!from.surface.backend) {
        d3dm_surface staged;
        return init_temporary(staged, context, from.surface.bounds(), from.surface.format) &&
               plain_copy(context, whole(from.surface), whole(staged)) &&
               stretch_copy(context, {staged, from.rect}, to, filter);
    }
    if (!to.surface.backend) {
        d3dm_surface staged;
        return init_temporary(staged, context, to.rect, to.surface.format) &&
               blit_in_backend(context, from, whole(staged), filter) &&
               plain_copy(context, whole(staged), to);
    }
    return blit_in_backend(context, from, to, filter);
}

bool fill_color(d3dm_context&, const ColorFillRecord& record) {
    d3dm_surface* surface = find_image(record.surface);
    return surface && surface->fill(record.color, record.rect) >= 0;
}

// What would land outside the destination is left out.
bool copy(d3dm_context& context, const CopyRecord& record) {
    d3dm_surface* source = find_image(record.source);
    d3dm_surface* destination = find_image(record.destination);
    if (!source || !destination) return false;

    const d3dm_rect from = source->clamp(record.source_rect);
    const d3dm_rect to =
        destination->clamp({record.x, record.y, saturated_sum(record.x, from.width()),
                            saturated_sum(record.y, from.height())});
    if (to.empty()) return true;
    const int32_t left = from.left + (to.left - record.x), top = from.top + (to.top - record.y);
    return plain_copy(context, {*source, {left, top, left + to.width(), top + to.height()}},
                      {*destination, to});
}

bool stretch(d3dm_context& context, const StretchCopyRecord& record) {
    d3dm_surface* source = find_image(record.source);
    d3dm_surface* destination = find_image(record.destination);
    return source && destination &&
           stretch_copy(context, {*source, source->clamp(record.source_rect)},
                        {*destination, destination->clamp(record.destination_rect)}, record.filter);
}

}  // namespace k17::d3dm
