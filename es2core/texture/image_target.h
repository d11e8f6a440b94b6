// The image of a bound texture that a target argument names, and the checks on regions of it.
#pragma once

#include "core/context.h"

namespace k17::es2 {

struct Extent {
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 1;

    bool operator==(const Extent&) const = default;
};

struct Box {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    Extent size;
};

// The targets that an entry accepts.
enum class ImageTargets { Flat, FlatOrYuv, Volume };  // flat: 2D and the cube faces

struct ImageTarget {
    es2_texture* texture;
    dw_image* image;
    GLenum sampler_type;
    int32_t face;
    int32_t log2_max_size;
    int32_t max_level;

    // These record GL_INVALID_VALUE; a cube face must be square.
    bool check_size(Extent size, GLint border) const;
    bool check_level(GLint level) const;
    bool check_region(GLint level, const Box& box) const;
    // Records GL_INVALID_OPERATION for a checked level that holds no image.
    bool check_defined(GLint level) const;

    Extent level_extent(GLint level) const;
    void record_level(GLint level, const es2_texture_level& record) const;
};

// Records GL_INVALID_ENUM for a target that the entry does not accept.
std::optional<ImageTarget> find_image(const es2_context& ctx, GLenum target, ImageTargets accepted);

// Tells the current framebuffer and program that the texture has new storage.
void image_replaced(es2_context& ctx, es2_texture& texture, GLenum sampler_type);

}  // namespace k17::es2
