// The life, sampling state and completeness of textures.
#include "texture.h"

#include <bit>
#include <limits>

#include "boundary.h"
#include "context.h"
#include "formats.h"

namespace k17::drawmill {
namespace {

constexpr int kLodBiasBits = 10;
constexpr float kLodBiasSteps = 32;

struct StateRule {
    int32_t initial;
    int32_t largest;
};

// In the order of dw_texture_state.
constexpr StateRule kStateRules[] = {
    {DW_FILTER_NEAREST, DW_FILTER_LINEAR},
    {DW_FILTER_NEAREST, DW_FILTER_LINEAR},
    {DW_MIP_NONE, DW_MIP_NONE},
    {DW_WRAP_REPEAT, DW_WRAP_CLAMP},
    {DW_WRAP_REPEAT, DW_WRAP_CLAMP},
    {DW_WRAP_REPEAT, DW_WRAP_CLAMP},
    {0, (1 << kLodBiasBits) - 1},
    {DW_ANISOTROPY_OFF, DW_ANISOTROPY_16},
    {0, 1},
    {0, 1},
};

void update_sampler(Texture& texture) {
    const auto& state = texture.state;
    gpu::SamplerState& sampler = texture.view.sampler;
    sampler.mag_filter = static_cast<gpu::Filter>(state[DW_TEXSTATE_MAG_FILTER]);
    sampler.min_filter = static_cast<gpu::Filter>(state[DW_TEXSTATE_MIN_FILTER]);
    sampler.mip_filter = static_cast<gpu::MipFilter>(state[DW_TEXSTATE_MIP_FILTER]);
    for (int axis = 0; axis < 3; ++axis) {
        sampler.wrap[axis] = static_cast<gpu::Wrap>(state[DW_TEXSTATE_WRAP_S + axis]);
    }
    constexpr int32_t kSign = 1 << (kLodBiasBits - 1);
    sampler.lod_bias =
        static_cast<float>((state[DW_TEXSTATE_LOD_BIAS] ^ kSign) - kSign) / kLodBiasSteps;
    const int doublings = std::max(state[DW_TEXSTATE_ANISOTROPY] - DW_ANISOTROPY_1, 0);
    sampler.max_anisotropy = state[DW_TEXSTATE_ANISOTROPIC_MIN] ? 1 << doublings : 1;
}

// The lowest level that exists tells what level 0 is, or would be.
void describe(MipChain& chain) {
    static_cast<dw_image&>(chain) = {};
    const auto lowest =
        std::ranges::find_if(chain.levels, [](const Pixels& p) { return !p.image.empty(); });
    if (lowest == chain.levels.end()) return;
    const auto at_base = [&](int size) {
        return static_cast<uint16_t>(std::min<int>(size << (lowest - chain.levels.begin()),
                                                   std::numeric_limits<uint16_t>::max()));
    };
    chain.width = at_base(lowest->image.width);
    chain.height = at_base(lowest->image.height);
    chain.depth = lowest->image.depth > 1 ? at_base(lowest->image.depth) : 1;
    chain.format = texel_code(lowest->image.format);

    for (int level = 0; level < chain.full_length(); ++level) {
        const gpu::Image& image = chain.levels[level].image;
        if (image.empty() || image.format != lowest->image.format ||
            image.width != level_size(chain.width, level) ||
            image.height != level_size(chain.height, level) ||
            image.depth != level_size(chain.depth, level)) {
            continue;
        }
        chain.present_levels |= 1u << level;
        chain.highest_level = level;
    }
}

// The levels from 0 on that every face has. A cube's faces must be alike and square.
int usable_levels(const Texture& texture) {
    const MipChain& first = texture.chains[0];
    uint32_t present = first.present_levels;
    if (texture.kind == DW_TEXTURE_CUBE) {
        for (const MipChain& face : texture.chains) {
            const bool alike = face.width == first.width && face.height == first.width &&
                               face.format == first.format;
            present &= alike ? face.present_levels : 0;
        }
    }
    return std::countr_one(present);
}

void describe_planes(Texture& texture) {
    const gpu::Image& luma = texture.chains[0].levels[0].image;
    const gpu::ChromaLayout& layout = gpu::format_info(luma.format).chroma;
    texture.plane_count = 1 + layout.planes;
    texture.planes[0] = {&texture.chains[0], dw_texture_gettexelstride(texture.format), 1, 1};
    for (int plane = 1; plane < std::ssize(texture.planes); ++plane) {
        texture.planes[plane] = {&texture.chains[plane], layout.bytes, layout.horizontal_divisor,
                                 layout.vertical_divisor};
        const gpu::Image& chroma = texture.chains[plane].levels[0].image;
        texture.view.chroma[plane - 1] =
            chroma.format == chroma_format(layout) ? chroma : gpu::Image{};
    }
}

}  // namespace

int MipChain::full_length() const {
    return std::min<int>(std::bit_width(std::max({width, height, depth})), gpu::kMaxMipLevels);
}

void Texture::images_changed() {
    flags &= ~DW_TEXTURE_VALID;
    for (int face = gpu::kCubeFaces - 1; face >= 0; --face) {
        MipChain& chain = chains[face];
        describe(chain);
        for (int level = 0; level < gpu::kMaxMipLevels; ++level) {
            view.images[face][level] = chain.levels[level].image;
        }
        if (chain.present_levels == 0) continue;
        flags |= DW_TEXTURE_VALID;
        format = chain.format;
    }
    view.level_count = usable_levels(*this);
    describe_planes(*this);
}

void Texture::drop_images() {
    chains = {};
    images_changed();
}

MipChain* Texture::chain_of(const dw_image* image) {
    const auto chain = std::ranges::find_if(chains, [&](const MipChain& c) { return &c == image; });
    return chain == chains.end() ? nullptr : &*chain;
}

bool Texture::is_mipmap_complete() const {
    return view.sampler.mip_filter == gpu::MipFilter::None ||
           view.level_count == chains[0].full_length();
}

void TextureTable::load(int slot, std::shared_ptr<const Texture> texture) {
    loaded_[slot] = std::move(texture);
    slots_in_use_ = std::max(slots_in_use_, slot + 1);
}

const gpu::TextureSlots& TextureTable::current(bool allow_short_chains, bool describe_anew) {
    for (int slot = 0; slot < slots_in_use_; ++slot) {
        const Texture* texture = loaded_[slot].get();
        if (texture && describe_anew) texture = &described_anew(slot, *texture);
        const bool usable = texture && (allow_short_chains || texture->is_mipmap_complete());
        slots_.bind(slot, usable ? within_limits(slot, texture->view) : nullptr);
    }
    return slots_;
}

// A copy whose view follows from its images alone.
const Texture& TextureTable::described_anew(int slot, const Texture& texture) {
    described_.resize(gpu::kMaxTextureSlots);
    Texture& copy = described_[slot] = texture;
    copy.images_changed();
    return copy;
}

// Starts at the first level that fits; where none does, the last is cut down.
const gpu::Texture* TextureTable::within_limits(int slot, const gpu::Texture& texture) {
    const auto fits = [&](int level) {
        const gpu::Image& image = texture.images[0][level];
        return image.width <= limits_[kWidth] && image.height <= limits_[kHeight] &&
               image.depth <= limits_[kDepth];
    };
    if (fits(0)) return &texture;
    int first = 0;
    while (first + 1 < texture.level_count && !fits(first)) ++first;

    limited_.resize(gpu::kMaxTextureSlots);
    gpu::Texture& limited = limited_[slot] = texture;
    limited.level_count -= first;
    for (auto& levels : limited.images) {
        std::shift_left(levels.begin(), levels.end(), first);
        levels[0].width = std::min(levels[0].width, limits_[kWidth]);
        levels[0].height = std::min(levels[0].height, limits_[kHeight]);
        levels[0].depth = std::min(levels[0].depth, limits_[kDepth]);
    }
    return &limited;
}

}  // namespace k17::drawmill

using namespace k17;
using namespace k17::drawmill;

dw_texture* dw_texture_alloc(int32_t kind, uint32_t flags) {
    if (kind < DW_TEXTURE_2D || kind > DW_TEXTURE_YUV) return nullptr;
    return guarded_allocation([&] {
        const auto texture = std::make_shared<Texture>();
        texture->self = texture;
        texture->kind = kind;
        texture->flags = flags;
        texture->view.shape = kind == DW_TEXTURE_3D     ? gpu::TextureShape::Volume
                              : kind == DW_TEXTURE_CUBE ? gpu::TextureShape::Cube
                                                        : gpu::TextureShape::Flat;
        std::ranges::transform(kStateRules, texture->state.begin(), &StateRule::initial);
        update_sampler(*texture);
        texture->images_changed();
        return texture.get();
    });
}

void dw_texture_free(dw_context*, dw_texture* handle) {
    if (!handle) return;
    const std::shared_ptr<Texture> texture = std::move(as_texture(handle).self);
    // A context may still have it loaded, while mapped memory goes back to its owner now.
    texture->drop_images();
}

int32_t dw_texture_setstate(dw_texture* texture, int32_t state, int32_t value) {
    if (!up_to(state, DW_TEXSTATE_ANISOTROPIC_MIN) || !up_to(value, kStateRules[state].largest)) {
        return DW_ERROR_INVALID;
    }
    as_texture(texture).state[state] = value;
    update_sampler(as_texture(texture));
    return DW_OK;
}

int32_t dw_texture_getstate(const dw_texture* texture, int32_t state, int32_t* value) {
    if (!up_to(state, DW_TEXSTATE_ANISOTROPIC_MIN)) return DW_ERROR_INVALID;
    *value = static_cast<const Texture*>(texture)->state[state];
    return DW_OK;
}

void dw_texture_setmaxdimensions(dw_context* context, const int32_t* width, const int32_t* height,
                                 const int32_t* depth) {
    if (width) context->textures.limit(TextureTable::kWidth, *width);
    if (height) context->textures.limit(TextureTable::kHeight, *height);
    if (depth) context->textures.limit(TextureTable::kDepth, *depth);
}

dw_image* dw_texture_get2dimage(dw_texture* texture) { return &as_texture(texture).chains[0]; }
dw_image* dw_texture_get3dimage(dw_texture* texture) { return &as_texture(texture).chains[0]; }

dw_image* dw_texture_getcubemapface(dw_texture* texture, int32_t face) {
    return up_to(face, gpu::kCubeFaces - 1) ? &as_texture(texture).chains[face] : nullptr;
}

dw_image* dw_texture_get2dplanar(dw_texture* texture, int32_t plane) {
    return plane >= 0 && plane < std::ssize(texture->planes) ? texture->planes[plane].image
                                                             : nullptr;
}

int32_t dw_texture_gettarget(const dw_texture* texture) { return texture->kind; }
int32_t dw_texture_getformat(const dw_texture* texture) { return texture->format; }

void dw_texture_getdimensions(const dw_texture* texture, int32_t* width, int32_t* height,
                              int32_t* depth) {
    // A cube map's faces may be given in any order.
    const auto& chains = static_cast<const Texture*>(texture)->chains;
    const auto first = std::ranges::find_if(chains, [](const MipChain& c) { return c.width != 0; });
    const MipChain& chain = first == chains.end() ? chains[0] : *first;
    if (width) *width = chain.width;
    if (height) *height = chain.height;
    if (depth) *depth = chain.depth;
}

int32_t dw_texture_gettexelstride(int32_t code) {
    const auto format = texel_format(code);
    if (!format) return 0;
    const gpu::FormatInfo& info = gpu::format_info(*format);
    return info.encoding == gpu::Encoding::Block ? 0 : info.bytes;
}

int32_t dw_texture_islevelpresent(const dw_texture*, const dw_image* image, int32_t level,
                                  int32_t) {
    return image && static_cast<const MipChain*>(image)->has(level);
}

void dw_texture_increase_attachment_count(dw_texture* texture) { ++texture->attachment_count; }

void dw_texture_decrease_attachment_count(dw_texture* texture) {
    if (texture->attachment_count > 0) --texture->attachment_count;
}
