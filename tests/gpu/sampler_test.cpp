// Wrapping, filtering and the choice of level and face.
#include <cmath>
#include <deque>

#include "scene.h"

namespace k17::gpu::test {
namespace {

using Point = std::array<float, 3>;

class Sampling : public testing::Test {
protected:
    // Gives a face's level the luminance value(x, y, z).
    template <class Value>
    void define(int face, int level, int width, int height, int depth, Value value) {
        const Canvas& canvas = canvases_.emplace_back(Format::L8, width, height, depth);
        for (int i = 0; i < width * height * depth; ++i) {
            const int x = i % width, y = i / width % height, z = i / width / height;
            canvas.set(x, y, z, {value(x, y, z) / 255.0f});
        }
        texture.images[face][level] = canvas.image;
        texture.level_count = level + 1;
    }

    // 8 x 8 down to 1 x 1; level n is 40 * n all over.
    void define_levels(int face = 0) {
        for (int level = 0; level < 4; ++level) {
            define(face, level, 8 >> level, 8 >> level, 1,
                   [=](int, int, int) { return 40 * level; });
        }
    }

    // Samples a quad that starts at `point`, and gives each lane's red from 0 to 255.
    std::array<float, 4> quad(Point point, Point dx = {}, Point dy = {}) {
        std::array<Lanes, 3> coord{};
        for (int axis = 0; axis < 3; ++axis) {
            coord[axis] = {{point[axis], point[axis] + dx[axis], point[axis] + dy[axis],
                            point[axis] + dx[axis] + dy[axis]}};
            request.coord[axis] = &coord[axis];
        }
        TextureSlots slots;
        slots.bind(5, &texture);
        slots.sample(5, request, kQuadLanes, out);
        return {out[0][0] * 255, out[0][1] * 255, out[0][2] * 255, out[0][3] * 255};
    }
    float red(Point point, Point dx = {}, Point dy = {}) { return quad(point, dx, dy)[0]; }

    void set_filter(Filter filter) { sampler.mag_filter = sampler.min_filter = filter; }

    Texture texture;
    SamplerState& sampler = texture.sampler;
    SampleRequest request;
    Vec4Lanes out;

private:
    std::deque<Canvas> canvases_;
};

constexpr float kClose = 0.01f;

TEST_F(Sampling, EachAxisWrapsAndFilters) {
    // Along the axis under test the three texels are 0, 100 and 200.
    const struct {
        Wrap wrap;
        float texels, nearest, linear;
    } cases[] = {{Wrap::Clamp, 1.25f, 100, 75},   {Wrap::Clamp, -4, 0, 0},
                 {Wrap::Clamp, 3, 200, 200},      {Wrap::Repeat, 0.25f, 0, 50},
                 {Wrap::Repeat, 5.75f, 200, 150}, {Wrap::Repeat, -1.75f, 100, 75},
                 {Wrap::Mirror, 3.25f, 200, 200}, {Wrap::Mirror, 4.25f, 100, 125},
                 {Wrap::Mirror, -0.75f, 0, 25},   {Wrap::Mirror, 7.25f, 100, 75}};
    texture.shape = TextureShape::Volume;
    for (int axis = 0; axis < 3; ++axis) {
        define(0, 0, 3, 3, 3, [=](int x, int y, int z) { return 100 * std::array{x, y, z}[axis]; });
        for (const auto& row : cases) {
            Point point{0.4f, 0.4f, 0.4f};
            point[axis] = row.texels / 3;
            sampler.wrap = {};
            sampler.wrap[axis] = row.wrap;
            set_filter(Filter::Nearest);
            EXPECT_NEAR(red(point), row.nearest, kClose) << axis << ", " << row.texels;
            set_filter(Filter::Linear);
            EXPECT_NEAR(red(point), row.linear, kClose) << axis << ", " << row.texels;
        }
    }
}

TEST_F(Sampling, ScaleChoosesTheLevel) {
    const struct {
        MipFilter filter;
        float lod, expected;
    } cases[] = {{MipFilter::None, 2, 0},        {MipFilter::Nearest, 1.4f, 40},
                 {MipFilter::Nearest, 1.6f, 80}, {MipFilter::Nearest, 9, 120},
                 {MipFilter::Linear, -1, 0},     {MipFilter::Linear, 0.25f, 10},
                 {MipFilter::Linear, 2.5f, 100}, {MipFilter::Linear, 3.5f, 120}};
    define_levels();
    for (const auto& [filter, lod, expected] : cases) {
        sampler.mip_filter = filter;
        const float step = std::exp2(lod) / 8;
        EXPECT_NEAR(red({}, {step * 0.6f, step * 0.8f}, {0.01f, 0}), expected, kClose) << lod;
        EXPECT_NEAR(red({}, {0.01f, 0}, {0, -step}), expected, kClose) << lod;
    }
}

TEST_F(Sampling, BiasExplicitLevelAndGradientsWorkPerLane) {
    define_levels();
    sampler.mip_filter = MipFilter::Linear;
    sampler.lod_bias = 0.5f;
    const Lanes lod{{0, 1, -1, 0.25f}};
    request.lod = &lod;
    EXPECT_THAT(quad({}, {0.25f}), IsColor({60, 100, 20, 70}, kClose));
    request.lod_source = LodSource::Explicit;
    EXPECT_THAT(quad({}, {0.25f}), IsColor({20, 60, 0, 30}, kClose));
    const Lanes gradient{{0.125f, 0.25f, 0.5f, 0}};
    request = {.lod_source = LodSource::Gradients, .ddy = {nullptr, &gradient}};
    EXPECT_THAT(quad({}, {9}), IsColor({20, 60, 100, 0}, kClose));
    request.mip_filter = MipChoice::BaseLevel;
    EXPECT_THAT(quad({}), IsColor({0, 0, 0, 0}, kClose));
}

// The level that the sampler would take, asked for on its own.
TEST_F(Sampling, TheLevelOfDetailIsTheOneSamplingComputes) {
    define_levels();
    sampler.lod_bias = 0.5f;
    const auto level = [&](Point dx, Point dy) {
        std::array<Lanes, 3> coord{};
        for (int axis = 0; axis < 3; ++axis) {
            coord[axis] = {{0, dx[axis], dy[axis], dx[axis] + dy[axis]}};
            request.coord[axis] = &coord[axis];
        }
        TextureSlots slots;
        slots.bind(5, &texture);
        slots.level_of_detail(5, request, kQuadLanes, out);
        for (int c = 1; c < 4; ++c) {
            for (int lane = 0; lane < kQuadLanes; ++lane) EXPECT_EQ(out[c][lane], out[0][lane]);
        }
        return std::array{out[0][0], out[0][1], out[0][2], out[0][3]};
    };
    // 8 texels a side: a step of (0.3, 0.4) is 4 texels, level 2, and the bias adds a half;
    // the longer step counts, whether along x or along y.
    EXPECT_THAT(level({0.3f, 0.4f}, {0, 0.125f}), IsColor({2.5f, 2.5f, 2.5f, 2.5f}, kClose));
    EXPECT_THAT(level({0, 0.125f}, {-0.5f, 0}), IsColor({2.5f, 2.5f, 2.5f, 2.5f}, kClose));
    // No step at all is level 0, not minus infinity.
    EXPECT_THAT(level({}, {}), IsColor({0, 0, 0, 0}, kClose));
    sampler.lod_bias = 0;
    const Lanes bias{{1, -1, 0.25f, 0}};
    request.lod = &bias;
    EXPECT_THAT(level({0.25f}, {}), IsColor({2, 0, 1.25f, 1}, kClose));
    request = {.lod_source = LodSource::Explicit, .lod = &bias};
    EXPECT_THAT(level({0.25f}, {}), IsColor({1, 0, 0.25f, 0}, kClose));
    TextureSlots empty;
    empty.level_of_detail(2, request, kQuadLanes, out);
    EXPECT_THAT((std::array{out[0][0], out[1][1], out[2][2], out[3][3]}),
                IsColor({0, 0, 0, 0}, kClose));
}

TEST_F(Sampling, MagnificationAndMinificationHaveTheirOwnFilters) {
    define(0, 0, 2, 1, 1, [](int x, int, int) { return 100 * x; });
    sampler.mag_filter = Filter::Linear;
    EXPECT_NEAR(red({0.375f}, {0.4f}), 25, kClose);
    EXPECT_NEAR(red({0.375f}, {0.6f}), 0, kClose);
    request.min_filter = FilterChoice::Linear;
    request.texel_offset = {0.5f};
    EXPECT_NEAR(red({0.375f}, {0.6f}), 75, kClose);
}

TEST_F(Sampling, AnisotropyTakesFinerLevels) {
    define_levels();
    set_filter(Filter::Linear);
    sampler.mip_filter = MipFilter::Linear;
    for (const auto& [limit, expected] : {std::pair{1, 120}, {2, 80}, {16, 40}}) {
        sampler.max_anisotropy = limit;
        EXPECT_NEAR(red({}, {1, 0}, {0, 0.25f}), expected, kClose);
    }
}

TEST_F(Sampling, DirectionsFindTheirPlaceOnTheCube) {
    texture.shape = TextureShape::Cube;
    for (int face = 0; face < kCubeFaces; ++face) {
        define(face, 0, 2, 2, 1, [=](int x, int y, int) { return 10 * face + 2 * y + x; });
    }
    // Each points at its face's texel (1, 0).
    const Point directions[] = {{2, 1, -1}, {-2, 1, 1}, {1, 2, -1},
                                {1, -2, 1}, {1, 1, 2},  {-1, 1, -2}};
    for (int face = 0; face < kCubeFaces; ++face)
        EXPECT_NEAR(red(directions[face]), 10 * face + 1, kClose);
    EXPECT_THAT(quad({2, 1, -1}, {-4, 0, 2}, {0, -2, 0}), IsColor({1, 11, 3, 13}, kClose));

    for (int face = 0; face < kCubeFaces; ++face) define_levels(face);
    sampler.mip_filter = MipFilter::Nearest;
    EXPECT_NEAR(red({0, 0, -10}, {5, 0, 0}), 40, kClose);  // a quarter of the face for each pixel
}

TEST_F(Sampling, WildCoordinatesReadSomeTexel) {
    sampler.mip_filter = MipFilter::Linear;
    sampler.max_anisotropy = 4;
    for (int face = 0; face < kCubeFaces; ++face) {
        define(face, 0, 3, 3, 3, [](int, int, int) { return 77; });
        define(face, 1, 1, 1, 1, [](int, int, int) { return 77; });
    }
    for (int variant = 0; variant < 18; ++variant) {
        texture.shape = static_cast<TextureShape>(variant % 3);
        sampler.wrap.fill(static_cast<Wrap>(variant / 3 % 3));
        set_filter(static_cast<Filter>(variant / 9));
        for (const float wild : {NAN, INFINITY, -INFINITY, 3e38f, -3e9f, -1e-30f, 0.0f, 1.0f}) {
            EXPECT_THAT(quad({wild, wild, wild}, {wild}, {0, 1}),
                        IsColor({77, 77, 77, 77}, kClose));
        }
    }
}

TEST_F(Sampling, SwizzlesAndMissingTextures) {
    quad({});
    EXPECT_EQ((Color{out[0][0], out[1][0], out[2][0], out[3][0]}), (Color{0, 0, 0, 1}));
    define(0, 0, 1, 1, 1, [](int, int, int) { return 51; });
    sampler.swizzle = {Swizzle::Alpha, Swizzle::Zero, Swizzle::One, Swizzle::Red};
    quad({});
    EXPECT_EQ((Color{out[0][0], out[1][0], out[2][0], out[3][0]}), (Color{1, 0, 1, 0.2f}));
}

}  // namespace
}  // namespace k17::gpu::test
