// Decides how a blit is drawn.
#include "blit.h"

#include <algorithm>

#include "batch.h"
#include "blit_paths.h"
#include "geometry.h"

namespace {

struct Needs {
    bool overlap, stretch, rotation, composite;

    bool any_but_overlap() const { return stretch || rotation || composite; }
};

bool intersect(const n2d_rect& a, const n2d_rect& b) {
    return a.x < b.x + b.width && a.y < b.y + b.height && a.x + a.width > b.x &&
           a.y + a.height > b.y;
}

Needs needs_of(const n2d_draw_state& state) {
    return {.overlap = state.source == state.destination &&
                       intersect(source_area(state), destination_area(state)),
            .stretch = !same_size(source_rect(state), destination_rect(state)),
            .rotation = state.source_rotation != state.destination_rotation,
            .composite = state.global_alpha != state.kOpaque ||
                         state.blend_mode != N2D_BLEND_NONE || state.mask || state.source_key_on};
}

n2d_status one_pass(n2d_context& context, const n2d_draw_state& state) {
    const Needs needs = needs_of(state);
    if (needs.overlap) return overlapping_copy(context, state);
    if (needs.composite) return composite_blit(context, state);
    return needs.rotation ? rotated_blit(context, state) : plain_blit(context, state);
}

// Filtering reads one pixel beyond the rectangle, where the surface has one.
n2d_rect with_margin(const n2d_rect& rect, const n2d_surface& surface) {
    const int32_t left = std::max(rect.x - 1, 0);
    const int32_t top = std::max(rect.y - 1, 0);
    return {left, top, std::min(rect.x + rect.width + 1, surface.width) - left,
            std::min(rect.y + rect.height + 1, surface.height) - top};
}

n2d_status two_passes(n2d_context& context, const n2d_draw_state& state, bool stretch) {
    n2d_surface& source = *state.source;
    const n2d_rect area = source_area(state);
    // With a margin the rectangle keeps its place, in a surface of the source's size.
    const n2d_rect extent =
        stretch ? whole_surface(source, 0) : n2d_rect{0, 0, area.width, area.height};
    n2d_surface_desc desc = {
        .format = source.format == N2D_FORMAT_RGB888 ? N2D_FORMAT_ARGB8888 : source.format,
        .width = extent.width,
        .height = extent.height,
        .flags = N2D_SURFACE_SCRATCH};
    n2d_surface* intermediate;
    if (const n2d_status status = n2d_surface_alloc(context, &intermediate, desc)) return status;

    n2d_draw_state first = n2d_draw_state::initial();
    first.source = &source;
    first.destination = intermediate;
    first.has_source_rect = first.has_destination_rect = true;
    first.source_rect = stretch ? with_margin(area, source) : area;
    first.destination_rect = stretch ? first.source_rect : extent;

    n2d_draw_state second = state;
    second.source = intermediate;
    second.has_source_rect = true;
    second.source_rect =
        from_surface(stretch ? area : extent, *intermediate, state.source_rotation);

    n2d_status status = plain_blit(context, first);
    if (status == N2D_STATUS_OK) status = one_pass(context, second);
    n2d_surface_free(context, *intermediate);
    return status;
}

}  // namespace

n2d_status n2d_draw_blit(n2d_context& context) {
    const n2d_draw_state& state = context.state;
    if (!state.source || (state.rop_reads_source() && state.source->locked()) ||
        (state.rop_reads_pattern() && is_locked(state.brush)) || !is_available(state.destination)) {
        return N2D_STATUS_INVALID;
    }
    if (const n2d_status status = n2d_flush_batch(context)) return status;

    // The program that reads 24-bit pixels can only copy.
    const Needs needs = needs_of(state);
    const bool needs_two = state.source->format == N2D_FORMAT_RGB888
                               ? needs.overlap || needs.any_but_overlap()
                               : needs.overlap && needs.any_but_overlap();
    return needs_two ? two_passes(context, state, needs.stretch) : one_pass(context, state);
}
