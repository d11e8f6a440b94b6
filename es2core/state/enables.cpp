// glEnable and glDisable, and write-only rendering, which holds some capabilities off.
#include "framebuffer/render_targets.h"
#include "state/driver_control.h"
#include "state/raster_state.h"

namespace k17::es2 {
namespace {

constexpr EnumCode kCapabilities[] = {
    {GL_BLEND, DW_ENABLE_BLEND},
    {GL_CULL_FACE, DW_ENABLE_CULL_FACE},
    {GL_DEPTH_TEST, DW_ENABLE_DEPTH_TEST},
    {GL_DITHER, DW_ENABLE_DITHER},
    {GL_POLYGON_OFFSET_FILL, DW_ENABLE_POLYGON_OFFSET},
    {GL_SAMPLE_COVERAGE, DW_ENABLE_SAMPLE_COVERAGE},
    {GL_SAMPLE_ALPHA_TO_COVERAGE, DW_ENABLE_ALPHA_TO_COVERAGE},
    {GL_SCISSOR_TEST, DW_ENABLE_SCISSOR_TEST},
    {GL_STENCIL_TEST, DW_ENABLE_STENCIL_TEST},
    {GL_ALPHA_TEST, DW_ENABLE_ALPHA_TEST},
    {GL_MULTISAMPLE, DW_ENABLE_MULTISAMPLE},
    {GL_COLOR_LOGIC_OP, DW_ENABLE_LOGIC_OP},
    {GL_PERFMON_GLOBAL_MODE_TVX, DW_ENABLE_GLOBAL_COUNTERS},
};

// Whatever would read the framebuffer.
constexpr uint32_t kFramebufferReaders =
    DW_ENABLE_BLEND | DW_ENABLE_DEPTH_TEST | DW_ENABLE_STENCIL_TEST | DW_ENABLE_LOGIC_OP;
// Multisampling reads as disabled too, although the back end goes on with it.
constexpr uint32_t kOffWhileWriteOnly = kFramebufferReaders | DW_ENABLE_MULTISAMPLE;

void assign_bit(uint32_t& word, uint32_t bit, bool on) { word = on ? word | bit : word & ~bit; }

void begin_write_only(es2_context& ctx) {
    Enables& enables = ctx.enables;
    enables.saved = enables.flags & kOffWhileWriteOnly;
    enables.flags &= ~kOffWhileWriteOnly;
    enables.forced_off = kOffWhileWriteOnly;
    send(ctx, dw_state_enables, kFramebufferReaders, false);
    if (!ctx.infinitely_fast()) dw_resolve(ctx.backend, DW_RESOLVE_FLUSH);
}

void end_write_only(es2_context& ctx) {
    ctx.enables.flags |= ctx.enables.saved;
    ctx.enables.forced_off = 0;
    push_all_enables(ctx);
}

void set_write_only(es2_context& ctx, bool on) {
    if (on && ctx.tiling) return es2_set_error(GL_INVALID_OPERATION);
    if (std::exchange(ctx.write_only, on) == on) return;
    on ? begin_write_only(ctx) : end_write_only(ctx);
    if (ctx.infinitely_fast()) return;
    if (!ctx.draws_offscreen()) mark_write_only_buffers(ctx);
    es2_update_render_targets(ctx);
}

}  // namespace

std::optional<uint32_t> enable_bit(GLenum capability) { return code_of(kCapabilities, capability); }

// A test whose buffer is absent passes every fragment.
void push_enable(const es2_context& ctx, uint32_t bit) {
    const bool has_buffer = (bit != DW_ENABLE_DEPTH_TEST || ctx.bits.depth != 0) &&
                            (bit != DW_ENABLE_STENCIL_TEST || ctx.bits.stencil != 0);
    send(ctx, dw_state_enables, bit, has_buffer && ctx.enables.has(bit));
}

void push_all_enables(const es2_context& ctx) {
    for (const EnumCode& capability : kCapabilities) push_enable(ctx, capability.code);
}

// Unlike the standard, an unknown capability is no error: es1core passes its own on.
void es2_set_enable(es2_context& ctx, GLenum capability, bool on) {
    if (capability == GL_WRITEONLY_RENDERING_TVX) return set_write_only(ctx, on);
    if (set_driver_capability(ctx, capability, on)) return;
    const std::optional<uint32_t> bit = enable_bit(capability);
    if (!bit) return;

    if (ctx.enables.forced_off & *bit) return assign_bit(ctx.enables.saved, *bit, on);
    assign_bit(ctx.enables.flags, *bit, on);
    push_enable(ctx, *bit);
}

K17_API void ygl2DrvAPI_glEnable(GLenum cap) {
    if (es2_context* ctx = current_context()) es2_set_enable(*ctx, cap, true);
}

K17_API void ygl2DrvAPI_glDisable(GLenum cap) {
    if (es2_context* ctx = current_context()) es2_set_enable(*ctx, cap, false);
}

}  // namespace k17::es2
