// Reading, copying, clearing and filtering whole images.
#include "gpu/image.h"

#include <cstring>

#include "pixels/compressed.h"
#include "pixels/packed_quads.h"
#include "pixels/yuv.h"

namespace k17::gpu {
namespace {

int blocks(int texels) { return (texels + kBlockSize - 1) / kBlockSize; }

// Sets `bits` of each pixel to those of `word`.
void merge_run(std::byte* run, std::size_t length, int bytes, std::uint32_t word,
               std::uint32_t bits) {
    with_pixel_size(bytes, [=](auto size) {
        for (std::byte* pixel = run; pixel != run + length; pixel += size) {
            const std::uint32_t merged = (load_word<size>(pixel) & ~bits) | (word & bits);
            std::memcpy(pixel, &merged, size);
        }
    });
}

// Doubles what is filled already, up to a piece that stays in the first-level cache.
void fill_run(std::byte* run, std::size_t length, int bytes, std::uint32_t word) {
    constexpr std::size_t kLargestPiece = 1536;  // whole pixels of any size
    std::memcpy(run, &word, bytes);
    for (std::size_t filled = bytes; filled < length;) {
        const std::size_t piece = std::min({filled, kLargestPiece, length - filled});
        // Knowing the bound, GCC would inline memcpy as a string instruction half as fast.
        std::memmove(run + filled, run, piece);
        filled += piece;
    }
}

void fill(const Image& image, const Rect& wanted, std::uint32_t word, std::uint32_t bits) {
    const Rect area = wanted & image.bounds();
    if (area.empty() || bits == 0) return;
    Image target = image.cropped(area);
    if (target.row_pitch < 0) target = target.flipped();
    const int bytes = format_info(image.format).bytes;
    const int rows_per_run = target.row_pitch == target.width * bytes ? target.height : 1;
    const std::size_t length = row_bytes(target.format, target.width) * rows_per_run;
    for (int z = 0; z < target.depth; ++z) {
        for (int y = 0; y < target.height; y += rows_per_run) {
            std::byte* run = target.row(y, z);
            if (bits != ~0u) {
                merge_run(run, length, bytes, word, bits);
            } else if (y == 0) {
                fill_run(run, length, bytes, word);
            } else {
                std::memcpy(run, target.row(0, z), length);
            }
        }
    }
}

bool is_packed(const Image& image) {
    return format_info(image.format).encoding == Encoding::Packed;
}

// The lanes of the quad at (x, y) that lie within the image.
QuadMask lanes_within(const Image& image, int x, int y) {
    constexpr QuadMask kLeftColumn = lane_bit(0) | lane_bit(kQuadBelow);
    constexpr QuadMask kTopRow = lane_bit(0) | lane_bit(kQuadRight);
    return (x + 1 < image.width ? kWholeQuad : kLeftColumn) &
           (y + 1 < image.height ? kWholeQuad : kTopRow);
}

// Stores the mean of `samples` source slices from `z` on into the destination's slice `z`.
void convert_packed(const Image& source, const Image& destination, int z, int samples) {
    const PackedCodec decoder(format_info(source.format));
    const PackedCodec encoder(format_info(destination.format));
    const QuadAccess from(source);
    const QuadAccess to(destination);
    const float weight = 1.0f / static_cast<float>(samples);
    for (int y = 0; y < source.height; y += 2) {
        for (int x = 0; x < source.width; x += 2) {
            const QuadMask lanes = lanes_within(source, x, y);
            Rgba4 mean{};
            for (int sample = 0; sample < samples; ++sample) {
                const Rgba4 steps = decoder.extract(from.load(x, y, z + sample, lanes));
                for (int c = 0; c < 4; ++c) mean[c] += steps[c] * weight;
            }
            to.store(x, y, z, lanes, encoder.pack(decoder.normalize(mean)));
        }
    }
}

void convert_slice(const Image& source, const Image& destination, int z) {
    if (is_packed(source) && is_packed(destination) && !is_depth(destination.format)) {
        return convert_packed(source, destination, z, 1);
    }
    const FormatInfo& format = format_info(destination.format);
    for (int y = 0; y < source.height; ++y) {
        for (int x = 0; x < source.width; ++x) {
            encode_pixel(format, read_texel(source, x, y, z),
                         destination.row(y, z) + x * format.bytes);
        }
    }
}

// The source texels along one axis that a destination texel covers: two, or three for the last of
// an odd size, or one when the size is 1 already.
struct Footprint {
    int begin;
    int end;

    Footprint(int position, int source_size, int destination_size)
        : begin(position * source_size / destination_size),
          end((position + 1) * source_size / destination_size) {}
};

Color average(const Image& image, Footprint columns, Footprint rows, Footprint slices) {
    Color sum{};
    float count = 0;
    for (int z = slices.begin; z < slices.end; ++z) {
        for (int y = rows.begin; y < rows.end; ++y) {
            for (int x = columns.begin; x < columns.end; ++x, ++count) {
                const Color texel = read_texel(image, x, y, z);
                for (int c = 0; c < 4; ++c) sum[c] += texel[c];
            }
        }
    }
    for (float& channel : sum) channel /= count;
    return sum;
}

}  // namespace

std::size_t row_bytes(Format format, int width) {
    const FormatInfo& info = format_info(format);
    return static_cast<std::size_t>(info.encoding == Encoding::Block ? blocks(width) : width) *
           info.bytes;
}

int row_count(Format format, int height) {
    return format_info(format).encoding == Encoding::Block ? blocks(height) : height;
}

Color read_texel(const Image& image, int x, int y, int z) {
    const FormatInfo& format = format_info(image.format);
    switch (format.encoding) {
    case Encoding::Block:
        return decode_block_texel(image.format,
                                  image.row(y / kBlockSize, z) + x / kBlockSize * format.bytes,
                                  x % kBlockSize, y % kBlockSize);
    case Encoding::PackedYuv:
        return read_packed_yuv(image, x, y);
    default:
        return decode_pixel(format, image.row(y, z) + x * format.bytes);
    }
}

void copy_image(const Image& source, const Image& destination) {
    if (source.empty()) return;
    const std::size_t bytes = row_bytes(source.format, source.width);
    const int rows = row_count(source.format, source.height);
    for (int z = 0; z < source.depth; ++z) {
        if (source.format != destination.format) {
            convert_slice(source, destination, z);
            continue;
        }
        for (int y = 0; y < rows; ++y) std::memmove(destination.row(y, z), source.row(y, z), bytes);
    }
}

void clear_color(const Image& image, const Rect& area, const Color& color, unsigned write_mask) {
    if (!is_packed(image)) return;
    const FormatInfo& format = format_info(image.format);
    fill(image, area, pack_pixel(format, color), written_bits(format, write_mask));
}

void clear_depth_stencil(const Image& image, const Rect& area, std::optional<float> depth,
                         std::uint8_t stencil, std::uint8_t stencil_write_mask) {
    if (!is_depth(image.format)) return;
    std::uint32_t word = pack_pixel(format_info(image.format), {depth.value_or(0)});
    std::uint32_t bits = depth ? ~0u : 0;
    if (image.format == Format::Depth24Stencil8) {
        word = (word & ~kStencilBits) | stencil;
        bits = (bits & ~kStencilBits) | stencil_write_mask;
    }
    fill(image, area, word, bits);
}

void resolve_samples(const Image& multisampled, const Image& destination) {
    if (!multisampled.empty()) convert_packed(multisampled, destination, 0, multisampled.depth);
}

void downsample(const Image& source, const Image& destination) {
    const FormatInfo& format = format_info(destination.format);
    for (int z = 0; z < destination.depth; ++z) {
        const Footprint slices(z, source.depth, destination.depth);
        for (int y = 0; y < destination.height; ++y) {
            const Footprint rows(y, source.height, destination.height);
            for (int x = 0; x < destination.width; ++x) {
                const Footprint columns(x, source.width, destination.width);
                encode_pixel(format, average(source, columns, rows, slices),
                             destination.row(y, z) + x * format.bytes);
            }
        }
    }
}

}  // namespace k17::gpu
