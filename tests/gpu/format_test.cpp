// Texels decoded by hand, and half-precision floats.
#include <cmath>

#include "scene.h"

namespace k17::gpu::test {
namespace {

Color bytes(int red, int green, int blue, int alpha = 255) {
    return {red / 255.0f, green / 255.0f, blue / 255.0f, alpha / 255.0f};
}

std::vector<int> operator+(std::vector<int> first, const std::vector<int>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Reads through the sampler, which has its own path for packed formats.
Color sampled(const Image& image, int x, int y, const std::array<Image, 2>& chroma = {}) {
    Texture texture{.level_count = 1, .chroma = chroma};
    texture.images[0][0] = image;
    TextureSlots slots;
    slots.bind(0, &texture);
    const Lanes s{{x + 0.5f}};
    const Lanes t{{y + 0.5f}};
    Vec4Lanes out;
    slots.sample(0, {.coord = {&s, &t}, .unnormalized = true}, kQuadLanes, out);
    return {out[0][0], out[1][0], out[2][0], out[3][0]};
}

TEST(Formats, PlainTexelsDecode) {
    const struct {
        Format format;
        std::vector<int> stored;
        Color expected;
    } cases[] = {
        {Format::L8, {51}, {0.2f, 0.2f, 0.2f, 1}},
        {Format::A8, {51}, {0, 0, 0, 0.2f}},
        {Format::La8, {51, 102}, {0.2f, 0.2f, 0.2f, 0.4f}},
        {Format::Rgb565, {0x01, 0xFC}, {1, 32 / 63.0f, 1 / 31.0f, 1}},
        {Format::Rgba4444, {0x9C, 0x36}, {0.2f, 0.4f, 0.6f, 0.8f}},
        {Format::Argb4444, {0x9C, 0x36}, {0.4f, 0.6f, 0.8f, 0.2f}},
        {Format::Rgba5551, {0x02, 0xF8}, {1, 0, 1 / 31.0f, 0}},
        {Format::Argb1555, {0x3F, 0x80}, {0, 1 / 31.0f, 1, 1}},
        {Format::Rgb888, {1, 2, 3}, bytes(1, 2, 3)},
        {Format::Rgbx8888, {1, 2, 3, 4}, bytes(1, 2, 3)},
        {Format::Bgra8888, {1, 2, 3, 254}, bytes(3, 2, 1, 254)},
        {Format::Rgb10A2, {0xFF, 0x07, 0x20, 0x80}, {1, 1 / 1023.0f, 2 / 1023.0f, 2 / 3.0f}},
        {Format::Rgb10X2, {0xFF, 0x07, 0x20, 0x80}, {1, 1 / 1023.0f, 2 / 1023.0f, 1}},
        {Format::L16F, {0, 0xC0}, {-2, -2, -2, 1}},
        {Format::A16F, {0, 0x38}, {0, 0, 0, 0.5f}},
        {Format::La16F, {0, 0x40, 0, 0x38}, {2, 2, 2, 0.5f}},
        {Format::Rgbx16F, {0, 0x40, 0, 0x38, 0, 0x3C, 0, 0}, {2, 0.5f, 1, 1}},
        {Format::Rgba16F, {0, 0x40, 0, 0x38, 0, 0x3C, 0, 0}, {2, 0.5f, 1, 0}},
        {Format::La32F, {0, 0, 0x20, 0x41, 0, 0, 0, 0xBF}, {10, 10, 10, -0.5f}},
        {Format::Rgba32F,
         {0, 0, 0x20, 0x41, 0, 0, 0, 0xBF, 0, 0, 0, 0, 0, 0, 0, 0x40},
         {10, -0.5f, 0, 2}},
        {Format::Depth16, {0x33, 0x33}, {0.2f, 0.2f, 0.2f, 1}},
        {Format::Depth24Stencil8, {0xAB, 0xFF, 0xFF, 0xFF}, kWhite},
    };
    for (const auto& [format, stored, expected] : cases) {
        const Canvas canvas(format, 1, 1, stored);
        EXPECT_EQ(canvas.at(0, 0), expected) << static_cast<int>(format);
        EXPECT_EQ(sampled(canvas.image, 0, 0), expected) << static_cast<int>(format);
    }
}

TEST(Formats, CompressedBlocksDecode) {
    // Colours (255, 132, 0) and (0, 65, 255); the second row has indices 0, 1, 2 and 3.
    const std::vector<int> ktc{0x00, 0x7E, 0x1F, 0x02, 0, 0xE4, 0, 0};
    const std::vector<int> ktc_with_black{0x00, 0xFE, 0x1F, 0x02, 0, 0xE4, 0, 0};
    // The second row has indices 1, 2, 6 and 7.
    const std::vector<int> falling{210, 70, 0, 0x10, 0xF9, 0, 0, 0};
    const std::vector<int> rising{50, 100, 0, 0x10, 0xF9, 0, 0, 0};
    // Side by side: bases 0x1, 0x3, 0xF and 0x2, 0x4, 0x0, tables 0 and 7. Stacked: bases 16, 1, 31
    // with differences -1, 3, 0 and tables 1 and 2. The second row has indices 0, 1, 2 and 3.
    const std::vector<int> etc_individual{0x12, 0x34, 0xF0, 0x1C, 0x22, 0x00, 0x20, 0x20};
    const std::vector<int> etc_differential{0x87, 0x0B, 0xF8, 0x2B, 0x22, 0x00, 0x20, 0x20};
    const struct {
        Format format;
        std::vector<int> block;
        std::array<Color, 4> second_row;
    } cases[] = {
        {Format::KtcRgb,
         ktc,
         {bytes(255, 132, 0), bytes(159, 106, 95), bytes(95, 90, 159), bytes(0, 65, 255)}},
        {Format::KtcRgb,
         ktc_with_black,
         {bytes(0, 0, 0), bytes(255, 116, 0), bytes(255, 132, 0), bytes(0, 65, 255)}},
        {Format::KtcExplicitAlpha,
         std::vector{0, 0, 0x21, 0xF3, 0, 0, 0, 0} + ktc,
         {bytes(255, 132, 0, 17), bytes(159, 106, 95, 34), bytes(95, 90, 159, 51),
          bytes(0, 65, 255, 255)}},
        {Format::KtcInterpolatedAlpha,
         falling + ktc,
         {bytes(255, 132, 0, 70), bytes(159, 106, 95, 190), bytes(95, 90, 159, 110),
          bytes(0, 65, 255, 90)}},
        {Format::NrxOneChannel,
         rising,
         {bytes(100, 100, 100), bytes(60, 60, 60), bytes(0, 0, 0), kWhite}},
        {Format::NrxTwoChannels,
         falling + rising,
         {bytes(70, 100, 0), bytes(190, 60, 0), bytes(110, 0, 0), bytes(90, 255, 0)}},
        {Format::Etc1,
         etc_individual,
         {bytes(19, 53, 255), bytes(25, 59, 255), bytes(0, 21, 0), bytes(0, 0, 0)}},
        {Format::Etc1,
         etc_differential,
         {bytes(137, 13, 255), bytes(149, 25, 255), bytes(127, 3, 250), bytes(115, 0, 238)}},
    };
    for (const auto& [format, block, second_row] : cases) {
        // The last of four blocks.
        const Canvas canvas(format, 8, 6, std::vector<int>(3 * block.size()) + block);
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(sampled(canvas.image, 4 + x, 5), second_row[x])
                << static_cast<int>(format) << ", " << x;
        }
    }
    EXPECT_EQ(Canvas(Format::Etc1, 4, 4, etc_differential).at(0, 2), bytes(123 + 9, 33 + 9, 255));
}

TEST(Formats, YuvLayoutsGiveRgb) {
    // Video red is Y 81, U 90, V 240. Each image is black with a red last texel.
    const auto is_red = IsColor({1, 0, 0, 1}, 0.01f);
    EXPECT_THAT(sampled(Canvas(Format::Yuyv, 2, 1, {16, 90, 81, 240}).image, 1, 0), is_red);
    EXPECT_THAT(sampled(Canvas(Format::Uyvy, 2, 1, {90, 16, 240, 81}).image, 1, 0), is_red);
    EXPECT_THAT(sampled(Canvas(Format::Yuyv, 3, 1, {16, 90, 16, 240, 81, 90}).image, 2, 0), is_red);

    const auto last_texel = [](Format format, const Canvas& first, const Image& second = {}) {
        return sampled(Canvas(format, 2, 2, {16, 16, 16, 81}).image, 1, 1, {first.image, second});
    };
    EXPECT_THAT(last_texel(Format::Yv12, Canvas(Format::L8, 1, 1, std::vector{240}),
                           Canvas(Format::L8, 1, 1, std::vector{90}).image),
                is_red);
    EXPECT_THAT(last_texel(Format::Nv21, Canvas(Format::La8, 1, 1, {240, 90})), is_red);
    EXPECT_THAT(last_texel(Format::Nv16, Canvas(Format::La8, 1, 2, {128, 128, 90, 240})), is_red);
    EXPECT_THAT(sampled(Canvas(Format::Nv21, 1, 1, std::vector{235}).image, 0, 0), IsColor(kWhite));
}

TEST(Formats, HalvesRoundToNearestEvenAndSurviveTheRoundTrip) {
    const std::pair<float, uint16_t> cases[] = {
        {1, 0x3C00},     {-0.0f, 0x8000},     {1 + 0x1p-11f, 0x3C00}, {1 + 0x3p-11f, 0x3C02},
        {65519, 0x7BFF}, {65520, 0x7C00},     {-1e30f, 0xFC00},       {0x1p-24f, 0x0001},
        {0x1p-25f, 0},   {0x7FFp-25f, 0x0400}};
    for (const auto& [value, half] : cases) EXPECT_EQ(float_to_half(value), half) << value;
    EXPECT_TRUE(std::isnan(half_to_float(float_to_half(NAN))));
    for (uint16_t half = 0; half <= 0x7C00; ++half)
        ASSERT_EQ(float_to_half(half_to_float(half)), half);
}

TEST(Formats, DownsamplingAveragesEveryTexelOfAnOddSize) {
    const Canvas source(Format::L8, 5, 2, {0, 4, 10, 20, 30, 8, 12, 40, 50, 60});
    const Canvas result(Format::L8, 2, 1);
    downsample(source.image, result.image);
    EXPECT_EQ(result.word(0, 0), 6u);
    EXPECT_EQ(result.word(1, 0), 35u);
}

}  // namespace
}  // namespace k17::gpu::test
