// A view of pixels in memory, and the operations on whole images that need no program.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "gpu/format.h"

namespace k17::gpu {

// No image is larger, and window coordinates beyond it are clipped away.
inline constexpr int kMaxImageSize = 8192;

// Half-open: x0 <= x < x1 and y0 <= y < y1.
struct Rect {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;

    // Any origin and size are allowed; the result ends where images do.
    static constexpr Rect at(std::int64_t x, std::int64_t y, std::int64_t width,
                             std::int64_t height) {
        const auto limit = [](std::int64_t value) {
            return static_cast<int>(std::clamp<std::int64_t>(value, 0, kMaxImageSize));
        };
        return {limit(x), limit(y), limit(x + width), limit(y + height)};
    }

    constexpr bool empty() const { return x0 >= x1 || y0 >= y1; }

    constexpr Rect operator&(const Rect& other) const {
        return {std::max(x0, other.x0), std::max(y0, other.y0), std::min(x1, other.x1),
                std::min(y1, other.y1)};
    }
};

inline constexpr Rect kEverywhere{0, 0, kMaxImageSize, kMaxImageSize};

// The GPU touches no byte outside the rows that an Image describes; whoever makes one answers for
// those lying within an allocation.
struct Image {
    std::byte* data = nullptr;
    Format format = Format::Rgba8888;
    int width = 0;
    int height = 0;
    int depth = 1;               // slices of a 3D texture, or samples of a render target
    std::int32_t row_pitch = 0;  // bytes between rows of pixels or of blocks; may be negative
    std::int32_t slice_pitch = 0;

    bool empty() const { return !data || width <= 0 || height <= 0 || depth <= 0; }
    Rect bounds() const { return empty() ? Rect{} : Rect{0, 0, width, height}; }

    std::byte* row(int y, int z = 0) const {
        return data + std::ptrdiff_t{y} * row_pitch + std::ptrdiff_t{z} * slice_pitch;
    }

    // The same pixels with the last row first.
    Image flipped() const {
        Image result = *this;
        if (!empty()) result.data = row(height - 1);
        result.row_pitch = -row_pitch;
        return result;
    }

    Image slice(int z) const { return {row(0, z), format, width, height, 1, row_pitch, 0}; }

    // `area` must lie within an uncompressed image.
    Image cropped(const Rect& area) const {
        return {row(area.y0) + area.x0 * format_info(format).bytes,
                format,
                area.x1 - area.x0,
                area.y1 - area.y0,
                depth,
                row_pitch,
                slice_pitch};
    }
};

// The bytes of one row, and the rows of one slice; a compressed format counts in blocks.
std::size_t row_bytes(Format format, int width);
int row_count(Format format, int height);

// Any encoding but PlanarYuv. The position must lie within the image.
Color read_texel(const Image& image, int x, int y, int z = 0);

// Copies between images of one size. Differing formats must both suit encode_pixel.
void copy_image(const Image& source, const Image& destination);

// Both clear every sample of a Packed image within `area`.
void clear_color(const Image& image, const Rect& area, const Color& color, unsigned write_mask);
void clear_depth_stencil(const Image& image, const Rect& area, std::optional<float> depth,
                         std::uint8_t stencil, std::uint8_t stencil_write_mask);

// Averages the samples of each pixel into an image of the same size and Packed format.
void resolve_samples(const Image& multisampled, const Image& destination);

// Makes the next mipmap level with a box filter. The format must suit encode_pixel.
void downsample(const Image& source, const Image& destination);

}  // namespace k17::gpu
