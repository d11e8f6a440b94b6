// The sampler's paths for common formats, filters and wraps give the general path's results to the
// bit, wherever the coordinates fall.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <random>
#include <vector>

#include "gpu/bypass.h"
#include "sampler/image_filter.h"
#include "scene.h"

namespace k17::gpu::test {
namespace {

// Texel edges and centres, both sides of the image's ends, and values that no arithmetic should
// take at face value. Of a side longer than 64 texels only the few at its ends are walked.
std::vector<float> awkward_coordinates(int size) {
    std::vector<float> values{0.0f,     -0.0f,     1.0f,      -1.0f,     NAN,     -NAN,
                              INFINITY, -INFINITY, 3e38f,     -3e38f,    0x1p23f, -0x1p23f,
                              0x1p24f,  1e-45f,    -1e-45f,   0x1p-149f, 2.0f,    -2.5f,
                              1e9f,     -1e9f,     0.999999f, 1.000001f};
    constexpr int kWalkedWhole = 64;
    constexpr int kEndTexels = 3;
    for (int texel = -1; texel <= size + 1; ++texel) {
        if (size > kWalkedWhole && texel == kEndTexels) texel = size - kEndTexels;
        const float edge = static_cast<float>(texel) / static_cast<float>(size);
        const float centre = (static_cast<float>(texel) + 0.5f) / static_cast<float>(size);
        for (const float value : {edge, centre}) {
            values.push_back(value);
            values.push_back(std::nextafter(value, -INFINITY));
            values.push_back(std::nextafter(value, INFINITY));
        }
    }
    return values;
}

// One image as a flat texture in slot 0, which takes the batch path, and as a volume in slot 1,
// which takes the quad path, both sampled alike.
struct FlatAndVolume {
    explicit FlatAndVolume(const Image& image) {
        flat.images[0][0] = image;
        flat.level_count = 1;
        volume = flat;
        volume.shape = TextureShape::Volume;
        slots.bind(0, &flat);
        slots.bind(1, &volume);
    }
    FlatAndVolume(const FlatAndVolume&) = delete;
    FlatAndVolume& operator=(const FlatAndVolume&) = delete;

    void set_sampler(const SamplerState& sampler) {
        flat.sampler = sampler;
        volume.sampler = sampler;
    }

    Texture flat;
    Texture volume;
    TextureSlots slots;
};

class SamplerPaths : public testing::TestWithParam<Format> {
protected:
    // Fills an image with random texels, viewed with its last row first when `flipped`. Each row
    // may lie between `padding` texels on either side, which belong to another image.
    const Image& make_image(int width, int height, bool flipped, int padding = 0) {
        Canvas& canvas = canvases_.emplace_back(GetParam(), width + 2 * padding, height);
        const int bytes = format_info(GetParam()).bytes;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width + 2 * padding; ++x) {
                const std::uint32_t word = random_();
                std::memcpy(canvas.image.row(y) + x * bytes, &word, bytes);
            }
        }
        canvas.image = canvas.image.cropped({padding, 0, padding + width, height});
        if (flipped) canvas.image = canvas.image.flipped();
        return canvas.image;
    }

    // Every other quad is like a drawn one: four lanes close together.
    Coordinates random_quad(const std::vector<float>& u_values,
                            const std::vector<float>& v_values) {
        Coordinates at{};
        if (random_() % 2) {
            const float du = std::uniform_real_distribution<float>(-0.1f, 0.1f)(random_);
            const float dv = std::uniform_real_distribution<float>(-0.1f, 0.1f)(random_);
            at[0] = pick(u_values) + Float4{0, du, 0, du};
            at[1] = pick(v_values) + Float4{0, 0, dv, dv};
            return at;
        }
        for (int lane = 0; lane < kQuadLanes; ++lane) {
            at[0][lane] = pick(u_values);
            at[1][lane] = pick(v_values);
        }
        return at;
    }

    // Samples `count` lanes of random quads through slot 0, which takes the batch path, and slot 1,
    // which takes the quad path, and tells whether every channel of them holds the same bits.
    testing::AssertionResult batch_matches_quads(TextureSlots& slots,
                                                 const std::vector<float>& u_values,
                                                 const std::vector<float>& v_values,
                                                 SampleRequest request = {}, int count = kLanes) {
        Vec4Lanes coord{};
        for (int first = 0; first < count; first += kQuadLanes) {
            const Coordinates at = random_quad(u_values, v_values);
            store_quad(coord[0], first, at[0]);
            store_quad(coord[1], first, at[1]);
        }
        request.coord = {&coord[0], &coord[1], nullptr};
        Vec4Lanes batch{};
        Vec4Lanes quads{};
        slots.sample(0, request, count, batch);
        slots.sample(1, request, count, quads);
        for (int c = 0; c < 4; ++c) {
            if (std::memcmp(batch[c].v, quads[c].v, count * sizeof(float)) != 0) {
                return testing::AssertionFailure() << "channel " << c;
            }
        }
        return testing::AssertionSuccess();
    }

    std::mt19937 random_{17};

private:
    float pick(const std::vector<float>& awkward) {
        if (random_() % 2) return awkward[random_() % awkward.size()];
        return std::uniform_real_distribution<float>(-3, 4)(random_);
    }

    std::deque<Canvas> canvases_;
};

TEST_P(SamplerPaths, FixedPathsMatchTheGeneralPathBitForBit) {
    // Unless the fixed paths are turned off, when the general path serves them all.
    const bool expects_fixed_paths =
        GetParam() != Format::Rgba5551 && GetParam() != Format::L8 && !::gpu::bypass().fixed_filter;
    const struct { int width, height; } sizes[] = {{1, 1}, {3, 5}, {16, 8}, {1, 7}, {64, 3}};
    constexpr Wrap kWraps[] = {Wrap::Repeat, Wrap::Mirror, Wrap::Clamp};
    int compared = 0;
    for (const auto& size : sizes) {
        for (const bool flipped : {false, true}) {
            Texture texture;
            texture.images[0][0] = make_image(size.width, size.height, flipped);
            texture.level_count = 1;
            const auto u_values = awkward_coordinates(size.width);
            const auto v_values = awkward_coordinates(size.height);
            for (const Wrap wrap_x : kWraps) {
                for (const Wrap wrap_y : kWraps) {
                    texture.sampler.wrap = {wrap_x, wrap_y, Wrap::Repeat};
                    const ImageFilter filter(texture);
                    for (const Filter mode : {Filter::Nearest, Filter::Linear}) {
                        const bool fixed =
                            wrap_x != Wrap::Mirror && wrap_y != Wrap::Mirror && expects_fixed_paths;
                        EXPECT_EQ(filter.has_fixed_path(mode), fixed);
                        for (int quad = 0; quad < 300; ++quad) {
                            const Coordinates at = random_quad(u_values, v_values);
                            const Rgba4 quick = filter.sample(texture.images[0][0], mode, at);
                            const Rgba4 general =
                                filter.sample_generally(texture.images[0][0], mode, at);
                            ++compared;
                            if (std::memcmp(&quick, &general, sizeof quick) == 0) continue;
                            ADD_FAILURE() << "size " << size.width << "x" << size.height
                                          << (flipped ? " flipped" : "") << ", wraps "
                                          << static_cast<int>(wrap_x) << static_cast<int>(wrap_y)
                                          << ", filter " << static_cast<int>(mode) << ", at ("
                                          << at[0][0] << ", " << at[1][0] << ") ...";
                            return;
                        }
                    }
                }
            }
        }
    }
    EXPECT_EQ(compared, 5 * 2 * 9 * 2 * 300);
}

// A flat texture at its base level is sampled a whole batch at a time, with the coordinates counted
// in texels, moved and swizzled there, whatever its further levels hold. A volume of one slice over
// the same texels takes the quad at a time path, whose third coordinate lands on that slice
// whatever the filter.
TEST_P(SamplerPaths, BatchesOfAFlatTextureMatchTheQuadPathBitForBit) {
    const struct {
        int width, height;
        int padding;  // texels of another image on either side of each row
        bool flipped;
    } sizes[] = {{1, 1, 0, false}, {3, 5, 0, true},  {16, 8, 0, false},
                 {7, 1, 0, false}, {1, 7, 2, false}, {5, 3, 1, true}};
    constexpr std::array kSwizzles{
        kIdentitySwizzle, std::array{Swizzle::Blue, Swizzle::Green, Swizzle::Red, Swizzle::Alpha},
        std::array{Swizzle::Red, Swizzle::Red, Swizzle::Zero, Swizzle::One}};
    constexpr Wrap kWraps[] = {Wrap::Repeat, Wrap::Mirror, Wrap::Clamp};
    for (const auto& size : sizes) {
        Texture flat;
        flat.images[0][0] = make_image(size.width, size.height, size.flipped, size.padding);
        flat.images[0][1] = make_image(1, 1, false);
        flat.level_count = 2;
        Texture volume = flat;
        volume.shape = TextureShape::Volume;
        TextureSlots slots;
        slots.bind(0, &flat);
        slots.bind(1, &volume);
        const auto u_values = awkward_coordinates(size.width);
        const auto v_values = awkward_coordinates(size.height);
        for (int wraps = 0; wraps < 9; ++wraps) {
            const Wrap wrap_x = kWraps[wraps / 3];
            const Wrap wrap_y = kWraps[wraps % 3];
            for (const Filter mode : {Filter::Nearest, Filter::Linear}) {
                for (const auto& swizzle : kSwizzles) {
                    for (const bool unnormalized : {false, true}) {
                        for (const float offset : {0.0f, -1.5f}) {
                            for (const int count : {kQuadLanes, 24, kLanes}) {
                                flat.sampler = {.mag_filter = mode,
                                                .min_filter = mode,
                                                .wrap = {wrap_x, wrap_y, Wrap::Repeat},
                                                .swizzle = swizzle};
                                volume.sampler = flat.sampler;
                                SampleRequest request;
                                request.unnormalized = unnormalized;
                                request.texel_offset = {offset, 0.5f, 0};
                                ASSERT_TRUE(
                                    batch_matches_quads(slots, u_values, v_values, request, count))
                                    << "size " << size.width << "x" << size.height << ", wraps "
                                    << static_cast<int>(wrap_x) << static_cast<int>(wrap_y)
                                    << ", filter " << static_cast<int>(mode) << ", unnormalized "
                                    << unnormalized << ", offset " << offset << ", count " << count;
                            }
                        }
                    }
                }
            }
        }
    }
}

// Rows 4 MiB and a byte apart, in either direction, take the batch path's other way to the rows'
// offsets, since a float would round the last ones.
TEST_P(SamplerPaths, BatchesOfAnImageWithFarApartRowsMatchTheQuadPathBitForBit) {
    constexpr int kWidth = 5;
    constexpr int kHeight = 6;
    constexpr std::int32_t kPitch = (1 << 22) + 1;
    const int bytes = format_info(GetParam()).bytes;
    std::vector<std::byte> memory(std::size_t{kPitch} * (kHeight - 1) + kWidth * bytes);
    Image image{memory.data(), GetParam(), kWidth, kHeight, 1, kPitch, 0};
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const std::uint32_t word = random_();
            std::memcpy(image.row(y) + x * bytes, &word, bytes);
        }
    }
    const auto u_values = awkward_coordinates(kWidth);
    const auto v_values = awkward_coordinates(kHeight);
    for (const bool flipped : {false, true}) {
        FlatAndVolume textures(flipped ? image.flipped() : image);
        for (const Wrap wrap : {Wrap::Repeat, Wrap::Clamp}) {
            for (const Filter mode : {Filter::Nearest, Filter::Linear}) {
                textures.set_sampler(
                    {.mag_filter = mode, .min_filter = mode, .wrap = {wrap, wrap}});
                ASSERT_TRUE(batch_matches_quads(textures.slots, u_values, v_values))
                    << (flipped ? "flipped, " : "") << "wrap " << static_cast<int>(wrap)
                    << ", filter " << static_cast<int>(mode);
            }
        }
    }
}

// The batch path finds texels in floats while each row's offset and each side are whole numbers
// that a float holds: rows that lie within 2^24 bytes, and sides of at most 2^24 texels. Each limit
// is tried at its value, one past it, and where a float would first round; a single row needs no
// pitch. Only the texels at the ends of the rows are filled.
TEST_P(SamplerPaths, BatchesAtTheEdgesOfTheSmallImagesMatchTheQuadPathBitForBit) {
    const struct {
        int width, height;
        std::int32_t pitch;
    } sizes[] = {{2, 2, 1 << 23}, {2, 2, (1 << 23) + 1}, {2, 2, (1 << 24) + 1},
                 {1 << 24, 1, 0}, {(1 << 24) + 1, 1, 0}, {(1 << 24) + 2, 1, 0}};
    constexpr int kEndTexels = 3;
    constexpr Wrap kWraps[] = {Wrap::Repeat, Wrap::Clamp};
    const int bytes = format_info(GetParam()).bytes;
    for (const auto& size : sizes) {
        std::vector<std::byte> memory(static_cast<std::size_t>(size.pitch) * (size.height - 1) +
                                      static_cast<std::size_t>(size.width) * bytes);
        const Image image{memory.data(), GetParam(), size.width, size.height, 1, size.pitch, 0};
        const auto fill = [&](int x, int y) {
            const std::uint32_t word = random_();
            std::memcpy(image.row(y) + std::size_t(x) * bytes, &word, bytes);
        };
        for (int y = 0; y < size.height; ++y) {
            for (int x = 0; x < std::min(size.width, kEndTexels); ++x) fill(x, y);
            for (int x = std::max(kEndTexels, size.width - kEndTexels); x < size.width; ++x)
                fill(x, y);
        }
        const auto u_values = awkward_coordinates(size.width);
        const auto v_values = awkward_coordinates(size.height);
        for (const bool flipped : {false, true}) {
            FlatAndVolume textures(flipped ? image.flipped() : image);
            for (const Wrap wrap_x : kWraps) {
                for (const Wrap wrap_y : kWraps) {
                    for (const Filter mode : {Filter::Nearest, Filter::Linear}) {
                        textures.set_sampler(
                            {.mag_filter = mode, .min_filter = mode, .wrap = {wrap_x, wrap_y}});
                        ASSERT_TRUE(batch_matches_quads(textures.slots, u_values, v_values))
                            << "size " << size.width << "x" << size.height << ", pitch "
                            << size.pitch << (flipped ? " flipped" : "") << ", wraps "
                            << static_cast<int>(wrap_x) << static_cast<int>(wrap_y) << ", filter "
                            << static_cast<int>(mode);
                    }
                }
            }
        }
    }
}

// A batch finds the sizes, pitch and state of the texture in its slot anew: textures changed or
// rebound between batches, and two of them sampled by turns, each give what they give alone.
TEST_P(SamplerPaths, BatchesFollowTheTexturesOfTheirSlotsAsTheyChange) {
    const Image images[] = {make_image(3, 5, false), make_image(16, 2, true, 3),
                            make_image(1, 1, false)};
    Texture first;
    Texture second;
    TextureSlots slots;
    Vec4Lanes coord{};
    const auto u_values = awkward_coordinates(16);
    const auto v_values = awkward_coordinates(5);
    for (int lane = 0; lane < kLanes; lane += kQuadLanes) {
        const Coordinates at = random_quad(u_values, v_values);
        store_quad(coord[0], lane, at[0]);
        store_quad(coord[1], lane, at[1]);
    }
    SampleRequest request;
    request.coord = {&coord[0], &coord[1], nullptr};
    const auto set = [](Texture& texture, const Image& image, Filter filter, Wrap wrap) {
        texture.images[0][0] = image;
        texture.level_count = 1;
        texture.sampler = {.mag_filter = filter, .min_filter = filter, .wrap = {wrap, wrap}};
    };
    const auto expect_alone = [&](int slot, const Texture& texture, const char* step) {
        Texture volume = texture;
        volume.shape = TextureShape::Volume;
        TextureSlots alone;
        alone.bind(0, &volume);
        Vec4Lanes batch{};
        Vec4Lanes quads{};
        slots.sample(slot, request, kLanes, batch);
        alone.sample(0, request, kLanes, quads);
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(std::memcmp(batch[c].v, quads[c].v, sizeof batch[c].v), 0)
                << step << ", channel " << c;
        }
    };
    set(first, images[0], Filter::Nearest, Wrap::Clamp);
    set(second, images[1], Filter::Linear, Wrap::Repeat);
    slots.bind(0, &first);
    slots.bind(1, &second);
    expect_alone(0, first, "the first texture");
    expect_alone(1, second, "the second texture");
    expect_alone(0, first, "the first texture again");
    set(first, images[1], Filter::Nearest, Wrap::Repeat);
    expect_alone(0, first, "the first texture with another image and wrap");
    set(first, images[0], Filter::Linear, Wrap::Clamp);
    expect_alone(0, first, "the first texture with its image and another filter");
    slots.bind(0, &second);
    expect_alone(0, second, "the second texture in the first slot");
    set(second, images[2], Filter::Nearest, Wrap::Clamp);
    expect_alone(1, second, "the second texture with a single texel");
    expect_alone(0, second, "the same in the first slot");
}

INSTANTIATE_TEST_SUITE_P(Formats, SamplerPaths,
                         testing::Values(Format::Rgba8888, Format::Bgra8888, Format::Rgbx8888,
                                         Format::Rgb565, Format::Rgba4444, Format::Argb4444,
                                         Format::Rgba5551, Format::L8));

}  // namespace
}  // namespace k17::gpu::test
