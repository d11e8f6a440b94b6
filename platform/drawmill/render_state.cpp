// The render state setters. The interface's codes have the values of the GPU's own.
#include "render_state.h"

#include "boundary.h"
#include "context.h"

namespace k17::drawmill {
namespace {

static_assert(int{DW_FACE_FRONT} == gpu::kFrontFace);
static_assert(DW_COMPARE_ALWAYS == static_cast<int>(gpu::Compare::Always));
static_assert(DW_STENCIL_DECR_WRAP == static_cast<int>(gpu::StencilOp::DecrementWrap));
static_assert(DW_BLEND_REVERSE_SUBTRACT == static_cast<int>(gpu::BlendOp::ReverseSubtract));
static_assert(DW_FACTOR_SRC_ALPHA_SATURATE ==
              static_cast<int>(gpu::BlendFactor::SourceAlphaSaturate));

constexpr float kDirect3dOffsetUnit = 64;

template <class Enum>
void store_code(Enum& setting, int32_t code, int32_t last) {
    if (up_to(code, last)) setting = static_cast<Enum>(code);
}

void store_factor(gpu::BlendFactor& setting, int32_t code) {
    const bool unassigned = code > DW_FACTOR_ONE && code < DW_FACTOR_SRC_COLOR;
    if (!unassigned) store_code(setting, code, DW_FACTOR_SRC_ALPHA_SATURATE);
}

gpu::Color from_bytes(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
    return {red / 255.0f, green / 255.0f, blue / 255.0f, alpha / 255.0f};
}

gpu::RenderState& values(dw_context* context) { return context->state.values; }

gpu::StencilFace* stencil_face(dw_context* context, int32_t face) {
    return up_to(face, DW_FACE_FRONT) ? &values(context).depth_stencil.stencil[face] : nullptr;
}

void apply_conventions(const ClientState& client, gpu::RenderState& state) {
    const bool y_up = client.counts_from_last_row(client.viewport_orientation);
    state.raster.front_is_positive = (client.front_winding == DW_WINDING_CCW) == y_up;
    state.transform.clip_z_from_zero = state.transform.viewport.invert_y = client.is_direct3d();
    if (client.is_direct3d()) state.raster.offset_units *= kDirect3dOffsetUnit;
}

void apply_enables(const ClientState& client, gpu::RenderState& state) {
    auto& [transform, raster, coverage, depth_stencil, color] = state;
    transform.use_viewport = client.is_on(DW_ENABLE_VIEWPORT_TRANSFORM);
    transform.clip = client.is_on(DW_ENABLE_CLIP);
    raster.multisample = client.is_on(DW_ENABLE_MULTISAMPLE);
    raster.last_pixel = client.is_on(DW_ENABLE_LAST_PIXEL);
    coverage.alpha_to_coverage = client.is_on(DW_ENABLE_ALPHA_TO_COVERAGE);
    depth_stencil.depth_test = client.is_on(DW_ENABLE_DEPTH_TEST);
    depth_stencil.stencil_test = client.is_on(DW_ENABLE_STENCIL_TEST);
    color.blend = client.is_on(DW_ENABLE_BLEND);
    color.logic = client.is_on(DW_ENABLE_LOGIC_OP);

    if (client.is_on(DW_ENABLE_CULL_FACE)) {
        raster.cull[gpu::kFrontFace] = client.cull != DW_CULL_BACK;
        raster.cull[gpu::kBackFace] = client.cull != DW_CULL_FRONT;
    }
    if (!client.is_on(DW_ENABLE_POLYGON_MODE)) raster.fill.fill(gpu::Fill::Solid);
    if (!client.is_on(DW_ENABLE_POLYGON_OFFSET)) raster.offset_factor = raster.offset_units = 0;
    if (!client.is_on(DW_ENABLE_ALPHA_TEST)) coverage.alpha_test = gpu::Compare::Always;
    if (!client.is_on(DW_ENABLE_SAMPLE_COVERAGE)) {
        coverage.sample_coverage = 1;
        coverage.invert_sample_coverage = false;
    }
}

}  // namespace

DrawArea begin_drawing(dw_context& context) {
    const ClientState& client = context.state;
    DrawArea area{context.targets.begin_drawing(), context.tile};
    const bool y_up = client.counts_from_last_row(client.viewport_orientation);
    if (y_up)
        area.framebuffer = {area.framebuffer.color.flipped(),
                            area.framebuffer.depth_stencil.flipped()};
    if (client.is_on(DW_ENABLE_SCISSOR_TEST)) {
        gpu::Rect box = client.values.raster.scissor;
        if (client.counts_from_last_row(client.scissor_orientation) != y_up) {
            const int height = context.targets.bounds().y1;
            box = {box.x0, height - box.y1, box.x1, height - box.y0};
        }
        area.scissor = area.scissor & box;
    }
    return area;
}

gpu::RenderState effective_state(const ClientState& client, const gpu::Rect& scissor) {
    gpu::RenderState state = client.values;
    state.raster.scissor = scissor;
    apply_conventions(client, state);
    apply_enables(client, state);
    return state;
}

}  // namespace k17::drawmill

using namespace k17;
using namespace k17::drawmill;

void dw_state_enables(dw_context* context, uint32_t bits, int32_t on) {
    uint32_t& enables = context->state.enables;
    enables = on ? enables | bits : enables & ~bits;
}

void dw_viewport(dw_context* context, int32_t orientation, int32_t x, int32_t y, int32_t width,
                 int32_t height) {
    if (!up_to(orientation, DW_ORIENTATION_OFFSCREEN) || width < 0 || height < 0) return;
    context->state.viewport_orientation = static_cast<dw_orientation>(orientation);
    gpu::Viewport& viewport = values(context).transform.viewport;
    viewport = {x, y, width, height, viewport.near_depth, viewport.far_depth};
}

void dw_scissor(dw_context* context, int32_t orientation, int32_t x, int32_t y, int32_t width,
                int32_t height) {
    if (!up_to(orientation, DW_ORIENTATION_OFFSCREEN)) return;
    context->state.scissor_orientation = static_cast<dw_orientation>(orientation);
    values(context).raster.scissor = gpu::Rect::at(x, y, width, height);
}

void dw_depth_range(dw_context* context, float near_z, float far_z) {
    values(context).transform.viewport.near_depth = near_z;
    values(context).transform.viewport.far_depth = far_z;
}

// The clip convention already says which span of z maps onto the range.
void dw_depth_range_normalized(dw_context* context, float min_z, float max_z) {
    dw_depth_range(context, min_z, max_z);
}

void dw_clip_mode(dw_context* context, int32_t convention) {
    store_code(context->state.convention, convention, DW_CLIP_DIRECT3D);
}

void dw_pixel_center(dw_context* context, int32_t mode) {
    if (up_to(mode, DW_CENTER_HALF))
        values(context).transform.integer_pixel_centers = mode == DW_CENTER_INTEGER;
}

void dw_round_mode(dw_context* context, int32_t rounding) {
    store_code(values(context).transform.rounding, rounding, DW_ROUND_EVEN);
}

void dw_provoking_mode(dw_context* context, int32_t provoking) {
    if (up_to(provoking, DW_PROVOKE_LAST))
        values(context).raster.first_vertex_provokes = provoking == DW_PROVOKE_FIRST;
}

void dw_cull_face(dw_context* context, int32_t cull) {
    store_code(context->state.cull, cull, DW_CULL_FRONT_AND_BACK);
}

void dw_front_face(dw_context* context, int32_t winding) {
    store_code(context->state.front_winding, winding, DW_WINDING_CW);
}

void dw_polygon_mode(dw_context* context, int32_t face, int32_t fill) {
    if (up_to(face, DW_FACE_FRONT))
        store_code(values(context).raster.fill[face], fill, DW_FILL_SOLID);
}

void dw_polygon_offset(dw_context* context, float factor, float units) {
    values(context).raster.offset_factor = factor;
    values(context).raster.offset_units = units;
}

void dw_line_width(dw_context* context, float width) { values(context).raster.line_width = width; }

void dw_point_size(dw_context* context, float size) { values(context).raster.point_size = size; }

void dw_shade_mode_mask(dw_context* context, uint32_t mask) {
    values(context).raster.smooth_varyings = mask;
}

void dw_wrap_mode_mask(dw_context* context, int32_t half, uint32_t mask) {
    // The 64 bits of components come in two halves of one mask each.
    constexpr int kBitsPerHalf = 32;
    if (!up_to(half, 1)) return;
    const int shift = kBitsPerHalf * half;
    uint64_t& components = values(context).raster.cylindrical_components;
    components = (components & ~(uint64_t{UINT32_MAX} << shift)) | uint64_t{mask} << shift;
}

void dw_fog_color(dw_context* context, uint8_t red, uint8_t green, uint8_t blue) {
    values(context).color.fog_color = from_bytes(red, green, blue, 0);
}

void dw_alpha_func(dw_context* context, int32_t compare) {
    store_code(values(context).coverage.alpha_test, compare, DW_COMPARE_ALWAYS);
}

void dw_alpha_ref(dw_context* context, uint32_t reference) {
    dw_alpha_ref_float(context, static_cast<uint8_t>(reference) / 255.0f);
}

void dw_alpha_ref_float(dw_context* context, float reference) {
    values(context).coverage.alpha_reference = reference;
}

void dw_sample_coverage(dw_context* context, float value, int32_t invert) {
    values(context).coverage.sample_coverage = value;
    values(context).coverage.invert_sample_coverage = invert;
}

void dw_depth_func(dw_context* context, int32_t compare) {
    store_code(values(context).depth_stencil.depth_compare, compare, DW_COMPARE_ALWAYS);
}

void dw_depth_mask(dw_context* context, int32_t on) {
    values(context).depth_stencil.depth_write = on;
}

void dw_stencil_func(dw_context* context, int32_t face, int32_t compare, uint32_t reference,
                     uint32_t mask) {
    gpu::StencilFace* stencil = stencil_face(context, face);
    if (!stencil) return;
    store_code(stencil->compare, compare, DW_COMPARE_ALWAYS);
    stencil->reference = static_cast<uint8_t>(reference);
    stencil->compare_mask = static_cast<uint8_t>(mask);
}

void dw_stencil_op(dw_context* context, int32_t face, int32_t fail, int32_t depth_fail,
                   int32_t pass) {
    gpu::StencilFace* stencil = stencil_face(context, face);
    if (!stencil) return;
    store_code(stencil->on_fail, fail, DW_STENCIL_DECR_WRAP);
    store_code(stencil->on_depth_fail, depth_fail, DW_STENCIL_DECR_WRAP);
    store_code(stencil->on_pass, pass, DW_STENCIL_DECR_WRAP);
}

void dw_stencil_mask(dw_context* context, int32_t face, uint32_t mask) {
    if (gpu::StencilFace* stencil = stencil_face(context, face))
        stencil->write_mask = static_cast<uint8_t>(mask);
}

void dw_blend_color(dw_context* context, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
    values(context).color.blend_constant = from_bytes(red, green, blue, alpha);
}

void dw_blend_equation(dw_context* context, int32_t rgb, int32_t alpha) {
    store_code(values(context).color.rgb.operation, rgb, DW_BLEND_REVERSE_SUBTRACT);
    store_code(values(context).color.alpha.operation, alpha, DW_BLEND_REVERSE_SUBTRACT);
}

void dw_blend_func(dw_context* context, int32_t source_rgb, int32_t destination_rgb,
                   int32_t source_alpha, int32_t destination_alpha) {
    gpu::ColorState& color = values(context).color;
    store_factor(color.rgb.source, source_rgb);
    store_factor(color.rgb.destination, destination_rgb);
    store_factor(color.alpha.source, source_alpha);
    store_factor(color.alpha.destination, destination_alpha);
}

void dw_rop(dw_context* context, int32_t operation) {
    store_code(values(context).color.logic_table, operation, DW_ROP_SET);
}

void dw_color_mask(dw_context* context, int32_t red, int32_t green, int32_t blue, int32_t alpha) {
    // Bit c of the mask is channel c, in the order red, green, blue, alpha.
    unsigned mask = 0;
    for (unsigned channel = 0; const int32_t on : {red, green, blue, alpha}) {
        if (on) mask |= 1u << channel;
        ++channel;
    }
    values(context).color.write_mask = mask;
}

void dw_clear_color(dw_context* context, const float rgba[4]) {
    std::copy_n(rgba, 4, context->state.clear_color.begin());
}

void dw_clear_depth(dw_context* context, float depth) { context->state.clear_depth = depth; }

void dw_clear_stencil(dw_context* context, int32_t stencil) {
    context->state.clear_stencil = static_cast<uint8_t>(stencil);
}
