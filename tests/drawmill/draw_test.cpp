// Streams, constants, program binaries, counters and fences.
#include <cstring>

#include "backend.h"
#include "k17/os_scoped.h"

namespace k17::test {
namespace {

using testing::Each;
using testing::ElementsAre;

class Draws : public Backend {
protected:
    Draws() { draw_into(surface(DW_SURFACE_RGBA8888, 4, 1)); }

    // Points whose x is the pixel, and whose colour is the other attribute.
    static Linked colored_points() {
        return link(
            "attribute float column; attribute vec4 tint; varying vec4 color;"
            "void main() { color = tint; gl_PointSize = 1.0; gl_Position = vec4(column / 2.0 - "
            "0.75, 0, 0, 1); }",
            "varying lowp vec4 color; void main() { gl_FragColor = color; }");
    }

    static dw_vertex_attrib colors(dw_vbo* vbo, int stride, uintptr_t offset,
                                   const void* data = nullptr) {
        return {DW_VERTEX_UNSIGNED_BYTE, 1, 4, stride, 1, DW_SWIZZLE_XYZW, data, offset, vbo};
    }

    dw_vertex_attrib columns() { return floats(buffer(std::vector{0.f, 1.f, 2.f, 3.f}), 1, 4); }
};

TEST_F(Draws, StreamsFeedTheirInputsAndEndWithTheirBuffer) {
    use(colored_points());
    Words tints{kWhite, kRed, kWhite, kGreen, kWhite, kBlue};
    dw_vbo* vbo = dw_vbo_alloc(context, DW_VBO_PERSISTENT, 24);
    EXPECT_FALSE(dw_vbo_cache_valid(vbo));
    attach({colors(vbo, 8, 4), columns()}, {1, 0});
    dw_vbo_cache_buffer(context, vbo, tints.data());
    dw_vbo_cache_invalidate(vbo, 0, 4);
    EXPECT_TRUE(dw_vbo_cache_valid(vbo) && !dw_vbo_cache_current(vbo));
    tints.assign(6, 0);
    dw_vbo_free(context, vbo);
    ASSERT_EQ(dw_primitive_drawarrays(context, DW_POINTS, 1, 3), DW_OK);
    EXPECT_THAT(picture(), ElementsAre(0, kGreen, kBlue, kBlack));
}

TEST_F(Draws, PerDrawBuffersAreCopiedAndUsedAgain) {
    use(colored_points());
    const dw_vertex_attrib positions = columns();
    const Words tints{kWhite, 0, kRed, 0, kGreen, 0};
    std::vector<dw_vbo*> handed_out;
    for (int round = 0; round < 10; ++round) {
        dw_vertex_attrib record =
            colors(dw_vbo_alloc(context, DW_VBO_PER_DRAW, 0), 8, 1234, tints.data());
        handed_out.push_back(record.vbo);
        const bool constant = round % 2;
        ASSERT_EQ(dw_vbo_cache_vertex_attrib(context, record.vbo, 1, constant ? 1 : 2, &record),
                  DW_OK);
        if (constant) dw_vbo_setelements_stride(record.vbo, 0);
        attach({positions, record}, {0, 1});
        dw_primitive_drawarrays(context, DW_POINTS, 0, 4);
        EXPECT_EQ(picture(), constant ? Words(4, kRed) : (Words{kRed, kGreen, kBlack, kBlack}));
    }
    EXPECT_THAT(handed_out, Each(testing::AnyOf(handed_out[0], handed_out[1])));
}

TEST_F(Draws, IndicesOfEverySizeAreBoundedByTheirBuffer) {
    use(colored_points());
    attach({columns(), colors(buffer(Words(4, kRed)), 4, 0)}, {0, 1});
    const uint8_t from_client[] = {0, 3, 1};
    const std::pair<int, dw_index_source> cases[] = {
        {DW_INDEX_16, {nullptr, buffer(std::vector<uint16_t>{0, 3, 1})}},
        {DW_INDEX_32, {nullptr, buffer(Words{0, 3, 1})}},
        {DW_INDEX_8, {from_client, nullptr}}};
    for (const auto& [type, source] : cases) {
        clear(0, 0, 0);
        EXPECT_EQ(dw_primitive_drawelements(context, DW_POINTS, type, &source, 1, 2), DW_OK);
        EXPECT_THAT(picture(), ElementsAre(kBlack, kRed, kBlack, kRed));
    }
    EXPECT_LT(dw_primitive_drawelements(context, DW_POINTS, DW_INDEX_32, &cases[1].second, 2, 2),
              0);
    EXPECT_LT(dw_primitive_drawelements(context, DW_POINTS, 3, &cases[1].second, 0, 1), 0);
    EXPECT_LT(dw_primitive_drawarrays(context, 7, 0, 3), 0);
}

TEST_F(Draws, ConstantsAreStridedBoundedAndOutliveTheExecutable) {
    const Linked linked =
        link(kPassCorner, painting("vec4(pair[0], pair[1])", "uniform vec2 pair[2];"));
    const glsl_constant_place place = linked->locations[0].fragment;
    const float values[] = {1, 0, 9, 9, 0.2f, 1};
    const auto load_at = [&](int first) {
        return dw_gpuprogram_loadconstants(context, 0, DW_STAGE_FRAGMENT, first, 2, 2, values);
    };
    // 256 registers of four floats; the second element starts four floats after the first.
    constexpr int kLastThatFits = 4 * 256 - 4 - 2;
    EXPECT_EQ(load_at(4 * place.reg + place.component), DW_OK);
    EXPECT_EQ(load_at(kLastThatFits), DW_OK);
    EXPECT_LT(load_at(kLastThatFits + 1), 0);
    EXPECT_LT(load_at(-1), 0);
    use(linked);
    draw_box();
    EXPECT_THAT(picture(), Each(0xFF3300FF));
}

TEST_F(Draws, StateCountsOnlyWhileEnabledAndBadCodesAreIgnored) {
    const struct {
        dw_enable bit;
        uint32_t expected;
    } cases[] = {{DW_ENABLE_DITHER, 0x990000CC},   {DW_ENABLE_BLEND, 0xFFFF0066},
                 {DW_ENABLE_LOGIC_OP, 0x66FF00CC}, {DW_ENABLE_CULL_FACE, kBlue},
                 {DW_ENABLE_ALPHA_TEST, kBlue},    {DW_ENABLE_SCISSOR_TEST, kBlue},
                 {DW_ENABLE_DEPTH_TEST, kBlue},    {DW_ENABLE_STENCIL_TEST, kBlue}};
    draw_into(target, DW_ORIENTATION_OFFSCREEN, surface(DW_SURFACE_DEPTH24_STENCIL8, 4, 1));
    paint("vec4(0.8, 0, 0, 0.6)");
    dw_blend_color(context, 128, 0, 0, 0);
    dw_blend_func(context, DW_FACTOR_CONSTANT_COLOR, DW_FACTOR_ONE, DW_FACTOR_ZERO, DW_FACTOR_ONE);
    dw_blend_func(context, 2, 17, -1, 3);
    dw_blend_equation(context, 5, -1);
    dw_rop(context, DW_ROP_XOR);
    dw_rop(context, 16);
    dw_alpha_func(context, DW_COMPARE_GREATER);
    dw_alpha_func(context, 8);
    dw_alpha_ref(context, 153);
    dw_scissor(context, DW_ORIENTATION_OFFSCREEN, 0, 0, 0, 0);
    dw_stencil_func(context, DW_FACE_BACK, DW_COMPARE_EQUAL, 1, 0xFF);
    dw_stencil_func(context, 2, DW_COMPARE_ALWAYS, 0, 0);
    for (const auto& [bit, expected] : cases) {
        clear(0, 0, 1);
        dw_state_enables(context, bit, 1);
        draw_box();
        dw_state_enables(context, bit, 0);
        EXPECT_THAT(picture(), Each(expected)) << bit;
    }
}

TEST_F(Draws, FogFactorBlendsTowardsTheFogColour) {
    use(link(kPassCorner,
             "#extension GL_TVX_fog_blend : require\n"
             "void main() { gl_FragColor = vec4(1, 0, 0, 1); gl_FogFactor = 0.2; }"));
    dw_fog_color(context, 0, 0, 100);
    draw_box();
    EXPECT_THAT(picture(), Each(0xFF500033));
}

TEST_F(Draws, SettingsSwitchTheLogAndTheHardware) {
    paint("vec4(1)");
    uint32_t count = 1;
    draw_box(-1, -1, 0, 1);
    EXPECT_FALSE(dw_primitive_query_xform_buffer(context, &count));
    EXPECT_EQ(count, 0u);

    settings.flags0.set(PanelFlag0::LogPrimitives);
    draw_box(-1, -1, 0, 1, 0.25f);
    const float* positions = dw_primitive_query_xform_buffer(context, &count);
    ASSERT_EQ(count, 4u);
    EXPECT_THAT(std::vector(positions + 12, positions + 16), ElementsAre(0, 1, 0.25f, 1));

    settings.flags0.set(PanelFlag0::InfiniteFastHardware);
    clear(1, 0, 0);
    draw_box();
    EXPECT_THAT(picture(), ElementsAre(kWhite, kWhite, 0, 0));
}

TEST_F(Draws, ProgramBinaryComesBackWholeOrNotAtAll) {
    const std::string fragment = painting("vec4(0, 1, 0, 1)");
    const int32_t location = 5;
    int32_t size = 0;
    void* built = nullptr;
    ASSERT_EQ(dw_gpuprogram_binary_build(link(kPassCorner, fragment).get(), &location,
                                         kPassCorner.c_str(), fragment.c_str(), &size, &built),
              DW_OK);
    const std::vector<char> image(static_cast<char*>(built), static_cast<char*>(built) + size);
    dw_gpuprogram_binary_free(built);

    glsl_linker_data* linked = nullptr;
    std::vector<int32_t> locations(8, 99);
    char* sources[2];
    const auto load_image = [&](const std::vector<char>& bytes, int32_t max_locations = 8) {
        return dw_gpuprogram_binary_load(bytes.size(), bytes.data(), &linked, max_locations,
                                         locations.data(), &sources[0], &sources[1]);
    };
    for (int32_t i = 0; i < size; ++i) {
        std::vector<char> damaged = image;
        damaged[i] ^= 0x10;
        ASSERT_EQ(load_image(damaged), DW_BINARY_REJECTED) << i;
        ASSERT_EQ(load_image({image.begin(), image.begin() + i}), DW_BINARY_REJECTED) << i;
    }
    EXPECT_EQ(load_image(image, 5), DW_BINARY_REJECTED);
    EXPECT_THAT(locations, Each(99));

    ASSERT_EQ(load_image(image), DW_BINARY_OK);
    EXPECT_THAT(locations, ElementsAre(5, -1, -1, -1, -1, -1, -1, -1));
    EXPECT_EQ(OsArray<char>(sources[0]).get(), kPassCorner);
    EXPECT_EQ(OsArray<char>(sources[1]).get(), fragment);
    use({linked, __free_linker_data});
    draw_box();
    EXPECT_THAT(picture(), Each(kGreen));
}

TEST_F(Draws, MonitorCountsThePixelsBetweenBeginAndEnd) {
    dw_perfcounter* monitor = dw_perfcounter_create(context);
    int32_t groups = 0;
    dw_get_perf_monitor_groups(&groups, 0, nullptr);
    std::vector<std::pair<uint32_t, uint32_t>> selected;
    for (const std::string wanted : {"SC_NO_PIXELS_PRE_EZ", "SC_NO_PIXELS_POST_EZ"}) {
        for (int32_t group = 0; group < groups; ++group) {
            for (uint32_t i = 0; const char* name = dw_get_perf_monitor_counter_string(group, i);
                 ++i) {
                if (name != wanted) continue;
                EXPECT_EQ(dw_perfcounter_select(monitor, 1, group, 1, &i), DW_OK);
                selected.emplace_back(group, i);
            }
        }
    }
    ASSERT_EQ(selected.size(), 2u);
    const uint32_t unknown = 99;
    EXPECT_LT(dw_perfcounter_select(monitor, 1, 0, 1, &unknown), 0);
    const auto answer = [&](int query, int32_t size = 64) {
        Words words(16);
        int32_t written = -1;
        EXPECT_EQ(dw_perfcounter_getdata(context, monitor, query, size, words.data(), &written),
                  DW_OK);
        words.resize(written / 4);
        return words;
    };

    draw_into(target, DW_ORIENTATION_OFFSCREEN, surface(DW_SURFACE_DEPTH16, 4, 1));
    dw_primitive_clear(context, DW_CLEAR_DEPTH);
    dw_state_enables(context, DW_ENABLE_DEPTH_TEST, 1);
    paint("vec4(1)");
    draw_box(-1, -1, -0.5f, 1, -1);
    ASSERT_EQ(dw_perfcounter_begin(context, monitor, 0), DW_OK);
    draw_box();
    EXPECT_THAT(answer(DW_COUNTER_RESULT_AVAILABLE), ElementsAre(0));
    ASSERT_EQ(dw_perfcounter_end(context, monitor, 0), DW_OK);
    draw_box();

    EXPECT_THAT(answer(DW_COUNTER_RESULT_AVAILABLE), ElementsAre(1));
    EXPECT_THAT(answer(DW_COUNTER_RESULT_SIZE), ElementsAre(32));
    EXPECT_THAT(answer(DW_COUNTER_RESULT),
                ElementsAre(selected[0].first, selected[0].second, 4, 0, selected[1].first,
                            selected[1].second, 3, 0));
    EXPECT_EQ(answer(DW_COUNTER_RESULT, 31).size(), 4u);
    monitor = dw_perfcounter_clear(context, monitor);
    EXPECT_THAT(answer(DW_COUNTER_RESULT), ElementsAre());
    dw_perfcounter_destroy(context, monitor);
}

TEST_F(Draws, FenceIsATimestampOfTheDevice) {
    const uint32_t before = pvl_cp_readtimestamp(device, PVL_TIMESTAMP_RETIRED);
    dw_fence* fence = dw_fence_create(nullptr);
    dw_set_fence(context, fence);
    EXPECT_EQ(dw_test_fence(context, fence, 1), 1);
    EXPECT_EQ(pvl_cp_readtimestamp(device, PVL_TIMESTAMP_RETIRED), before + 1);
    dw_fence_destroy(fence);
}

TEST(Helpers, RoundPowersOfTwo) {
    for (const auto [value, log2, power] :
         {std::array{0u, 0u, 1u}, {1, 0, 1}, {5, 2, 8}, {800, 9, 1024}, {1024, 10, 1024}}) {
        EXPECT_EQ(dw_mathfn_log2(value), static_cast<int32_t>(log2));
        EXPECT_EQ(dw_mathfn_pow2dim(value), power);
    }
}

}  // namespace
}  // namespace k17::test
