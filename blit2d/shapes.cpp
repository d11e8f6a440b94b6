// Gradients, patterns and single lines are drawn at once; solid fills and other lines go to the
// batch.
#include "shapes.h"

#include <tuple>

#include "batch.h"
#include "geometry.h"
#include "packet_writer.h"

using namespace k17::packets;

namespace {

constexpr int32_t kRectWords = 204;
constexpr int32_t kModeUsesBrush = 4;
constexpr int32_t kDirections = 4;

// The last pixel's centre lies one pixel short of the far edge, so the far corners overshoot.
float overshoot(int32_t pixels) {
    const auto size = static_cast<float>(pixels);
    return pixels <= 1 ? 0 : size / (size - 1) / (1 - size);
}

std::array<n2d_color, 4> gradient_corners(const n2d_draw_state& state, const n2d_rect& area) {
    const int32_t direction = N2D_GRADIENT_DOWN + (state.gradient_direction - N2D_GRADIENT_DOWN +
                                                   state.destination_rotation / 90) %
                                                      kDirections;
    const bool vertical = direction == N2D_GRADIENT_DOWN || direction == N2D_GRADIENT_UP;
    n2d_color near = state.destination->unpack(state.foreground);
    n2d_color far = state.destination->unpack(state.background);
    if (direction == N2D_GRADIENT_UP || direction == N2D_GRADIENT_LEFT) std::swap(near, far);

    const float factor = overshoot(vertical ? area.height : area.width);
    for (size_t i = 0; i < far.size(); ++i) far[i] += (near[i] - far[i]) * factor;
    return vertical ? std::array{near, near, far, far} : std::array{near, far, near, far};
}

n2d_status draw_gradient(n2d_context& context, PacketWriter& out, const n2d_rect& area) {
    const n2d_draw_state& state = context.state;
    out.override_bits(Register::VertexControl, kVertexControlHalfPixelCenters, false);
    if (state.destination->format == N2D_FORMAT_RGB565)
        out.override_bits(Register::ColorControl, kColorControlDither, true);
    n2d_gpu_array_write(context.gradient_array, gradient_corners(state, area).data(), 0,
                        context.gradient_array.count);
    out.vertices(FetchSlot::GradientColors, context.gradient_array);
    out.constants(Constant::Placement, placement_of(area));
    out.n2d_load_program(kGradientProgram);
    out.draw_unit_quad();
    const n2d_status drawn = out.end_operation({state.destination});
    // There is one gradient array, and the next gradient rewrites it.
    return first_failure(drawn, n2d_finish(context));
}

n2d_status draw_pattern(const n2d_draw_state& state, PacketWriter& out, const n2d_rect& area) {
    const n2d_rect rect = destination_rect(state);
    const Placement tiles = texture_placement(
        {-state.brush_offset.x, -state.brush_offset.y, rect.width, rect.height}, *state.brush);
    const bool rotated = state.destination_rotation != 0;
    if (rotated) {
        out.constants(Constant::Matrix, transform_matrix(area, state.destination_rotation));
        out.constants(Constant::Placement, tiles);
    } else {
        out.constants(Constant::SourcePlacement, tiles);
        out.constants(Constant::Placement, placement_of(area));
    }
    TextureConstant brush = state.brush->fetch;
    for (const Bits wrap : {texture::kWrapX, texture::kWrapY})
        brush.layout = wrap.replace(brush.layout, TextureWrap::Repeat);
    out.texture(FetchSlot::Source, brush);
    out.n2d_load_program(rotated ? kRotatedBlitProgram : kBlitProgram);
    out.bind_source(*state.brush);
    out.draw_unit_quad();
    return out.end_operation({state.brush, state.destination});
}

n2d_status draw_single_line(n2d_context& context, n2d_point first, n2d_point second) {
    // One order for both directions, so that a line and its reverse light the same pixels.
    if (std::tuple(first.x + first.y, first.x) < std::tuple(second.x + second.y, second.x))
        std::swap(first, second);
    const n2d_draw_state& state = context.state;
    PacketWriter out(context, kLineWords);
    out.restore_defaults();
    out.n2d_set_destination(*state.destination);
    out.n2d_set_scissor(n2d_scissor_for(state, Bounds::DestinationRect));
    out.constants(Constant::Foreground, state.destination->unpack(state.foreground));
    out.override_bits(Register::VertexControl, kVertexControlHalfPixelCenters, false);
    out.n2d_load_program(kSingleLineProgram);
    const uint32_t ends[] = {pack_halves(first.x, first.y), 0, pack_halves(second.x, second.y), 0};
    out.draw_inline(Primitive::SingleLine, 2, ends);
    return out.end_operation({state.destination});
}

}  // namespace

n2d_status n2d_draw_rect(n2d_context& context, int32_t mode) {
    const n2d_draw_state& state = context.state;
    if ((mode & kModeUsesBrush) && state.rop_reads_pattern() && is_locked(state.brush))
        return N2D_STATUS_INVALID;
    if (!is_available(state.destination)) return N2D_STATUS_INVALID;
    if (mode == N2D_FILL_SOLID) return n2d_batch_fill(context);
    if (mode == N2D_FILL_PATTERN) {
        if (!state.brush) return N2D_STATUS_INVALID;
        if (state.brush->format == N2D_FORMAT_RGB888) return N2D_STATUS_NOT_SUPPORTED;
    } else if (mode != N2D_FILL_GRADIENT) {
        return N2D_STATUS_NOT_SUPPORTED;
    }

    if (const n2d_status status = n2d_flush_batch(context)) return status;
    if (const n2d_status status =
            n2d_set_dest_size(context, state.destination->width, state.destination->height))
        return status;
    PacketWriter out(context, kRectWords);
    out.restore_defaults();
    out.invalidate_texture_cache();
    out.n2d_set_destination(*state.destination);
    out.n2d_set_scissor(n2d_scissor_for(state, Bounds::DestinationRect));
    const n2d_rect area = destination_area(state);
    return mode == N2D_FILL_GRADIENT ? draw_gradient(context, out, area)
                                     : draw_pattern(state, out, area);
}

n2d_status n2d_draw_line(n2d_context& context, n2d_point start, n2d_point end, uint32_t flags) {
    const n2d_draw_state& state = context.state;
    const bool single = flags & N2D_LINE_SINGLE;
    // Collected lines have never been refused for a lock.
    if (!state.destination || (single && state.destination->locked())) return N2D_STATUS_INVALID;
    start = to_surface(start, *state.destination, state.destination_rotation);
    end = to_surface(end, *state.destination, state.destination_rotation);
    if (!single) return n2d_batch_line(context, start, end);
    if (const n2d_status status = n2d_flush_batch(context)) return status;
    return draw_single_line(context, start, end);
}
