// Creating and destroying the four kinds of surface.
#include <bit>

#include "api_lists.h"
#include "client_libraries.h"
#include "native_pixmap.h"
#include "object_list.h"
#include "surface_memory.h"
#include "tex_image.h"

namespace k17::egl {
namespace {

bool is_vg_colorspace(EGLint value) {
    return is_one_of(value, EGL_VG_COLORSPACE_sRGB, EGL_VG_COLORSPACE_LINEAR);
}

bool is_vg_alpha_format(EGLint value) {
    return is_one_of(value, EGL_VG_ALPHA_FORMAT_NONPRE, EGL_VG_ALPHA_FORMAT_PRE);
}

// Each of these stores one attribute of a creation list, and answers whether it is valid there.

bool set_vg_attribute(egl_surface& surface, const egl_config& config, EGLint name, EGLint value) {
    if (!(config.renderable_type & EGL_OPENVG_BIT)) return false;
    if (name == EGL_VG_COLORSPACE) return is_vg_colorspace(surface.vg_colorspace = value);
    if (name == EGL_VG_ALPHA_FORMAT) return is_vg_alpha_format(surface.vg_alpha_format = value);
    return false;
}

bool set_window_attribute(egl_surface& window, const egl_config& config, EGLint name,
                          EGLint value) {
    if (name != EGL_RENDER_BUFFER) return set_vg_attribute(window, config, name, value);
    window.render_buffer = value;
    return is_one_of(value, EGL_BACK_BUFFER, EGL_SINGLE_BUFFER);
}

bool set_pbuffer_attribute(egl_surface& pbuffer, const egl_config& config, EGLint name,
                           EGLint value) {
    const bool has_textures = config.renderable_type & EGL_OPENGL_ES_BIT;
    switch (name) {
    case EGL_WIDTH:
        pbuffer.width = value;
        return value >= 0;
    case EGL_HEIGHT:
        pbuffer.height = value;
        return value >= 0;
    case EGL_LARGEST_PBUFFER:
        pbuffer.largest_pbuffer = value != 0;
        return true;
    case EGL_TEXTURE_FORMAT:
        pbuffer.texture_format = value;
        return has_textures && is_one_of(value, EGL_NO_TEXTURE, EGL_TEXTURE_RGB, EGL_TEXTURE_RGBA);
    case EGL_TEXTURE_TARGET:
        pbuffer.texture_target = value;
        return has_textures && is_one_of(value, EGL_NO_TEXTURE, EGL_TEXTURE_2D);
    case EGL_MIPMAP_TEXTURE:
        pbuffer.mipmap_texture = value != 0;
        return has_textures;
    case EGL_BIND_TO_TEXTURE_RGB:
    case EGL_BIND_TO_TEXTURE_RGBA:
        pbuffer.bind_to_texture = value == EGL_TRUE;
        return true;
    default:
        return set_vg_attribute(pbuffer, config, name, value);
    }
}

// What a window, a pbuffer and a pixmap are made on.
struct Target {
    egl_display* display;
    egl_config config;
};

// The opening of those three entries: a bad display wins over a bad configuration.
std::optional<Target> find_target(Call& call, EGLDisplay dpy, EGLConfig config_handle) {
    egl_display* display = call.initialized_display(dpy);
    if (!display) return std::nullopt;
    const std::optional<egl_config> config = find_config(config_handle);
    if (!config) {
        call.fail(EGL_BAD_CONFIG);
        return std::nullopt;
    }
    return Target{display, *config};
}

using AttributeSetter = bool (*)(egl_surface&, const egl_config&, EGLint name, EGLint value);

// An unpublished surface with its attributes; none with the error recorded.
Ref<egl_surface> make_surface(const Call& call, egl_display& display, SurfaceKind kind,
                              const egl_config& config, const EGLint* attributes,
                              AttributeSetter set) {
    Ref<egl_surface> surface = make_object<egl_surface>(display, config.id, nullptr, kind);
    if (!surface) return static_cast<egl_surface*>(call.fail(EGL_BAD_ALLOC));
    const auto accept = [&](EGLint name, EGLint value) {
        return set(*surface, config, name, value);
    };
    if (for_each_attribute(attributes, accept)) return surface;
    call.fail(EGL_BAD_ATTRIBUTE);
    return {};
}

// Millimetres x 10000 / pixels, not the standard's pixels per metre: applications expect this.
void read_resolution(egl_surface& window) {
    const HDC dc = GetDC(window.window);
    const auto resolution = [dc](int size_index, int pixels_index) {
        const int pixels = GetDeviceCaps(dc, pixels_index);
        return pixels < 1 ? 0 : GetDeviceCaps(dc, size_index) * EGL_DISPLAY_SCALING / pixels;
    };
    window.horizontal_resolution = resolution(HORZSIZE, HORZRES);
    window.vertical_resolution = resolution(VERTSIZE, VERTRES);
    ReleaseDC(window.window, dc);
}

// Checks the pbuffer's size and texture attributes, shrinking it if the largest was asked for.
EGLint fit_pbuffer(egl_surface& pbuffer) {
    for (int32_t* extent : {&pbuffer.width, &pbuffer.height}) {
        if (*extent > kMaxPbufferExtent && !pbuffer.largest_pbuffer) return EGL_BAD_ALLOC;
        *extent = std::min(*extent, kMaxPbufferExtent);
    }
    const bool is_texture = pbuffer.texture_target != EGL_NO_TEXTURE;
    if (is_texture != (pbuffer.texture_format != EGL_NO_TEXTURE)) return EGL_BAD_ATTRIBUTE;
    if (pbuffer.bind_to_texture && pbuffer.mipmap_texture) return EGL_BAD_ATTRIBUTE;
    if (!is_texture) return EGL_SUCCESS;
    for (int32_t* extent : {&pbuffer.width, &pbuffer.height}) {
        const auto power_of_two = static_cast<int32_t>(std::bit_floor<uint32_t>(*extent));
        if (*extent != power_of_two && !pbuffer.largest_pbuffer) return EGL_BAD_ATTRIBUTE;
        *extent = power_of_two;
    }
    return EGL_SUCCESS;
}

Ref<egl_context> find_image_owner(const egl_display& display, uint32_t image) {
    Ref<egl_context> owner;
    for_each_object(display.contexts, [&](egl_context& context) {
        const ObjectLock lock(&context);
        if (context.is_vg() && context.vg->is_image(context.client, image)) owner = &context;
        return !owner;
    });
    return owner;
}

bool suits_config(const egl_surface_desc& image, const egl_config& config) {
    return image.color_buffers[0] && image.color_buffers[1] &&
           is_vg_colorspace(image.vg_colorspace) && is_vg_alpha_format(image.vg_alpha_format) &&
           image.red_size == config.red_size && image.green_size == config.green_size &&
           image.blue_size == config.blue_size && image.alpha_size == config.alpha_size &&
           image.luminance_size == config.luminance_size;
}

// From here on the surface frees the record that OpenVG made for the image, also on failure.
bool adopt_image(egl_surface& surface, const egl_context& owner, uint32_t image,
                 const egl_config& config) {
    const ObjectLock lock(&owner);
    egl_surface_desc description = {};
    if (!owner.vg->describe_image(owner.client, image, &description)) return false;
    surface.vg_surface = description.vg_surface;
    if (!suits_config(description, config)) return false;

    surface.buffers.color[0] = *description.color_buffers[0];
    surface.buffers.color[1] = *description.color_buffers[1];
    surface.width = description.width;
    surface.height = description.height;
    surface.pitch = description.pitch;
    surface.vg_colorspace = description.vg_colorspace;
    surface.vg_alpha_format = description.vg_alpha_format;
    surface.positions = {description.red_position, description.green_position,
                         description.blue_position, description.alpha_position};
    surface.vg_image = image;
    surface.vg_image_owner = owner.handle;
    owner.vg->retain_image(owner.client, image);
    return true;
}

}  // namespace

egl_surface::~egl_surface() {
    release_texture(*this);
    const vg_client_table* vg = globals.vg.table;
    if (vg_image) vg->release_image(nullptr, vg_image);
    if (kind != SurfaceKind::ClientBuffer) free_buffers(buffers);  // else they are the image's
    free_buffers(replaced_buffers);
    if (gl_surface) {
        // es1core's records are es2core's, so either library frees them.
        const client_api_table* es1 = globals.es1.table;
        (es1 ? es1 : globals.es2.table.load())->free_surface(gl_surface);
    }
    if (vg_surface) vg->free_surface(vg_surface);
}

}  // namespace k17::egl

using namespace k17::egl;

// The buffers follow at the first eglMakeCurrent.
EGLSurface yeglDrvAPI_eglCreateWindowSurface(EGLDisplay dpy, EGLConfig config_handle,
                                             EGLNativeWindowType window,
                                             const EGLint* attrib_list) {
    Call call;
    const std::optional<Target> target = find_target(call, dpy, config_handle);
    if (!target) return EGL_NO_SURFACE;
    const auto& [display, config] = *target;
    if (!IsWindow(window)) return call.fail(EGL_BAD_NATIVE_WINDOW);
    if (!(config.surface_type & EGL_WINDOW_BIT)) return call.fail(EGL_BAD_MATCH);

    const Ref<egl_surface> surface = make_surface(call, *display, SurfaceKind::Window, config,
                                                  attrib_list, set_window_attribute);
    if (!surface) return EGL_NO_SURFACE;
    surface->window = window;
    read_resolution(*surface);
    return publish(call, surface);
}

EGLSurface yeglDrvAPI_eglCreatePbufferSurface(EGLDisplay dpy, EGLConfig config_handle,
                                              const EGLint* attrib_list) {
    Call call;
    const std::optional<Target> target = find_target(call, dpy, config_handle);
    if (!target) return EGL_NO_SURFACE;
    const auto& [display, config] = *target;

    const Ref<egl_surface> surface = make_surface(call, *display, SurfaceKind::Pbuffer, config,
                                                  attrib_list, set_pbuffer_attribute);
    if (!surface) return EGL_NO_SURFACE;
    if (const EGLint error = fit_pbuffer(*surface); error != EGL_SUCCESS) return call.fail(error);
    if (!(config.surface_type & EGL_PBUFFER_BIT)) return call.fail(EGL_BAD_MATCH);
    if (!allocate_pbuffer_memory(*surface, config)) return call.fail(EGL_BAD_ALLOC);
    return publish(call, surface);
}

// None of this GPU's configurations has EGL_PIXMAP_BIT.
EGLSurface yeglDrvAPI_eglCreatePixmapSurface(EGLDisplay dpy, EGLConfig config_handle,
                                             EGLNativePixmapType handle,
                                             const EGLint* attrib_list) {
    Call call;
    const std::optional<Target> target = find_target(call, dpy, config_handle);
    if (!target) return EGL_NO_SURFACE;
    const auto& [display, config] = *target;
    if (!(config.surface_type & EGL_PIXMAP_BIT)) return call.fail(EGL_BAD_MATCH);
    const std::optional<NativePixmap> pixmap = NativePixmap::find(handle);
    if (!pixmap) return call.fail(EGL_BAD_NATIVE_PIXMAP);

    const Ref<egl_surface> surface =
        make_surface(call, *display, SurfaceKind::Pixmap, config, attrib_list, set_vg_attribute);
    if (!surface) return EGL_NO_SURFACE;
    if (!pixmap->matches(config)) return call.fail(EGL_BAD_MATCH);
    surface->pixmap = handle;
    surface->render_buffer = EGL_SINGLE_BUFFER;
    surface->width = pixmap->width();
    surface->height = pixmap->height();
    surface->pitch = pixmap->pitch();
    surface->positions = pixmap->positions(config);
    return publish(call, surface);
}

// Unlike the others, it checks the kind of buffer before the configuration.
EGLSurface yeglDrvAPI_eglCreatePbufferFromClientBuffer(EGLDisplay dpy, EGLenum buftype,
                                                       EGLClientBuffer buffer,
                                                       EGLConfig config_handle,
                                                       const EGLint* attrib_list) {
    Call call;
    egl_display* display = call.initialized_display(dpy);
    if (!display) return EGL_NO_SURFACE;
    if (buftype != EGL_OPENVG_IMAGE || !buffer) return call.fail(EGL_BAD_PARAMETER);
    const std::optional<egl_config> config = find_config(config_handle);
    if (!config) return call.fail(EGL_BAD_CONFIG);
    if (attrib_list && attrib_list[0] != EGL_NONE) return call.fail(EGL_BAD_ATTRIBUTE);
    if (!globals.vg.table || !(config->surface_type & EGL_PBUFFER_BIT))
        return call.fail(EGL_BAD_MATCH);

    const uint32_t image = vg_image_handle(buffer);
    if (eglIsVGImageInUse(image)) return call.fail(EGL_BAD_ACCESS);
    const Ref<egl_context> owner = find_image_owner(*display, image);
    if (!owner) return call.fail(EGL_BAD_ACCESS);

    const Ref<egl_surface> surface =
        make_object<egl_surface>(*display, config->id, nullptr, SurfaceKind::ClientBuffer);
    if (!surface) return call.fail(EGL_BAD_ALLOC);
    if (!adopt_image(*surface, *owner, image, *config)) return call.fail(EGL_BAD_MATCH);
    return publish(call, surface);
}

EGLBoolean yeglDrvAPI_eglDestroySurface(EGLDisplay dpy, EGLSurface handle) {
    Call call;
    const Ref<egl_surface> surface = call.surface(dpy, handle);
    if (!surface) return EGL_FALSE;
    mark_dead(*surface);
    return EGL_TRUE;
}

EGLBoolean yeglDrvAPI_eglGetSurfaces(EGLDisplay dpy, EGLSurface* surfaces, EGLint size,
                                     EGLint* num) {
    Call call;
    const egl_display* display = call.initialized_display(dpy);
    return display && enumerate(call, display->surfaces.head, surfaces, size, num);
}
