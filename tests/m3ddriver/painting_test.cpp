// Primitives in window coordinates: the pixels that they cover, and what the render states and
// mipmaps make of them.
#include "rendering.h"

namespace k17::d3dm {
namespace {

using testing::ElementsAre;

struct Painting : Rendering {
    void paint(const std::vector<Corner>& corners, Primitive primitive = Primitive::TriangleStrip,
               uint32_t count = 2) {
        bind(kCornerFlags, corners);
        device.begin_scene().add(DrawRecord{primitive, 0, count}).end_scene();
    }
    Pixels shown_row(int y) {
        EXPECT_EQ(device.present().submit(), S_OK);
        return screen(0, y, kSize, 1);
    }
    // '#' for each pixel that is not black.
    std::string coverage(int y) {
        std::string marks;
        for (const uint32_t pixel : shown_row(y)) marks += pixel == kBlack ? '.' : '#';
        return marks;
    }
};

TEST_F(Painting, RenderStatesReachTheBackEnd) {
    device.clear(kBlack, 0.5f, 1);
    paint(band(0, 2, 0.25f, kRed));
    paint(band(1, 3, 0.4f, kGreen));  // behind the red
    device.set(State::CullMode, CullMode::Clockwise);
    paint(band(0, 8, 0, kWhite));
    device.set(State::CullMode, CullMode::None).set(State::DepthTest, false);
    device.set(State::AlphaTest, true).set(State::AlphaCompare, Compare::Greater);
    device.set(State::AlphaReference, 0x40).set(State::Blend, true);
    device.set(State::SourceBlend, BlendFactor::SourceAlpha)
        .set(State::DestinationBlend, BlendFactor::One);
    paint(band(0, 8, 1, 0x40FFFFFF));
    paint(band(2, 4, 1, 0x800000FF));
    device.set(State::Blend, false).set(State::Stencil, true).set(State::StencilReference, 1);
    device.set(State::StencilCompare, Compare::Equal)
        .set(State::StencilPass, StencilOperation::Zero);
    paint(band(4, 5, 1, kBlue));
    device.set(State::ColorWrite, kWriteRed | kWriteGreen);
    paint(band(4, 6, 1, kWhite));
    ASSERT_EQ(device.present().submit(), S_OK);
    EXPECT_THAT(screen(0, 3, 7, 1),
                ElementsAre(kRed, kRed, 0xFF00FF80, 0xFF000080, kBlue, 0xFFFFFF00, kBlack));
}

TEST_F(Painting, MipmapsOfEveryFormatAreChosenByScaleAndBias) {
    constexpr uint32_t kLevelColors[] = {kRed, kGreen, kBlue};
    for (const Format format :
         {Format::A8R8G8B8, Format::R5G6B5, Format::A1R5G5B5, Format::A4R4G4B4}) {
        SCOPED_TRACE(int(format));
        for (uint32_t level = 0; level < 3; ++level) {
            const auto created = device.create({.kind = ResourceKind::TextureLevel,
                                                .format = format,
                                                .width = 16u >> level,
                                                .height = 16u >> level,
                                                .level = level,
                                                .level_count = 3});
            device.add(ColorFillRecord{kLevelColors[level], created.object, {0, 0, 16, 16}});
            if (level == 0) device.set(0, StageState::Texture, created.object);
        }
        // Sixteen texels over eight pixels is level 1.
        for (const auto& [filter, bias, color] : {std::tuple{Filter::None, 0.0f, kRed},
                                                  {Filter::Point, 0.0f, kGreen},
                                                  {Filter::Point, -1.0f, kRed},
                                                  {Filter::Point, 5.0f, kBlue},
                                                  {Filter::Linear, 0.25f, 0xFF00BF40}}) {
            device.set(0, StageState::MipFilter, filter).set(0, StageState::LodBias, bias);
            paint(band(0, 8, 0, kWhite));
            EXPECT_EQ(shown_row(3)[3], color) << bias;
        }
    }
}

TEST_F(Painting, AStageWrapsTheShortWayRoundOnlyWhenAsked) {
    std::vector<Corner> corners = band(0, 8, 0, kWhite);
    for (Corner& corner : corners) {
        corner.u = corner.x == 0 ? 0.7f : 0.1f;
        corner.v = 0.25f;
    }
    combine(2, Op::Modulate, kArgumentTexture, kArgumentCurrent);
    device.set(2, StageState::Texture, quadrants()).set(2, StageState::CoordinateIndex, 0);
    device.set(State::Specular, true).set(State::Wrap0, 1);
    paint(corners);
    EXPECT_EQ(shown_row(3)[4], kRed);  // u is 0.4
    device.set(State::Wrap2, 1);
    paint(corners);
    EXPECT_EQ(shown_row(3)[4], kGreen);  // 0.9
}

TEST_F(Painting, EachAxisHasItsOwnAddressMode) {
    // Coordinates of 1.25: wrapped they read the first texel of their axis, clamped or mirrored the
    // last. An unknown mode wraps.
    using enum AddressMode;
    std::vector<Corner> corners = band(0, 8, 0, kWhite);
    for (Corner& corner : corners) corner.u = corner.v = 1.25f;
    combine(0, Op::SelectArgument1, kArgumentTexture, kArgumentCurrent);
    device.set(0, StageState::Texture, quadrants());
    const struct {
        AddressMode u, v;
        uint32_t color;
    } cases[] = {
        {Wrap, Wrap, kRed},      {Clamp, Wrap, kGreen},          {Wrap, Clamp, kBlue},
        {Clamp, Clamp, kWhite},  {Mirror, Wrap, kGreen},         {Wrap, Mirror, kBlue},
        {Clamp, Mirror, kWhite}, {AddressMode{4}, Clamp, kBlue}, {Clamp, AddressMode{0}, kGreen}};
    for (const auto& [u, v, color] : cases) {
        device.set(0, StageState::AddressU, u).set(0, StageState::AddressV, v);
        paint(corners);
        EXPECT_EQ(shown_row(3)[3], color) << uint32_t(u) << " " << uint32_t(v);
    }
}

TEST_F(Painting, BlendFactorsOutsideTheListCountAsOne) {
    // Half-transparent red added onto blue by the source factor alone.
    constexpr uint32_t kHalfRed = 0x80FF0000;
    const struct {
        uint32_t factor;
        uint32_t color;
    } cases[] = {
        {uint32_t(BlendFactor::One), 0xFFFF00FF},
        {uint32_t(BlendFactor::SourceAlpha), 0xFF8000FF},
        // The last of the list: min(source alpha, 1 - destination alpha) of opaque blue is 0.
        {uint32_t(BlendFactor::SourceAlphaSaturated), kBlue},
        {uint32_t(BlendFactor::SourceAlphaSaturated) + 1, 0xFFFF00FF},
        {uint32_t(BlendFactor::Zero) - 1, 0xFFFF00FF},
        {0xFFFFFFFF, 0xFFFF00FF},
    };
    device.set(State::DepthTest, false).set(State::Blend, true);
    device.set(State::DestinationBlend, BlendFactor::One);
    for (const auto& [factor, color] : cases) {
        device.clear(kBlue, 1, 0).set(State::SourceBlend, factor);
        paint(band(0, 8, 0, kHalfRed));
        EXPECT_EQ(shown_row(3)[3], color) << factor;
    }
}

TEST_F(Painting, PrimitivesAndFillModesCoverTheirPixels) {
    using enum Primitive;
    const struct {
        Primitive primitive;
        uint32_t count;
        FillMode fill;
        bool last_pixel;
        const char *top, *middle;
    } cases[] = {
        {Points, 4, FillMode::Solid, true, ".#....#.", "........"},
        {Lines, 1, FillMode::Solid, true, ".######.", "........"},
        {Lines, 1, FillMode::Solid, false, ".#####..", "........"},
        {LineStrip, 2, FillMode::Solid, false, ".######.", "......#."},
        {Fan, 2, FillMode::Solid, true, ".#####..", ".#####.."},
        {Triangles, 1, FillMode::Wireframe, true, ".######.", "...#..#."},
        {Triangles, 1, FillMode::Point, true, ".#....#.", "........"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(&row - cases);
        device.clear(kBlack).set(State::FillMode, row.fill).set(State::LastPixel, row.last_pixel);
        paint({{1, 1, 0, 1, kRed}, {6, 1, 0, 1, kRed}, {6, 6, 0, 1, kRed}, {1, 6, 0, 1, kRed}},
              row.primitive, row.count);
        EXPECT_EQ(coverage(1), row.top);
        EXPECT_EQ(coverage(3), row.middle);
    }
}

// The three points of a triangle are shaded in one batch, each by its own planes.
TEST_F(Painting, EachPointOfAPointFilledTriangleTakesItsCornersColour) {
    device.clear(kBlack).set(State::FillMode, FillMode::Point);
    paint({{1, 1, 0, 1, kRed}, {6, 1, 0, 1, kGreen}, {6, 6, 0, 1, kBlue}}, Primitive::Triangles, 1);
    ASSERT_EQ(device.present().submit(), S_OK);
    EXPECT_THAT(screen(1, 1, 1, 1), ElementsAre(kRed));
    EXPECT_THAT(screen(6, 1, 1, 1), ElementsAre(kGreen));
    EXPECT_THAT(screen(6, 6, 1, 1), ElementsAre(kBlue));
}

TEST_F(Painting, DepthBiasIsAShareOfTheRangeInEveryFormat) {
    for (const Format format : {Format::D16, Format::D24X8, Format::D24S8}) {
        const auto depth = device.create(
            {.kind = ResourceKind::DepthStencil, .format = format, .width = 8, .height = 8});
        device.add(RenderTargetRecord{device.back_buffer, depth.object});
        device.clear(kBlack, 0.5f).set(State::DepthBias, -0.1f);
        paint(band(0, 4, 0.59f, kRed));
        paint(band(4, 8, 0.61f, kRed));
        EXPECT_EQ(coverage(3), "####....") << int(format);
    }
}

TEST_F(Painting, AViewportConfinesFixedPointVerticesInAnOpaqueOffscreenTarget) {
    constexpr int32_t kOne = 65536;
    const d3dm_handle target =
        device.make_surface(kSize, kSize, Format::R5G6B5, kUsageRenderTarget);
    device.add(RenderTargetRecord{target}).add(d3dm_viewport{4, 2, 2, 3, 0, 1});
    device.set(State::Blend, true).set(State::SourceBlend, BlendFactor::DestinationAlpha);
    device.add(MaterialRecord{{.diffuse = std::bit_cast<Vector>(std::array{0, kOne, 0, kOne})},
                              Format::Fixed});
    bind<int32_t>(kPositionFixed,
                  {-2 * kOne, -2 * kOne, 0, -2 * kOne, 9 * kOne, 0, 9 * kOne, -2 * kOne, 0});
    device.clear(kBlack).begin_scene().add(DrawRecord{Primitive::Triangles, 0, 1}).end_scene();
    device.add(PresentRecord{target, {3, 1, 7, 3}, {0, 0, 4, 2}});
    ASSERT_EQ(device.submit(), S_OK);
    EXPECT_THAT(screen(0, 0, 4, 2),
                ElementsAre(kBlack, kBlack, kBlack, kBlack, kBlack, kGreen, kGreen, kBlack));
}

}  // namespace
}  // namespace k17::d3dm
