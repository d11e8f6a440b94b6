// Lays out, allocates and describes the colour buffers of pbuffers and windows.
#include "surface_memory.h"

#include "native_pixmap.h"

namespace k17::egl {
namespace {

// Multisampled rendering uses as much again behind the visible image.
uint64_t color_buffer_bytes(const egl_config& config, uint64_t image_bytes) {
    return config.samples > 1 ? 2 * image_bytes : image_bytes;
}

bool allows_multisample_buffer(EGLint samples) {
    const auto& flags = globals.settings->flags0;
    return (samples == 2 && flags.has(PanelFlag0::Allocate2xMultisampleBuffer)) ||
           (samples == 4 && flags.has(PanelFlag0::Allocate4xMultisampleBuffer));
}

bool try_pbuffer_memory(SurfaceBuffers& buffers, const egl_config& config, uint64_t image_bytes) {
    if (image_bytes == 0) return true;
    // Unlike a window, a pbuffer gets this buffer when either sample count is allowed one.
    const bool multisample =
        config.samples > 0 && (allows_multisample_buffer(2) || allows_multisample_buffer(4));
    if ((!multisample || allocate_gpu_memory(buffers.multisample, image_bytes * config.samples)) &&
        allocate_gpu_memory(buffers.color[0], color_buffer_bytes(config, image_bytes)))
        return true;
    free_buffers(buffers);
    return false;
}

bool allocate_through_client(const egl_context& context, pvl_memdesc& memory, uint64_t size) {
    const auto allocate =
        context.is_vg() ? context.vg->alloc_graphics_memory : context.es->alloc_graphics_memory;
    if (size <= kMaxBlockBytes &&
        allocate(context.client, static_cast<uint32_t>(size), &memory) == 0)
        return true;
    memory = {};
    return false;
}

bool egl_alloc_surface_memory(const egl_context& context, SurfaceBuffers& buffers,
                              const egl_config& config, uint64_t size) {
    return size == 0 ||
           (allocate_through_client(context, buffers.color[0], size) &&
            allocate_through_client(context, buffers.color[1], size) &&
            (!allows_multisample_buffer(config.samples) ||
             allocate_through_client(context, buffers.multisample, size * config.samples)));
}

PresentFormat present_format(const egl_config& config) {
    const auto has_sizes = [&](EGLint red, EGLint green, EGLint blue) {
        return config.red_size == red && config.green_size == green && config.blue_size == blue;
    };
    if (has_sizes(4, 4, 4))
        return config.alpha_size ? PresentFormat::Rgba4444 : PresentFormat::Rgb444;
    if (has_sizes(5, 5, 5)) return PresentFormat::Rgb555;
    if (has_sizes(5, 6, 5)) return PresentFormat::Rgb565;
    if (has_sizes(0, 0, 0) && config.luminance_size == 8) return PresentFormat::Luminance8;
    return PresentFormat::Rgba8888;
}

struct PresentLayout {
    uint16_t bytes_per_pixel;
    DWORD red, green, blue;
};

// By PresentFormat.
constexpr PresentLayout kPresentLayouts[] = {
    {2, 0xF000, 0x0F00, 0x00F0}, {2, 0xF000, 0x0F00, 0x00F0}, {2, 0xF800, 0x07C0, 0x003E},
    {2, 0xF800, 0x07E0, 0x001F}, {4, 0xFF, 0xFF00, 0xFF0000}, {1, 0, 0, 0},
};

bool update_present_record(egl_surface& window, const egl_config& config) {
    if (!window.present) window.present = os_make<egl_present>();
    if (!window.present) return false;
    const PresentFormat format = present_format(config);
    const PresentLayout& layout = kPresentLayouts[static_cast<int>(format)];
    const BITMAPINFOHEADER header{.biSize = sizeof header,
                                  .biWidth = window.pitch / layout.bytes_per_pixel,
                                  .biHeight = -window.height,
                                  .biPlanes = 1,
                                  .biBitCount = static_cast<uint16_t>(8 * layout.bytes_per_pixel),
                                  .biCompression = BI_BITFIELDS,
                                  .biClrUsed = 3};
    *window.present = {.width = window.width,
                       .height = window.height,
                       .pitch = window.pitch,
                       .format = format,
                       .info = {header, {layout.red, layout.green, layout.blue}},
                       .buffers = {&window.buffers.color[0], &window.buffers.color[1]}};
    return true;
}

// A context that has the window current goes on drawing into the buffers that it was last told
// about, also when it refuses the new ones. So those stay allocated until it has accepted others.
void set_buffers_aside(egl_surface& window) {
    if (window.replaced_buffers.color[0].gpuaddr)
        free_buffers(window.buffers);
    else
        window.replaced_buffers = std::exchange(window.buffers, {});
}

bool reallocate_window(const egl_context& context, egl_surface& window) {
    set_buffers_aside(window);
    const egl_config config = config_with_id(window.config_id);
    const uint64_t pitch = align_to_tile(window.width) * config.bytes_per_pixel();
    window.pitch = static_cast<int32_t>(pitch);
    const uint64_t size = color_buffer_bytes(config, pitch * align_to_tile(window.height));
    if (IsWindow(window.window) &&
        egl_alloc_surface_memory(context, window.buffers, config, size) &&
        update_present_record(window, config))
        return true;
    // With no size the next attempt allocates again, and does not take the buffers for granted.
    free_buffers(window.buffers);
    window.width = window.height = 0;
    return false;
}

// Client libraries tell formats apart by these, which are not where the channels are stored.
ChannelPositions described_positions(const egl_surface& surface, const egl_config& config) {
    if (surface.kind == SurfaceKind::Pixmap) return surface.positions;
    if (surface.kind == SurfaceKind::ClientBuffer) {
        const ChannelPositions& image = surface.positions;
        return {config.red_size ? image.red : 0, config.green_size ? image.green : 0,
                config.blue_size ? image.blue : 0, config.alpha_size ? image.alpha : 0};
    }
    const int32_t red = config.blue_size + config.green_size;
    return {red, config.blue_size, 0, config.alpha_size ? red + config.red_size : 0};
}

egl_surface_class surface_class(SurfaceKind kind) {
    if (kind == SurfaceKind::Pbuffer) return egl_surface_class::Pbuffer;
    if (kind == SurfaceKind::ClientBuffer) return egl_surface_class::ClientBuffer;
    return egl_surface_class::Native;
}

}  // namespace

bool allocate_gpu_memory(pvl_memdesc& memory, uint64_t size) {
    if (size <= kMaxBlockBytes && pvl_memory_alloc(PVL_DEVICE_ANY, static_cast<uint32_t>(size),
                                                   PVL_MEMFLAGS_ALIGN_PAGE, &memory) == PVL_SUCCESS)
        return true;
    memory = {};
    return false;
}

void free_gpu_memory(pvl_memdesc& memory) {
    if (memory.gpuaddr) pvl_memory_free(&memory);
    memory = {};
}

void free_buffers(SurfaceBuffers& buffers) {
    for (pvl_memdesc& color : buffers.color) free_gpu_memory(color);
    free_gpu_memory(buffers.multisample);
}

bool allocate_pbuffer_memory(egl_surface& pbuffer, const egl_config& config) {
    uint64_t aligned_width = align_to_tile(pbuffer.width);
    uint64_t aligned_height = align_to_tile(pbuffer.height);
    for (;;) {
        const uint64_t pitch = aligned_width * config.bytes_per_pixel();
        pbuffer.pitch = static_cast<int32_t>(pitch);
        if (try_pbuffer_memory(pbuffer.buffers, config, pitch * aligned_height)) return true;
        if (!pbuffer.largest_pbuffer || aligned_width <= 1) return false;
        pbuffer.width /= 2;
        pbuffer.height /= 2;
        aligned_width /= 2;
        aligned_height /= 2;
    }
}

std::optional<Extent> native_extent(const egl_surface& surface) {
    if (surface.kind == SurfaceKind::Pixmap) {
        const std::optional<NativePixmap> pixmap = NativePixmap::find(surface.pixmap);
        if (!pixmap) return std::nullopt;
        return Extent{pixmap->width(), pixmap->height()};
    }
    RECT client;
    if (!IsWindow(surface.window) || !GetClientRect(surface.window, &client)) return std::nullopt;
    return Extent{client.right - client.left, client.bottom - client.top};
}

// A window gets its buffers, and with them its size, at its first eglMakeCurrent. Until then it
// answers its window's, which applications size their viewport by before they bind.
Extent queried_extent(const egl_surface& surface) {
    const Extent stored = {surface.width, surface.height};
    if (!surface.is_window() || surface.buffers.color[0].gpuaddr) return stored;
    return native_extent(surface).value_or(stored);
}

bool has_been_resized(const egl_surface& surface) {
    if (surface.is_pbuffer()) return false;
    const std::optional<Extent> extent = native_extent(surface);
    if (!extent) return surface.width != 0;
    return extent->width != surface.width || extent->height != surface.height;
}

bool egl_surface_buffers(const egl_context& context, egl_surface& surface) {
    if (!has_been_resized(surface)) return true;
    const Extent extent = native_extent(surface).value_or(Extent{});
    surface.width = extent.width;
    surface.height = extent.height;
    return !surface.is_window() || reallocate_window(context, surface);
}

egl_surface_desc egl_fill_surface_desc(egl_surface& surface) {
    const egl_config config = config_with_id(surface.config_id);
    const ChannelPositions positions = described_positions(surface, config);
    return {.width = surface.width,
            .height = surface.height,
            .red_size = config.red_size,
            .green_size = config.green_size,
            .blue_size = config.blue_size,
            .alpha_size = config.alpha_size,
            .luminance_size = config.luminance_size,
            .red_position = positions.red,
            .green_position = positions.green,
            .blue_position = positions.blue,
            .alpha_position = positions.alpha,
            .pitch = surface.pitch,
            .bytes_per_pixel = config.bytes_per_pixel(),
            .sample_buffers = config.sample_buffers,
            .samples = config.samples,
            .single_buffered = surface.kind == SurfaceKind::Pixmap,
            .alpha_mask_size = config.alpha_mask_size,
            .vg_alpha_format = surface.vg_alpha_format,
            .vg_colorspace = surface.vg_colorspace,
            .surface_class = surface_class(surface.kind),
            .depth_size = config.depth_size,
            .stencil_size = config.stencil_size,
            .native_handle = handle_value(surface.window),
            .color_buffers = {&surface.buffers.color[0], &surface.buffers.color[1]},
            .multisample_buffer = &surface.buffers.multisample,
            .gl_surface = surface.gl_surface,
            .vg_surface = surface.vg_surface};
}

}  // namespace k17::egl
