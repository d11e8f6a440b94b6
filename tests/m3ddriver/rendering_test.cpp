// Fixed-function state, all the way to the screen.
#include <cmath>

#include "context.h"
#include "heap_watch.h"
#include "rendering.h"

namespace k17::d3dm {
namespace {

// Tests of what the caches keep have nothing to test while a test run turns the caches off.
bool caches_bypassed(const Device& device) {
    const Bypass& bypass = device.context->bypass;
    return bypass.pixel_cache || bypass.vertex_cache || bypass.vertex_links;
}

using testing::ElementsAre;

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
    // A mode that is none of the formulas fogs nothing, whatever the draw before it left.
    constexpr auto kNoFormula = static_cast<FogMode>(4);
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
        {kNoFormula, None, false, 1, 2, 1},
        {None, Exponential, false, 0, 1, std::exp(-kDensity * kClipDepth)},
        {None, ExponentialSquared, false, 0, 1, std::exp(-0.0064f)},
        {None, Linear, false, 0.2f, 0.7f, 0.6f},
        {None, Linear, false, 0.5f, 0.7f, 1},
        {None, Linear, false, 0.1f, 0.3f, 0},
        {None, kNoFormula, false, 0.1f, 0.3f, 1},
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
    // So it is with a constant w other than 1: a half here.
    device.set_transform(kProjection, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.1f, 0, 0, 0, 0, 2});
    device.set(State::FogStart, 0.0f).set(State::FogEnd, 1.0f);
    expect_factor(0.5f);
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

// A frame that changes nothing reuses the programs, constants and masks of the one before. Each row
// changes one piece of state between two frames, and the second must show it.
TEST_F(Rendering, EveryChangeOfStateBetweenDrawsIsDrawn) {
    d3dm_material material{{0.8f, 0.7f, 0.6f, 0.5f}, {0.3f, 0.4f, 0.5f}, {}, 5};
    d3dm_light sun{.type = LightType::Directional,
                   .diffuse = {0.6f, 0.5f, 0.4f},
                   .ambient = {0.1f, 0.05f, 0},
                   .direction = {1, -1, 4}};
    uint32_t ambient = 0x204060, factor = kFactor;
    Triple normal{-0.4f, 0.3f, -0.8f};
    bool lit = true, lights_on = true, off_middle = false, factor_stage = false;
    float view_scale = 1;  // of x
    constexpr Matrix kToLeft{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.1f, 0, -0.9f, 0, 0, 1};
    constexpr d3dm_viewport kWhole{0, 0, kSize, kSize, 0, 1}, kCorner{0, 0, 2, 2, 0, 1};

    const auto expected = [&]() -> Vector {
        if (off_middle) return {0, 0, 0, 1};
        if (factor_stage) return unpacked(factor);
        if (!lit) return unpacked(kVertexColor);
        LightingCase row;
        d3dm_light seen = sun;  // from the eye
        seen.direction[0] *= view_scale;
        if (lights_on) row.lights = {seen};
        return lit_color(row, material, unpacked(ambient), {0, 0, 1}, normal, {});
    };
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"nothing", [] {}},
        {"nothing again", [] {}},
        {"material",
         [&] {
             material.diffuse = {0.2f, 0.9f, 0.4f, 0.7f};
             device.add(MaterialRecord{material, Format::Float});
         }},
        {"ambient colour", [&] { device.set(State::Ambient, ambient = 0x806040); }},
        {"light colour",
         [&] {
             sun.diffuse = {0.9f, 0.2f, 0.7f};
             device.set_light(0, sun);
         }},
        {"light direction",
         [&] {
             sun.direction = {-1, 2, 3};
             device.set_light(0, sun);
         }},
        {"world",
         [&] {
             device.set_transform(kWorld, {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
             normal = {-0.2f, 0.3f, -0.8f};
         }},
        {"view",
         [&] {
             device.set_transform(kView, {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
             normal = {-0.1f, 0.3f, -0.8f};
             view_scale = 2;
         }},
        {"light off",
         [&] {
             device.add(LightRecord{0, LightAction::Disable});
             lights_on = false;
         }},
        {"light on",
         [&] {
             device.add(LightRecord{0, LightAction::Enable});
             lights_on = true;
         }},
        {"lighting off", [&] { device.set(State::Lighting, lit = false); }},
        {"projection away",
         [&] {
             device.set_transform(kProjection, kToLeft);
             off_middle = true;
         }},
        {"projection back",
         [&] {
             device.set_transform(kProjection, kToMiddle);
             off_middle = false;
         }},
        {"viewport away",
         [&] {
             device.add(kCorner);
             off_middle = true;
         }},
        {"viewport back",
         [&] {
             device.add(kWhole);
             off_middle = false;
         }},
        {"stage reads the factor",
         [&] {
             combine(0, Op::SelectArgument1, kArgumentFactor, kArgumentFactor);
             factor_stage = true;
         }},
        {"factor", [&] { device.set(State::TextureFactor, factor = 0xFF336699); }},
        {"a second device draws between",
         [&] {
             Device other(runtime, {kSize, kSize});
             other.add(VertexStreamRecord{0, other.make_vertices<Vertex>(kFlags, {{}})});
             other.set(State::TextureFactor, 0xFF00FF00)
                 .set(0, StageState::ColorOperation, Op::SelectArgument1);
             other.set(0, StageState::ColorArgument1, kArgumentFactor);
             other.set_transform(kProjection, kToLeft).begin_scene();
             other.add(DrawRecord{Primitive::Points, 0, 1}).end_scene();
             EXPECT_EQ(other.submit(), S_OK);
         }},
        {"stage back to the diffuse colour",
         [&] {
             combine(0, Op::SelectArgument1, kArgumentDiffuse, kArgumentDiffuse);
             factor_stage = false;
         }},
        {"lighting on", [&] { device.set(State::Lighting, lit = true); }},
    };
    device.add(MaterialRecord{material, Format::Float}).set_transform(kProjection, kToMiddle);
    device.set(State::Lighting, true).set(State::Ambient, ambient).set_light(0, sun);
    device.set(State::Specular, false).set(State::ColorVertex, false);
    device.set(State::NormalizeNormals, true).set(State::TextureFactor, factor);
    bind<Vertex>(kFlags, {{{0, 0, 1}, normal}});
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        change();
        expect_point(expected());
    }
}

// Resources written, destroyed or bound anew between two frames that are otherwise alike must show
// in the second frame.
TEST_F(Rendering, ResourcesChangedBetweenDrawsAreDrawn) {
    constexpr uint32_t kNewTexel = 0xFF20C040, kNewColor = 0xFF8040C0;
    // The stage's defaults: colours modulated, the texel's alpha.
    const auto modulated = [](uint32_t texel, uint32_t color) {
        const Vector a = unpacked(texel), b = unpacked(color);
        return each_lane([&](int i) { return i < 3 ? a[i] * b[i] : a[i]; });
    };
    const d3dm_handle stream = device.make_vertices(kFlags, std::vector<Vertex>{{}});
    d3dm_handle texture = device.make_texture(1, 1, {kTexel});
    device.set(State::Lighting, false).add(VertexStreamRecord{0, stream});
    device.set(0, StageState::Texture, texture);
    expect_point(modulated(kTexel, kVertexColor));
    expect_point(modulated(kTexel, kVertexColor));

    ASSERT_EQ(runtime.write_pixels(texture, {0, 0, 1, 1}, std::as_bytes(std::span(&kNewTexel, 1))),
              S_OK);
    expect_point(modulated(kNewTexel, kVertexColor));

    Vertex repainted;
    repainted.diffuse = kNewColor;
    ASSERT_EQ(runtime.write_buffer(stream, std::as_bytes(std::span(&repainted, 1))), S_OK);
    expect_point(modulated(kNewTexel, kNewColor));

    // A stage whose texture is destroyed while bound draws as if it had none.
    ASSERT_EQ(runtime.destroy(texture), S_OK);
    expect_point(unpacked(kNewColor));
    expect_point(unpacked(kNewColor));

    texture = device.make_texture(1, 1, {kTexel});
    device.set(0, StageState::Texture, texture);
    expect_point(modulated(kTexel, kNewColor));
    ASSERT_EQ(runtime.destroy(texture), S_OK);
    expect_point(unpacked(kNewColor));

    // Vertices processed between two frames bind programs and constants of their own.
    const d3dm_handle processed = device.make_vertices(
        kWindowPositionFloat | kDiffuse | coordinate_sets(1), std::vector<Corner>(1));
    device.set(State::Lighting, true).add(ProcessVerticesRecord{0, 0, 1, processed});
    device.set(State::Lighting, false);
    ASSERT_EQ(device.submit(), S_OK);
    expect_point(unpacked(kNewColor));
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
        EXPECT_EQ(heap.requests > 0, round == 0 || caches_bypassed(device));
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

// Over 256 pixel states beside one vertex state, each drawn once: more programs than a full heap
// spares.
void draw_many_states(Rendering& test) {
    constexpr Op kOperations[] = {Op::SelectArgument1, Op::SelectArgument2, Op::Modulate,
                                  Op::Modulate2x,      Op::Modulate4x,      Op::Add,
                                  Op::AddSigned,       Op::AddSigned2x,     Op::Subtract};
    int states = 0;
    for (const Op second : {Op::Modulate, Op::Add, Op::Subtract, Op::SelectArgument1}) {
        for (const Op color : kOperations) {
            for (const Op alpha : kOperations) {
                test.combine(0, color, kArgumentDiffuse, kArgumentDiffuse);
                test.device.set(0, StageState::AlphaOperation, alpha);
                test.combine(1, second, kArgumentCurrent, kArgumentCurrent);
                ASSERT_EQ(test.frame(), S_OK) << states;
                ++states;
            }
        }
    }
    ASSERT_GT(states, 256);
}

// The pixel programs fill the heap; the next vertex program must still be made.
TEST_F(Rendering, AFullHeapEmptiesWhicheverCacheHoldsIt) {
    if (caches_bypassed(device)) GTEST_SKIP() << "the caches are bypassed";
    test::HeapWatch heap;
    draw_many_states(*this);
    heap.most_live = heap.live.size();
    combine(0, Op::SelectArgument1, kArgumentDiffuse, kArgumentDiffuse);
    device.set(1, StageState::ColorOperation, Op::Disable)
        .set(1, StageState::AlphaOperation, Op::Disable);
    device.set_transform(kWorld, kToMiddle);  // a vertex program of its own
    expect_point(unpacked(kVertexColor));
}

// Emptying the caches gives memory and nothing else, so a state that cannot be drawn keeps them.
TEST_F(Rendering, AStateThatCannotBeDrawnEmptiesNoCache) {
    if (caches_bypassed(device)) GTEST_SKIP() << "the caches are bypassed";
    draw_many_states(*this);
    // There is no material source 3.
    device.set(State::Lighting, true).set(State::ColorVertex, true).set(State::DiffuseSource, 3);
    ASSERT_EQ(frame(), E_FAIL);
    device.set(State::Lighting, false).set(State::DiffuseSource, 0);
    test::HeapWatch heap;
    draw_many_states(*this);
    EXPECT_EQ(heap.requests, 0);
}

// The application's buffers fill the heap beside a few cached programs; a new state must still
// draw, in their place.
TEST_F(Rendering, AHeapFullOfBuffersEmptiesEvenASmallCache) {
    if (caches_bypassed(device)) GTEST_SKIP() << "the caches are bypassed";
    test::HeapWatch heap;
    for (const Op color : {Op::Modulate, Op::Add, Op::Subtract}) {
        combine(0, color, kArgumentDiffuse, kArgumentDiffuse);
        ASSERT_EQ(frame(), S_OK);
    }
    heap.most_live = heap.live.size() + 400;
    int buffers = 0;
    while (device.create({.kind = ResourceKind::VertexBuffer, .size = 64, .vertex_flags = kDiffuse})
               .result == S_OK) {
        ++buffers;
    }
    ASSERT_GT(buffers, 10);
    combine(0, Op::SelectArgument1, kArgumentDiffuse, kArgumentDiffuse);
    device.set_transform(kWorld, kToMiddle);  // a vertex program of its own
    expect_point(unpacked(kVertexColor));
}

// A heap with no room at all: a cached state still draws, a new one fails alone and leaves
// nothing behind that a later draw would use, whichever of its two programs is new.
TEST_F(Rendering, ADrawThatFindsNoRoomEvenInTheCachesFailsCleanly) {
    if (caches_bypassed(device)) GTEST_SKIP() << "the caches are bypassed";
    const auto select_diffuse = [&] { combine(0, Op::SelectArgument1, kArgumentDiffuse, 0); };
    const auto move = [&](bool moved) {
        device.set_transform(
            kWorld, moved ? kToMiddle : Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    };
    const Vector diffuse = unpacked(kVertexColor);
    const Vector doubled = each_lane([&](int i) { return 2 * diffuse[i]; });
    select_diffuse();
    expect_point(diffuse);
    combine(0, Op::Add, kArgumentDiffuse, kArgumentDiffuse);
    expect_point(doubled);
    {
        test::HeapWatch heap;
        heap.exhausted = true;
        ASSERT_EQ(frame(), S_OK);  // found in both caches
        move(true);                // a vertex program of its own, beside a cached pixel program
        EXPECT_EQ(frame(), E_FAIL);
        move(false);
        select_diffuse();  // both caches were emptied for it, to no avail
        EXPECT_EQ(frame(), E_FAIL);
        combine(0, Op::Subtract, kArgumentDiffuse, kArgumentDiffuse);  // a new pixel program
        EXPECT_EQ(frame(), E_FAIL);
    }
    expect_point({0, 0, 0, 0});
    move(true);
    expect_point({0, 0, 0, 0});
    select_diffuse();
    expect_point(diffuse);
    move(false);
    combine(0, Op::Add, kArgumentDiffuse, kArgumentDiffuse);
    expect_point(doubled);
}

}  // namespace
}  // namespace k17::d3dm
