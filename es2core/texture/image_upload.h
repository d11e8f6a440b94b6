// The upload steps that the glTexImage entries share with the copies from the framebuffer.
#pragma once

#include "texture/image_target.h"

namespace k17::es2 {

struct ClientPixels {
    GLenum format;
    GLenum type;
    const void* data;  // may be null
    int32_t alignment_log2;
};

// The level and size have been checked. Both record their own errors. A sub-image that would
// write texels into a level that holds no image is refused with GL_INVALID_OPERATION.
bool es2_upload_image(es2_context& ctx, const ImageTarget& target, GLint level,
                      GLenum internal_format, Extent size, const ClientPixels& pixels);
void es2_upload_subimage(es2_context& ctx, const ImageTarget& target, GLint level, const Box& box,
                         const ClientPixels& pixels);

}  // namespace k17::es2
