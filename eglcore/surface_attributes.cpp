// Setting and querying a surface's attributes, and locking it to reach its pixels.
#include "call.h"
#include "client_libraries.h"
#include "config.h"
#include "make_current.h"
#include "surface_memory.h"

namespace k17::egl {
namespace {

constexpr EGLint kMaxMipmapLevel = 11;

EGLint set_attribute(egl_surface& surface, EGLint name, EGLint value) {
    const ObjectLock lock(&surface);
    switch (name) {
    case EGL_MIPMAP_LEVEL:
        if (surface.texture_format != EGL_NO_TEXTURE)
            surface.mipmap_level = std::clamp(value, 0, kMaxMipmapLevel);
        return EGL_SUCCESS;
    case EGL_SWAP_BEHAVIOR:
        if (!(config_with_id(surface.config_id).surface_type & EGL_SWAP_BEHAVIOR_PRESERVED_BIT))
            return EGL_BAD_MATCH;
        if (!is_one_of(value, EGL_BUFFER_PRESERVED, EGL_BUFFER_DESTROYED)) return EGL_BAD_PARAMETER;
        surface.swap_behavior = value;
        return EGL_SUCCESS;
    case EGL_RESIZE_MODE_BRENNIC:
        if (!is_one_of(value, EGL_RESIZE_FIXED_BRENNIC, EGL_RESIZE_FOLLOW_WINDOW_BRENNIC))
            return EGL_BAD_PARAMETER;
        surface.resize_mode = value;
        return EGL_SUCCESS;
    default:
        return EGL_BAD_ATTRIBUTE;
    }
}

EGLint kind_code(SurfaceKind kind) {
    switch (kind) {
    case SurfaceKind::Window:
        return EGL_SURFACE_KIND_WINDOW_BRENNIC;
    case SurfaceKind::Pbuffer:
        return EGL_SURFACE_KIND_PBUFFER_BRENNIC;
    case SurfaceKind::Pixmap:
        return EGL_SURFACE_KIND_PIXMAP_BRENNIC;
    case SurfaceKind::ClientBuffer:
        break;
    }
    return 0;
}

EGLint known_resolution(EGLint resolution) { return resolution > 0 ? resolution : EGL_UNKNOWN; }

// The ratio is scaled by EGL_DISPLAY_SCALING in two steps, one on each side of the division, so
// that the product stays in range.
constexpr EGLint kScalingStep = 100;
static_assert(kScalingStep * kScalingStep == EGL_DISPLAY_SCALING);

EGLint pixel_aspect_ratio(const egl_surface& surface) {
    const EGLint divisor = surface.vertical_resolution / kScalingStep;
    if (surface.horizontal_resolution <= 0 || divisor <= 0) return EGL_UNKNOWN;
    return surface.horizontal_resolution * kScalingStep / divisor;
}

// Each of these three answers its own attributes only.

std::optional<EGLint> common_attribute(const egl_surface& surface, EGLint name) {
    switch (name) {
    case EGL_CONFIG_ID:
        return surface.config_id;
    case EGL_SURFACE_TYPE:
        return kind_code(surface.kind);
    case EGL_WIDTH:
        return queried_extent(surface).width;
    case EGL_HEIGHT:
        return queried_extent(surface).height;
    case EGL_RENDER_BUFFER:
        return surface.render_buffer;
    case EGL_VG_COLORSPACE:
        return surface.vg_colorspace;
    case EGL_VG_ALPHA_FORMAT:
        return surface.vg_alpha_format;
    case EGL_HORIZONTAL_RESOLUTION:
        return known_resolution(surface.horizontal_resolution);
    case EGL_VERTICAL_RESOLUTION:
        return known_resolution(surface.vertical_resolution);
    case EGL_PIXEL_ASPECT_RATIO:
        return pixel_aspect_ratio(surface);
    case EGL_SWAP_BEHAVIOR:
        return surface.swap_behavior;
    case EGL_RESIZE_MODE_BRENNIC:
        return surface.resize_mode;
    default:
        return std::nullopt;
    }
}

std::optional<EGLint> pbuffer_attribute(const egl_surface& surface, EGLint name) {
    switch (name) {
    case EGL_LARGEST_PBUFFER:
        return surface.largest_pbuffer;
    case EGL_TEXTURE_FORMAT:
        return surface.texture_format;
    case EGL_TEXTURE_TARGET:
        return surface.texture_target;
    case EGL_MIPMAP_TEXTURE:
        return surface.mipmap_texture;
    case EGL_MIPMAP_LEVEL:
        return surface.mipmap_level;
    default:
        return std::nullopt;
    }
}

std::optional<EGLint> bitmap_attribute(const egl_surface& surface, EGLint name) {
    const ChannelPositions positions = stored_positions(config_with_id(surface.config_id));
    switch (name) {
    case EGL_BITMAP_POINTER_KHR:
        return static_cast<EGLint>(handle_value(surface.buffers.color[0].hostptr));
    case EGL_BITMAP_PITCH_KHR:
        return surface.pitch;
    case EGL_BITMAP_ORIGIN_KHR:
        return EGL_UPPER_LEFT_KHR;
    case EGL_BITMAP_PIXEL_RED_OFFSET_KHR:
        return positions.red;
    case EGL_BITMAP_PIXEL_GREEN_OFFSET_KHR:
        return positions.green;
    case EGL_BITMAP_PIXEL_BLUE_OFFSET_KHR:
        return positions.blue;
    case EGL_BITMAP_PIXEL_ALPHA_OFFSET_KHR:
        return positions.alpha;
    default:
        return std::nullopt;
    }
}

EGLint query_attribute(const egl_surface& surface, EGLint name, EGLint& value) {
    const ObjectLock lock(&surface);
    if (const auto answer = common_attribute(surface, name)) {
        value = *answer;
        return EGL_SUCCESS;
    }
    if (const auto answer = pbuffer_attribute(surface, name)) {
        if (surface.is_pbuffer()) value = *answer;
        return EGL_SUCCESS;
    }
    if (const auto answer = bitmap_attribute(surface, name)) {
        const bool mapped = surface.locked && surface.kind == SurfaceKind::Pbuffer;
        value = mapped ? *answer : 0;
        return mapped ? EGL_SUCCESS : EGL_BAD_SURFACE;
    }
    return EGL_BAD_ATTRIBUTE;
}

EGLBoolean set_locked(egl_surface& surface, bool locked) {
    const ObjectLock lock(&surface);
    surface.locked = locked;
    return EGL_TRUE;
}

}  // namespace
}  // namespace k17::egl

using namespace k17::egl;

EGLBoolean yeglDrvAPI_eglSurfaceAttrib(EGLDisplay dpy, EGLSurface handle, EGLint attribute,
                                       EGLint value) {
    Call call;
    const Ref<egl_surface> surface = call.surface(dpy, handle);
    if (!surface) return EGL_FALSE;
    const EGLint error = set_attribute(*surface, attribute, value);
    if (error != EGL_SUCCESS) return call.fail(error);
    if (attribute != EGL_MIPMAP_LEVEL && !refresh_surface(call.thread(), *surface))
        return call.fail(EGL_BAD_ALLOC);
    return EGL_TRUE;
}

EGLBoolean yeglDrvAPI_eglQuerySurface(EGLDisplay dpy, EGLSurface handle, EGLint attribute,
                                      EGLint* value) {
    Call call;
    if (!call.initialized_display(dpy)) return EGL_FALSE;
    if (!value) return call.fail(EGL_BAD_PARAMETER);
    const Ref<egl_surface> surface = call.surface(dpy, handle);
    if (!surface) return EGL_FALSE;
    if (is_one_of(attribute, EGL_VG_COLORSPACE, EGL_VG_ALPHA_FORMAT) && !egl_load_vg_table())
        return call.fail(EGL_BAD_ALLOC);
    const EGLint error = query_attribute(*surface, attribute, *value);
    if (error != EGL_SUCCESS) return call.fail(error);
    return EGL_TRUE;
}

EGLBoolean yeglDrvAPI_eglLockSurfaceKHR(EGLDisplay dpy, EGLSurface handle,
                                        const EGLint* /*attrib_list*/) {
    Call call;
    const Ref<egl_surface> surface = call.surface(dpy, handle);
    if (!surface) return EGL_FALSE;
    const Binding& gl = call.thread().gl;
    const Binding& vg = call.thread().vg;
    if (gl.draw == surface.get()) gl.context->es->finish();
    if (vg.draw == surface.get() && !vg.context->vg->finish_context(vg.context->client))
        return call.fail(EGL_BAD_ALLOC);
    return set_locked(*surface, true);
}

EGLBoolean yeglDrvAPI_eglUnlockSurfaceKHR(EGLDisplay dpy, EGLSurface handle) {
    Call call;
    const Ref<egl_surface> surface = call.surface(dpy, handle);
    return surface && set_locked(*surface, false);
}
