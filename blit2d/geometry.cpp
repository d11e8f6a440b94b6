// Rotation of rectangles and points, the scissor, and placement constants.
#include "geometry.h"

#include <algorithm>

namespace {

// Beyond every surface, and small enough for the scissor's fields.
constexpr int32_t kScissorLimit = 0x4000;

struct Edges {
    int32_t left, top, right, bottom;  // the last two lie outside

    explicit Edges(const n2d_rect& r)
        : left(r.x), top(r.y), right(r.x + r.width), bottom(r.y + r.height) {}

    void narrow(const Edges& other) {
        left = std::max(left, other.left);
        top = std::max(top, other.top);
        right = std::min(right, other.right);
        bottom = std::min(bottom, other.bottom);
    }
};

}  // namespace

n2d_rect whole_surface(const n2d_surface& surface, int32_t degrees) {
    return is_sideways(degrees) ? n2d_rect{0, 0, surface.height, surface.width}
                                : n2d_rect{0, 0, surface.width, surface.height};
}

n2d_rect to_surface(const n2d_rect& rect, const n2d_surface& surface, int32_t degrees) {
    const auto [x, y, w, h] = rect;
    if (degrees == 90) return {y, surface.height - w - x, h, w};
    if (degrees == 180) return {surface.width - w - x, surface.height - h - y, w, h};
    if (degrees == 270) return {surface.width - h - y, x, h, w};
    return rect;
}

n2d_rect from_surface(const n2d_rect& rect, const n2d_surface& surface, int32_t degrees) {
    const auto [x, y, w, h] = rect;
    if (degrees == 90) return {surface.height - h - y, x, h, w};
    if (degrees == 270) return {y, surface.width - w - x, h, w};
    return to_surface(rect, surface, degrees);
}

n2d_point to_surface(n2d_point point, const n2d_surface& surface, int32_t degrees) {
    const n2d_rect pixel = to_surface(n2d_rect{point.x, point.y, 1, 1}, surface, degrees);
    return {pixel.x, pixel.y};
}

n2d_rect source_rect(const n2d_draw_state& state) {
    return state.has_source_rect ? state.source_rect
                                 : whole_surface(*state.source, state.source_rotation);
}

n2d_rect destination_rect(const n2d_draw_state& state) {
    return state.has_destination_rect
               ? state.destination_rect
               : whole_surface(*state.destination, state.destination_rotation);
}

n2d_rect source_area(const n2d_draw_state& state) {
    return to_surface(source_rect(state), *state.source, state.source_rotation);
}

n2d_rect destination_area(const n2d_draw_state& state) {
    return to_surface(destination_rect(state), *state.destination, state.destination_rotation);
}

n2d_rect n2d_scissor_for(const n2d_draw_state& state, Bounds bounds) {
    const n2d_surface& surface = *state.destination;
    Edges edges(whole_surface(surface, 0));
    if (bounds == Bounds::DestinationRect) edges.narrow(Edges(destination_area(state)));
    if (state.has_clip_rect) {
        const Edges clip(to_surface(state.clip_rect, surface, state.destination_rotation));
        if (surface.flags & N2D_SURFACE_CLIP_REPLACES) edges = clip;
        edges.narrow(clip);
    }
    const int32_t x = std::clamp(edges.left, 0, kScissorLimit);
    const int32_t y = std::clamp(edges.top, 0, kScissorLimit);
    return {x, y, std::clamp(edges.right, x, kScissorLimit) - x,
            std::clamp(edges.bottom, y, kScissorLimit) - y};
}

Placement placement_of(const n2d_rect& rect) {
    const float half_width = 0.5f * static_cast<float>(rect.width);
    const float half_height = 0.5f * static_cast<float>(rect.height);
    return {half_width, half_height, static_cast<float>(rect.x) + half_width,
            static_cast<float>(rect.y) + half_height};
}

Placement texture_placement(const n2d_rect& rect, const n2d_surface& surface) {
    const auto width = static_cast<float>(surface.width);
    const auto height = static_cast<float>(surface.height);
    const Placement pixels = placement_of(rect);
    const float half_width = pixels[0] / width;
    const float half_height = pixels[1] / height;
    return {half_width, half_height, static_cast<float>(rect.x) / width + half_width,
            static_cast<float>(rect.y) / height + half_height};
}

std::array<float, 12> transform_matrix(const n2d_rect& rect, int32_t degrees) {
    const auto [w, h, x, y] = placement_of(rect);
    if (degrees == 90) return {0, w, x, 0, -h, 0, y, 0, 0, 0, 1, 0};
    if (degrees == 180) return {-w, 0, x, 0, 0, -h, y, 0, 0, 0, 1, 0};
    if (degrees == 270) return {0, -w, x, 0, h, 0, y, 0, 0, 0, 1, 0};
    return {w, 0, x, 0, 0, h, y, 0, 0, 0, 1, 0};
}
