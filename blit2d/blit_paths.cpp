// The packets of plain, overlapping, rotated and composite blits.
#include "blit_paths.h"

#include <algorithm>
#include <utility>

#include "geometry.h"
#include "microcode.h"
#include "packet_writer.h"

using namespace k17::packets;

namespace {

constexpr int32_t kBlitWords = 234;
constexpr int32_t kCompositeWords = 304;
constexpr int32_t kStripRows = 16;
constexpr int32_t kRectangleVertices = 3;
// An inline vertex's texture coordinate for 1.
constexpr int32_t kFullCoordinate = 0x7FFF;
// A copy downwards by fewer rows than this would read rows that are still on their way to memory.
constexpr int32_t kRowsInFlight = 8;

int32_t angle_of(const n2d_draw_state& state) {
    return (state.destination_rotation - state.source_rotation + 360) % 360;
}

TextureConstant source_texture(const n2d_draw_state& state, bool stretched) {
    TextureConstant fetch = state.source->fetch;
    if (stretched) {
        const bool linear = state.stretch_mode == N2D_STRETCH_LINEAR;
        fetch.sampling = texture::kMagFilter.replace(
            fetch.sampling, linear ? TextureFilter::Linear : TextureFilter::Point);
    }
    return fetch;
}

// Stands in for a missing mask.
TextureConstant all_ones(TextureConstant fetch) {
    for (const Bits selector : texture::kSelectors)
        fetch.sampling = selector.replace(fetch.sampling, k17::microcode::FetchSelect::One);
    return fetch;
}

Primitive copy_direction(const n2d_rect& from, const n2d_rect& to) {
    if (to.y > from.y)
        return to.x >= from.x ? Primitive::CopyRectangleDownAndRight
                              : Primitive::CopyRectangleDownwards;
    return to.x >= from.x ? Primitive::CopyRectangleRightwards : Primitive::CopyRectangle;
}

// Cuts the unit square into rectangles of about kStripRows source rows, to suit the texture cache.
bool create_strips(n2d_context& context, int32_t rows, n2d_gpu_array& array) {
    constexpr int32_t kMostStrips = 0xFFFF / kRectangleVertices;  // what a draw word can count
    const int32_t count = (rows + kStripRows - 1) / kStripRows;
    if (count > kMostStrips ||
        !n2d_gpu_array_create(context, kRectangleVertices * count, kCornerWords, array, nullptr))
        return false;
    float top = -1;
    for (int32_t strip = 0; strip < count; ++strip) {
        const float bottom = strip == count - 1 ? 1 : top + 2 / static_cast<float>(count);
        const float corners[] = {-1, top, 1, top, -1, bottom};
        n2d_gpu_array_write(array, corners, kRectangleVertices * strip, kRectangleVertices);
        top = bottom;
    }
    return true;
}

uint32_t composite_key(const n2d_draw_state& state) {
    const bool over = state.blend_mode == N2D_BLEND_SOURCE_OVER;
    uint32_t key = over ? kCompositeOver : kCompositeCopy;
    if (state.global_alpha != state.kOpaque) key = over ? kCompositeFadeOver : kCompositeFade;
    if (state.source_key_on) key |= kCompositeKeyed;
    if (state.mask) key |= kCompositeMasked;
    return key;
}

void write_composite_textures(PacketWriter& out, n2d_context& context, const n2d_draw_state& state,
                              const n2d_surface& backdrop) {
    const n2d_rect from = source_area(state);
    const n2d_rect to = destination_area(state);
    const bool enlarged = is_sideways(angle_of(state))
                              ? from.height < to.width || from.width < to.height
                              : from.width < to.width || from.height < to.height;
    out.texture(FetchSlot::Source, source_texture(state, enlarged));
    out.texture(FetchSlot::Destination, backdrop.fetch);
    bool changed = std::exchange(context.bound_source, state.source) != state.source;
    changed |= std::exchange(context.bound_destination, &backdrop) != &backdrop;
    if (state.mask) {
        const n2d_rect mask_area = {state.mask_offset.x, state.mask_offset.y, from.width,
                                    from.height};
        out.constants(Constant::MaskPlacement, texture_placement(mask_area, *state.mask));
        changed |= std::exchange(context.bound_mask, state.mask) != state.mask;
    }
    out.texture(FetchSlot::Mask, state.mask ? state.mask->fetch : all_ones(state.source->fetch));
    if (changed || context.bypass.bound_surfaces) out.invalidate_texture_cache();
}

}  // namespace

n2d_status plain_blit(n2d_context& context, const n2d_draw_state& state) {
    n2d_surface& source = *state.source;
    const n2d_rect from = source_area(state);
    const n2d_rect to = destination_area(state);

    PacketWriter out(context, kBlitWords);
    out.restore_defaults();
    out.n2d_flush_source(source);
    out.n2d_set_destination(*state.destination);
    out.n2d_set_scissor(n2d_scissor_for(state, Bounds::DestinationRect));
    out.constants(Constant::SourcePlacement, texture_placement(from, source));
    out.constants(Constant::Placement, placement_of(to));
    if (source.format == N2D_FORMAT_RGB888) {
        out.constants(Constant::TexelWidth, {1.0f / 3 / static_cast<float>(source.width)});
        out.n2d_load_program(kBlit24Program);
    } else {
        out.n2d_load_program(kBlitProgram);
    }
    out.texture(FetchSlot::Source, source_texture(state, !same_size(from, to)));
    out.bind_source(source);
    out.draw_unit_quad();
    return out.end_operation({&source, state.destination});
}

n2d_status overlapping_copy(n2d_context& context, const n2d_draw_state& state) {
    n2d_surface& surface = *state.destination;
    const n2d_rect from = source_area(state);
    const n2d_rect to = destination_area(state);
    const auto across = [&](int32_t x) {
        return static_cast<float>(x) / static_cast<float>(surface.width);
    };
    const auto down = [&](int32_t y) {
        return static_cast<float>(y) / static_cast<float>(surface.height);
    };
    constexpr float kCoordinateStep = 1.0f / kFullCoordinate;

    PacketWriter out(context, kBlitWords);
    out.restore_defaults();
    out.n2d_flush_source(surface);
    out.n2d_set_destination(surface);
    context.bound_source = &surface;
    out.invalidate_texture_cache();
    out.n2d_set_scissor(n2d_scissor_for(state, Bounds::DestinationRect));
    out.constants(Constant::SourcePlacement,
                  {across(from.width) * kCoordinateStep, down(from.height) * kCoordinateStep,
                   across(from.x), down(from.y)});
    out.n2d_load_program(kOverlappingCopyProgram);
    if (from.y < to.y && to.y - from.y < kRowsInFlight)
        out.override_bits(Register::SetupControl, kSetupControlWaitForRows, true);
    out.texture(FetchSlot::Source, surface.fetch);
    out.n2d_flush_source(surface);
    out.invalidate_texture_cache();
    out.vertices(FetchSlot::Vertices, context.quad_array);
    const uint32_t corners[] = {pack_halves(to.x, to.y),
                                pack_halves(0, 0),
                                pack_halves(to.x + from.width, to.y),
                                pack_halves(kFullCoordinate, 0),
                                pack_halves(to.x, to.y + from.height),
                                pack_halves(0, kFullCoordinate)};
    out.draw_inline(copy_direction(from, to), kRectangleVertices, corners);
    return out.end_operation({&surface});
}

n2d_status rotated_blit(n2d_context& context, const n2d_draw_state& state) {
    n2d_surface& source = *state.source;
    const n2d_rect from = source_area(state);

    PacketWriter out(context, kBlitWords);
    out.restore_defaults();
    out.n2d_flush_source(source);
    out.n2d_set_destination(*state.destination);
    out.texture(FetchSlot::Source,
                source_texture(state, !same_size(source_rect(state), destination_rect(state))));
    out.n2d_set_scissor(n2d_scissor_for(state, Bounds::DestinationRect));
    out.n2d_load_program(kRotatedBlitProgram);
    out.constants(Constant::Placement, texture_placement(from, source));
    out.constants(Constant::Matrix, transform_matrix(destination_area(state), angle_of(state)));
    out.bind_source(source);

    n2d_gpu_array strips = {};
    if (context.bypass.rotated_strips || from.height <= kStripRows ||
        !is_sideways(angle_of(state)) || !create_strips(context, from.height, strips)) {
        out.draw_unit_quad();
        return out.end_operation({&source, state.destination});
    }
    out.draw(Primitive::Rectangles, strips, strips.count);
    out.close();
    out.invalidate_texture_cache();
    const n2d_status status = out.idle_and_submit({&source, state.destination});
    n2d_gpu_array_release(context, strips);
    return status;
}

n2d_status composite_blit(n2d_context& context, const n2d_draw_state& state,
                          n2d_surface& backdrop) {
    n2d_surface& destination = *state.destination;
    if (const n2d_status status = n2d_set_dest_size(context, destination.width, destination.height))
        return status;

    PacketWriter out(context, kCompositeWords);
    out.restore_defaults();
    out.n2d_flush_source(*state.source);
    out.n2d_flush_source(backdrop);
    out.n2d_set_destination(destination);
    out.n2d_set_scissor(n2d_scissor_for(state, Bounds::DestinationRect));
    if (state.global_alpha != state.kOpaque) {
        out.constants(Constant::GlobalAlpha,
                      {static_cast<float>(state.global_alpha) / state.kOpaque});
    }
    if (state.source_key_on) {
        const n2d_color key = destination.unpack(state.source_key);
        out.constants(Constant::ColorKey, std::span(key).first<3>());
    }
    out.n2d_load_program(n2d_composite_program(composite_key(state)));
    out.constants(Constant::Placement, texture_placement(source_area(state), *state.source));
    out.constants(Constant::Matrix, transform_matrix(destination_area(state), angle_of(state)));
    write_composite_textures(out, context, state, backdrop);
    out.draw_unit_quad();
    return out.end_operation({state.source, &destination, &backdrop, state.mask});
}
