// eglBindTexImage and its undoing. The texture receives a copy of the pbuffer's pixels.
#include "tex_image.h"

#include <cstring>

#include "config.h"
#include "object_list.h"

namespace k17::egl {
namespace {

TextureBinding binding_of(const egl_surface& surface) {
    const GlobalLock lock;
    return surface.texture_binding;
}

TextureBinding exchange_binding(egl_surface& surface, TextureBinding binding) {
    const GlobalLock lock;
    return std::exchange(surface.texture_binding, binding);
}

Ref<egl_context> context_of(const egl_surface& surface, const TextureBinding& binding) {
    return find_object(surface.display->contexts, binding.context);
}

// The client answers non-zero once the texture has been given other contents.
bool still_holds(const egl_context& context, const TextureBinding& binding) {
    return context.es->texture_in_use(context.client, binding.texture) == 0;
}

void release(const egl_context& context, const TextureBinding& binding) {
    context.es->release_tex_image(context.client, binding.texture, binding.level);
}

EGLint check_bindable(const egl_surface& surface, EGLint buffer) {
    if (!surface.bind_to_texture) return EGL_BAD_MATCH;
    if (buffer != EGL_BACK_BUFFER) return EGL_BAD_ATTRIBUTE;
    if (surface.texture_format == EGL_NO_TEXTURE) return EGL_BAD_MATCH;
    if (binding_of(surface).context) return EGL_BAD_ACCESS;
    const egl_config config = config_with_id(surface.config_id);
    if (!config.bind_to_texture_rgb && !config.bind_to_texture_rgba) return EGL_BAD_SURFACE;
    return EGL_SUCCESS;
}

// From padded RGBA rows that start at the top to tight ones that start at the bottom. Only the
// configurations of four bytes a pixel can be bound.
void repack(const egl_surface& surface, size_t texel_bytes, uint8_t* texels) {
    constexpr int32_t kPixelBytes = 4;
    const auto* pixels = static_cast<const uint8_t*>(surface.buffers.color[0].hostptr);
    for (int32_t y = surface.height - 1; y >= 0; --y)
        for (int32_t x = 0; x < surface.width; ++x, texels += texel_bytes)
            std::memcpy(texels, pixels + y * surface.pitch + kPixelBytes * x, texel_bytes);
}

bool upload(const egl_context& context, const egl_surface& surface) {
    const bool rgb = surface.texture_format == EGL_TEXTURE_RGB;
    const size_t texel_bytes = rgb ? 3 : 4;
    const size_t size = texel_bytes * surface.width * surface.height;
    const OsArray<uint8_t> texels = os_make_array<uint8_t>(size);
    if (size > 0 && !texels) return false;
    repack(surface, texel_bytes, texels.get());
    context.es->bind_tex_image(context.client, texels.get(), surface.width, surface.height,
                               rgb ? kClientTexImageRgb : kClientTexImageRgba, surface.mipmap_level,
                               surface.mipmap_texture);
    return true;
}

}  // namespace

void release_texture(egl_surface& surface) {
    const TextureBinding binding = exchange_binding(surface, {});
    if (const Ref<egl_context> context = context_of(surface, binding)) release(*context, binding);
}

void forget_texture(egl_surface& surface, const egl_context& dying) {
    const TextureBinding binding = exchange_binding(surface, {});
    if (binding.context == dying.handle && still_holds(dying, binding)) release(dying, binding);
}

bool is_held_by_texture(egl_surface& surface) {
    const TextureBinding binding = binding_of(surface);
    if (!binding.context) return false;
    const Ref<egl_context> context = context_of(surface, binding);
    if (context && still_holds(*context, binding)) return true;
    exchange_binding(surface, {});
    return false;
}

}  // namespace k17::egl

using namespace k17::egl;

EGLBoolean yeglDrvAPI_eglBindTexImage(EGLDisplay dpy, EGLSurface handle, EGLint buffer) {
    Call call;
    const Ref<egl_surface> surface = call.surface(dpy, handle);
    if (!surface) return EGL_FALSE;
    const egl_context* context = call.thread().gl.context;
    if (!context) return call.fail(EGL_BAD_ACCESS);

    const ClientCall client_call(call.thread());
    const ObjectLock lock(surface.get());
    const EGLint error = check_bindable(*surface, buffer);
    if (error != EGL_SUCCESS) return call.fail(error);
    context->es->flush();
    context->es->finish();
    int32_t texture = 0;
    context->es->get_integer(kClientQueryBoundTexture, &texture);
    if (texture == 0) return EGL_TRUE;

    if (!upload(*context, *surface)) return call.fail(EGL_BAD_ALLOC);
    exchange_binding(*surface,
                     {context->handle, static_cast<uint32_t>(texture), surface->mipmap_level});
    return EGL_TRUE;
}

EGLBoolean yeglDrvAPI_eglReleaseTexImage(EGLDisplay dpy, EGLSurface handle, EGLint buffer) {
    Call call;
    const Ref<egl_surface> surface = call.surface(dpy, handle);
    if (!surface) return EGL_FALSE;
    if (!surface->is_pbuffer()) return call.fail(EGL_BAD_SURFACE);
    if (buffer != EGL_BACK_BUFFER) return call.fail(EGL_BAD_ATTRIBUTE);

    const TextureBinding binding = exchange_binding(*surface, {});
    const Ref<egl_context> context = context_of(*surface, binding);
    if (!context) return call.fail(EGL_BAD_SURFACE);
    if (still_holds(*context, binding)) release(*context, binding);
    return EGL_TRUE;
}
