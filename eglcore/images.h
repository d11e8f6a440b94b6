// EGL images. They belong to the process, not to a display.
#pragma once

#include "call.h"

namespace k17::egl {

// An image with what its public record points at. It starts with its creator's reference.
struct Image : egl_image {
    Image();
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    egl_ref_header header = {.count = 1};
    pvl_memdesc color_memory = {};
    pvl_memdesc plane_memory[3] = {};
    void* vg_surface = nullptr;  // owns the memory of an image made from a VGImage
};

// Lists a finished image under the next handle.
EGLImageKHR publish_image(OsPtr<Image> image);

// The callbacks of these names in egl_client_callbacks.
egl_image* egl_image_acquire(void* handle);
int egl_image_release(void* handle);

// Like eglDestroyImageKHR on each.
void destroy_all_images();

}  // namespace k17::egl
