// The list of images and their references.
#include "images.h"

#include "api_lists.h"
#include "object_list.h"
#include "surface_memory.h"

namespace k17::egl {
namespace {

// Needs the global lock. Hands the image over when that was its last reference.
OsPtr<Image> drop_reference(egl_image& image) {
    if (--image.references->count > 0) return nullptr;
    (image.previous ? image.previous->next : globals.images) = image.next;
    if (image.next) image.next->previous = image.previous;
    return OsPtr<Image>(static_cast<Image*>(&image));
}

// Only the first time does this drop a reference: the others are the client libraries'.
void destroy_image(uintptr_t handle) {
    OsPtr<Image> unused;  // freed after the lock
    const GlobalLock lock;
    egl_image* image = find_node(globals.images, handle);
    if (image && !std::exchange(image->references->dead, true)) unused = drop_reference(*image);
}

uint32_t first_live_image() {
    const GlobalLock lock;
    for (const egl_image* image = globals.images; image; image = image->next)
        if (!image->references->dead) return image->handle;
    return 0;
}

std::optional<EGLint> image_attribute(const egl_image& image, EGLint name) {
    switch (name) {
    case EGL_GL_TEXTURE_LEVEL_KHR:
        return image.texture_level;
    case EGL_GL_TEXTURE_ZOFFSET_KHR:
        return image.texture_zoffset;
    case EGL_BITMAP_POINTER_KHR:
        return image.color ? static_cast<EGLint>(handle_value(image.color->hostptr)) : 0;
    case EGL_BITMAP_PITCH_KHR:
        return image.pitch;
    case EGL_IMAGE_BUFFER_BRENNIC:
        return static_cast<EGLint>(handle_value(image.buffer));
    case EGL_IMAGE_TARGET_BRENNIC:
        return static_cast<EGLint>(image.target);
    default:
        return std::nullopt;
    }
}

}  // namespace

Image::Image() : egl_image{.references = &header, .owns_descriptors = true} {}

Image::~Image() {
    if (vg_surface) globals.vg.table.load()->free_surface(vg_surface);
    if (!owns_memory) return;
    free_gpu_memory(color_memory);
    for (pvl_memdesc& plane : plane_memory) free_gpu_memory(plane);
}

EGLImageKHR publish_image(OsPtr<Image> image) {
    const GlobalLock lock;
    image->handle = ++globals.last_image_handle;
    image->next = globals.images;
    if (image->next) image->next->previous = image.get();
    globals.images = image.release();
    return to_handle(globals.images->handle);
}

egl_image* egl_image_acquire(void* handle) {
    if (!egl_current_thread_state()) return nullptr;
    const GlobalLock lock;
    egl_image* image = find_node(globals.images, handle_value(handle));
    if (!image || image->references->count == INT16_MAX) return nullptr;
    ++image->references->count;
    return image;
}

int egl_image_release(void* handle) {
    OsPtr<Image> unused;  // freed after the lock
    const GlobalLock lock;
    egl_image* image = find_node(globals.images, handle_value(handle));
    if (image && (image->references->dead || image->references->count > 1))
        unused = drop_reference(*image);
    // The reference goes even without a state: process detach destroys contexts after freeing it.
    return egl_current_thread_state() != nullptr;
}

void destroy_all_images() {
    while (const uint32_t handle = first_live_image()) destroy_image(handle);
}

}  // namespace k17::egl

using namespace k17::egl;

EGLBoolean yeglDrvAPI_eglDestroyImageKHR(EGLDisplay /*dpy*/, EGLImageKHR handle) {
    const Call call;
    if (!call) return EGL_FALSE;
    destroy_image(handle_value(handle));
    return EGL_TRUE;
}

EGLBoolean yeglDrvAPI_eglQueryImageKHR(EGLDisplay dpy, EGLImageKHR handle, EGLint attribute,
                                       EGLint* value) {
    Call call;
    if (!call.valid_display(dpy)) return EGL_FALSE;
    const GlobalLock lock;
    const egl_image* image = find_node(globals.images, handle_value(handle));
    if (!value || !image) return call.fail(EGL_BAD_PARAMETER);
    const std::optional<EGLint> answer = image_attribute(*image, attribute);
    if (!answer) return call.fail(EGL_BAD_ATTRIBUTE);
    *value = *answer;
    return EGL_TRUE;
}

EGLBoolean yeglDrvAPI_eglGetImagesKHR(EGLDisplay dpy, EGLImageKHR* images, EGLint size,
                                      EGLint* num) {
    Call call;
    return call.initialized_display(dpy) && enumerate(call, globals.images, images, size, num);
}
