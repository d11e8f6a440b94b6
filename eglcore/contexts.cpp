// Contexts: creating, destroying, querying and listing them.
#include "api_lists.h"
#include "client_libraries.h"
#include "config.h"
#include "object_list.h"
#include "tex_image.h"

namespace k17::egl {
namespace {

std::optional<EGLint> parse_client_version(const EGLint* attributes) {
    EGLint version = 1;
    const bool known = for_each_attribute(attributes, [&](EGLint name, EGLint value) {
        version = value;
        return name == EGL_CONTEXT_CLIENT_VERSION;
    });
    if (!known || !is_one_of(version, 1, 2)) return std::nullopt;
    return version;
}

bool can_share(const egl_context& other, EGLenum api, EGLint version) {
    if (api == EGL_OPENVG_API) return other.is_vg();
    return !other.is_vg() && other.client_version == version;
}

EGLint renderable_bit(EGLenum api, EGLint version) {
    if (api == EGL_OPENVG_API) return EGL_OPENVG_BIT;
    return version == 1 ? EGL_OPENGL_ES_BIT : EGL_OPENGL_ES2_BIT;
}

bool give_up_image(egl_surface& surface, const egl_context& owner) {
    const GlobalLock lock;
    if (surface.vg_image_owner != owner.handle) return false;
    surface.vg_image_owner = 0;
    return true;
}

// Every pbuffer of the display loses its texture binding, not only those of this context.
void detach_from_surfaces(const egl_context& context) {
    for_each_object(context.display->surfaces, [&](egl_surface& surface) {
        forget_texture(surface, context);
        if (give_up_image(surface, context))
            context.vg->unbind_image_target(context.client, surface.vg_image);
        return true;
    });
}

EGLint render_buffer_of(const egl_context& context, const egl_thread_state& thread) {
    const Binding& binding = context.is_vg() ? thread.vg : thread.gl;
    if (binding.context != &context) return EGL_NONE;
    if (binding.draw->is_window() && thread.api == EGL_OPENGL_ES_API) return EGL_BACK_BUFFER;
    return binding.draw->render_buffer;
}

}  // namespace

egl_context::~egl_context() {
    if (!client) return;
    if (handle) detach_from_surfaces(*this);
    // Not under the share group's lock, which the clients do not need: the last context to go waits
    // for a tracing frame boundary, and that may be querying another context of the group.
    destroy_client_context(*this);
}

}  // namespace k17::egl

using namespace k17::egl;

EGLContext yeglDrvAPI_eglCreateContext(EGLDisplay dpy, EGLConfig config_handle,
                                       EGLContext share_context, const EGLint* attrib_list) {
    Call call;
    egl_display* display = call.initialized_display(dpy);
    if (!display) return EGL_NO_CONTEXT;
    const EGLenum api = call.thread().api;
    const Ref<egl_context> share = find_object(display->contexts, handle_value(share_context));
    const std::optional<EGLint> version = parse_client_version(attrib_list);
    if (!version) return call.fail(EGL_BAD_ATTRIBUTE);
    if (share_context && !(share && can_share(*share, api, *version)))
        return call.fail(EGL_BAD_CONTEXT);
    const std::optional<egl_config> config = find_config(config_handle);
    if (!config || !(config->renderable_type & renderable_bit(api, *version)))
        return call.fail(EGL_BAD_CONFIG);

    const Ref<egl_context> context =
        make_object<egl_context>(*display, config->id, share ? share->lock : nullptr);
    if (!context) return call.fail(EGL_BAD_ALLOC);
    context->client_version = *version;
    const ObjectLock share_group(context.get());
    if (!create_client_context(*context, api, share.get())) return call.fail(EGL_BAD_ALLOC);
    return publish(call, context);
}

EGLBoolean yeglDrvAPI_eglDestroyContext(EGLDisplay dpy, EGLContext handle) {
    Call call;
    const Ref<egl_context> context = call.context(dpy, handle);
    if (!context) return EGL_FALSE;
    const ObjectLock share_group(context.get());
    mark_dead(*context);
    return EGL_TRUE;
}

EGLBoolean yeglDrvAPI_eglQueryContext(EGLDisplay dpy, EGLContext handle, EGLint attribute,
                                      EGLint* value) {
    Call call;
    if (!call.initialized_display(dpy)) return EGL_FALSE;
    if (!value) return call.fail(EGL_BAD_PARAMETER);
    const Ref<egl_context> context = call.context(dpy, handle);
    if (!context) return EGL_FALSE;

    const ObjectLock share_group(context.get());
    switch (attribute) {
    case EGL_CONFIG_ID:
        *value = context->config_id;
        return EGL_TRUE;
    case EGL_RENDER_BUFFER:
        *value = render_buffer_of(*context, call.thread());
        return EGL_TRUE;
    case EGL_CONTEXT_CLIENT_TYPE:
        *value = context->is_vg() ? EGL_OPENVG_API : EGL_OPENGL_ES_API;
        return EGL_TRUE;
    case EGL_CONTEXT_CLIENT_VERSION:
        *value = context->client_version;
        return EGL_TRUE;
    default:
        return call.fail(EGL_BAD_ATTRIBUTE);
    }
}

EGLBoolean yeglDrvAPI_eglGetContexts(EGLDisplay dpy, EGLContext* contexts, EGLint size,
                                     EGLint* num) {
    Call call;
    const egl_display* display = call.initialized_display(dpy);
    return display && enumerate(call, display->contexts.head, contexts, size, num);
}
