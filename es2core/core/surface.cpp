// Turns eglcore's surface descriptors into render targets, and swaps them.
#include "core/surface.h"

#include "core/dispatch.h"
#include "framebuffer/render_targets.h"
#include "state/raster_state.h"

namespace k17::es2 {
namespace {

struct ColorFormat {
    std::array<int32_t, 4> sizes;  // red, green, blue, alpha
    dw_surface_format code;
};

constexpr ColorFormat kColorFormats[] = {
    {{4, 4, 4, 4}, DW_SURFACE_RGBA4444}, {{5, 5, 5, 1}, DW_SURFACE_RGBA5551},
    {{5, 6, 5, 0}, DW_SURFACE_RGB565},   {{8, 8, 8, 0}, DW_SURFACE_RGBX8888},
    {{8, 8, 8, 8}, DW_SURFACE_RGBA8888},
};

struct DepthFormat {
    std::array<int32_t, 2> sizes;  // depth, stencil
    dw_surface_format code;
};

constexpr DepthFormat kDepthFormats[] = {
    {{16, 0}, DW_SURFACE_DEPTH16},
    {{24, 0}, DW_SURFACE_DEPTH24},
    {{24, 8}, DW_SURFACE_DEPTH24_STENCIL8},
};

dw_surface_format color_format(const egl_surface_desc& desc) {
    const std::array sizes = {desc.red_size, desc.green_size, desc.blue_size, desc.alpha_size};
    const ColorFormat* row = find_row(kColorFormats, &ColorFormat::sizes, sizes);
    return row ? row->code : DW_SURFACE_NONE;
}

dw_surface_format depth_format(const egl_surface_desc& desc) {
    const std::array sizes = {desc.depth_size, desc.stencil_size};
    const DepthFormat* row = find_row(kDepthFormats, &DepthFormat::sizes, sizes);
    return row ? row->code : DW_SURFACE_NONE;
}

es2_surface& record_of(const egl_surface_desc& desc) {
    return *static_cast<es2_surface*>(desc.gl_surface);
}

bool is_drawable(const egl_surface_desc& desc) {
    return desc.width > 0 && desc.height > 0 && desc.gl_surface;
}

void describe_buffer(es2_surface_buffer& buffer, const egl_surface_desc& desc, bool preserved) {
    buffer.flags = preserved ? kSurfaceBufferPreserved : 0;
    buffer.width = desc.width;
    buffer.height = desc.height;
    buffer.samples = desc.sample_buffers ? desc.samples : 1;
    buffer.aligned_height = align_up(desc.height, kSurfaceTilePixels);
    buffer.timestamp = 0;
    buffer.native_handle = desc.native_handle;
}

void free_depth_memory(es2_surface& surface) {
    if (surface.depth.memory.gpuaddr) pvl_memory_free(&surface.depth.memory);
}

// The memory survives as long as the surface keeps its size.
bool prepare_depth_buffer(es2_context& ctx, const egl_surface_desc& desc) {
    es2_surface& surface = record_of(desc);
    es2_surface_buffer& depth = surface.depth;
    if (desc.depth_size <= 0 || (desc.width == depth.width && desc.height == depth.height))
        return true;

    free_depth_memory(surface);
    surface = {};
    const int32_t bits = desc.depth_size + desc.stencil_size;
    describe_buffer(depth, desc, desc.depth_buffer_flags != 0);
    depth.format = depth_format(desc);
    depth.pitch = align_up(desc.width, kSurfaceTilePixels);
    depth.bytes_per_pixel = bits / 8;

    const uint64_t even_bytes_per_pixel = align_up(bits, 16) / 8;
    const uint64_t row_bytes = even_bytes_per_pixel * depth.aligned_height * depth.samples;
    const uint64_t size = row_bytes * depth.pitch;
    if (size <= kMaxAllocation &&
        dw_allocate_graphics_memory(ctx.backend, static_cast<uint32_t>(size), &depth.memory,
                                    static_cast<uint32_t>(row_bytes)) == DW_OK)
        return true;
    // With the size left standing, the next make current would take the memory for granted.
    depth = {};
    return false;
}

void prepare_color_buffer(es2_surface_buffer& buffer, const egl_surface_desc& desc,
                          const pvl_memdesc* memory) {
    describe_buffer(buffer, desc, desc.color_buffer_flags != 0);
    buffer.format = color_format(desc);
    buffer.pitch = desc.bytes_per_pixel > 0 ? desc.pitch / desc.bytes_per_pixel : 0;
    buffer.bytes_per_pixel = desc.bytes_per_pixel;
    buffer.memory = memory ? *memory : pvl_memdesc{};
}

void prepare_color_buffers(const egl_surface_desc& desc) {
    es2_surface& surface = record_of(desc);
    prepare_color_buffer(surface.color[0], desc, desc.color_buffers[0]);
    prepare_color_buffer(surface.color[1], desc, desc.color_buffers[1]);
    prepare_color_buffer(surface.multisample, desc, desc.multisample_buffer);
    surface.flags = desc.single_buffered ? kSurfaceSingleBuffered : 0;
    surface.current = 0;
}

void finish_first_make_current(es2_context& ctx, const egl_surface_desc& draw) {
    const Rect whole = {0, 0, draw.width, draw.height};
    set_viewport(ctx, whole);
    push_viewport(ctx);
    ctx.scissor = whole;
    push_scissor(ctx);
    ctx.was_current = true;
    ctx.counted_by_tools = load_tracing_shim(ctx);
}

uint32_t backend_swap_mode(uint32_t mode) {
    const uint32_t preserve = mode & kClientSwapPreserve ? uint32_t{DW_SWAP_PRESERVE} : 0;
    switch (static_cast<PanelSwapMode>(mode & kClientSwapModeMask)) {
    case PanelSwapMode::NoIdle:
        return DW_SWAP_NO_IDLE | preserve;
    case PanelSwapMode::Interrupt:
        return DW_SWAP_FLIP | preserve;
    default:
        return DW_SWAP_IDLE | preserve;
    }
}

}  // namespace

bool make_current(es2_context& ctx, const egl_surface_desc& draw, const egl_surface_desc& read) {
    if (!is_drawable(draw) || !is_drawable(read)) return false;

    const bool separate = draw.gl_surface != read.gl_surface;
    if (!prepare_depth_buffer(ctx, draw)) return false;
    if (separate && !prepare_depth_buffer(ctx, read)) return false;
    prepare_color_buffers(draw);
    if (separate) prepare_color_buffers(read);
    const bool fast = ctx.infinitely_fast();
    if (!fast) {
        set_context_surfaces(ctx, &record_of(draw), &record_of(read));
        mark_write_only_buffers(ctx);
        // The bound framebuffer may be one that sharing contexts change meanwhile.
        const SharedObjectsLock shared(*ctx.shared);
        if (!es2_update_render_targets(ctx)) return false;
    }
    // Not earlier: when the surfaces are refused, the thread keeps the context that it had.
    select_context(ctx);
    if (!fast && !ctx.was_current) finish_first_make_current(ctx, draw);
    return true;
}

void swap_surface(es2_context& ctx, uint32_t mode, int32_t* next_index) {
    if (ctx.infinitely_fast() || !ctx.draw_surface) return;
    es2_surface& surface = *ctx.draw_surface;
    const int32_t finished = surface.current;
    if (!(surface.flags & kSurfaceSingleBuffered)) surface.current ^= 1;
    dw_surface_swap(ctx.backend, backend_swap_mode(mode), &surface.color[finished],
                    &surface.color[surface.current]);
    store(next_index, finished);
}

void free_surface(es2_surface* surface) {
    if (!surface) return;
    forget_surface(*surface);
    free_depth_memory(*surface);
    os_delete(surface);
}

}  // namespace k17::es2
