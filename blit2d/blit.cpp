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

// The pixels that a blit reads of a rectangle: the sampler clamps it into the surface, and a
// rectangle of negative size reaches back from its corner; `margin` more around it, where filtering
// reaches out. At least the nearest row and column lie in the surface.
n2d_rect read_area(const n2d_rect& rect, const n2d_surface& surface, int32_t margin) {
    const auto [left, right] = std::minmax({rect.x, rect.x + rect.width});
    const auto [top, bottom] = std::minmax({rect.y, rect.y + rect.height});
    const int32_t x = std::clamp(left - margin, 0, surface.width - 1);
    const int32_t y = std::clamp(top - margin, 0, surface.height - 1);
    return {x, y, std::clamp(right + margin, x + 1, surface.width) - x,
            std::clamp(bottom + margin, y + 1, surface.height) - y};
}

// A copy within one surface overlaps where what it reads meets what it writes.
Needs needs_of(const n2d_draw_state& state) {
    const bool stretch = !same_size(source_rect(state), destination_rect(state));
    const int32_t margin = stretch ? 1 : 0;
    return {.overlap = state.source == state.destination &&
                       intersect(read_area(source_area(state), *state.source, margin),
                                 destination_area(state)),
            .stretch = stretch,
            .rotation = state.source_rotation != state.destination_rotation,
            .composite = state.global_alpha != state.kOpaque ||
                         state.blend_mode != N2D_BLEND_NONE || state.mask || state.source_key_on};
}

// Copies `from` into `to` of a temporary surface with the size of `extent`, and draws with that.
template <class Draw>
n2d_status with_intermediate(n2d_context& context, n2d_surface& source, const n2d_rect& extent,
                             const n2d_rect& from, const n2d_rect& to, Draw draw) {
    n2d_surface_desc desc = {
        .format = source.format == N2D_FORMAT_RGB888 ? N2D_FORMAT_ARGB8888 : source.format,
        .width = extent.width,
        .height = extent.height,
        .flags = N2D_SURFACE_SCRATCH};
    n2d_surface* intermediate;
    if (const n2d_status status = n2d_surface_alloc(context, &intermediate, desc)) return status;

    n2d_draw_state copy = n2d_draw_state::initial();
    copy.source = &source;
    copy.destination = intermediate;
    copy.has_source_rect = copy.has_destination_rect = true;
    copy.source_rect = from;
    copy.destination_rect = to;

    n2d_status status = plain_blit(context, copy);
    if (status == N2D_STATUS_OK) status = draw(*intermediate);
    n2d_surface_free(context, *intermediate);
    return status;
}

// The composite programs cannot read 24-bit pixels, so they mix with a 32-bit copy of them.
n2d_status composite(n2d_context& context, const n2d_draw_state& state) {
    n2d_surface& destination = *state.destination;
    const auto draw = [&](n2d_surface& backdrop) {
        return composite_blit(context, state, backdrop);
    };
    const bool mixes = state.global_alpha != state.kOpaque ||
                       state.blend_mode == N2D_BLEND_SOURCE_OVER || state.mask;
    if ((!mixes && !context.bypass.direct_backdrop) || destination.format != N2D_FORMAT_RGB888)
        return draw(destination);
    const n2d_rect area = n2d_scissor_for(state, Bounds::DestinationRect);
    return with_intermediate(context, destination, whole_surface(destination, 0), area, area, draw);
}

n2d_status one_pass(n2d_context& context, const n2d_draw_state& state) {
    const Needs needs = needs_of(state);
    if (needs.overlap) return overlapping_copy(context, state);
    // The composite programs also stretch and rotate, but cannot read 24-bit pixels.
    const bool composite_reads = state.source->format != N2D_FORMAT_RGB888;
    if (needs.composite || (context.bypass.plain_blit && composite_reads))
        return composite(context, state);
    return needs.rotation ? rotated_blit(context, state) : plain_blit(context, state);
}

n2d_status two_passes(n2d_context& context, const n2d_draw_state& state, bool stretch) {
    n2d_surface& source = *state.source;
    const n2d_rect area = source_area(state);
    // The destination rectangle has the same size, and one pass would draw nothing either.
    if (!stretch && (area.width <= 0 || area.height <= 0)) return N2D_STATUS_OK;
    // With a margin the rectangle keeps its place, in a surface of the source's size.
    const n2d_rect extent =
        stretch ? whole_surface(source, 0) : n2d_rect{0, 0, area.width, area.height};
    const n2d_rect from = stretch ? read_area(area, source, 1) : area;
    const auto second_pass = [&](n2d_surface& intermediate) {
        n2d_draw_state second = state;
        second.source = &intermediate;
        second.has_source_rect = true;
        second.source_rect =
            from_surface(stretch ? area : extent, intermediate, state.source_rotation);
        return one_pass(context, second);
    };
    return with_intermediate(context, source, extent, from, stretch ? from : extent, second_pass);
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
    // Without the overlapping copy, every copy within one surface goes through an intermediate.
    const bool bypassed = context.bypass.overlapping_copy && state.source == state.destination;
    const bool overlap = needs.overlap || bypassed;
    const bool needs_two = state.source->format == N2D_FORMAT_RGB888
                               ? overlap || needs.any_but_overlap()
                               : overlap && (needs.any_but_overlap() || bypassed);
    return needs_two ? two_passes(context, state, needs.stretch) : one_pass(context, state);
}
