// Collects and draws batches of fills and of lines.
#include "batch.h"

#include <algorithm>
#include <utility>

#include "geometry.h"
#include "packet_writer.h"

using namespace k17::packets;

namespace {

constexpr int32_t kFillWords = 124;
constexpr int64_t kLargestUnshiftedFill = 512;  // pixels

using Flush = n2d_status (*)(n2d_context&);

n2d_status draw_batch(n2d_context& context, PacketWriter& out, Primitive primitive) {
    out.n2d_load_program(kBatchProgram);
    out.draw(primitive, context.batch_array, context.batch_count);
    const n2d_status status = out.end_operation({context.state.destination});
    context.batch_array.last_use = context.last_timestamp;
    return status;
}

n2d_status flush_fills(n2d_context& context) {
    const n2d_draw_state& state = context.state;
    PacketWriter out(context, kFillWords);
    out.restore_defaults();
    if (context.batch_shift != 0)
        out.override_bits(Register::SampleControl, (1 << context.batch_shift) - 1, true);
    out.constants(Constant::Foreground, state.destination->unpack(state.foreground));
    out.n2d_set_destination(*state.destination, context.batch_shift);
    out.invalidate_texture_cache();
    out.n2d_set_scissor(n2d_scissor_for(state, Bounds::Surface));
    return draw_batch(context, out, Primitive::Rectangles);
}

n2d_status flush_lines(n2d_context& context) {
    const n2d_draw_state& state = context.state;
    PacketWriter out(context, kLineWords);
    out.invalidate_texture_cache();
    out.restore_defaults();
    out.n2d_set_destination(*state.destination);
    out.n2d_set_scissor(n2d_scissor_for(state, Bounds::Surface));
    out.constants(Constant::Foreground, state.destination->unpack(state.foreground));
    out.override_bits(Register::LineControl, kLineControlLastPixel, false);
    out.override_bits(Register::VertexControl, kVertexControlHalfPixelCenters, false);
    return draw_batch(context, out, Primitive::Lines);
}

n2d_status collect(n2d_context& context, Flush flush, std::initializer_list<uint32_t> vertices) {
    const auto count = static_cast<int32_t>(vertices.size());
    if (context.batch_flush != flush || context.batch_count + count > context.batch_array.count) {
        if (const n2d_status status = n2d_flush_batch(context)) return status;
        if (const n2d_status status =
                n2d_wait_timestamp(context, context.batch_array.last_use, PVL_TIMESTAMP_RETIRED))
            return status;
        context.batch_count = 0;
        context.batch_flush = flush;
    }
    n2d_gpu_array_write(context.batch_array, vertices.begin(), context.batch_count, count);
    context.batch_count += count;
    return context.bypass.batch ? n2d_flush_batch(context) : N2D_STATUS_OK;
}

// A large fill on even columns is drawn with pixels that are 2 or 4 wide.
int32_t shift_for(const n2d_context& context, const n2d_rect& area, const n2d_surface& surface) {
    if (context.bypass.fill_shift || surface.bits_per_pixel == 24 ||
        int64_t{area.width} * area.height <= kLargestUnshiftedFill)
        return 0;
    const int32_t columns = area.x | area.width;
    return columns % 4 == 0 ? 2 : columns % 2 == 0 ? 1 : 0;
}

// A corner that no half-word can hold is far outside the surface, and may as well be a little
// nearer.
uint32_t fill_corner(int32_t x, int32_t y) {
    return pack_halves(std::clamp(y, INT16_MIN, INT16_MAX), std::clamp(x, INT16_MIN, INT16_MAX));
}

}  // namespace

n2d_status n2d_flush_batch(n2d_context& context) {
    const Flush flush = std::exchange(context.batch_flush, nullptr);
    return flush ? flush(context) : N2D_STATUS_OK;
}

n2d_status n2d_batch_fill(n2d_context& context) {
    const n2d_rect area = destination_area(context.state);
    const int32_t shift = shift_for(context, area, *context.state.destination);
    if (shift != context.batch_shift) {
        if (const n2d_status status = n2d_flush_batch(context)) return status;
        context.batch_shift = shift;
    }
    const int32_t left = area.x >> shift;
    const int32_t right = left + (area.width >> shift);
    return collect(context, flush_fills,
                   {fill_corner(left, area.y), fill_corner(right, area.y),
                    fill_corner(right, area.y + area.height)});
}

n2d_status n2d_batch_line(n2d_context& context, n2d_point start, n2d_point end) {
    return collect(context, flush_lines,
                   {pack_halves(start.y, start.x), pack_halves(end.y, end.x)});
}
