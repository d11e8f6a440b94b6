// How image records describe their pixels to the PC.
#pragma once

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdint>

namespace k17::trace::gl {

// ES 1.1 uses the first five.
enum class Ygl2ToolsPixelFormat : uint32_t {
    Rgb,
    Rgba,
    Luminance,
    Alpha,
    LuminanceAlpha,
    KtcRgb,
    KtcExplicitAlpha,
    KtcInterpolatedAlpha,
    NrxOneChannel,
    NrxTwoChannels,
    Etc1,
    Depth,
    DepthStencil,
    Yuyv = 14,  // 13 has no format
    Uyvy,
    Yuv420ThreePlanes,
    Yuv420TwoPlanes,
    Yuv422TwoPlanes,
};

struct PixelDescription {
    uint32_t bytes_per_pixel() const { return (bits[0] + bits[1] + bits[2] + bits[3]) / 8; }

    Ygl2ToolsPixelFormat code;
    uint32_t components;
    uint32_t bits[4];
};

// What precedes the texels in a texture image record of either API.
struct Ygl2ToolsImageHeader {
    uint32_t texture;
    uint32_t target;  // GL_TEXTURE_2D or a cube face
    uint32_t level;
    PixelDescription pixels;
    uint32_t width;
    uint32_t height;
    uint32_t depth;
    uint32_t row_bytes;
    uint32_t image_bytes;
};
static_assert(sizeof(Ygl2ToolsImageHeader) == 56);

// Null unless the pair is one of the uncompressed colour or depth formats.
const PixelDescription* describe_pixels(GLenum format, GLenum type);

// The size of an image without row padding. 0 when a side is negative or a record cannot hold it.
uint32_t image_bytes(uint32_t bytes_per_pixel, int64_t width, int64_t height, int64_t depth = 1);

constexpr bool is_cube_face(GLenum target) {
    return target >= GL_TEXTURE_CUBE_MAP_POSITIVE_X && target <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z;
}

// The target that a texture is bound to in order to reach this image target.
constexpr GLenum binding_target(GLenum target) {
    return is_cube_face(target) ? GL_TEXTURE_CUBE_MAP : target;
}

}  // namespace k17::trace::gl
