// The per-fragment operations, clears and multisampling.
#include "scene.h"

namespace k17::gpu::test {
namespace {

using Fragments = Scene;

constexpr uint32_t kFarthest = 0xFFFFFF;

TEST_F(Fragments, EveryComparisonDecidesDepthStencilAndAlpha) {
    // Whether an incoming value passes when it is less than, equal to and greater than the other.
    const char* const kOutcomes[] = {"---", "p--", "-p-", "pp-", "--p", "p-p", "-pp", "ppp"};
    const auto outcomes = [&](auto draw_value) {
        std::string text;
        for (const int value : {1, 2, 3}) {
            resize(1, 1, 1, Format::Rgba8888, Format::Depth24Stencil8);
            clear_depth_stencil(depth.image, kEverywhere, 0.5f, 0xF2, 0xFF);
            draw_value(value);
            text += color.word(0, 0) ? 'p' : '-';
        }
        return text;
    };
    for (int code = 0; code < 8; ++code) {
        const auto compare = static_cast<Compare>(code);
        state.depth_stencil = {.depth_test = true, .depth_compare = compare};
        EXPECT_EQ(outcomes([&](int value) { fill(kWhite, value / 4.0f); }), kOutcomes[code]);
        state.depth_stencil = {.stencil_test = true};
        EXPECT_EQ(outcomes([&](int value) {
                      state.depth_stencil.stencil[kFrontFace] = {
                          compare, static_cast<uint8_t>(0x50 + value), 0x0F};
                      fill();
                  }),
                  kOutcomes[code]);
        state.depth_stencil = {};
        state.coverage = {.alpha_test = compare, .alpha_reference = 102 / 255.0f};
        EXPECT_EQ(outcomes([&](int value) { fill({1, 1, 1, value * 0.2f}); }), kOutcomes[code]);
        state.coverage = {};
    }
}

TEST_F(Fragments, DepthIsMappedRoundedOffsetAndMasked) {
    state.depth_stencil = {.depth_test = true, .depth_compare = Compare::Always};
    fill(kWhite, 0.75f);
    EXPECT_EQ(depth.word(3, 3), 12582911u << 8);  // 0.75 * (2^24 - 1)

    resize(8, 8, 1, Format::Rgba8888, Format::Depth16);
    state.transform.viewport.near_depth = 1;
    state.transform.viewport.far_depth = 0.5f;
    fill(kWhite, 0.5f);
    EXPECT_EQ(depth.word(3, 3), 49151u);
    state.depth_stencil.depth_write = false;
    fill(kWhite, 0);
    EXPECT_EQ(depth.word(3, 3), 49151u);

    resize(8, 8, 1, Format::Rgba8888, Format::Depth16);
    state.depth_stencil.depth_write = true;
    state.raster.offset_factor = 2;
    state.raster.offset_units = -3;
    draw(Topology::Triangles,
         {at(0, 0, kWhite, 0), at(8, 0, kWhite, 0.5f), at(0, 8, kWhite, 0.25f)});
    EXPECT_EQ(depth.word(0, 0), 11264u - 3);  // 65535 * (0.5 / 16 + 0.5 / 32 + 2 / 16)
}

TEST_F(Fragments, StencilOperationsApplyToTheirOutcomeUnderTheMask) {
    const struct {
        StencilOp operation;
        uint8_t before, after;
        uint8_t write_mask = 0xFF;
    } cases[] = {{StencilOp::Keep, 7, 7},           {StencilOp::Zero, 7, 0},
                 {StencilOp::Replace, 7, 0x5A},     {StencilOp::Replace, 0xF7, 0xFA, 0x0F},
                 {StencilOp::Increment, 7, 8},      {StencilOp::Increment, 255, 255},
                 {StencilOp::Decrement, 7, 6},      {StencilOp::Decrement, 0, 0},
                 {StencilOp::Invert, 7, 0xF8},      {StencilOp::IncrementWrap, 255, 0},
                 {StencilOp::DecrementWrap, 0, 255}};
    resize(1, 1);
    for (const auto& row : cases) {
        for (const auto outcome :
             {&StencilFace::on_fail, &StencilFace::on_depth_fail, &StencilFace::on_pass}) {
            const bool passes = outcome == &StencilFace::on_pass;
            state.depth_stencil = {
                true, outcome == &StencilFace::on_depth_fail ? Compare::Never : Compare::Always,
                true, true};
            StencilFace& face = state.depth_stencil.stencil[kFrontFace];
            face = {outcome == &StencilFace::on_fail ? Compare::Never : Compare::Always, 0x5A, 0xFF,
                    row.write_mask};
            face.*outcome = row.operation;
            clear_depth_stencil(depth.image, kEverywhere, 1, row.before, 0xFF);
            fill(kWhite, 0);
            EXPECT_EQ(depth.word(0, 0), (passes ? 0 : kFarthest << 8) | row.after);
        }
    }
}

TEST_F(Fragments, DiscardedPixelsLeaveDepthAndStencilAlone) {
    resize(4, 1);
    count_hits();
    state.depth_stencil.depth_test = true;
    fragment_program.declared.may_discard = fragment_program.declared.writes_depth = true;
    fragment_program.adjust = [](FragmentBatch& batch) {
        batch.live &= 0x5555'5555'5555'5555;
        std::ranges::fill(batch.depth.v, 0);
    };
    fill();
    EXPECT_EQ(hits(), "1.1.");
    EXPECT_EQ(depth.word(0, 0) >> 8, 0u);
    EXPECT_EQ(depth.word(1, 0) >> 8, kFarthest);
    EXPECT_EQ(color.word(1, 0), 0u);
}

// Its colour output means nothing, so the alpha test sees the (0, 0, 0, 1) of a missing value.
TEST_F(Fragments, AlphaTestOfAProgramWithoutColourSeesOpaqueAlpha) {
    resize(1, 1);
    count_hits();
    fragment_program.declared.writes_color = false;
    state.coverage = {.alpha_test = Compare::Less, .alpha_reference = 0.5f};
    fill({1, 1, 1, 0});
    EXPECT_EQ(hits(), ".");
    state.coverage.alpha_test = Compare::GreaterEqual;
    fill({1, 1, 1, 0});
    EXPECT_EQ(hits(), "1");
}

TEST_F(Fragments, BlendingFollowsEveryFactorAndEquation) {
    using enum BlendFactor;
    constexpr Color kSource{0.3f, 0.5f, 0.1f, 0.9f};
    constexpr Color kStored{0.2f, 0.4f, 0.6f, 0.8f};
    const struct {
        BlendEquation equation;
        float red, alpha;
    } cases[] = {
        {{BlendOp::Add, One, One}, 0.5f, 1},
        {{BlendOp::Add, SourceAlpha, OneMinusSourceAlpha}, 0.27f + 0.02f, 0.81f + 0.08f},
        {{BlendOp::Add, SourceColor, OneMinusSourceColor}, 0.09f + 0.14f, 0.81f + 0.08f},
        {{BlendOp::Add, DestinationColor, OneMinusDestinationColor}, 0.06f + 0.16f, 0.72f + 0.16f},
        {{BlendOp::Add, DestinationAlpha, OneMinusDestinationAlpha}, 0.24f + 0.04f, 0.72f + 0.16f},
        {{BlendOp::Add, ConstantColor, OneMinusConstantColor}, 0.21f + 0.06f, 0.225f + 0.6f},
        {{BlendOp::Add, ConstantAlpha, OneMinusConstantAlpha}, 0.075f + 0.15f, 0.225f + 0.6f},
        {{BlendOp::Add, SourceAlphaSaturate, Zero}, 0.06f, 0.9f},
        {{BlendOp::Subtract, One, One}, 0.1f, 0.1f},
        {{BlendOp::ReverseSubtract, OneMinusDestinationAlpha, One}, 0.14f, 0.62f},
        {{BlendOp::ReverseSubtract, One, One}, 0, 0},
        {{BlendOp::Min, Zero, Zero}, 0.2f, 0.8f},
        {{BlendOp::Max, Zero, Zero}, 0.3f, 0.9f},
    };
    resize(1, 1);
    for (const auto& [equation, red, alpha] : cases) {
        const auto blended = [&](BlendEquation for_rgb, BlendEquation for_alpha) {
            state.color = {.blend = true,
                           .rgb = for_rgb,
                           .alpha = for_alpha,
                           .blend_constant = {0.7f, 0, 0, 0.25f}};
            color.set(0, 0, 0, kStored);
            fill(kSource);
            return color.at(0, 0);
        };
        EXPECT_NEAR(blended(equation, {})[0], red, 0.51 / 255);
        EXPECT_NEAR(blended({}, equation)[3], alpha, 0.51 / 255);
    }
}

TEST_F(Fragments, OverlappingPrimitivesOfOneBatchBlendInOrder) {
    state.color = {
        .blend = true,
        .rgb = {BlendOp::Add, BlendFactor::SourceAlpha, BlendFactor::OneMinusSourceAlpha}};
    draw(Topology::Points, {at(0.5f, 0.5f, {1, 0, 0, 0.6f}), at(0.5f, 0.5f, {0, 1, 0, 0.6f})});
    EXPECT_THAT(color.at(0, 0), IsColor({0.24f, 0.6f, 0, 0.6f}));
}

TEST_F(Fragments, LogicOperationsReplaceBlendingAndObeyTheMask) {
    for (uint8_t table = 0; table < 16; ++table) {
        resize(1, 1, 1, Format::Rgba4444);
        color.set(0, 0, 0, {10 / 15.0f, 10 / 15.0f, 10 / 15.0f, 10 / 15.0f});
        state.color = {.blend = true, .logic = true, .logic_table = table, .write_mask = 0b1001};
        fill({12 / 15.0f, 12 / 15.0f, 12 / 15.0f, 12 / 15.0f});
        EXPECT_EQ(color.word(0, 0), table * 0x1001u + 0x0AA0);
    }
}

TEST_F(Fragments, FogMixesTheClampedColourButNotAlpha) {
    state.color.fog_color = {0, 1, 0.5f, 0};
    fragment_program.declared.writes_fog_factor = true;
    fragment_program.adjust = [](FragmentBatch& batch) {
        std::ranges::fill(batch.fog_factor.v, 0.25f);
    };
    fill({7, 0, 1, 0.4f});
    EXPECT_THAT(color.at(2, 2), IsColor({0.25f, 0.75f, 0.625f, 0.4f}));
}

TEST_F(Fragments, DrawsAndClearsStoreTheSameWordInEveryTargetFormat) {
    const std::pair<Format, uint32_t> cases[] = {{Format::Rgb565, 0xF9A0},
                                                 {Format::Rgba4444, 0xF309},
                                                 {Format::Argb4444, 0x9F30},
                                                 {Format::Rgba5551, 0xF981},
                                                 {Format::Argb1555, 0xFCC0},
                                                 {Format::Rgbx8888, 0xFF0033FF},
                                                 {Format::Rgba8888, 0x990033FF},
                                                 {Format::Bgra8888, 0x99FF3300},
                                                 {Format::Abgr8888, 0xFF330099},
                                                 {Format::Bgr888, 0xFF3300},
                                                 {Format::L8, 0xFF},
                                                 {Format::A8, 0x99}};
    constexpr Color kColor{1.5f, 0.2f, -1, 0.6f};
    for (const auto& [format, word] : cases) {
        resize(3, 3, 1, format);
        clear_color(color.image, {1, 1, 9, 9}, kColor, kAllChannels);
        EXPECT_EQ(color.word(2, 2), word);
        EXPECT_EQ(color.word(0, 2) | color.word(2, 0), 0u);
        fill(kColor);
        EXPECT_EQ(color.word(0, 2), word);
    }
}

TEST_F(Fragments, MaskedClearsKeepTheOtherBits) {
    clear_color(color.image, kEverywhere, kWhite, 0b0101);
    EXPECT_EQ(color.word(7, 7), 0x00FF00FFu);
    clear_depth_stencil(depth.image, kEverywhere, std::nullopt, 0xAB, 0x0F);
    EXPECT_EQ(depth.word(7, 7), 0xFFFFFF0Bu);
    clear_depth_stencil(depth.image, kEverywhere, -5, 0xFF, 0);
    EXPECT_EQ(depth.word(7, 7), 0x0000000Bu);
}

class Multisampling : public Scene {
protected:
    float resolved_red(int x, int y) {
        const Canvas result(color.image.format, color.image.width, color.image.height);
        resolve_samples(color.image, result.image);
        return result.at(x, y)[0];
    }
};

TEST_F(Multisampling, EdgesResolveToTheCoveredShare) {
    const struct {
        int samples;
        bool enabled;
        float edge, share;
    } cases[] = {{2, true, 1.5f, 0.5f},
                 {4, true, 1.25f, 0.25f},
                 {4, true, 1.75f, 0.75f},
                 {4, false, 1.25f, 0},
                 {4, false, 1.75f, 1}};
    for (const auto& row : cases) {
        resize(3, 3, row.samples);
        state.raster.multisample = row.enabled;
        draw(Topology::Triangles, {at(row.edge, -9), at(row.edge, 9), at(-9, 0)});
        EXPECT_EQ(resolved_red(0, 2), 1);
        EXPECT_NEAR(resolved_red(1, 2), row.share, 0.51 / 255);
        EXPECT_EQ(resolved_red(2, 2), 0);
    }
}

TEST_F(Multisampling, DepthIsTestedAtEachSample) {
    resize(1, 1, 4);
    state.depth_stencil.depth_test = true;
    fill({0, 0, 0, 1}, 0.5f);
    draw(Topology::Triangles,
         {at(0, -9, kWhite, 0.4f), at(0, 9, kWhite, 0.4f), at(4, 0, kWhite, 0.933f)});
    EXPECT_NEAR(resolved_red(0, 0), 0.75f, 0.51 / 255);  // the planes cross at x = 0.75
}

TEST_F(Multisampling, LinesAreRectangles) {
    resize(4, 4, 4);
    draw(Topology::Lines, {at(0, 2), at(4, 2)});
    EXPECT_NEAR(resolved_red(1, 1), 0.5f, 0.51 / 255);
    EXPECT_NEAR(resolved_red(1, 2), 0.5f, 0.51 / 255);
}

TEST_F(Multisampling, CoverageComesFromAlphaAndFromTheMask) {
    resize(1, 1, 4);
    state.coverage = {.alpha_to_coverage = true};
    fill({1, 1, 1, 0.75f});
    EXPECT_NEAR(resolved_red(0, 0), 0.75f, 0.51 / 255);

    resize(1, 1, 4);
    count_hits();
    state.coverage = {.sample_coverage = 0.25f};
    fill();
    EXPECT_NEAR(resolved_red(0, 0), 0.25f, 0.51 / 255);
    state.coverage.invert_sample_coverage = true;
    fill();
    EXPECT_EQ(hits(0) + hits(1) + hits(2) + hits(3), "1111");
}

}  // namespace
}  // namespace k17::gpu::test
