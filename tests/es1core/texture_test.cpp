// Texture environments, coordinates, shadow state and draw texture.
#include "fixture.h"
#include "texture/unit.h"

namespace k17::test {
namespace {

using Texturing = Es1Test;

constexpr Rgba kTexel = {51, 102, 204, 153};
constexpr Floats kT = {0.2f, 0.4f, 0.8f, 0.6f};   // kTexel, as fractions of 255
constexpr Floats kF = {0.9f, 0.5f, 0.1f, 0.8f};   // the fragment's colour
constexpr Floats kC = {0.3f, 1.0f, 0.6f, 0.25f};  // the environment's

void set_colors() {
    glColor4f(kF[0], kF[1], kF[2], kF[3]);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, kC.data());
}

void use_quad_coordinates() {
    glTexCoordPointer(2, GL_FLOAT, 0, kQuadCoordinates);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
}

// Lower left, lower right, upper left, upper right.
std::array<Rgba, 4> corners() {
    return {pixel_at(1, 1), pixel_at(kSize - 2, 1), pixel_at(1, kSize - 2),
            pixel_at(kSize - 2, kSize - 2)};
}

TEST_F(Texturing, EnvironmentModesUseOnlyTheChannelsOfTheFormat) {
    struct Format {
        GLenum name;
        std::optional<Floats> color;
        std::optional<float> alpha;
    };
    constexpr Floats kLuminance = {kT[0], kT[0], kT[0]};
    const Format formats[] = {{GL_ALPHA, {}, kT[0]},
                              {GL_LUMINANCE, kLuminance, {}},
                              {GL_LUMINANCE_ALPHA, kLuminance, kT[1]},
                              {GL_RGB, kT, {}},
                              {GL_RGBA, kT, kT[3]}};
    set_colors();
    for (const Format& format : formats) {
        use_texture(1, 1, &kTexel, format.name);
        for (const GLenum mode : {GL_REPLACE, GL_MODULATE, GL_ADD, GL_BLEND, GL_DECAL}) {
            if (mode == GL_DECAL && format.name != GL_RGB && format.name != GL_RGBA) continue;
            Floats expected = kF;
            for (int c = 0; c < 3 && format.color; ++c) {
                const float t = (*format.color)[c];
                if (mode == GL_REPLACE) expected[c] = t;
                if (mode == GL_MODULATE) expected[c] *= t;
                if (mode == GL_ADD) expected[c] += t;
                if (mode == GL_BLEND) expected[c] = std::lerp(kF[c], kC[c], t);
                if (mode == GL_DECAL) expected[c] = std::lerp(kF[c], t, format.alpha.value_or(1));
            }
            if (format.alpha && mode != GL_DECAL)
                expected[3] = *format.alpha * (mode == GL_REPLACE ? 1 : kF[3]);
            set_env(GL_TEXTURE_ENV_MODE, mode);
            EXPECT_THAT(draw_quad(), IsNear(to_pixel(expected)))
                << std::hex << format.name << " " << mode;
        }
    }
}

float combine(GLenum function, int c) {
    switch (function) {
    case GL_REPLACE:
        return kT[c];
    case GL_MODULATE:
        return kT[c] * kF[c];
    case GL_ADD:
        return kT[c] + kF[c];
    case GL_ADD_SIGNED:
        return kT[c] + kF[c] - 0.5f;
    case GL_INTERPOLATE:
        return std::lerp(kF[c], kT[c], kC[3]);
    default:
        return kT[c] - kF[c];
    }
}

TEST_F(Texturing, EveryPairOfCombinerFunctions) {
    constexpr GLenum kFunctions[] = {GL_REPLACE,    GL_MODULATE,    GL_ADD,
                                     GL_ADD_SIGNED, GL_INTERPOLATE, GL_SUBTRACT};
    use_texture(1, 1, &kTexel);
    set_colors();
    set_env(GL_TEXTURE_ENV_MODE, GL_COMBINE);
    for (const GLenum rgb : kFunctions) {
        for (const GLenum alpha : kFunctions) {
            set_env(GL_COMBINE_RGB, rgb);
            set_env(GL_COMBINE_ALPHA, alpha);
            const Floats expected = {combine(rgb, 0), combine(rgb, 1), combine(rgb, 2),
                                     combine(alpha, 3)};
            EXPECT_THAT(draw_quad(), IsNear(to_pixel(expected))) << std::hex << rgb << " " << alpha;
        }
    }

    // 4 * ((0.2 - 0.5) * (0.3 - 0.5) + (0.4 - 0.5) * (1 - 0.5) + (0.8 - 0.5) * (0.6 - 0.5)) = 0.16
    set_env(GL_SRC1_RGB, GL_CONSTANT);
    set_env(GL_COMBINE_ALPHA, GL_REPLACE);
    set_env(GL_COMBINE_RGB, GL_DOT3_RGB);
    EXPECT_THAT(draw_quad(), IsNear(grey(41, kTexel.a)));
    set_env(GL_COMBINE_RGB, GL_DOT3_RGBA);
    EXPECT_THAT(draw_quad(), IsNear(grey(41, 41)));
}

TEST_F(Texturing, CombinerSourcesAndOperands) {
    struct Case {
        GLenum rgb_source, rgb_operand, alpha_source, alpha_operand;
        Floats expected;
    };
    const Case cases[] = {
        {GL_TEXTURE,
         GL_ONE_MINUS_SRC_COLOR,
         GL_TEXTURE,
         GL_ONE_MINUS_SRC_ALPHA,
         {0.8f, 0.6f, 0.2f, 0.4f}},
        {GL_CONSTANT, GL_SRC_COLOR, GL_PRIMARY_COLOR, GL_SRC_ALPHA, {kC[0], kC[1], kC[2], kF[3]}},
        {GL_PREVIOUS, GL_SRC_ALPHA, GL_CONSTANT, GL_ONE_MINUS_SRC_ALPHA, {0.8f, 0.8f, 0.8f, 0.75f}},
        {GL_TEXTURE0, GL_ONE_MINUS_SRC_ALPHA, GL_TEXTURE0, GL_SRC_ALPHA, {0.4f, 0.4f, 0.4f, 0.6f}},
        {GL_PRIMARY_COLOR,
         GL_ONE_MINUS_SRC_COLOR,
         GL_TEXTURE1,
         GL_SRC_ALPHA,
         {0.1f, 0.5f, 0.9f, 1}},
    };
    use_texture(1, 1, &kTexel);
    set_colors();
    set_env(GL_TEXTURE_ENV_MODE, GL_COMBINE);
    set_env(GL_COMBINE_RGB, GL_REPLACE);
    set_env(GL_COMBINE_ALPHA, GL_REPLACE);
    for (const Case& row : cases) {
        set_env(GL_SRC0_RGB, row.rgb_source);
        set_env(GL_OPERAND0_RGB, row.rgb_operand);
        set_env(GL_SRC0_ALPHA, row.alpha_source);
        set_env(GL_OPERAND0_ALPHA, row.alpha_operand);
        EXPECT_THAT(draw_quad(), IsNear(to_pixel(row.expected))) << "case " << &row - cases;
    }
}

TEST_F(Texturing, SecondUnitSubtractsAndScalesTheFirstUnitsResult) {
    constexpr Rgba kBase = {64, 128, 192, 255};
    constexpr Floats kConstant = {32 / 255.0f, 32 / 255.0f, 32 / 255.0f, 1};
    use_texture(1, 1, &kBase);
    set_env(GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glActiveTexture(GL_TEXTURE1);
    use_texture(1, 1, &kWhite);
    set_env(GL_TEXTURE_ENV_MODE, GL_COMBINE);
    set_env(GL_COMBINE_RGB, GL_SUBTRACT);
    set_env(GL_SRC0_RGB, GL_PREVIOUS);
    set_env(GL_SRC1_RGB, GL_CONSTANT);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, kConstant.data());
    glTexEnvx(GL_TEXTURE_ENV, GL_RGB_SCALE, 2 * kOne);
    EXPECT_THAT(draw_quad(), IsNear(Rgba{64, 192, 255, 255}));
}

TEST_F(Texturing, EachKindOfTextureMatrixMovesTheCoordinates) {
    use_four_color_texture();
    use_quad_coordinates();
    glMatrixMode(GL_TEXTURE);
    draw_quad();
    EXPECT_THAT(corners(), ElementsAre(kRed, kGreen, kBlue, kWhite));
    glScalef(1, 0.5f, 1);
    draw_quad();
    EXPECT_THAT(corners(), ElementsAre(kRed, kGreen, kRed, kGreen));
    glTranslatef(0, 1, 0);
    draw_quad();
    EXPECT_THAT(corners(), ElementsAre(kBlue, kWhite, kBlue, kWhite));

    constexpr GLfloat kExchangeAndHalve[] = {0, 2, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2};
    glLoadMatrixf(kExchangeAndHalve);
    draw_quad();
    EXPECT_THAT(corners(), ElementsAre(kRed, kBlue, kRed, kBlue));
}

TEST_F(Texturing, ChangingToFourCoordinatesMakesSamplingProjective) {
    static constexpr GLfloat kHalved[] = {0, 0, 0, 2, 1, 0, 0, 2, 0, 1, 0, 2, 1, 1, 0, 2};
    use_four_color_texture();
    use_quad_coordinates();
    draw_quad();
    glTexCoordPointer(4, GL_FLOAT, 0, kHalved);
    draw_quad();
    EXPECT_THAT(corners(), ElementsAre(kRed, kRed, kRed, kRed));
}

TEST_F(Texturing, OnlyPlainCoordinatePairsShareAVarying) {
    use_four_color_texture();
    use_quad_coordinates();
    glActiveTexture(GL_TEXTURE1);
    glClientActiveTexture(GL_TEXTURE1);
    use_texture(1, 1, &kGreen);
    use_quad_coordinates();
    set_env(GL_TEXTURE_ENV_MODE, GL_ADD);
    draw_quad();
    EXPECT_THAT(corners(),
                ElementsAre(Rgba{255, 255, 0, 255}, kGreen, Rgba{0, 255, 255, 255}, kWhite));
    EXPECT_THAT(es2_watch.vertex_source(), HasSubstr("gles_TexCoordPacked"));

    use_cube_map();
    glEnable(GL_TEXTURE_GEN_STR_OES);
    draw_quad();
    EXPECT_EQ(corners()[0], (Rgba{255, 0, 255, 255}));
}

TEST_F(Texturing, GeneratedCoordinatesPickTheCubeFace) {
    use_cube_map();
    glEnable(GL_TEXTURE_GEN_STR_OES);
    glNormal3f(1, 0, 0);
    EXPECT_EQ(draw_quad(), kRed);

    glDisable(GL_TEXTURE_CUBE_MAP_OES);
    draw_quad();
    glEnable(GL_TEXTURE_CUBE_MAP_OES);
    glNormal3f(0, 1, 0);
    EXPECT_EQ(draw_quad(), kGreen) << "generation must outlast a draw without the unit";

    // A ray down -z leaves a mirror at 45 degrees along +x, but only if the normal is of unit
    // length.
    glTexGenxOES(GL_TEXTURE_GEN_STR_OES, GL_TEXTURE_GEN_MODE_OES, GL_REFLECTION_MAP_OES);
    glTranslatef(0, 0, -0.9f);
    glNormal3f(0.1f, 0, 0.1f);
    EXPECT_EQ(draw_point(), kWhite);
    glEnable(GL_NORMALIZE);
    EXPECT_EQ(draw_point(), kRed);
}

TEST_F(Texturing, EveryNameKeepsItsOwnShadowUntilDeleted) {
    const std::vector<GLuint> names = {1, 40, 255, 256, 300, 70000};
    const auto crop_of = [](GLuint name) {
        glBindTexture(GL_TEXTURE_2D, name);
        return ask<GLint>(glGetTexParameteriv, GL_TEXTURE_2D, GL_TEXTURE_CROP_RECT_OES);
    };
    const auto set_crop = [](GLuint name) {
        const GLint crop[] = {static_cast<GLint>(name), 2, 3, 4};
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_CROP_RECT_OES, crop);
    };
    for (const GLuint name : names) set_crop(name);
    for (const GLuint name : {70000, 256, 40, 300}) {
        for (const GLuint other : names) EXPECT_THAT(crop_of(other), ElementsAre(other, 2, 3, 4));
        glBindTexture(GL_TEXTURE_2D, name);
        glDeleteTextures(1, &name);
        EXPECT_THAT(ask<GLint>(glGetTexParameteriv, GL_TEXTURE_2D, GL_TEXTURE_CROP_RECT_OES),
                    ElementsAre(0, 0, 0, 0));
        EXPECT_THAT(crop_of(name), ElementsAre(0, 0, 0, 0));
        set_crop(name);
    }
}

TEST_F(Texturing, RejectedUploadsLeaveTheFormatAndEarlierErrorsAlone) {
    use_texture(1, 1, &kGreen);
    EXPECT_ERROR(GL_INVALID_VALUE, glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, 1, 1, 1, GL_ALPHA,
                                                GL_UNSIGNED_BYTE, &kRed));
    EXPECT_ERROR(GL_INVALID_ENUM,
                 glCompressedTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, 1, 1, 0, 1, &kRed));
    EXPECT_EQ(draw_quad(), kGreen);

    EXPECT_ERROR(GL_STACK_UNDERFLOW, glPopMatrix(), use_texture(1, 1, &kRed, GL_RGB));
    EXPECT_EQ(draw_quad(), kRed);

    const Rgba three[] = {kBlue, kBlue, kBlue};
    EXPECT_ERROR(GL_INVALID_VALUE, use_texture(3, 1, three));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    EXPECT_EQ(draw_quad(), kBlue) << "a size that is no power of two is loaded all the same";
}

TEST_F(Texturing, EachYuvLayoutGetsItsSamplerWhereEs2coreAcceptsIt) {
    // Red in video range is Y 81, U 90, V 240.
    const struct {
        GLenum type;
        const char* declaration;
        std::array<GLubyte, 8> texels;
    } layouts[] = {
        {es1::kFormatYuyv, "sampler2DYUYV gles_sampler0;", {81, 90, 81, 240, 81, 90, 81, 240}},
        {es1::kFormatUyvy, "sampler2DUYVY gles_sampler0;", {90, 81, 240, 81, 90, 81, 240, 81}},
        {es1::kFormatYv12, "sampler2DYV12 gles_sampler0;", {81, 81, 81, 81, 240, 90}},
        {es1::kFormatNv21, "sampler2DNV21 gles_sampler0;", {81, 81, 81, 81, 240, 90}},
        {es1::kFormatYuv422, "sampler2DYUV422 gles_sampler0;", {81, 81, 81, 81, 90, 240, 90, 240}},
    };
    const auto upload = [](const auto& layout) {
        glTexImage2D(GL_TEXTURE_2D, 0, es1::kYuvImage, 2, 2, 0, es1::kYuvImage, layout.type,
                     layout.texels.data());
    };
    use_texture(1, 1, &kGreen);
    EXPECT_NE(error_of([&] { upload(layouts[0]); }), GLenum{GL_NO_ERROR});
    EXPECT_EQ(draw_quad(), kGreen);

    es2_watch.accept_yuv = true;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glColor4f(1, 1, 1, 0.5f);
    set_env(GL_TEXTURE_ENV_MODE, GL_REPLACE);
    for (const auto& layout : layouts) {
        upload(layout);
        for (const GLint size : {2, 4}) {  // plain and projective
            glTexCoordPointer(size, GL_FLOAT, 0, nullptr);
            EXPECT_THAT(draw_quad(), IsNear(Rgba{254, 0, 0, 128})) << layout.declaration << size;
            EXPECT_THAT(es2_watch.fragment_source(), HasSubstr(layout.declaration));
        }
    }
    es2_watch.accept_yuv = false;
}

TEST_F(Texturing, APalettedChainDefinesLevelZero) {
    std::array<Rgba, 17> data = {kBlue};  // sixteen palette entries, then two levels of zeros
    use_empty_texture();
    glCompressedTexImage2D(GL_TEXTURE_2D, -1, GL_PALETTE4_RGBA8_OES, 2, 2, 0, 64 + 2 + 1,
                           data.data());
    EXPECT_EQ(draw_quad(), kBlue);
}

TEST_F(Texturing, GenerateMipmapFollowsEveryChangeOfLevelZero) {
    const std::vector<Rgba> red(4, kRed), green(4, kGreen);
    use_empty_texture();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
    glTexParameterf(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, 0.5f);
    use_quad_coordinates();
    glMatrixMode(GL_TEXTURE);
    glScalef(64, 64, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, red.data());
    EXPECT_EQ(draw_quad(), kRed);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, green.data());
    EXPECT_EQ(draw_quad(), kGreen);
    glClearColorx(0, 0, kOne, kOne);
    glClear(GL_COLOR_BUFFER_BIT);
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 0, 0, 4, 4, 0);
    glClearColor(0, 0, 0, 0);
    EXPECT_EQ(draw_quad(), kBlue);
}

TEST_F(Texturing, ACubeMapGetsItsMipmapsWithItsLastFace) {
    const std::vector<Rgba> red(4, kRed);
    const GLuint name = use_empty_texture(GL_TEXTURE_CUBE_MAP_OES);
    glTexParameteri(GL_TEXTURE_CUBE_MAP_OES, GL_GENERATE_MIPMAP, GL_TRUE);
    for (int face = 0; face < 6; ++face)
        EXPECT_ERROR(GL_NO_ERROR,
                     glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X_OES + face, 0, GL_RGBA, 2, 2, 0,
                                  GL_RGBA, GL_UNSIGNED_BYTE, red.data()));
    EXPECT_THAT(ask<GLint>(glGetTexLevelParameterivTVX, name, 0, 0, GL_TEXTURE_NUM_LEVELS_TVX),
                ElementsAre(2));
}

TEST_F(Texturing, APbufferBoundAsATextureShowsItsColor) {
    // clang-format off
    const EGLint attributes[] = {EGL_WIDTH, 4, EGL_HEIGHT, 4,
                                 EGL_TEXTURE_FORMAT, EGL_TEXTURE_RGBA,
                                 EGL_TEXTURE_TARGET, EGL_TEXTURE_2D,
                                 EGL_BIND_TO_TEXTURE_RGBA, EGL_TRUE, EGL_NONE};
    // clang-format on
    const EGLSurface source = eglCreatePbufferSurface(egl.display, egl.config, attributes);
    egl.make_current(source, egl.context);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
    egl.make_current();
    use_empty_texture();
    ASSERT_TRUE(eglBindTexImage(egl.display, source, EGL_BACK_BUFFER));
    EXPECT_EQ(draw_quad(), kGreen);
}

class DrawTexture : public Es1Test {
protected:
    DrawTexture() {
        use_four_color_texture();
        set_crop({0, 0, 2, 2});
    }

    static void set_crop(const Floats& crop) {
        glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_CROP_RECT_OES, crop.data());
    }

    static void fill_viewport() {
        glClear(GL_COLOR_BUFFER_BIT);
        glDrawTexiOES(0, 0, 0, kSize, kSize);
    }
};

TEST_F(DrawTexture, TheCropRectangleSelectsAndFlipsTexels) {
    fill_viewport();
    EXPECT_THAT(corners(), ElementsAre(kRed, kGreen, kBlue, kWhite));
    set_crop({1, 2, 1, -2});
    fill_viewport();
    EXPECT_THAT(corners(), ElementsAre(kWhite, kWhite, kGreen, kGreen));
}

TEST_F(DrawTexture, AllEightFormsCoverTheSameRectangle) {
    static constexpr GLshort kShorts[] = {2, 3, 0, 4, 6};
    static constexpr GLint kInts[] = {2, 3, 0, 4, 6};
    static constexpr GLfloat kFloats[] = {2, 3, 0, 4, 6};
    static constexpr GLfixed kFixed[] = {2 * kOne, 3 * kOne, 0, 4 * kOne, 6 * kOne};
    void (*const forms[])() = {
        [] { glDrawTexsOES(2, 3, 0, 4, 6); },
        [] { glDrawTexiOES(2, 3, 0, 4, 6); },
        [] { glDrawTexfOES(2, 3, 0, 4, 6); },
        [] { glDrawTexxOES(2 * kOne, 3 * kOne, 0, 4 * kOne, 6 * kOne); },
        [] { glDrawTexsvOES(kShorts); },
        [] { glDrawTexivOES(kInts); },
        [] { glDrawTexfvOES(kFloats); },
        [] { glDrawTexxvOES(kFixed); },
    };
    for (const auto draw : forms) {
        glClear(GL_COLOR_BUFFER_BIT);
        draw();
        EXPECT_EQ(covered_pixels(), 24);
        EXPECT_EQ(pixel_at(2, 3), kRed);
        EXPECT_EQ(pixel_at(5, 8), kWhite);
    }
}

TEST_F(DrawTexture, EachUnitUsesItsOwnCropRectangle) {
    use_quad_coordinates();
    glActiveTexture(GL_TEXTURE1);
    glClientActiveTexture(GL_TEXTURE1);
    use_quad_coordinates();
    use_four_color_texture();
    set_crop({1, 0, 1, 1});
    glActiveTexture(GL_TEXTURE0);
    fill_viewport();
    EXPECT_THAT(corners(), ElementsAre(grey(0), kGreen, grey(0), kGreen));
}

TEST_F(DrawTexture, IgnoresFogClipPlaneAndLightsButNotTheAlphaFactor) {
    for (const GLenum cap : {GL_FOG, GL_CLIP_PLANE0, GL_LIGHTING, GL_LIGHT0, GL_ALPHA_FACTOR_KYX})
        glEnable(cap);
    glClipPlanef(GL_CLIP_PLANE0, Floats{0, 0, 0, -1}.data());
    glLightModelf(GL_LIGHT_MODEL_TWO_SIDE, 1);
    glFrontFace(GL_CW);
    glAlphaFactorfKYX(0.5f);
    fill_viewport();
    EXPECT_THAT(corners()[1], IsNear(Rgba{0, 255, 0, 128}));
}

TEST_F(DrawTexture, ZeroDepthLandsMidRangeAndTheArrayBufferStaysBound) {
    glBindBuffer(GL_ARRAY_BUFFER, 5);
    glEnable(GL_DEPTH_TEST);
    for (const auto& [stored_depth, covered] : {std::pair{0.49f, 0}, {0.51f, kSize * kSize}}) {
        glClearDepthf(stored_depth);
        glClear(GL_DEPTH_BUFFER_BIT);
        fill_viewport();
        EXPECT_EQ(covered_pixels(), covered);
    }
    EXPECT_ERROR(GL_NO_ERROR, glBufferData(GL_ARRAY_BUFFER, sizeof kQuad, kQuad, GL_STATIC_DRAW));
}

}  // namespace
}  // namespace k17::test
