// Copying a surface's pixels to client memory.
#include <climits>
#include <cstring>

#include "boundary.h"
#include "context.h"
#include "surface.h"

using namespace k17;
using namespace k17::drawmill;

namespace {

// Rows of the destination are aligned to at most 8 bytes.
constexpr int32_t kLargestAlignmentLog2 = 3;
// The bytes of the largest pixel, four floats. A row length capped by it keeps the row's
// bytes within 32 bits.
constexpr int32_t kLargestPixelBytes = 16;

// The bytes of a delivered pixel. A raw one is this part of the stored pixel.
struct PixelPart {
    int offset;
    int size;
};

PixelPart delivered_part(gpu::Format format, int32_t caller, bool raw) {
    if (!raw) return {0, gpu::format_info(gpu::Format::Rgba8888).bytes};
    if (caller == DW_READ_PIXELS) {
        if (format == gpu::Format::Rgbx8888) return {0, 3};
        if (format == gpu::Format::Depth24) return {1, 3};
        if (format == gpu::Format::Rgbx16F) return {0, 6};
    }
    return {0, gpu::format_info(format).bytes};
}

void copy_parts(const gpu::Image& source, PixelPart part, const gpu::Image& destination) {
    const int stored_size = gpu::format_info(source.format).bytes;
    if (part.size == stored_size) return gpu::copy_image(source, destination);
    for (int y = 0; y < source.height; ++y) {
        for (int x = 0; x < source.width; ++x) {
            std::memcpy(destination.row(y) + x * part.size,
                        source.row(y) + x * stored_size + part.offset, part.size);
        }
    }
}

}  // namespace

int32_t dw_surface_read(dw_context* context, int32_t caller, const dw_surface* surface,
                        void* destination, int32_t raw, int32_t x, int32_t y, int32_t width,
                        int32_t height, int32_t alignment_log2, int32_t window,
                        int32_t row_length) {
    const gpu::Image image = view_of(surface).image();
    const PixelPart part = delivered_part(image.format, caller, raw);
    if (row_length == 0) row_length = width;
    if (image.empty() || !destination || x < 0 || y < 0 || width < 0 || height < 0 ||
        row_length < width || row_length > INT32_MAX / kLargestPixelBytes ||
        !up_to(alignment_log2, kLargestAlignmentLog2)) {
        return DW_ERROR_INVALID;
    }
    const gpu::Rect area = gpu::Rect::at(x, y, width, height) & image.bounds();
    if (area.empty()) return DW_OK;

    context->targets.resolve();
    const gpu::Image source = (window ? image.flipped() : image).cropped(area);
    gpu::Image result = source;
    result.data = static_cast<std::byte*>(destination);
    result.row_pitch = align_up(row_length * part.size, 1 << alignment_log2);
    if (raw) {
        copy_parts(source, part, result);
    } else {
        result.format = gpu::Format::Rgba8888;
        gpu::copy_image(source, result);
    }
    return DW_OK;
}
