// Surface handles that a context never handed out, or has taken back, are refused and harm nothing.
#include <gmock/gmock.h>

#include "canvas.h"
#include "k17/pvl.h"

namespace {

using testing::Each;

constexpr uint32_t kColor = 0x9A3C5E71;

// Junk where a surface record would be: reading it as one would draw into nowhere.
struct Garbage {
    Garbage() { std::ranges::fill(bytes, uint8_t{0xA5}); }
    n2d_surface* surface() { return reinterpret_cast<n2d_surface*>(bytes.data()); }
    std::array<uint8_t, 256> bytes;
};

class Blit2dHandles : public Blit2d {
protected:
    // Every call that takes a surface, given this one.
    std::array<int32_t, 7> every_use_of(n2d_context* owner, n2d_surface* surface) {
        void* pixels = this;
        const std::array<int32_t, 7> results = {n2dSetDstSurface(owner, surface),
                                                n2dSetSrcSurface(owner, surface),
                                                n2dSetBrushSurface(owner, surface, nullptr),
                                                n2dSetMaskSurface(owner, surface, nullptr),
                                                n2dSurfLock(owner, surface, &pixels),
                                                n2dSurfUnlock(owner, surface),
                                                n2dSurfFree(owner, surface)};
        EXPECT_EQ(pixels, nullptr);
        return results;
    }

    // A fill into the left half of `target` and a blit from `source` into its right half.
    void expect_drawing_works(const Canvas& source, const Canvas& target) {
        const n2d_rect left = {0, 0, 4, 8}, right = {4, 0, 4, 8};
        draw_to(target, &left);
        n2dSetFgColor(context, kColor);
        ASSERT_EQ(n2dDrawRect(context, N2D_FILL_SOLID), 0);
        blit(source, &right, target, &right);
        EXPECT_TRUE(target.shows(kEverything, [&](int x, int y) {
            return contains(left, x, y) ? target.layout.decode(kColor)
                                        : source.layout.decode(source.pixel(x, y));
        }));
    }
};

TEST_F(Blit2dHandles, FreedSurfaceIsRefusedEverywhere) {
    const Canvas source = canvas(N2D_FORMAT_ARGB8888, 8, 8),
                 target = canvas(N2D_FORMAT_ARGB8888, 8, 8);
    Canvas freed = canvas(N2D_FORMAT_ARGB8888, 8, 8);
    ASSERT_EQ(n2dSurfFree(context, freed.surface), 0);
    EXPECT_THAT(every_use_of(context, freed.surface), Each(N2D_STATUS_INVALID));
    expect_drawing_works(source, target);
}

TEST_F(Blit2dHandles, GarbageIsRefusedAndTheStateIsKept) {
    const Canvas source = canvas(N2D_FORMAT_ARGB8888, 8, 8),
                 target = canvas(N2D_FORMAT_ARGB8888, 8, 8);
    draw_to(target);
    n2dSetSrcSurface(context, source.surface);
    Garbage garbage;
    EXPECT_THAT(every_use_of(context, garbage.surface()), Each(N2D_STATUS_INVALID));
    EXPECT_TRUE(std::ranges::all_of(garbage.bytes, [](uint8_t byte) { return byte == 0xA5; }));

    // Still the destination and source set before.
    n2dSetFgColor(context, kColor);
    ASSERT_EQ(n2dDrawRect(context, N2D_FILL_SOLID) | n2dFinish(context, 0), 0);
    EXPECT_TRUE(target.shows(kEverything, [&](int, int) { return target.layout.decode(kColor); }));
    n2dSetDstSurface(context, source.surface);
    n2dSetSrcSurface(context, target.surface);
    n2dSetDstSurface(context, garbage.surface());
    ASSERT_EQ(n2dDrawBlit(context) | n2dFinish(context, 0), 0);
    EXPECT_TRUE(source.shows(kEverything, [&](int, int) { return target.layout.decode(kColor); }));
}

TEST_F(Blit2dHandles, AnotherContextsSurfaceIsRefusedThereAndWorksAtHome) {
    const Canvas source = canvas(N2D_FORMAT_ARGB8888, 8, 8),
                 target = canvas(N2D_FORMAT_ARGB8888, 8, 8);
    n2d_context* other;
    ASSERT_EQ(n2dCreateContext(&other), 0);
    for (const Canvas* own : {&source, &target})
        EXPECT_THAT(every_use_of(other, own->surface), Each(N2D_STATUS_INVALID));

    // And the other way round.
    n2d_surface* theirs;
    n2d_surface_desc desc = {.format = N2D_FORMAT_ARGB8888, .width = 8, .height = 8};
    ASSERT_EQ(n2dSurfAlloc(other, &theirs, &desc), 0);
    EXPECT_THAT(every_use_of(context, theirs), Each(N2D_STATUS_INVALID));
    EXPECT_EQ(n2dSurfFree(other, theirs), 0);
    EXPECT_EQ(n2dDestroyContext(other, 0), 0);

    draw_to(target);
    expect_drawing_works(source, target);
}

TEST_F(Blit2dHandles, DestroyedContextTakesItsSurfacesWithIt) {
    const uint32_t free_before = pvl_memory_getlargestfreeblock(0, 0);
    n2d_context* other;
    ASSERT_EQ(n2dCreateContext(&other), 0);
    n2d_surface* surface;
    n2d_surface_desc desc = {.format = N2D_FORMAT_ARGB8888, .width = 64, .height = 64};
    ASSERT_EQ(n2dSurfAlloc(other, &surface, &desc), 0);
    ASSERT_EQ(n2dDestroyContext(other, 0), 0);
    EXPECT_EQ(pvl_memory_getlargestfreeblock(0, 0), free_before);
    EXPECT_EQ(n2dSurfFree(other, surface), N2D_STATUS_INVALID);
    EXPECT_EQ(n2dSetDstSurface(other, surface), N2D_STATUS_INVALID);

    // A new context in the same slot does not know the old surface either.
    ASSERT_EQ(n2dCreateContext(&other), 0);
    EXPECT_THAT(every_use_of(other, surface), Each(N2D_STATUS_INVALID));
    EXPECT_EQ(n2dDestroyContext(other, 0), 0);
}

}  // namespace
