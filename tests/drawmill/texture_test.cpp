// Texture objects, judged by what a program samples from them.
#include <cstring>

#include "backend.h"

namespace k17::test {
namespace {

using testing::Each;
using testing::ElementsAre;

class Textures : public Backend {
protected:
    Textures() { paint("texture2D(image, at)", "uniform sampler2D image;"); }

    // The bound texture, drawn over a target of the given size.
    Words sampled(int width, int height) {
        draw_into(surface(DW_SURFACE_RGBA8888, width, height));
        draw_box();
        return picture();
    }

    dw_texture* flat = texture();
    dw_image* image = dw_texture_get2dimage(flat);
};

TEST_F(Textures, LoadedTextureIsReadLiveAndMayBeFreed) {
    dw_texture* mortal = dw_texture_alloc(DW_TEXTURE_2D, 0);
    image = dw_texture_get2dimage(mortal);
    bind(mortal);
    EXPECT_EQ(mortal->flags & DW_TEXTURE_VALID, 0u);
    EXPECT_THAT(sampled(1, 1), Each(kBlack));

    load(mortal, image, 0, 1, 1, {kGreen});
    load(mortal, image, 0, 2, 2, {kRed, kBlack, kBlue, kBlack});
    ASSERT_EQ(dw_texture_loadsubimage(context, mortal, image, 0, 0, 1, 1, 0, 1, 1, 1, 4, &kWhite),
              DW_OK);
    EXPECT_NE(mortal->flags & DW_TEXTURE_VALID, 0u);
    EXPECT_THAT(sampled(2, 2), ElementsAre(kRed, kBlack, kBlue, kWhite));
    dw_texture_setstate(mortal, DW_TEXSTATE_MIN_FILTER, DW_FILTER_LINEAR);
    EXPECT_THAT(sampled(1, 1), Each(0xFF804080));

    dw_texture_free(context, mortal);
    EXPECT_THAT(sampled(1, 1), Each(kBlack));
}

TEST_F(Textures, BadArgumentsChangeNothing) {
    load(flat, image, 0, 2, 1, {kRed, kGreen});
    const Words texels(4, kBlue);
    const auto sub = [&](int level, int x, int width) {
        return dw_texture_loadsubimage(context, flat, image, 0, level, x, 0, 0, width, 1, 1, 16,
                                       texels.data());
    };
    const auto whole = [&](dw_image* to, int level, int format, int width, int pitch) {
        return dw_texture_loadimage(context, flat, to, level, format, width, 1, 1, pitch,
                                    texels.data());
    };
    for (const int32_t result :
         {sub(0, 1, 2), sub(0, -1, 1), sub(0, INT32_MAX, 2), sub(1, 0, 1), sub(99, 0, 1),
          whole(image, 11, DW_TEXEL_L8, 1, 1), whole(image, 0, 44, 1, 4),
          whole(image, 0, DW_TEXEL_ETC1, 1, 8), whole(image, 0, DW_TEXEL_L8, -1, 1),
          whole(image, 0, DW_TEXEL_LA8, 2, 3),
          whole(dw_texture_get2dimage(texture()), 0, DW_TEXEL_L8, 1, 1),
          dw_texture_setstate(flat, DW_TEXSTATE_WRAP_S, 3), dw_texture_setstate(flat, 10, 0),
          dw_texture_mapimage(context, flat, DW_TEXTURE_2D, 0, DW_TEXEL_RGBA8888, 32, 33, 1,
                              &memory(4096))}) {
        EXPECT_LT(result, 0);
    }
    bind(flat);
    EXPECT_THAT(sampled(2, 1), ElementsAre(kRed, kGreen));
}

// A level defined for its caller to fill hands out its own tightly packed texels; kept memory is
// not zeroed, fresh memory is, and nothing is given where there are no texels to fill.
TEST_F(Textures, ADefinedLevelIsFilledByItsCaller) {
    load(flat, image, 0, 4, 2, Words(8, kRed));
    load(flat, image, 1, 2, 1, Words(2, kGreen));
    const auto define = [&](int level, int format, int width, int height) {
        return static_cast<uint32_t*>(
            dw_texture_defineimage(context, flat, image, level, format, width, height, 1));
    };
    uint32_t* kept = define(1, DW_TEXEL_RGBA8888, 2, 1);
    ASSERT_NE(kept, nullptr);
    EXPECT_THAT(std::vector<uint32_t>(kept, kept + 2), Each(kGreen));
    const Words filled = {kBlue, kWhite};
    std::memcpy(kept, filled.data(), 2 * sizeof(uint32_t));
    const void* locked = dw_texture_lockmiplevel(flat, image, 1);
    ASSERT_NE(locked, nullptr);
    EXPECT_EQ(std::memcmp(locked, filled.data(), 2 * sizeof(uint32_t)), 0);
    dw_texture_unlockmiplevel(flat, image, 1);

    const uint32_t* fresh = define(2, DW_TEXEL_RGBA8888, 1, 1);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(*fresh, 0u);
    EXPECT_EQ(define(2, DW_TEXEL_RGBA8888, 0, 0), nullptr);
    EXPECT_EQ(define(0, DW_TEXEL_ETC1, 4, 4), nullptr);
    EXPECT_EQ(define(0, DW_TEXEL_YV12, 4, 4), nullptr);
    EXPECT_EQ(define(11, DW_TEXEL_RGBA8888, 1, 1), nullptr);
    bind(flat);
    EXPECT_THAT(sampled(4, 2), Each(kRed));
}

TEST_F(Textures, MipmappingNeedsAWholeChainThatAgrees) {
    bind(flat);
    dw_texture_setstate(flat, DW_TEXSTATE_MIP_FILTER, DW_MIP_NEAREST);
    load(flat, image, 1, 2, 1, Words(2, kGreen));
    load(flat, image, 0, 4, 2, Words(8, kRed));
    load(flat, image, 2, 2, 2, Words(4, kBlue));
    EXPECT_EQ(image->present_levels, 0b011u);
    EXPECT_FALSE(dw_texture_lockmiplevel(flat, image, 2));
    EXPECT_THAT(sampled(2, 1), Each(kBlack));
    dw_clip_mode(context, DW_CLIP_DIRECT3D);
    EXPECT_THAT(sampled(1, 1), Each(kGreen));
    dw_clip_mode(context, DW_CLIP_OPENGL);

    load(flat, image, 2, 1, 1, {kBlue});
    EXPECT_EQ(image->highest_level, 2);
    EXPECT_THAT(sampled(1, 1), Each(kBlue));
    dw_texture_setstate(flat, DW_TEXSTATE_LOD_BIAS, -32 & 0x3FF);
    EXPECT_THAT(sampled(1, 1), Each(kGreen));

    const int32_t narrow = 1, unlimited = 0;
    dw_texture_setmaxdimensions(context, &narrow, nullptr, nullptr);
    EXPECT_THAT(sampled(4, 2), Each(kBlue));
    dw_texture_setmaxdimensions(context, &unlimited, nullptr, nullptr);
    EXPECT_THAT(sampled(4, 2), Each(kRed));
}

TEST_F(Textures, CubeFacesAreDrawnIntoAndMipmapped) {
    dw_texture* cube = texture(DW_TEXTURE_CUBE);
    paint("textureCube(image, vec3(at.x, -1, at.y), 9.0)", "uniform samplerCube image;");
    bind(cube);
    for (int face = 0; face < 6; ++face) {
        EXPECT_THAT(sampled(1, 1), Each(kBlack));
        load(cube, dw_texture_getcubemapface(cube, face), 0, 2, 2, Words(4, kBlue));
    }
    dw_surface* face = dw_surface_map_cubeface(context, cube, 3, 0);
    draw_into(face);
    dw_state_enables(context, DW_ENABLE_SCISSOR_TEST, 1);
    dw_scissor(context, DW_ORIENTATION_OFFSCREEN, 0, 0, 1, 1);
    clear(0.8f, 0, 1);
    dw_surface_free(context, face);
    ASSERT_EQ(dw_texture_generatemipmaps(context, cube), DW_OK);
    dw_texture_setstate(cube, DW_TEXSTATE_MIP_FILTER, DW_MIP_LINEAR);
    EXPECT_THAT(sampled(1, 1), Each(kBlue + 51));
}

TEST_F(Textures, VolumeSliceIsATargetAndAMissingOneHasNoPixels) {
    dw_texture* volume = texture(DW_TEXTURE_3D);
    image = dw_texture_get3dimage(volume);
    load(volume, image, 0, 1, 1, {kRed, kGreen, kBlue});
    for (const int slice : {1, 3}) {
        dw_surface* mapped = dw_surface_map_texture3d(context, volume, 0, slice);
        EXPECT_EQ(std::pair(mapped->depth, mapped->z_offset), std::pair(3, slice));
        draw_into(mapped);
        clear(1, 1, 1);
        dw_surface_free(context, mapped);
    }
    use(link(kPassCorner,
             "#extension GL_OES_texture_3D : require\n" +
                 painting("texture3D(image, at.yyx)", "uniform lowp sampler3D image;")));
    bind(volume);
    EXPECT_THAT(sampled(3, 1), ElementsAre(kRed, kWhite, kBlue));
}

TEST_F(Textures, DepthIsDrawnIntoAndSampled) {
    ASSERT_EQ(dw_texture_loadimage(context, flat, image, 0, DW_TEXEL_DEPTH32, 1, 1, 1, 4, &kWhite),
              DW_OK);
    dw_surface* depth = dw_surface_map_texture2d(context, flat, 0);
    dw_context_setrendertargets(context, nullptr, depth, nullptr);
    dw_viewport(context, DW_ORIENTATION_OFFSCREEN, 0, 0, 1, 1);
    dw_state_enables(context, DW_ENABLE_DEPTH_TEST, 1);
    draw_box(-1, -1, 1, 1, -0.6f);
    dw_surface_free(context, depth);
    bind(flat);
    EXPECT_THAT(sampled(1, 1), Each(0xFF333333));
    EXPECT_LT(dw_texture_generatemipmaps(context, flat), 0);
}

TEST_F(Textures, MappedMemoryIsSharedUntilUnmapped) {
    const pvl_memdesc& shared = memory(4096);
    auto* words = static_cast<uint32_t*>(shared.hostptr);
    ASSERT_EQ(
        dw_texture_mapimage(context, flat, DW_TEXTURE_2D, 0, DW_TEXEL_BGRA8888, 1, 2, 1, &shared),
        DW_OK);
    bind(flat);
    words[0] = kRed;
    words[32] = kGreen;
    EXPECT_THAT(sampled(1, 2), ElementsAre(kBlue, kGreen));
    const auto* locked = static_cast<const uint32_t*>(dw_texture_lockmiplevel(flat, image, 0));
    EXPECT_THAT(Words(locked, locked + 2), ElementsAre(kRed, kGreen));
    dw_texture_unlockmiplevel(flat, image, 0);

    dw_texture_unmapimage(context, flat);
    words[0] = kWhite;
    EXPECT_THAT(sampled(1, 2), ElementsAre(kBlue, kGreen));
}

TEST_F(Textures, TargetFollowsItsLevelAwayFromMappedMemory) {
    const pvl_memdesc& shared = memory(4096);
    dw_texture_mapimage(context, flat, DW_TEXTURE_2D, 0, DW_TEXEL_RGBA8888, 1, 1, 1, &shared);
    dw_surface* level = dw_surface_map_texture2d(context, flat, 0);
    draw_into(level);
    dw_surface_free(context, dw_surface_map_image(DW_SURFACE_RGBA8888, 1, 1, 1, &shared));
    clear(1, 0, 0);
    dw_texture_unmapimage(context, flat);
    clear(0, 1, 0);
    dw_surface_free(context, level);
    EXPECT_EQ(*static_cast<uint32_t*>(shared.hostptr), kRed);
    bind(flat);
    EXPECT_THAT(sampled(1, 1), Each(kGreen));
}

TEST_F(Textures, PlanesAndBlocksAreReadInOrder) {
    // Black over white on the left, red on the right.
    const uint8_t yv12[] = {16, 16, 81, 81, 235, 235, 81, 81, 128, 240, 128, 90};
    dw_texture* video = texture(DW_TEXTURE_YUV);
    ASSERT_EQ(dw_texture_loadimage(context, video, dw_texture_get2dplanar(video, 0), 0,
                                   DW_TEXEL_YV12, 4, 2, 1, 4, yv12),
              DW_OK);
    EXPECT_EQ(video->plane_count, 3);
    EXPECT_EQ(std::memcmp(dw_texture_lockmiplevel(video, video->planes[2].image, 0), yv12 + 10, 2),
              0);
    bind(video);
    constexpr uint32_t kVideoRed = kRed - 1;  // 65 / 219 + 1.402 / 2
    EXPECT_THAT(sampled(2, 2), ElementsAre(kBlack, kVideoRed, kWhite, kVideoRed));

    const uint16_t blocks[] = {0x7C00, 0, 0, 0, 0x03E0, 0, 0, 0, 0x001F, 0, 0, 0, 0x7FFF, 0, 0, 0};
    ASSERT_EQ(
        dw_texture_loadcompressedimage(context, flat, image, 0, DW_TEXEL_KTC_RGB, 6, 6, 0, blocks),
        DW_OK);
    bind(flat);
    EXPECT_THAT(sampled(2, 2), ElementsAre(kRed, kGreen, kBlue, kWhite));
}

}  // namespace
}  // namespace k17::test
