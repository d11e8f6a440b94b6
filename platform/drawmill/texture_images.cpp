// Filling texture levels: from client memory, by mapping, and by mipmap generation.
#include <cstring>

#include "boundary.h"
#include "formats.h"
#include "texture.h"

namespace k17::drawmill {
namespace {

using gpu::Encoding;

Encoding encoding_of(gpu::Format format) { return gpu::format_info(format).encoding; }

// Keeps the level's memory where that suits.
const gpu::Image& define_level(const Texture& texture, Pixels& level, gpu::Format format, int width,
                               int height, int depth) {
    const gpu::Image& old = level.image;
    if (texture.bypass.level_memory || !level.block || old.format != format || old.width != width ||
        old.height != height || old.depth != depth) {
        level = allocate_pixels(format, width, height, depth, width);
    }
    return level.image;
}

// Returns the end of what it read.
const std::byte* copy_rows(const gpu::Image& destination, const std::byte* source,
                           std::size_t pitch) {
    const std::size_t bytes = gpu::row_bytes(destination.format, destination.width);
    const int rows = gpu::row_count(destination.format, destination.height);
    for (int z = 0; z < destination.depth; ++z) {
        for (int y = 0; y < rows; ++y, source += pitch)
            std::memcpy(destination.row(y, z), source, bytes);
    }
    return source;
}

// What a level holds without a source: zeros, or whatever the caller writes next.
enum class Unwritten : std::uint8_t { Zeroed, LeftForTheCaller };

// Returns the end of what it read; `source` may be null.
const std::byte* load_level(const Texture& texture, Pixels& level, gpu::Format format, int width,
                            int height, int depth, const std::byte* source, std::size_t pitch,
                            Unwritten unwritten) {
    if (width == 0 || height == 0 || depth == 0) {
        level = {};
        return source;
    }
    const gpu::Image& image = define_level(texture, level, format, width, height, depth);
    if (source) return copy_rows(image, source, pitch);
    if (unwritten == Unwritten::Zeroed) std::ranges::fill(level.block->bytes(), std::byte{0});
    return nullptr;
}

// Whether or not the work runs out of memory, the texture's view is brought up to date.
template <class Work>
int32_t change_images(Texture& texture, Work work) {
    const int32_t result = guarded([&] {
        work();
        return DW_OK;
    });
    texture.images_changed();
    return result;
}

int32_t load_image(Texture& texture, dw_image* image, int level, gpu::Format format, int width,
                   int height, int depth, std::size_t pitch, const void* data,
                   Unwritten unwritten = Unwritten::Zeroed) {
    MipChain* chain = texture.chain_of(image);
    const gpu::ChromaLayout& chroma = gpu::format_info(format).chroma;
    if (!chain || !up_to(level, gpu::kMaxMipLevels - 1)) return DW_ERROR_INVALID;
    if (chroma.planes > 0 && (chain != &texture.chains[0] || level != 0 || depth > 1))
        return DW_ERROR_INVALID;
    for (const int size : {width, height, depth}) {
        if (!up_to(size, gpu::kMaxImageSize)) return DW_ERROR_INVALID;
    }
    if (data && pitch < gpu::row_bytes(format, width)) return DW_ERROR_INVALID;

    return change_images(texture, [&] {
        const std::byte* source =
            load_level(texture, chain->levels[level], format, width, height, depth,
                       static_cast<const std::byte*>(data), pitch, unwritten);
        const int chroma_width = width / chroma.horizontal_divisor;
        for (int plane = 1; plane <= chroma.planes; ++plane) {
            source = load_level(texture, texture.chains[plane].levels[0], chroma_format(chroma),
                                chroma_width, height / chroma.vertical_divisor, depth, source,
                                chroma_width * chroma.bytes, unwritten);
        }
    });
}

// The part of an image that a sub-image names; empty unless all of it exists.
gpu::Image box_of(const gpu::Image& image, int x, int y, int z, int width, int height, int depth) {
    const auto fits = [](int offset, int size, int limit) {
        return offset >= 0 && size > 0 && size <= limit - offset;
    };
    if (!fits(x, width, image.width) || !fits(y, height, image.height) ||
        !fits(z, depth, image.depth)) {
        return {};
    }
    gpu::Image box = image.cropped({x, y, x + width, y + height});
    box.data = box.row(0, z);
    box.depth = depth;
    return box;
}

bool can_be_mipmapped(gpu::Format format) {
    const Encoding encoding = encoding_of(format);
    return encoding == Encoding::Half || encoding == Encoding::Float ||
           (encoding == Encoding::Packed && !gpu::is_depth(format));
}

bool is_mapped(const Pixels& level) { return !level.image.empty() && !level.block; }

}  // namespace
}  // namespace k17::drawmill

using namespace k17;
using namespace k17::drawmill;

int32_t dw_texture_loadimage(dw_context*, dw_texture* texture, dw_image* image, int32_t level,
                             int32_t code, int32_t width, int32_t height, int32_t depth,
                             int32_t pitch, const void* data) {
    const auto format = texel_format(code);
    if (!format || encoding_of(*format) == Encoding::Block || pitch < 0) return DW_ERROR_INVALID;
    return load_image(as_texture(texture), image, level, *format, width, height, depth, pitch,
                      data);
}

void* dw_texture_defineimage(dw_context*, dw_texture* handle, dw_image* image, int32_t level,
                             int32_t code, int32_t width, int32_t height, int32_t depth) {
    const auto format = texel_format(code);
    if (!format || encoding_of(*format) == Encoding::Block ||
        gpu::format_info(*format).chroma.planes > 0) {
        return nullptr;
    }
    Texture& texture = as_texture(handle);
    if (load_image(texture, image, level, *format, width, height, depth, 0, nullptr,
                   Unwritten::LeftForTheCaller) != DW_OK) {
        return nullptr;
    }
    // A level defined here lives in a block of its own, whose rows are tightly packed.
    return texture.chain_of(image)->levels[level].image.data;
}

int32_t dw_texture_loadcompressedimage(dw_context*, dw_texture* texture, dw_image* image,
                                       int32_t level, int32_t code, int32_t width, int32_t height,
                                       int32_t depth, const void* data) {
    const auto format = texel_format(code);
    if (!format || encoding_of(*format) != Encoding::Block || !up_to(width, gpu::kMaxImageSize)) {
        return DW_ERROR_INVALID;
    }
    return load_image(as_texture(texture), image, level, *format, width, height,
                      depth == 0 ? 1 : depth, gpu::row_bytes(*format, width), data);
}

int32_t dw_texture_loadsubimage(dw_context*, dw_texture* handle, dw_image* image, int32_t,
                                int32_t level, int32_t x, int32_t y, int32_t z, int32_t width,
                                int32_t height, int32_t depth, int32_t pitch, const void* data) {
    Texture& texture = as_texture(handle);
    const MipChain* chain = texture.chain_of(image);
    // A level that disagrees with the chain is still the application's, and is filled as given.
    if (!chain || !chain->holds(level) || !data) return DW_ERROR_INVALID;
    const gpu::Image& whole = chain->levels[level].image;
    if (encoding_of(whole.format) == Encoding::Block) return DW_ERROR_INVALID;
    const gpu::Image box = box_of(whole, x, y, z, width, height, depth);
    if (box.empty() || pitch < static_cast<int32_t>(gpu::row_bytes(box.format, width))) {
        return DW_ERROR_INVALID;
    }

    const std::byte* source = copy_rows(box, static_cast<const std::byte*>(data), pitch);
    const auto [planes, bytes, across, down] = gpu::format_info(whole.format).chroma;
    for (int plane = 0; plane < planes; ++plane) {
        const gpu::Image chroma = box_of(texture.view.chroma[plane], x / across, y / down, 0,
                                         width / across, height / down, 1);
        source = copy_rows(chroma, source, chroma.width * bytes);
    }
    return DW_OK;
}

int32_t dw_texture_mapimage(dw_context*, dw_texture* handle, int32_t kind, int32_t plane,
                            int32_t code, int32_t width, int32_t height, int32_t depth,
                            const pvl_memdesc* memory, int32_t pitch) {
    const auto format = texel_format(code);
    if (!format || !memory || depth != 1 || (kind != DW_TEXTURE_2D && kind != DW_TEXTURE_YUV)) {
        return DW_ERROR_INVALID;
    }
    const gpu::ChromaLayout& chroma = gpu::format_info(*format).chroma;
    if (!up_to(plane, chroma.planes)) return DW_ERROR_INVALID;
    const gpu::Image image =
        map_image(plane == 0 ? *format : chroma_format(chroma), width, height, pitch, *memory);
    // An image one texel wide or high has no chroma to map.
    const bool halved_away = plane > 0 && (width == 0 || height == 0);
    if (image.empty() && !halved_away) return DW_ERROR_INVALID;

    Texture& texture = as_texture(handle);
    if (plane == 0) texture.chains = {};
    texture.chains[plane].levels[0] = {image, nullptr};
    texture.images_changed();
    return DW_OK;
}

void dw_texture_unmapimage(dw_context*, dw_texture* handle) {
    Texture& texture = as_texture(handle);
    for (MipChain& chain : texture.chains) {
        Pixels& level = chain.levels[0];
        if (is_mapped(level)) level = guarded(Pixels{}, [&] { return copy_of(level.image); });
    }
    texture.images_changed();
}

int32_t dw_texture_generatemipmaps(dw_context*, dw_texture* handle) {
    Texture& texture = as_texture(handle);
    const std::span faces(texture.chains.data(),
                          texture.kind == DW_TEXTURE_CUBE ? gpu::kCubeFaces : 1);
    for (const MipChain& chain : faces) {
        const gpu::Format format = chain.levels[0].image.format;
        if (!can_be_mipmapped(format)) return DW_ERROR_INVALID;
    }
    return change_images(texture, [&] {
        for (MipChain& chain : faces) {
            for (int level = 1; chain.has(0) && level < chain.full_length(); ++level) {
                const gpu::Image& above = chain.levels[level - 1].image;
                gpu::downsample(
                    above, define_level(texture, chain.levels[level], above.format,
                                        level_size(above.width, 1), level_size(above.height, 1),
                                        level_size(above.depth, 1)));
            }
        }
    });
}

const void* dw_texture_lockmiplevel(dw_texture* texture, dw_image* image, int32_t level) {
    MipChain* chain = as_texture(texture).chain_of(image);
    if (!chain || !chain->has(level)) return nullptr;
    const Pixels& pixels = chain->levels[level];
    if (!is_mapped(pixels)) return pixels.image.data;
    return guarded_allocation(
        [&] { return (chain->locked_copy = copy_of(pixels.image)).image.data; });
}

void dw_texture_unlockmiplevel(dw_texture* texture, dw_image* image, int32_t) {
    if (MipChain* chain = as_texture(texture).chain_of(image)) chain->locked_copy = {};
}
