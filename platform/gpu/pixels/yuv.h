// Decoding of the YUV formats to RGB.
#pragma once

#include <array>

#include "gpu/image.h"

namespace k17::gpu {

Color read_packed_yuv(const Image& image, int x, int y);
Color read_planar_yuv(const Image& luma, const std::array<Image, 2>& chroma, int x, int y);

}  // namespace k17::gpu
