// Puts a surface on the screen, through the visible rectangles of the application's window.
#include <algorithm>

#include "commands/commands.h"
#include "commands/copies.h"
#include "driver.h"
#include "screen.h"

namespace k17::d3dm {
namespace {

d3dm_rect intersection(const d3dm_rect& a, const d3dm_rect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

// `from` has the size of `to`. A blit that the screen refuses, such as one of a format that it
// cannot show, leaves that rectangle as it was and does not fail the present.
void show_clipped(d3dm_context& context, const SurfaceArea& from, const d3dm_rect& to,
                  const d3dm_rect& clip) {
    const d3dm_rect visible = intersection(to, context.driver->display_target->clamp(clip));
    if (visible.empty()) return;
    const int32_t dx = from.rect.left - to.left, dy = from.rect.top - to.top;
    dw_resolve(context.backend, DW_RESOLVE_FINISH);
    blit_to_screen(from.surface,
                   {visible.left + dx, visible.top + dy, visible.right + dx, visible.bottom + dy},
                   visible.left, visible.top);
}

// Fails only when the stretch cannot be made.
bool show(d3dm_context& context, const SurfaceArea& from, const d3dm_rect& to, RectList clips) {
    if (from.rect.empty() || to.empty()) return true;
    if (from.rect.width() != to.width() || from.rect.height() != to.height()) {
        d3dm_surface stretched;
        return init_temporary(stretched, context, to, from.surface.format) &&
               stretch_copy(context, from, {stretched, stretched.bounds()}, Filter::Linear) &&
               show(context, {stretched, stretched.bounds()}, to, clips);
    }
    if (clips.size() == 0) show_clipped(context, from, to, to);
    for (size_t i = 0; i < clips.size(); ++i) show_clipped(context, from, to, clips[i]);
    return true;
}

}  // namespace

bool present(d3dm_context& context, const PresentRecord& record, RectList clips) {
    if (context.scene_open) return true;
    d3dm_surface* source = find_exactly<d3dm_surface>(record.source);
    const d3dm_surface* screen = context.driver->display_target;
    if (!source) return false;
    if (source == screen) return true;
    if (context.present_mode < kFirstPresentMode || context.present_mode > kLastPresentMode)
        return false;
    if (!show(context, {*source, source->clamp(record.source_rect)},
              screen->clamp(record.destination_rect), clips)) {
        return false;
    }
    context.back_buffer_index = 1 - context.back_buffer_index;
    context.render_target = context.back_buffers[context.back_buffer_index];
    return true;
}

}  // namespace k17::d3dm
