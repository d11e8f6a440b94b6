// Which pixels a primitive covers, and what arrives in them.
#include <cmath>
#include <limits>
#include <random>

#include "scene.h"

namespace k17::gpu::test {
namespace {

using testing::AnyOf;
using testing::Each;

using Geometry = Scene;

constexpr Color kRed{1, 0, 0, 1};
constexpr Color kGreen{0, 1, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};

// Two triangles for each cell of a grid of `side` x `side` vertices.
std::vector<uint16_t> grid_indices(int side) {
    std::vector<uint16_t> indices;
    for (int row = 0; row + 1 < side; ++row) {
        for (int first = row * side; first + 1 < (row + 1) * side; ++first) {
            for (const int step : {0, 1, side, 1, side + 1, side}) indices.push_back(first + step);
        }
    }
    return indices;
}

TEST_F(Geometry, MeshTouchesEachSampleOnce) {
    constexpr int kSide = 13;
    std::mt19937 random(1);
    // Half-pixel steps put many edges and corners exactly on sample points.
    for (const float step : {0.5f, 0.125f, 0.0137f}) {
        for (const int samples : {1, 2, 4}) {
            resize(37, 35, samples);
            count_hits();
            const auto jitter = [&] { return step * (random() % static_cast<int>(1.5f / step)); };
            std::vector<Vertex> vertices;
            for (int i = 0; i < kSide * kSide; ++i) {
                vertices.push_back(at(i % kSide * 4 - 4 + jitter(), i / kSide * 4 - 4 + jitter(),
                                      kWhite, 0.5f, 1 + random() % 4));
            }
            draw(Topology::Triangles, vertices, grid_indices(kSide));
            for (int sample = 0; sample < samples; ++sample) {
                EXPECT_THAT(hits(sample), Each(AnyOf('1', ' '))) << step << ", " << samples;
            }
        }
    }
}

TEST_F(Geometry, SharedVerticesAreShadedOnce) {
    draw(Topology::Triangles, std::vector<Vertex>(36, at(0, 0)), grid_indices(6));
    EXPECT_EQ(pipeline.statistics().vertices_shaded, 36u);
    EXPECT_EQ(pipeline.statistics().triangles, 50u);
}

// A floor that runs from behind the eye into the distance: eye position (x, -1, -w), near plane
// at 1.
TEST_F(Geometry, FloorThroughTheEyeIsClippedWatertightAndInPerspective) {
    constexpr int kSide = 8;
    constexpr float kDistances[kSide] = {-7, -1, 0, 0.5f, 1.3f, 3, 11, 1000};
    resize(32, 32);
    count_hits();
    std::vector<Vertex> vertices;
    for (const float w : kDistances) {
        for (const float x : {-1e5f, -9.f, -1.f, 0.f, 0.3f, 2.f, 40.f, 1e5f}) {
            vertices.push_back({{x, -1, w - 2, w}, {w / 32, 0, 0, 1}});
        }
    }
    draw(Topology::Triangles, vertices, grid_indices(kSide));
    for (int y = 0; y < 32; ++y) {
        const float distance = 1 / (1 - (y + 0.5f) / 16);
        for (int x = 0; x < 32; ++x) {
            ASSERT_EQ(depth.word(x, y) & kStencilBits, y < 16 ? 1u : 0u) << x << ", " << y;
            ASSERT_NEAR(color.at(x, y)[0], y < 16 ? distance / 32 : 0, 1.0 / 255) << x << ", " << y;
        }
    }
}

TEST_F(Geometry, DepthIsClippedByTheConvention) {
    const struct {
        bool clip, from_zero;
        const char* expected;
    } cases[] = {{true, false, "..1111.."}, {true, true, "....11.."}, {false, false, "11111111"}};
    for (const auto& [clip, from_zero, expected] : cases) {
        resize(8, 1);
        count_hits();
        state.transform.clip = clip;
        state.transform.clip_z_from_zero = from_zero;
        draw(Topology::TriangleStrip,
             {{{-1, -1, -2, 1}}, {{1, -1, 2, 1}}, {{-1, 1, -2, 1}}, {{1, 1, 2, 1}}});
        EXPECT_EQ(hits(), expected);
    }
}

TEST_F(Geometry, HugeTriangleStaysWithinViewportAndScissor) {
    resize(6, 4);
    count_hits();
    state.transform.viewport = {1, 1, 4, 9};
    state.raster.scissor = {0, 0, 4, 3};
    draw(Topology::Triangles, {{{-1e9f, -1e9f, 0, 1}}, {{1e9f, -1e9f, 0, 1}}, {{0, 1e9f, 0, 1}}});
    EXPECT_EQ(hits(), "...... .111.. .111.. ......");
}

TEST_F(Geometry, NonFinitePositionsDrawNothing) {
    resize(2, 2);
    count_hits();
    for (const float bad : {NAN, INFINITY, -INFINITY}) {
        for (int component = 0; component < 4; ++component) {
            Vertex broken = at(0, 0);
            broken.position[component] = bad;
            draw(Topology::Triangles, {broken, at(9, 0), at(0, 9)});
            draw(Topology::Lines, {broken, at(2, 2)});
            draw(Topology::Points, {broken});
        }
    }
    EXPECT_EQ(hits(), ".. ..");
}

TEST_F(Geometry, WildValuesNeverLeaveTheScissor) {
    constexpr float kLargest = std::numeric_limits<float>::max();
    constexpr float kValues[] = {0,       1,     -1,     0.3f,     -0.6f,     1e-38f,
                                 -1e-44f, 1e10f, -1e20f, kLargest, -kLargest, NAN};
    std::mt19937 random(2);
    const auto wild = [&] { return kValues[random() % std::size(kValues)]; };
    resize(5, 3, 2);
    count_hits();
    state.depth_stencil.depth_test = true;
    state.depth_stencil.depth_compare = Compare::Always;
    state.raster.scissor = {1, 1, 4, 2};
    vertex_program.declared.writes_point_size = true;
    for (int round = 0; round < 256; ++round) {
        std::vector<Vertex> vertices(30);
        for (Vertex& vertex : vertices)
            vertex = {{wild(), wild(), wild(), wild()}, {wild(), wild(), wild(), wild()}};
        state.transform.clip = round & 8;
        state.transform.use_viewport = round & 16;
        state.raster.multisample = round & 32;
        state.transform.viewport =
            round & 64 ? Viewport{INT32_MIN, 0, INT32_MAX, INT32_MAX} : Viewport{0, 0, 5, 3};
        state.raster.line_width = state.raster.offset_factor = wild();
        draw(static_cast<Topology>(round % 8), vertices);
    }
    EXPECT_EQ(hits(), "..... .999. .....");
}

TEST_F(Geometry, FacingDecidesCullingFillAndTheProgramsInput) {
    fragment_program.declared.reads_front_facing = true;
    fragment_program.adjust = [](FragmentBatch& batch) { batch.color[0] = batch.front_facing; };
    const auto draw_both = [&] {
        resize(8, 4);
        count_hits();
        draw(Topology::Triangles, {at(0.4f, 0.4f), at(3.5f, 0.4f), at(0.4f, 3.5f), at(4.4f, 0.4f),
                                   at(4.4f, 3.5f), at(7.5f, 0.4f)});
        return hits();
    };
    EXPECT_EQ(draw_both(), "111.111. 11..11.. 1...1... ........");
    EXPECT_EQ(color.at(0, 0)[0], 1);
    EXPECT_EQ(color.at(4, 0)[0], 0);
    state.raster.cull[kBackFace] = true;
    EXPECT_EQ(draw_both(), "111..... 11...... 1....... ........");
    state.raster.front_is_positive = false;
    state.raster.fill[kFrontFace] = Fill::Points;
    EXPECT_EQ(draw_both(), "....1..1 ........ ........ ....1...");
    state.raster.fill[kFrontFace] = Fill::Lines;
    EXPECT_EQ(draw_both(), "....1111 ....1.1. ....11.. ....1...");
}

TEST_F(Geometry, FlatVaryingsComeFromTheProvokingVertex) {
    const std::vector<Vertex> strip{at(0, 0, kRed), at(8, 0, kGreen), at(0, 8, kBlue),
                                    at(8, 8, kWhite)};
    const std::vector<Vertex> fan{at(8, 0, kRed), at(0, 0, kGreen), at(0, 8, kBlue),
                                  at(8, 8, kWhite)};
    const struct {
        Topology topology;
        const std::vector<Vertex>& vertices;
        bool first;
        Color near_origin, far_corner;
    } cases[] = {{Topology::TriangleStrip, strip, false, kBlue, kWhite},
                 {Topology::TriangleStrip, strip, true, kRed, kGreen},
                 {Topology::TriangleFan, fan, false, kBlue, kWhite},
                 {Topology::TriangleFan, fan, true, kGreen, kBlue}};
    state.raster.smooth_varyings = 0;
    for (const auto& row : cases) {
        state.raster.first_vertex_provokes = row.first;
        draw(row.topology, row.vertices);
        EXPECT_EQ(color.at(1, 1), row.near_origin);
        EXPECT_EQ(color.at(6, 6), row.far_corner);
    }
}

TEST_F(Geometry, CylindricalComponentsTakeTheShortWay) {
    state.raster.cylindrical_components = 0b01;
    draw(Topology::Triangles, {at(0, 0, {0.8f, 0.8f}), at(8, 0, {0, 0}), at(0, 8, {0.8f, 0.8f})});
    EXPECT_THAT(color.at(3, 0), IsColor({0.8f + 0.2f * 3.5f / 8, 0.8f - 0.8f * 3.5f / 8, 0, 0}));
}

TEST_F(Geometry, ProgramsSeeWindowCoordinatesInQuadOrder) {
    fragment_program.declared.reads_frag_coord = true;
    fragment_program.adjust = [](FragmentBatch& batch) {
        ASSERT_EQ(batch.count, 4);
        EXPECT_EQ(batch.live, 0b1000u);
        EXPECT_THAT(std::vector(batch.frag_coord[0].v, batch.frag_coord[0].v + 4),
                    testing::ElementsAre(2.5, 3.5, 2.5, 3.5));
        EXPECT_THAT(std::vector(batch.frag_coord[1].v, batch.frag_coord[1].v + 4),
                    testing::ElementsAre(4.5, 4.5, 5.5, 5.5));
        EXPECT_EQ(batch.frag_coord[2][3], 0.25f);
        EXPECT_EQ(batch.frag_coord[3][3], 0.5f);
    };
    draw(Topology::Points, {at(3.5f, 5.5f, kWhite, 0.25f, 2)});
    EXPECT_EQ(pipeline.statistics().quads_shaded, 1u);
}

TEST_F(Geometry, LinesFollowTheDiamondRule) {
    const struct {
        Topology topology;
        std::vector<std::array<float, 2>> points;
        const char* expected;
        float width = 1;
        bool last_pixel = false;
    } cases[] = {
        {Topology::Lines, {{0.5f, 1.5f}, {3.5f, 1.5f}}, ".... 111. .... ...."},
        {Topology::Lines, {{3.5f, 1.5f}, {0.5f, 1.5f}}, ".... .111 .... ...."},
        {Topology::Lines, {{0.7f, 1.5f}, {2.7f, 1.5f}}, ".... 11.. .... ...."},
        {Topology::Lines, {{0.5f, 1.5f}, {2.5f, 1.5f}}, ".... 111. .... ....", 1, true},
        {Topology::Lines, {{1.5f, 1.5f}, {1.5f, 1.5f}}, ".... .1.. .... ....", 1, true},
        {Topology::Lines, {{0, 0}, {4, 4}}, "1... .1.. ..1. ...1"},
        {Topology::Lines, {{2, 4}, {0, 0}}, "1... 1... .1.. .1.."},
        {Topology::Lines, {{-50, 2.5f}, {50, 2.5f}}, ".... 1111 1111 1111", 2.6f},
        {Topology::LineLoop,
         {{0.5f, 0.5f}, {3.5f, 0.5f}, {3.5f, 3.5f}, {0.5f, 3.5f}},
         "1111 1..1 1..1 1111"},
        {Topology::LineStrip, {{0.5f, 0.5f}, {3.5f, 0.5f}, {3.5f, 3.5f}}, "1111 ...1 ...1 ...."},
    };
    for (const auto& row : cases) {
        resize(4, 4);
        count_hits();
        state.raster.line_width = row.width;
        state.raster.last_pixel = row.last_pixel;
        std::vector<Vertex> vertices;
        for (const auto [x, y] : row.points) vertices.push_back(at(x, y));
        draw(row.topology, vertices);
        EXPECT_EQ(hits(), row.expected);
    }
}

TEST_F(Geometry, LinesInterpolateInPerspectiveAndKnowTheirCoordinates) {
    fragment_program.declared.reads_line_coord = true;
    fragment_program.adjust = [](FragmentBatch& batch) {
        batch.color[1] = batch.line_coord[0];
        batch.color[2] = batch.line_coord[1];
    };
    state.raster.line_width = 4;
    draw(Topology::Lines, {at(0, 4, {0, 0, 0, 1}), at(8, 4, kRed, 0.5f, 3)});
    const float t = 5.5f / 8;
    EXPECT_THAT(color.at(5, 2), IsColor({(t / 3) / (1 - t + t / 3), t, 0.125f, 1}));
}

// The last point's centre lies left of the viewport, yet its column 0 is drawn; the centres of
// column 1 lie on its right edge, which belongs to the pixels beyond.
TEST_F(Geometry, PointsAreSquaresCutByTheViewport) {
    resize(6, 4);
    count_hits();
    vertex_program.declared.writes_point_size = true;
    fragment_program.declared.reads_point_coord = true;
    fragment_program.adjust = [](FragmentBatch& batch) {
        batch.color[0] = batch.point_coord[0];
        batch.color[1] = batch.point_coord[1];
    };
    draw(Topology::Points,
         {at(1, 1, {2}), at(5.5f, 2.5f, {3}), at(2.5f, 3.5f, {0}), at(-0.5f, 3, {4})});
    EXPECT_EQ(hits(), "11.... 21..11 1...11 1.1.11");
    EXPECT_THAT(color.at(0, 0), IsColor({0.25f, 0.75f, 0, 0}));
}

TEST_F(Geometry, RectangleInWindowCoordinatesSamplesAtEitherCentre) {
    state.transform.use_viewport = false;
    for (const bool integer_centers : {false, true}) {
        resize(4, 4);
        count_hits();
        state.transform.integer_pixel_centers = integer_centers;
        draw(Topology::Rectangles,
             {{{-1, 1, 0, 1}, {0, 0}}, {{3, 1, 0, 1}, {1, 0}}, {{3, 3, 0, 1}, {1, 1}}});
        EXPECT_EQ(hits(), ".... 111. 111. ....");
        const float center = integer_centers ? 0 : 0.5f;
        EXPECT_THAT(color.at(0, 2), IsColor({(1 + center) / 4, (1 + center) / 2, 0, 0}));
    }
}

TEST(VertexFetch, ConvertsEveryTypeAndStaysInBounds) {
    const struct {
        VertexType type;
        int components;
        bool normalized;
        std::vector<uint8_t> bytes;
        Color expected;
    } cases[] = {
        {VertexType::Byte, 3, true, {0x80, 0x7F, 0}, {-1, 1, 1 / 255.0f, 1}},
        {VertexType::Byte, 1, false, {0xFE}, {-2, 0, 0, 1}},
        {VertexType::UnsignedByte, 4, true, {0, 51, 255, 0}, {0, 0.2f, 1, 0}},
        {VertexType::Short, 2, true, {0, 0x80, 0xFF, 0x7F}, {-1, 1, 0, 1}},
        {VertexType::UnsignedShort, 1, false, {0xFF, 0xFF}, {65535, 0, 0, 1}},
        {VertexType::Float, 1, true, {0, 0, 0x20, 0x40}, {2.5f, 0, 0, 1}},
        {VertexType::Fixed, 1, false, {0, 0x80, 0xFE, 0xFF}, {-1.5f, 0, 0, 1}},
        {VertexType::Half, 2, false, {0, 0x3C, 0, 0xB8}, {1, -0.5f, 0, 1}},
        {VertexType::Unsigned1010102, 4, false, {0x0E, 0x20, 0xC0, 0xFF}, {1023, 2, 3, 2}},
        {VertexType::Signed1010102, 3, false, {0x0E, 0x20, 0xC0, 0xFF}, {-1, 2, 3, 1}},
    };
    constexpr uint32_t kIndices[] = {0, 1, 0x80000000, UINT32_MAX};
    for (const auto& row : cases) {
        VertexStreams streams;
        streams.bind(
            3, {std::as_bytes(std::span(row.bytes)), 2, row.type, row.components, row.normalized});
        Vec4Lanes out;
        streams.fetch(3, kIndices, 4, out);
        for (int lane = 0; lane < 4; ++lane) {
            EXPECT_EQ((Color{out[0][lane], out[1][lane], out[2][lane], out[3][lane]}),
                      lane == 0 ? row.expected : (Color{0, 0, 0, 1}));
        }
    }
}

}  // namespace
}  // namespace k17::gpu::test
