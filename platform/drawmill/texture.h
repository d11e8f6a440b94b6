// Texture objects: their images, and the view of them that the sampler reads.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "bypass.h"
#include "drawmill.h"
#include "gpu/texture.h"
#include "memory.h"

namespace k17::drawmill {

// A level that disagrees with level 0 is kept, since a new level 0 may yet suit it.
struct MipChain : dw_image {
    std::array<Pixels, gpu::kMaxMipLevels> levels;
    Pixels locked_copy;  // of a mapped level, whose own rows are padded

    // Whether the level belongs to the chain.
    bool has(int level) const {
        return level >= 0 && level < gpu::kMaxMipLevels && (present_levels >> level & 1);
    }
    // Whether the level holds an image at all, one that disagrees with the chain included.
    bool holds(int level) const {
        return level >= 0 && level < gpu::kMaxMipLevels && !levels[level].image.empty();
    }
    int full_length() const;
};

struct Texture : dw_texture {
    // The client's reference. Contexts that have the texture loaded hold others.
    std::shared_ptr<Texture> self;
    // Cube faces or YUV planes; other textures use the first alone.
    std::array<MipChain, gpu::kCubeFaces> chains{};
    std::array<int32_t, DW_TEXSTATE_ANISOTROPIC_MIN + 1> state{};
    gpu::Texture view;
    Bypass bypass = Bypass::from_environment();

    // Call after any level is made or dropped.
    void images_changed();
    void drop_images();

    // Null unless `image` is one of this texture's.
    MipChain* chain_of(const dw_image* image);
    // Whether it has every level that its sampling state asks for.
    bool is_mipmap_complete() const;
};

inline Texture& as_texture(dw_texture* handle) { return *static_cast<Texture*>(handle); }

constexpr int level_size(int base_size, int level) { return std::max(1, base_size >> level); }

constexpr gpu::Format chroma_format(const gpu::ChromaLayout& layout) {
    return layout.bytes == 2 ? gpu::Format::La8 : gpu::Format::L8;
}

// The textures that a context has loaded.
class TextureTable {
public:
    enum Axis { kWidth, kHeight, kDepth, kAxes };

    void load(int slot, std::shared_ptr<const Texture> texture);
    void limit(Axis axis, int size) { limits_[axis] = size > 0 ? size : kNoLimit; }

    // The textures as they are now, valid until one of them changes. With `describe_anew`, each
    // texture's view is worked out from its images here, rather than taken as it was kept.
    const gpu::TextureSlots& current(bool allow_short_chains, bool describe_anew);

private:
    static constexpr int kNoLimit = gpu::kMaxImageSize;

    const gpu::Texture* within_limits(int slot, const gpu::Texture& texture);
    const Texture& described_anew(int slot, const Texture& texture);

    std::array<std::shared_ptr<const Texture>, gpu::kMaxTextureSlots> loaded_;
    int slots_in_use_ = 0;
    std::array<int, kAxes> limits_{kNoLimit, kNoLimit, kNoLimit};
    std::vector<gpu::Texture> limited_;  // for each slot, once a limit bites
    std::vector<Texture> described_;     // for each slot, while the views are worked out anew
    gpu::TextureSlots slots_;
};

}  // namespace k17::drawmill
