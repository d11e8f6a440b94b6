// Textures as the sampler sees them, and the slots that programs reach them through.
#pragma once

#include <array>
#include <cstdint>

#include "gpu/image.h"
#include "gpu/program.h"

namespace k17::gpu {

inline constexpr int kMaxMipLevels = 11;
inline constexpr int kCubeFaces = 6;  // +X, -X, +Y, -Y, +Z, -Z

// Each negative face follows its positive one.
inline constexpr int kPositiveX = 0;
inline constexpr int kPositiveY = 2;
inline constexpr int kPositiveZ = 4;

enum class TextureShape : std::uint8_t { Flat, Volume, Cube };
enum class Filter : std::uint8_t { Nearest, Linear };
enum class MipFilter : std::uint8_t { Nearest, Linear, None };
enum class Wrap : std::uint8_t { Repeat, Mirror, Clamp };
enum class Swizzle : std::uint8_t { Red, Green, Blue, Alpha, Zero, One };

inline constexpr std::array kIdentitySwizzle{Swizzle::Red, Swizzle::Green, Swizzle::Blue,
                                             Swizzle::Alpha};

struct SamplerState {
    Filter mag_filter = Filter::Nearest;
    Filter min_filter = Filter::Nearest;
    MipFilter mip_filter = MipFilter::None;
    std::array<Wrap, 3> wrap{};
    float lod_bias = 0;
    int max_anisotropy = 1;  // counts for flat textures with a linear minification filter
    std::array<Swizzle, 4> swizzle = kIdentitySwizzle;
};

struct Texture {
    TextureShape shape = TextureShape::Flat;
    // The first `level_count` images of each face in use must exist and share one format.
    int level_count = 0;
    std::array<std::array<Image, kMaxMipLevels>, kCubeFaces> images{};  // [face][level]
    std::array<Image, 2> chroma{};  // the further planes of a PlanarYuv format
    SamplerState sampler;
};

class TextureSlots final : public TextureUnits {
public:
    // The texture is not copied. Null empties the slot.
    void bind(int slot, const Texture* texture) { slots_[slot] = texture; }

    void sample(int slot, const SampleRequest& request, int count, Vec4Lanes& out) const override;
    void level_of_detail(int slot, const SampleRequest& request, int count,
                         Vec4Lanes& out) const override;

private:
    std::array<const Texture*, kMaxTextureSlots> slots_{};
};

}  // namespace k17::gpu
