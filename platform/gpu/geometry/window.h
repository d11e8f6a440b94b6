// Places in the window as the rasteriser sees them: on a grid of subpixels, after projection.
#pragma once

#include <cstdint>

namespace k17::gpu {

inline constexpr int kSubpixelBits = 8;
inline constexpr int kSubpixels = 1 << kSubpixelBits;

// In subpixels. Pixel n reaches from n * kSubpixels to (n + 1) * kSubpixels.
struct WindowPoint {
    std::int32_t x;
    std::int32_t y;
};

// A projected vertex; the weights are those of the primitive's second and third vertex.
struct WindowVertex {
    WindowPoint at;
    double depth;
    double inverse_w;
    double weight1;
    double weight2;
};

}  // namespace k17::gpu
