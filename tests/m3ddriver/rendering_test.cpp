// Fixed-function state, all the way to the screen.
#include <cmath>

#include "heap_watch.h"
#include "rig.h"

namespace k17::d3dm {
namespace {

using testing::ElementsAre;
using Op = StageOperation;
using Triple = std::array<float, 3>;

constexpr uint32_t kVertexColor = 0xC0604020, kVertexSpecular = 0x50102838, kTexel = 0x70A0D090,
                   kFactor = 0x30E08050;

struct Vertex {
    Triple position{0, 0, 0.5f};
    Triple normal{0, 0, -1};
    uint32_t diffuse = kVertexColor, specular = kVertexSpecular;
    float u = 0, v = 0;
};
constexpr uint32_t kFlags = kNormalFloat | kDiffuse | kSpecular | coordinate_sets(1);

// Sends every position to the middle of the target, with z in tenths.
constexpr Matrix kToMiddle{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.1f, 0, 0, 0, 0, 1};

struct Rendering : Rig {
    Rendering() { bind<Vertex>(kFlags, {{}}); }

    void combine(uint16_t stage, Op operation, uint32_t first, uint32_t second) {
        using enum StageState;
        device.set(stage, ColorOperation, operation).set(stage, AlphaOperation, operation);
        device.set(stage, ColorArgument1, first).set(stage, AlphaArgument1, first);
        device.set(stage, ColorArgument2, second).set(stage, AlphaArgument2, second);
    }
    d3dm_handle quadrants() { return device.make_texture(2, 2, {kRed, kGreen, kBlue, kWhite}); }
};

TEST_F(Rendering, StageOperationsFollowTheirFormulas) {
    const Vector a = unpacked(kTexel), b = unpacked(kFactor), c = unpacked(kVertexSpecular);
    const auto blend = [&](float share, int i) { return share * a[i] + (1 - share) * b[i]; };
    const std::pair<Op, std::function<float(int)>> formulas[] = {
        {Op::SelectArgument1, [&](int i) { return a[i]; }},
        {Op::SelectArgument2, [&](int i) { return b[i]; }},
        {Op::Modulate, [&](int i) { return a[i] * b[i]; }},
        {Op::Modulate2x, [&](int i) { return 2 * a[i] * b[i]; }},
        {Op::Modulate4x, [&](int i) { return 4 * a[i] * b[i]; }},
        {Op::Add, [&](int i) { return a[i] + b[i]; }},
        {Op::AddSigned, [&](int i) { return a[i] + b[i] - 0.5f; }},
        {Op::AddSigned2x, [&](int i) { return 2 * (a[i] + b[i] - 0.5f); }},
        {Op::Subtract, [&](int i) { return a[i] - b[i]; }},
        {Op::FirstUnsupported, [&](int i) { return a[i] - b[i]; }},  // the last one stays
        {Op::AddSmooth, [&](int i) { return a[i] + b[i] - a[i] * b[i]; }},
        {Op::BlendDiffuseAlpha, [&](int i) { return blend(unpacked(kVertexColor)[3], i); }},
        {Op::BlendTextureAlpha, [&](int i) { return blend(a[3], i); }},
        {Op::BlendFactorAlpha, [&](int i) { return blend(b[3], i); }},
        {Op::BlendTextureAlphaPremultiplied, [&](int i) { return a[i] + (1 - a[3]) * b[i]; }},
        {Op::MultiplyAdd, [&](int i) { return c[i] + a[i] * b[i]; }},
        {Op::Interpolate, [&](int i) { return blend(c[i], i); }},
        {Op::DotProduct3,
         [&](int) {
             float sum = 0;
             for (int i = 0; i < 3; ++i) sum += (2 * a[i] - 1) * (2 * b[i] - 1);
             return sum;
         }},
    };
    device.set(State::TextureFactor, kFactor)
        .set(0, StageState::Texture, device.make_texture(1, 1, {kTexel}))
        .set(0, StageState::ColorArgument0, kArgumentSpecular)
        .set(0, StageState::AlphaArgument0, kArgumentSpecular);
    for (const auto& [operation, formula] : formulas) {
        SCOPED_TRACE(int(operation));
        combine(0, operation, kArgumentTexture, kArgumentFactor);
        expect_point(each_lane(formula));
    }
}

TEST_F(Rendering, ModifiersAndStagesChainAcrossGaps) {
    const Vector d = unpacked(kVertexColor), f = unpacked(kFactor), s = unpacked(kVertexSpecular);
    device.set(State::TextureFactor, kFactor);  // stage 0 is off, having no texture
    combine(1, Op::Modulate, kArgumentCurrent | kArgumentComplement, kArgumentFactor);
    const Vector first = each_lane([&](int i) { return (i < 3 ? 1 - d[i] : d[3]) * f[i]; });
    expect_point(first);

    combine(3, Op::Modulate, kArgumentCurrent, kArgumentFactor | kArgumentModifiers);
    device.set(State::Specular, true);
    expect_point(each_lane([&](int i) { return first[i] * (1 - f[3]) + (i < 3 ? s[i] : 0); }));
}

// A colour that the vertex program left out would be whatever the draw before had interpolated.
TEST_F(Rendering, AStageNeverSeesTheColoursOfAnEarlierDraw) {
    combine(0, Op::SelectArgument1, kArgumentSpecular, kArgumentFactor);
    expect_point(unpacked(kVertexSpecular));
    device.set(State::Lighting, true);  // without highlights
    expect_point({0, 0, 0, 0});

    // A disabled half selects its first argument, whatever the other half reads.
    device.set(State::Lighting, false).set(State::TextureFactor, kFactor);
    device.set(0, StageState::ColorOperation, Op::SelectArgument2)
        .set(0, StageState::AlphaOperation, Op::Disable);
    Vector expected = unpacked(kFactor);
    expected[3] = unpacked(kVertexSpecular)[3];
    expect_point(expected);
}

TEST_F(Rendering, FogModesFollowTheirFormulas) {
    using enum FogMode;
    constexpr float kDensity = 0.2f, kDepth = 4, kRange = 5, kClipDepth = 0.4f;
    const struct {
        FogMode vertex, pixel;
        bool range;
        float start, end, factor;
    } cases[] = {
        {None, None, false, 0, 1, unpacked(kVertexSpecular)[3]},
        {Exponential, None, false, 0, 1, std::exp(-kDensity * kDepth)},
        {Exponential, None, true, 0, 1, std::exp(-kDensity * kRange)},
        {ExponentialSquared, None, false, 0, 1, std::exp(-0.64f)},
        {ExponentialSquared, None, true, 0, 1, std::exp(-1.0f)},
        {Linear, None, false, 1, 11, 0.7f},
        {Linear, None, true, 1, 11, 0.6f},
        {Linear, None, false, 1, 2, 0},
        {None, Exponential, false, 0, 1, std::exp(-kDensity * kClipDepth)},
        {None, ExponentialSquared, false, 0, 1, std::exp(-0.0064f)},
        {None, Linear, false, 0.2f, 0.7f, 0.6f},
        {None, Linear, false, 0.5f, 0.7f, 1},
        {None, Linear, false, 0.1f, 0.3f, 0},
        {Linear, Linear, false, 0.1f, 0.3f, 1},
    };
    const auto expect_factor = [&](float factor) {
        const Vector color = unpacked(kVertexColor), fog = unpacked(kTexel);
        expect_point(each_lane([&](int i) { return std::lerp(fog[i], color[i], factor); }));
    };
    bind<Vertex>(kFlags, {{{3, 0, kDepth}}});
    device.set_transform(kProjection, kToMiddle);
    device.set(State::Fog, true).set(State::FogColor, kTexel).set(State::FogDensity, kDensity);
    for (const auto& row : cases) {
        SCOPED_TRACE(&row - cases);
        device.set(State::VertexFogMode, row.vertex).set(State::PixelFogMode, row.pixel);
        device.set(State::RangeFog, row.range).set(State::FogStart, row.start);
        device.set(State::FogEnd, row.end);
        expect_factor(row.factor);
    }
    // In perspective the distance is 1 / w, which is a quarter here.
    device.set_transform(kProjection, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.5f, 1, 0, 0, 0, 0});
    device.set(State::VertexFogMode, None);
    expect_factor(0.25f);
    device.set(State::Fog, false);
    expect_factor(1);
}

float dot(const Triple& a, const Triple& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Triple minus(const Triple& a, const Triple& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Triple unit(const Triple& a) {
    const float length = std::sqrt(dot(a, a));
    return {a[0] / length, a[1] / length, a[2] / length};
}

struct LightingCase {
    std::vector<d3dm_light> lights;
    bool specular = false, local_viewer = true, normalize = true, vertex_colors = false;
};

// The textbook equation, in a world whose viewer stands at `eye` and looks along z.
Vector lit_color(const LightingCase& row, d3dm_material material, const Vector& ambient,
                 const Triple& position, Triple normal, const Triple& eye) {
    if (row.vertex_colors) {
        material.diffuse = unpacked(kVertexColor);
        material.specular = unpacked(kVertexSpecular);
    }
    if (row.normalize) normal = unit(normal);
    const Triple view = row.local_viewer ? unit(minus(position, eye)) : Triple{0, 0, 1};
    return each_lane([&](int i) {
        if (i == 3) return material.diffuse[3];
        float sum = material.ambient[i] * ambient[i];
        for (const d3dm_light& light : row.lights) {
            const bool point = light.type == LightType::Point;
            const Triple offset =
                point ? minus(light.position, position) : minus({}, light.direction);
            const float d = std::sqrt(dot(offset, offset));
            if (point && d > light.range) continue;
            const auto [a0, a1, a2] = light.attenuation;
            const float cosine = std::max(dot(normal, unit(offset)), 0.0f);
            const float glint = std::max(dot(normal, unit(minus(unit(offset), view))), 0.0f);
            float terms = material.ambient[i] * light.ambient[i] +
                          material.diffuse[i] * light.diffuse[i] * cosine;
            if (row.specular && cosine > 0)
                terms += material.specular[i] * light.specular[i] * std::pow(glint, material.power);
            sum += point ? terms / (a0 + a1 * d + a2 * d * d) : terms;
        }
        return sum;
    });
}

TEST_F(Rendering, LightsFollowTheLightingEquation) {
    const d3dm_light sun{LightType::Directional,
                         {0.6f, 0.5f, 0.4f},
                         {0.5f, 0.7f, 0.9f},
                         {0.1f, 0.05f, 0},
                         {},
                         {1, -1, 4}};
    const d3dm_light lamp{LightType::Point,
                          {0.3f, 0.9f, 0.6f},
                          {0.9f, 0.6f, 0.3f},
                          {0.2f, 0.3f, 0.1f},
                          {0, 2, -1},
                          {},
                          10,
                          {1, 0.3f, 0.2f}};
    d3dm_light behind = sun, distant = lamp, dim = lamp;
    behind.direction = {0, 0, -1};
    distant.range = 1;
    dim.attenuation[0] = 15;
    const LightingCase cases[] = {
        {{}},
        {{sun}},
        {{lamp}},
        {{distant}, true},
        {{sun}, true},
        {{sun}, true, false},
        {{behind, lamp}, true},
        {{sun, lamp}, true, true, false},
        {{sun, lamp}, true, true, true, true},
        {{lamp}, false, true, true, true},
        {std::vector(kLightCount, dim), true},
    };
    const d3dm_material material{
        {0.8f, 0.7f, 0.6f, 0.5f}, {0.3f, 0.4f, 0.5f}, {0.4f, 0.3f, 0.2f}, 5};
    device.add(MaterialRecord{material, Format::Float}).set_transform(kProjection, kToMiddle);
    // The world doubles x, which halves it in the normal. The view, in fixed point, steps back
    // by 2.
    device.set_transform(kWorld, {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1});
    constexpr int32_t kOne = 65536;
    const std::array view{kOne, 0, 0, 0, 0, kOne, 0, 0, 0, 0, kOne, 0, 0, 0, 2 * kOne, kOne};
    device.add(d3dm_transform{kView, std::bit_cast<Matrix>(view), Format::Fixed});
    bind<Vertex>(kFlags, {{{0.5f, 0.5f, 1}, {-0.4f, 0.3f, -0.8f}}});
    device.set(State::Lighting, true).set(State::Ambient, 0x204060);

    for (const LightingCase& row : cases) {
        SCOPED_TRACE(&row - cases);
        for (uint32_t i = 0; i < kLightCount; ++i) device.add(LightRecord{i, LightAction::Disable});
        for (uint32_t i = 0; i < row.lights.size(); ++i) device.set_light(i, row.lights[i]);
        device.set(State::Specular, row.specular).set(State::LocalViewer, row.local_viewer);
        device.set(State::NormalizeNormals, row.normalize)
            .set(State::ColorVertex, row.vertex_colors);
        expect_point(lit_color(row, material, unpacked(0x204060), {1, 0.5f, 2},
                               {-0.2f, 0.3f, -0.8f}, {0, 0, -2}));
    }
}

TEST_F(Rendering, TexturesSurviveOtherStatesAndRepeatedStatesAllocateNothing) {
    const d3dm_handle texture = device.make_texture(1, 1, {kTexel});
    const Vector texel = unpacked(kTexel), color = unpacked(kVertexColor);
    device.set_light(
        0, {.type = LightType::Directional, .diffuse = {1, 0.5f, 0}, .direction = {0, 0, 1}});
    for (int round = 0; round < 2; ++round) {
        test::HeapWatch heap;
        for (const bool lit : {false, true}) {
            const Vector light = lit ? Vector{1, 0.5f, 0, 1} : Vector{1, 1, 1, 1};
            device.set(State::Lighting, lit).set(0, StageState::Texture, texture);
            expect_point(
                each_lane([&](int i) { return texel[i] * (i < 3 ? color[i] * light[i] : 1); }));
            device.set(0, StageState::Texture, 0);
            expect_point(each_lane([&](int i) { return color[i] * light[i]; }));
        }
        EXPECT_EQ(heap.requests > 0, round == 0);
    }
}

TEST_F(Rendering, CoordinatesAreChosenGeneratedTransformedAndProjected) {
    struct TwoSets {
        Triple position{3, -1, 4}, normal{0.6f, -0.8f, 0};
        Triple first{0.3f, 0.3f, 0.5f};
        int32_t second[2]{0x4000, 0xC000};
    };
    bind<TwoSets>(kNormalFloat | coordinate_sets(2) | coordinate_size(0, 3) | fixed_coordinates(1),
                  {{}});
    device.set_transform(kProjection, kToMiddle).set(0, StageState::Texture, quadrants());
    device.set(0, StageState::AddressU, AddressMode::Clamp)
        .set(0, StageState::AddressV, AddressMode::Clamp);
    const auto expect = [&](auto coordinates, uint32_t color) {
        SCOPED_TRACE(uint32_t(coordinates));
        device.set(0, StageState::CoordinateIndex, coordinates);
        expect_point(unpacked(color));
    };
    expect(0, kRed);
    expect(1, kBlue);
    expect(Generation::EyeNormal, kGreen);    // 0.8, 0.1
    expect(Generation::EyePosition, kGreen);  // 3, -1
    expect(Generation::Reflection, kBlue);    // the direction (3, -1, 4) becomes (-0.12, 3.16, 4)
    device.set(0, StageState::TransformFlags, 3 | kTransformProjected);
    expect(0, kWhite);
    device.set(0, StageState::TransformFlags, 2);
    device.set_transform(kTextureTransform, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.4f, 0, 0, 1});
    expect(0, kGreen);
    device.set_transform(kTextureTransform, {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    expect(Generation::EyeNormal, kBlue);
}

struct Corner {
    float x, y, z, inverse_w;
    uint32_t color;
    float u = 0, v = 0;
};
constexpr uint32_t kCornerFlags = kWindowPositionFloat | kDiffuse | coordinate_sets(1);

std::vector<Corner> band(float left, float right, float z, uint32_t color) {
    return {{left, 0, z, 1, color, 0, 0},
            {right, 0, z, 1, color, 1, 0},
            {left, 8, z, 1, color, 0, 1},
            {right, 8, z, 1, color, 1, 1}};
}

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
    device.set(State::ColorWrite, 0b0011);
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

TEST_F(Rendering, IndicesBeyondTheStreamReadNothingOutsideIt) {
    device.add(IndexBufferRecord{device.make_indices<uint32_t>({0, 0x10000, ~0u})}).begin_scene();
    device.add(DrawIndexedRecord{Primitive::Triangles, 0, 1, 0, 1});
    EXPECT_EQ(device.submit(), S_OK);
}

TEST_F(Rendering, IndexedFlatShadingKeepsTheTextureSmooth) {
    std::vector<Corner> corners = band(0, 8, 0, kBlack);
    corners[3].color = 0xFF808080;
    bind(kCornerFlags, corners);
    device.set(0, StageState::Texture, quadrants()).set(State::ShadeMode, ShadeMode::Flat);
    for (const d3dm_handle indices : {device.make_indices<uint16_t>({9, 3, 2, 0, 3, 0, 1}),
                                      device.make_indices<uint32_t>({9, 3, 2, 0, 3, 0, 1})}) {
        device.clear(kBlack).add(IndexBufferRecord{indices}).begin_scene();
        device.add(DrawIndexedRecord{Primitive::Triangles, 0, 4, 1, 2}).end_scene();
        ASSERT_EQ(device.present().submit(), S_OK);
        EXPECT_THAT(screen(3, 1, 3, 1), ElementsAre(0xFF800000, 0xFF008000, 0xFF008000));
        EXPECT_THAT(screen(1, 6, 1, 1), ElementsAre(0xFF000080));
    }
}

TEST_F(Rendering, ProcessedVerticesAreStoredInFixedPoint) {
    using Words = std::array<uint32_t, 8>;
    constexpr uint32_t kOne = 65536, kUntouched = 77;
    struct Source {
        Triple position;
        uint32_t specular;
        float u, v;
    };
    // The world halves everything; x lands on 1.5 of 8 pixels, and the second vertex outside.
    bind<Source>(kSpecular | coordinate_sets(1),
                 {{}, {{-1.25f, 1, 0.5f}, kVertexSpecular, 1.5f, 0.25f}, {{4, 0, 0}}});
    device.set_transform(kWorld, {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1});
    device.set(0, StageState::TransformFlags, 2);
    for (const bool clipping : {false, true}) {
        std::vector<Words> vertices(3);
        for (Words& vertex : vertices) vertex.fill(kUntouched);
        const d3dm_handle target = device.make_vertices(
            kWindowPositionFixed | kDiffuse | kSpecular | coordinate_sets(1) | fixed_coordinates(0),
            vertices);
        device.set(State::Clipping, clipping).add(ProcessVerticesRecord{1, 1, 2, target});
        ASSERT_EQ(device.submit(), S_OK);
        const auto* stored = static_cast<const Words*>(runtime.lock(target).locked.address);
        EXPECT_EQ(stored[0], vertices[0]);
        EXPECT_THAT(stored[1], ElementsAre(98304, 2 * kOne, kOne / 4, kOne, kUntouched,
                                           kVertexSpecular, 98304, kOne / 4));
        EXPECT_EQ(stored[2][0], (clipping ? 2 : 12) * kOne);
    }
}

TEST_F(Rendering, ProcessedVerticesAreLitAndCanBeDrawn) {
    const d3dm_handle target = device.make_vertices(
        kWindowPositionFloat | kDiffuse | coordinate_sets(1), std::vector<Corner>(1));
    device.set(0, StageState::Texture, device.make_texture(1, 1, {0xFFFF00FF}));
    device.set_light(
        0, {.type = LightType::Directional, .diffuse = {2, 2, 2}, .direction = {0, 0, 1}});
    device.set(State::Lighting, true).add(ProcessVerticesRecord{0, 0, 1, target});
    device.set(State::Lighting, false).add(VertexStreamRecord{0, target});
    expect_point(unpacked(0xFFC00040));  // the stage, off while processing, is on again
}

TEST_F(Rendering, AFailedAllocationFailsOnlyThatDraw) {
    device.set(0, StageState::Texture, device.make_texture(1, 1, {kWhite}));
    int failures = 0;
    for (;; ++failures) {
        test::HeapWatch heap;
        heap.failing_request = failures + 1;
        if (frame() == S_OK) break;
        ASSERT_EQ(screen(kSize / 2, kSize / 2, 1, 1)[0], kBlack);
    }
    EXPECT_GT(failures, 10);
    expect_point(unpacked(kVertexColor | kBlack));
}

}  // namespace
}  // namespace k17::d3dm
