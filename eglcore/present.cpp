// Getting a finished frame out of a surface: onto the screen, or into a bitmap.
#include <cstring>

#include "client_libraries.h"
#include "flip_driver.h"
#include "make_current.h"
#include "native_pixmap.h"
#include "object_list.h"

namespace k17::egl {
namespace {

// The slots that both kinds of client table have alike.
struct SwapSlots {
    template <typename Table>
    explicit SwapSlots(const Table& table)
        : get_buffer_index(table.get_buffer_index),
          set_claim_buffer(table.set_claim_buffer),
          swap(table.swap) {}

    decltype(client_api_table::get_buffer_index) get_buffer_index;
    decltype(client_api_table::set_claim_buffer) set_claim_buffer;
    decltype(client_api_table::swap) swap;
};

SwapSlots swap_slots(const egl_context& context) {
    return context.is_vg() ? SwapSlots(*context.vg) : SwapSlots(*context.es);
}

int32_t current_buffer_index(const egl_context& context) {
    int32_t index = -1;
    swap_slots(context).get_buffer_index(context.client, &index);
    return index;
}

// Null for an index that the client never wrote, and for a window without buffers.
const pvl_memdesc* presentable_buffer(const egl_surface& window, int32_t index) {
    if (!window.present || !is_one_of(index, 0, 1)) return nullptr;
    const pvl_memdesc* buffer = window.present->buffers[index];
    return buffer->gpuaddr ? buffer : nullptr;
}

// The display driver shows the buffer when the back end, swapping, claims the next one.
void request_flip(egl_context& context, const egl_surface& window) {
    if (!window.present) return;
    const pvl_memdesc* buffer = presentable_buffer(window, current_buffer_index(context));
    swap_slots(context).set_claim_buffer(context.client, egl_ddi_claim_free_buffer);
    if (!buffer) return;
    const egl_present& present = *window.present;
    const FlipRequest request{buffer->hostptr,
                              buffer->gpuaddr,
                              window.window,
                              present.width,
                              present.info.bmiHeader.biWidth,
                              present.height,
                              &present.info};
    egl_ddi_request_flip(context.backend_id, request, std::exchange(context.window_rebound, false));
}

void blit_to_window(const egl_surface& window, int32_t index) {
    const pvl_memdesc* buffer = presentable_buffer(window, index);
    if (!buffer) return;
    const egl_present& present = *window.present;
    const DisplayBlitEscape source{buffer->hostptr, buffer->gpuaddr};
    const HDC dc = GetDC(window.window);
    ExtEscape(dc, kEscapeBeginGpuBlit, sizeof source, &source, 0, nullptr);
    StretchDIBits(dc, 0, 0, present.width, present.height, 0, 0, present.width, present.height,
                  buffer->hostptr, &present.info, DIB_RGB_COLORS, SRCCOPY);
    ExtEscape(dc, kEscapeEndGpuBlit, sizeof source, &source, 0, nullptr);
    ReleaseDC(window.window, dc);
}

void swap_window(egl_thread_state& thread, const Binding& binding) {
    const panel_settings& settings = *globals.settings;
    if (settings.flags0.has(PanelFlag0::InfiniteFastDriver)) return;
    egl_context& context = *binding.context;
    const egl_surface& window = *binding.draw;
    const ClientCall client_call(thread);
    const ObjectLock contexts(thread.vg.context, thread.gl.context);
    const ObjectLock surface(&window);

    const uint32_t mode = static_cast<uint32_t>(settings.egl_swap_mode) |
                          (window.swap_behavior == EGL_BUFFER_PRESERVED ? kClientSwapPreserve : 0);
    const bool flips =
        static_cast<PanelSwapMode>(mode & kClientSwapModeMask) == PanelSwapMode::Interrupt;
    if (flips) request_flip(context, window);
    int32_t finished = -1;
    swap_slots(context).swap(context.client, mode, &finished);
    if (!flips && !settings.flags0.has(PanelFlag0::DisableExtraSwapBlit))
        blit_to_window(window, finished);
}

const Binding* binding_that_draws_to(const egl_thread_state& thread, EGLSurface handle) {
    for (const Binding* binding : {&thread.vg, &thread.gl})
        if (binding->draw && binding->draw->handle == handle_value(handle)) return binding;
    return nullptr;
}

uint32_t move_channels(uint32_t pixel, const egl_config& config, const ChannelPositions& from,
                       const ChannelPositions& to) {
    const auto move = [pixel](EGLint size, int32_t source, int32_t target) {
        return size ? (pixel >> source & ((1u << size) - 1)) << target : 0;
    };
    return move(config.red_size, from.red, to.red) | move(config.green_size, from.green, to.green) |
           move(config.blue_size, from.blue, to.blue) |
           move(config.alpha_size, from.alpha, to.alpha);
}

bool copy_to_pixmap(const egl_surface& surface, const pvl_memdesc& buffer, const egl_config& config,
                    const NativePixmap& pixmap) {
    const uint32_t size = surface.pitch * surface.height;
    const OsArray<uint8_t> pixels = os_make_array<uint8_t>(size);
    if (!pixels) return false;
    pvl_memory_read(&buffer, pixels.get(), size, 0);

    const ChannelPositions from = stored_positions(config);
    const ChannelPositions to = pixmap.positions(config);
    const int bytes = config.bytes_per_pixel();
    for (int32_t y = 0; y < surface.height; ++y) {
        for (int32_t x = 0; x < surface.width; ++x) {
            uint32_t pixel = 0;
            std::memcpy(&pixel, &pixels[y * surface.pitch + x * bytes], bytes);
            pixel = move_channels(pixel, config, from, to);
            std::memcpy(pixmap.row(y) + x * bytes, &pixel, bytes);
        }
    }
    return true;
}

}  // namespace
}  // namespace k17::egl

using namespace k17::egl;

EGLBoolean yeglDrvAPI_eglSwapBuffers(EGLDisplay dpy, EGLSurface handle) {
    Call call;
    if (!call.initialized_display(dpy)) return EGL_FALSE;
    const Binding* binding = binding_that_draws_to(call.thread(), handle);
    if (!binding) return call.fail(EGL_BAD_SURFACE);
    if (!binding->draw->is_window()) return EGL_TRUE;
    swap_window(call.thread(), *binding);
    return follow_window(call.thread(), *binding);
}

// An interval out of range is refused, not clamped.
EGLBoolean yeglDrvAPI_eglSwapInterval(EGLDisplay dpy, EGLint interval) {
    Call call;
    if (!call) return EGL_FALSE;
    const egl_context* current = call.thread().bound_api_binding().context;
    const Ref<egl_context> context = call.context(dpy, to_handle(current ? current->handle : 0));
    if (!context) return EGL_FALSE;

    const ObjectLock share_group(context.get());
    const egl_config config = config_with_id(context->config_id);
    if (interval < config.min_swap_interval || interval > config.max_swap_interval)
        return call.fail(EGL_BAD_PARAMETER);
    egl_ddi_set_swap_interval(context->backend_id, interval);
    return EGL_TRUE;
}

// The surface needs no lock: only the thread that has it current changes its size and memory.
EGLBoolean yeglDrvAPI_eglCopyBuffers(EGLDisplay dpy, EGLSurface handle,
                                     EGLNativePixmapType target) {
    Call call;
    const Ref<egl_surface> surface = call.surface(dpy, handle);
    if (!surface) return EGL_FALSE;
    egl_thread_state& thread = call.thread();
    const Binding& binding = thread.vg.uses(surface.get()) ? thread.vg : thread.gl;
    if (!binding.uses(surface.get())) return call.fail(EGL_BAD_SURFACE);
    const std::optional<NativePixmap> pixmap = NativePixmap::find(target);
    if (!pixmap) return call.fail(EGL_BAD_NATIVE_PIXMAP);
    if (pixmap->width() != surface->width || pixmap->height() != surface->height)
        return call.fail(EGL_BAD_MATCH);

    const ClientCall client_call(thread);
    finish_rendering(*binding.context);
    const egl_config config = config_with_id(surface->config_id);
    if (!pixmap->matches(config)) return call.fail(EGL_BAD_MATCH);
    if (!pixmap->has_pixels()) return call.fail(EGL_BAD_NATIVE_PIXMAP);

    const bool alternates = surface->is_window() && binding.draw == surface.get();
    const bool second = alternates && current_buffer_index(*binding.context) == 1;
    if (!copy_to_pixmap(*surface, surface->buffers.color[second ? 1 : 0], config, *pixmap))
        return call.fail(EGL_BAD_SURFACE);
    return EGL_TRUE;
}
