// Reading, copying, clearing and filtering whole images.
#include "gpu/image.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "gpu/bypass.h"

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

// The general path: one texel of the next level, read and written through the format table.
void downsample_texel(const Image& source, const Image& destination, int x, int y, int z) {
    const FormatInfo& format = format_info(destination.format);
    encode_pixel(format,
                 average(source, Footprint(x, source.width, destination.width),
                         Footprint(y, source.height, destination.height),
                         Footprint(z, source.depth, destination.depth)),
                 destination.row(y, z) + x * format.bytes);
}

// How many of the next level's texels along one axis cover exactly two source texels: all of them
// for an even size, all but the last for an odd one, none for a size of 1.
int paired_texels(int source_size, int destination_size) {
    if (source_size < 2 || destination_size != source_size / 2) return 0;
    return destination_size - source_size % 2;
}

// The mipmap loops fixed for a layout. Bytes: each stored channel is a byte of its own. Words: a
// 16-bit word holds the channels.
enum class BoxLoop : std::uint8_t { General, Bytes, Words };

constexpr Format kByteBoxFormats[] = {Format::L8,       Format::A8,       Format::La8,
                                      Format::Rgbx8888, Format::Rgba8888, Format::Bgra8888};
constexpr Format kWordBoxFormats[] = {Format::Rgb565, Format::Rgba4444, Format::Rgba5551};

BoxLoop box_loop_for(Format format) {
    if (std::ranges::find(kByteBoxFormats, format) != std::end(kByteBoxFormats))
        return BoxLoop::Bytes;
    if (std::ranges::find(kWordBoxFormats, format) != std::end(kWordBoxFormats))
        return BoxLoop::Words;
    return BoxLoop::General;
}

// What a store leaves in the bits of a pixel that no channel is stored in.
std::uint32_t box_padding(const FormatInfo& format) {
    std::uint32_t padding = ~0u;
    for (int c = 0; c < 4; ++c) {
        if (format.stores(c)) padding &= ~(format.channels[c].max() << format.channels[c].shift);
    }
    return padding;
}

// For four 8-bit channels the general path's float mean, rounded to the nearest step, is always
// their sum plus 2, divided by 4 and truncated: every one of the 2^32 quadruples gives the same.
// (Five-bit channels do not, which is why word formats repeat the float arithmetic.)
constexpr std::uint32_t rounded_mean_of_four(std::uint32_t sum) { return (sum + 2) >> 2; }

// Four-byte pixels, all four bytes of a pair of source texels at once: the even bytes, then the
// odd, each summed in 16-bit lanes that no sum of four bytes and the rounding overflows.
void box_row_of_four_bytes(const std::byte* top, const std::byte* bottom, std::byte* out,
                           int texels, std::uint32_t padding) {
    constexpr std::uint64_t kEvenBytes = 0x00FF00FF00FF00FF;
    constexpr std::uint32_t kRounding = 0x00020002;
    for (int x = 0; x < texels; ++x, top += 8, bottom += 8, out += 4) {
        std::uint64_t above;
        std::uint64_t below;
        std::memcpy(&above, top, 8);
        std::memcpy(&below, bottom, 8);
        std::uint64_t even = (above & kEvenBytes) + (below & kEvenBytes);
        std::uint64_t odd = (above >> 8 & kEvenBytes) + (below >> 8 & kEvenBytes);
        even += even >> 32;
        odd += odd >> 32;
        const auto mean = [](std::uint64_t sums) {
            return (static_cast<std::uint32_t>(sums) + kRounding) >> 2 & 0x00FF00FF;
        };
        const std::uint32_t word = mean(even) | mean(odd) << 8 | padding;
        std::memcpy(out, &word, 4);
    }
}

void box_row_of_bytes(const std::byte* top, const std::byte* bottom, std::byte* out, int texels,
                      int bytes, std::uint32_t padding) {
    if (bytes == 4) return box_row_of_four_bytes(top, bottom, out, texels, padding);
    for (int x = 0; x < texels; ++x, top += 2 * bytes, bottom += 2 * bytes) {
        for (int i = 0; i < bytes; ++i, ++out) {
            const auto at = [i](const std::byte* pixel) { return std::to_integer<int>(pixel[i]); };
            const std::uint32_t sum = at(top) + at(top + bytes) + at(bottom) + at(bottom + bytes);
            *out = static_cast<std::byte>(rounded_mean_of_four(sum) | padding >> (8 * i));
        }
    }
}

// Sixteen-bit pixels: the general path's arithmetic channel by channel, in its order.
void box_row_of_16_bit_words(const std::byte* top, const std::byte* bottom, std::byte* out,
                             int texels, const FormatInfo& format, std::uint32_t padding) {
    const auto load = [](const std::byte* pixel) {
        std::uint16_t word;
        std::memcpy(&word, pixel, 2);
        return std::uint32_t{word};
    };
    for (int x = 0; x < texels; ++x, top += 4, bottom += 4, out += 2) {
        const std::uint32_t words[] = {load(top), load(top + 2), load(bottom), load(bottom + 2)};
        std::uint32_t result = padding;
        for (int c = 0; c < 4; ++c) {
            if (!format.stores(c)) continue;
            const Channel channel = format.channels[c];
            const auto steps = static_cast<float>(channel.max());
            float sum = 0;
            for (const std::uint32_t word : words)
                sum += static_cast<float>(word >> channel.shift & channel.max()) / steps;
            sum /= 4.0f;
            const float value = sum > 0 ? (sum < 1 ? sum : 1) : 0;
            result |= static_cast<std::uint32_t>(value * steps + 0.5f) << channel.shift;
        }
        const auto stored = static_cast<std::uint16_t>(result);
        std::memcpy(out, &stored, 2);
    }
}

void box_rows(BoxLoop loop, const Image& source, const Image& destination, int columns, int rows) {
    const FormatInfo& format = format_info(destination.format);
    const std::uint32_t padding = box_padding(format);
    for (int y = 0; y < rows; ++y) {
        const std::byte* top = source.row(2 * y);
        const std::byte* bottom = source.row(2 * y + 1);
        std::byte* out = destination.row(y);
        if (loop == BoxLoop::Bytes) {
            box_row_of_bytes(top, bottom, out, columns, format.bytes, padding);
        } else {
            box_row_of_16_bit_words(top, bottom, out, columns, format, padding);
        }
    }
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
    // The fixed loops serve 2x2 footprints within one slice of a format that they name, kept by
    // the next level; the last column or row of an odd size, volumes and any other format take
    // the general path texel by texel.
    const BoxLoop loop = ::gpu::bypass().fixed_downsample || source.depth != 1 ||
                                 destination.depth != 1 || source.format != destination.format
                             ? BoxLoop::General
                             : box_loop_for(destination.format);
    const bool fixed = loop != BoxLoop::General;
    const int columns = fixed ? paired_texels(source.width, destination.width) : 0;
    const int rows = fixed ? paired_texels(source.height, destination.height) : 0;
    if (columns > 0 && rows > 0) box_rows(loop, source, destination, columns, rows);
    for (int z = 0; z < destination.depth; ++z) {
        for (int y = 0; y < destination.height; ++y) {
            const int first = y < rows ? columns : 0;
            for (int x = first; x < destination.width; ++x)
                downsample_texel(source, destination, x, y, z);
        }
    }
}

}  // namespace k17::gpu
