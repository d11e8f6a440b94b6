// Render targets: their orientation, swapping, resolving and reading.
#include <cstring>

#include "backend.h"

namespace k17::test {
namespace {

using testing::Each;
using testing::ElementsAre;

class Surfaces : public Backend {
protected:
    // A record such as the OpenGL ES driver keeps for a window's buffer.
    dw_surface window_buffer(int width, int height, int samples = 1,
                             int format = DW_SURFACE_RGBA8888) {
        return {.width = width,
                .height = height,
                .samples = samples,
                .format = format,
                .pitch = 32,
                .aligned_height = 32,
                .bytes_per_pixel = 4,
                .memory = memory(32 * 32 * 4 * samples)};
    }

    static uint32_t first_word(const dw_surface& surface) {
        return *static_cast<uint32_t*>(surface.memory.hostptr);
    }
};

TEST_F(Surfaces, OrientationTurnsViewportScissorWindingAndReading) {
    paint("vec4(gl_FragCoord.y / 255.0 + 0.5 / 255.0, gl_FrontFacing, 0, 1)");
    dw_state_enables(context, DW_ENABLE_SCISSOR_TEST, 1);
    for (const int orientation : {DW_ORIENTATION_WINDOW, DW_ORIENTATION_OFFSCREEN}) {
        const bool window = orientation == DW_ORIENTATION_WINDOW;
        dw_surface record = window_buffer(1, 5);
        draw_into(&record, orientation);
        dw_viewport(context, orientation, 0, 1, 1, 4);
        dw_scissor(context, orientation, 0, 0, 1, 3);
        dw_front_face(context, window ? DW_WINDING_CCW : DW_WINDING_CW);
        clear(0, 0, 1);
        draw_box();

        Words from_bottom(5);
        ASSERT_EQ(dw_surface_read(context, DW_READ_PIXELS, &record, from_bottom.data(), 1, 0, 0, 1,
                                  5, 0, window),
                  DW_OK);
        EXPECT_THAT(from_bottom, ElementsAre(kBlue, kGreen + 2, kGreen + 3, 0, 0));
        EXPECT_EQ(first_word(record), window ? 0 : kBlue);
    }
}

TEST_F(Surfaces, TileConfinesClearsUntilItEnds) {
    EXPECT_EQ(dw_context_activatetile(context, 0, 0, 1, 1, 0, 0), DW_TILE_INVALID_OPERATION);
    draw_into(surface(DW_SURFACE_RGBA8888, 2, 2), DW_ORIENTATION_WINDOW);
    EXPECT_EQ(dw_context_activatetile(context, 0, 0, -1, 1, 0, 0), DW_TILE_INVALID_VALUE);
    EXPECT_EQ(dw_context_activatetile(context, 1, 0, 1, 1, 0, 0), DW_TILE_OK);
    clear(1, 0, 0);
    EXPECT_THAT(picture(), ElementsAre(0, 0, 0, kRed));
    dw_context_endtiling(context, 1, 1, 0);
    clear(0, 1, 0);
    EXPECT_THAT(picture(), Each(kGreen));
}

TEST_F(Surfaces, SwapHandsOverTheResolvedFrameAndMovesOn) {
    static std::vector<std::array<uint32_t, 3>> claims;
    static dw_surface first;
    claims.clear();
    first = window_buffer(1, 1, 4);
    first.claim_buffer = [](uint32_t id, uint32_t address) {
        claims.push_back({id, address, first_word(first)});
        return 0u;
    };
    dw_surface second = window_buffer(1, 1, 4);
    dw_surface samples = window_buffer(1, 1, 4);
    dw_surface depth = window_buffer(1, 1, 4, DW_SURFACE_DEPTH24_STENCIL8);
    draw_into(&first, DW_ORIENTATION_WINDOW, &depth, &samples);
    paint("vec4(0.8, 0, 0, 1)");
    clear(0, 0, 0);
    draw_box(-1, -1, -0.5f, 1);

    ASSERT_EQ(dw_surface_swap(context, DW_SWAP_FLIP, &first, &second), DW_OK);
    EXPECT_THAT(claims, ElementsAre(ElementsAre(context_id, first.memory.gpuaddr, kBlack + 51)));
    clear(0, 1, 0);
    dw_resolve(context, DW_RESOLVE_FINISH);
    EXPECT_EQ(first_word(second), kGreen);
    EXPECT_EQ(first_word(first), kBlack + 51);
}

TEST_F(Surfaces, SwapPreservesOnRequestAndLeavesAnotherTargetInPlace) {
    dw_surface first = window_buffer(1, 1);
    dw_surface second = window_buffer(1, 1);
    first.claim_buffer = [](uint32_t, uint32_t) {
        ADD_FAILURE() << "only a flip claims a buffer";
        return 0u;
    };
    draw_into(&first);
    clear(1, 0, 0);
    draw_into(surface(DW_SURFACE_RGBA8888, 1, 1));
    ASSERT_EQ(dw_surface_swap(context, DW_SWAP_IDLE | DW_SWAP_PRESERVE, &first, &second), DW_OK);
    clear(0, 0, 1);
    EXPECT_EQ(first_word(second), kRed);
    EXPECT_THAT(picture(), ElementsAre(kBlue));
}

TEST_F(Surfaces, RecordsThatOutgrowTheirMemoryAreRefused) {
    dw_surface record = window_buffer(32, 32);
    EXPECT_EQ(dw_context_setrendertargets(context, &record, nullptr, nullptr), DW_OK);
    for (const auto field : {&dw_surface::width, &dw_surface::height, &dw_surface::pitch}) {
        dw_surface grown = record;
        grown.*field = 33;
        EXPECT_LT(dw_context_setrendertargets(context, &grown, nullptr, nullptr), 0);
    }
    clear(1, 1, 1);
    EXPECT_EQ(first_word(record), 0u);
    EXPECT_FALSE(dw_surface_map_image(DW_SURFACE_RGBA8888, 33, 32, 1, &record.memory));
    EXPECT_FALSE(dw_surface_alloc(context, DW_SURFACE_NONE, 1, 1, 1));
    EXPECT_FALSE(dw_surface_alloc(context, DW_SURFACE_RGB565, INT32_MAX, 1, 1));
}

TEST_F(Surfaces, FreedTargetsAreSafeToDrawInto) {
    pvl_memdesc& image = memory(4096);
    for (dw_surface* freed : {dw_surface_alloc(context, DW_SURFACE_RGB565, 4, 4, 1),
                              dw_surface_map_image(DW_SURFACE_RGB565, 4, 4, 1, &image)}) {
        draw_into(freed);
        dw_surface_free(context, freed);
        clear(1, 1, 1);
    }
    EXPECT_EQ(*static_cast<uint32_t*>(image.hostptr), 0u);
}

TEST_F(Surfaces, ReadsDeliverEachLayoutAndNoMore) {
    constexpr uint8_t kUntouched = 0xEE;
    const struct {
        int format, caller, raw;
        std::vector<uint8_t> pixel;
    } cases[] = {
        {DW_SURFACE_RGB565, DW_READ_PIXELS, 1, {0xA0, 0xF9}},
        {DW_SURFACE_RGB565, DW_READ_PIXELS, 0, {255, 53, 0, 255}},
        {DW_SURFACE_ARGB4444, DW_READ_PIXELS, 1, {0x30, 0x9F}},
        {DW_SURFACE_ARGB1555, DW_READ_PIXELS, 1, {0xC0, 0xFC}},
        {DW_SURFACE_BGRA8888, DW_READ_PIXELS, 0, {255, 51, 0, 153}},
        {DW_SURFACE_RGBX8888, DW_READ_PIXELS, 1, {255, 51, 0}},
        {DW_SURFACE_RGBX8888, DW_READ_COPY_IMAGE, 1, {255, 51, 0, 255}},
        {DW_SURFACE_DEPTH16, DW_READ_PIXELS, 1, {0x00, 0x40}},
        {DW_SURFACE_DEPTH24, DW_READ_PIXELS, 1, {0, 0, 0x40}},
        {DW_SURFACE_DEPTH24_STENCIL8, DW_READ_PIXELS, 1, {7, 0, 0, 0x40}},
    };
    dw_clear_color(context, std::array{1.0f, 0.2f, 0.0f, 0.6f}.data());
    dw_clear_depth(context, 0.25f);
    dw_clear_stencil(context, 7);
    for (const auto& [format, caller, raw, pixel] : cases) {
        dw_surface* read = surface(format, 3, 3);
        const bool depth = format >= DW_SURFACE_DEPTH16;
        dw_context_setrendertargets(context, depth ? nullptr : read, depth ? read : nullptr,
                                    nullptr);
        dw_primitive_clear(context, DW_CLEAR_COLOR | DW_CLEAR_DEPTH | DW_CLEAR_STENCIL);

        // Rows of eight bytes; one column and two rows of the rectangle exist.
        std::vector<uint8_t> bytes(24, kUntouched);
        std::vector<uint8_t> expected = bytes;
        std::ranges::copy(pixel, &expected[0]);
        std::ranges::copy(pixel, &expected[8]);
        ASSERT_EQ(dw_surface_read(context, caller, read, bytes.data(), raw, 2, 1, 2, 3, 3, 0),
                  DW_OK);
        EXPECT_EQ(bytes, expected) << format;
    }
}

TEST_F(Surfaces, BlitStretchesConvertsAndReadsOverlapsFirst) {
    dw_surface* source = surface(DW_SURFACE_BGRA8888, 4, 1);
    const uint32_t reds[] = {kWhite, 0xFF000000, 0xFFC80000, kWhite};
    std::memcpy(dw_surface_lock(context, source, 0), reds, sizeof reds);
    dw_surface_unlock(context, source);
    draw_into(surface(DW_SURFACE_RGBA8888, 5, 1));
    dw_color_mask(context, 0, 0, 0, 0);

    ASSERT_EQ(dw_blt3d(context, target, 0, 0, 4, 1, source, 1, 0, 2, 1, 1), DW_OK);
    EXPECT_THAT(picture(), ElementsAre(kBlack, kBlack + 50, kBlack + 150, kBlack + 200, 0));
    ASSERT_EQ(dw_blt3d(context, target, -1, 0, 4, 1, source, 1, 0, 2, 1, 0), DW_OK);
    EXPECT_THAT(picture(), ElementsAre(kBlack, kBlack + 200, kBlack + 200, kBlack + 200, 0));
    EXPECT_LT(dw_blt3d(context, target, 0, 0, 4, 1, source, 3, 0, 2, 1, 0), 0);

    target = surface(DW_SURFACE_RGBA8888, 200, 1);
    Words ramp(200);
    std::ranges::generate(ramp, [value = 0u]() mutable { return value += 0x01030507; });
    std::ranges::copy(ramp, static_cast<uint32_t*>(target->memory.hostptr));
    ASSERT_EQ(dw_blt3d(context, target, 1, 0, 199, 1, target, 0, 0, 199, 1, 0), DW_OK);
    std::shift_right(ramp.begin(), ramp.end(), 1);
    EXPECT_EQ(picture(), ramp);
}

}  // namespace
}  // namespace k17::test
