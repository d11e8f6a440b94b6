// Transforms, arrays, points and lines, clipping, fog and the alpha test.
#include <optional>

#include "fixture.h"

namespace k17::test {
namespace {

using Drawing = Es1Test;

TEST_F(Drawing, EachKindOfTransformHasItsOwnCodeAndTheSamePixels) {
    static constexpr GLfloat kWholeQuad[] = {-1, -1, 0, 1, 1, -1, 0, 1, -1, 1, 0, 1, 1, 1, 0, 1};
    struct Case {
        void (*transform)();
        GLint vertex_size;
        int covered;
        const char* code;
    };
    const Case cases[] = {
        {[] {}, 2, 256, "return vec4(gles_Vertex.x,"},
        {[] { glTranslatex(kOne, 0, 0); }, 3, 128, "/* scale + translation */"},
        {[] { glTranslatef(1, 0, 0); }, 4, 128, "[0],gles_Vertex),\n                gles_Vertex.y"},
        {[] { glScalex(kOne / 2, kOne / 4, kOne); }, 4, 32,
         "[1],gles_Vertex),\n                gles_Vertex.z"},
        {[] { glOrthox(-kOne, 3 * kOne, -kOne, kOne, -kOne, kOne); }, 4, 128,
         "[2],gles_Vertex),\n                gles_Vertex.w);"},
        {[] { glFrustumx(-kOne, kOne, -kOne, kOne, kOne, 3 * kOne), glTranslatef(0, 0, -2); }, 2,
         64, "return gles_Vertex * gles_ModelViewProjectionMatrix;"},
    };
    for (const Case& row : cases) {
        glLoadIdentity();
        row.transform();
        glClear(GL_COLOR_BUFFER_BIT);
        glVertexPointer(row.vertex_size, GL_FLOAT, 4 * sizeof(GLfloat), kWholeQuad);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        EXPECT_EQ(covered_pixels(), row.covered) << row.code;
        EXPECT_THAT(es2_watch.vertex_source(), HasSubstr(row.code));
    }
}

TEST_F(Drawing, FlatShadingTakesTheLastVertexOfAnIndexedTriangle) {
    static constexpr Rgba kColors[] = {kRed, kRed, kGreen, kBlue};
    static constexpr GLubyte kIndices[] = {0, 1, 2, 2, 1, 3};
    glVertexPointer(2, GL_FLOAT, 0, kQuad);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, kColors);
    glEnableClientState(GL_COLOR_ARRAY);
    glShadeModel(GL_FLAT);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_BYTE, kIndices);
    EXPECT_EQ(pixel_at(4, 4), kGreen);
    EXPECT_EQ(pixel_at(12, 12), kBlue);
    glShadeModel(GL_SMOOTH);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_BYTE, kIndices);
    EXPECT_THAT(pixel_at(0, 4), IsNear(to_pixel({11.5f / 16, 4.5f / 16, 0, 1})));
}

TEST_F(Drawing, OnlyIntegerColorsAndNormalsAreNormalised) {
    static constexpr GLbyte kBytes[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    static constexpr GLfixed kColors[] = {kOne / 2, kOne, 0, kOne};
    static constexpr GLfixed kNormals[] = {0, 0, kOne / 2};
    glVertexPointer(2, GL_BYTE, 0, kBytes);
    glScalef(0.5f, 0.5f, 1);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    EXPECT_EQ(covered_pixels(), kSize * kSize / 4);

    glLoadIdentity();
    glColorPointer(4, GL_FIXED, 0, kColors);
    glNormalPointer(GL_FIXED, 0, kNormals);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    for (const GLenum cap : {GL_LIGHTING, GL_LIGHT0, GL_COLOR_MATERIAL}) glEnable(cap);
    EXPECT_THAT(draw_point(), IsNear(to_pixel({0.35f, 0.7f, 0, 1})));
}

TEST_F(Drawing, DeletingABufferDetachesItsArrays) {
    const GLuint name = 5;
    glBindBuffer(GL_ARRAY_BUFFER, name);
    glBufferData(GL_ARRAY_BUFFER, 4 + sizeof kQuad, nullptr, GL_STATIC_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 4, sizeof kQuad, kQuad);
    glVertexPointer(2, GL_FLOAT, 0, reinterpret_cast<const void*>(4));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    EXPECT_EQ(centre(), kWhite);

    glDeleteBuffers(1, &name);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_ERROR(GL_INVALID_OPERATION, glDrawArrays(GL_TRIANGLE_STRIP, 0, 4));
    EXPECT_EQ(covered_pixels(), 0);
    EXPECT_FALSE(glIsBuffer(name));
    EXPECT_THAT(ask<GLint>(glGetIntegerv, GL_ARRAY_BUFFER_BINDING), ElementsAre(0));
    EXPECT_THAT(ask<GLint>(glGetIntegerv, GL_VERTEX_ARRAY_BUFFER_BINDING), ElementsAre(0));
}

TEST_F(Drawing, AClipPlaneAndItsNegationShareThePixelsBetweenThem) {
    glTranslatef(0.5f, 0, 0);  // the plane x = 0 moves to x = 0.5
    glClipPlanef(GL_CLIP_PLANE0, Floats{1, 0, 0, 0}.data());
    glLoadIdentity();
    glEnable(GL_CLIP_PLANE0);
    draw_quad();
    EXPECT_EQ(covered_pixels(), 4 * kSize);
    EXPECT_EQ(pixel_at(12, 0), kWhite);

    const GLfixed negation[] = {-kOne, 0, 0, kOne / 2};
    glClipPlanex(GL_CLIP_PLANE0, negation);
    draw_quad();
    EXPECT_EQ(covered_pixels(), 12 * kSize);
    EXPECT_EQ(pixel_at(11, 0), kWhite);
}

TEST_F(Drawing, ThePaletteBlendsMatricesPerVertex) {
    // The left edge follows matrix 0; the right edge is half matrix 0 and half matrix 19.
    static constexpr GLubyte kIndices[] = {0, 19, 0, 19, 0, 19, 0, 19};
    static constexpr GLfloat kWeights[] = {1, 0, 0.5f, 0.5f, 1, 0, 0.5f, 0.5f};
    glTranslatef(-2, 0, 0);
    glCurrentPaletteMatrixOES(19);
    glLoadPaletteFromModelViewMatrixOES();
    glCurrentPaletteMatrixOES(0);
    glMatrixMode(GL_MATRIX_PALETTE_OES);
    glTranslatef(0.5f, 0, 0);
    use_single_palette_matrix();
    glMatrixIndexPointerOES(2, GL_UNSIGNED_BYTE, 0, kIndices);
    glWeightPointerOES(2, GL_FLOAT, 0, kWeights);
    draw_quad();  // from x = -0.5 to 0.25
    EXPECT_EQ(covered_pixels(), 6 * kSize);
    EXPECT_EQ(pixel_at(4, 0), kWhite);
    EXPECT_EQ(pixel_at(9, 0), kWhite);

    glDisableClientState(GL_WEIGHT_ARRAY_OES);
    draw_quad();
    EXPECT_EQ(covered_pixels(), 0);
}

TEST_F(Drawing, PointSizeComesFromStateArrayOrDistance) {
    static constexpr GLfixed kSizes[] = {5 * kOne};
    glEnable(GL_CLIP_PLANE0);  // needs the eye position, as attenuation does
    glPointSizex(3 * kOne);
    draw_point();
    EXPECT_EQ(covered_pixels(), 9);
    glPointSizePointerOES(GL_FIXED, 0, kSizes);
    glEnableClientState(GL_POINT_SIZE_ARRAY_OES);
    draw_point();
    EXPECT_EQ(covered_pixels(), 25);

    glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, Floats{25, 0, 0}.data());
    draw_point();
    EXPECT_EQ(covered_pixels(), 1);
    glPointParameterf(GL_POINT_SIZE_MIN, 3);
    draw_point();
    EXPECT_EQ(covered_pixels(), 9);
}

TEST_F(Drawing, APointSpriteSpreadsTheTextureFromItsTopLeft) {
    use_four_color_texture();
    glPointSize(9);
    glEnable(GL_POINT_SPRITE_OES);
    draw_point();
    EXPECT_EQ(pixel_at(11, 5), kRed);
    glTexEnvi(GL_POINT_SPRITE_OES, GL_COORD_REPLACE_OES, GL_TRUE);
    draw_point();
    EXPECT_THAT((std::array{pixel_at(5, 11), pixel_at(11, 11), pixel_at(5, 5), pixel_at(11, 5)}),
                ElementsAre(kRed, kGreen, kBlue, kWhite));
}

TEST_F(Drawing, SmoothPointsAreRoundAndFade) {
    glEnable(GL_POINT_SMOOTH);
    glPointSize(8);
    EXPECT_EQ(draw_point(), kWhite);
    EXPECT_EQ(pixel_at(12, 12), kClear);
    // Four pixels out, the squared distance is 15/32 of the way across the fading ring.
    const float t = (16.0f - 12.25f) / (20.25f - 12.25f);
    EXPECT_THAT(pixel_at(12, 8), IsNear(to_pixel({1, 1, 1, 1 - t * t * (3 - 2 * t)})));
}

TEST_F(Drawing, SmoothLinesAreAPixelWiderAndFade) {
    static constexpr GLfloat kLine[] = {-1, 1.0f / kSize, 1, 1.0f / kSize};
    glVertexPointer(2, GL_FLOAT, 0, kLine);
    glDrawArrays(GL_LINES, 0, 2);
    EXPECT_EQ(covered_pixels(), kSize);

    glEnable(GL_LINE_SMOOTH);
    glLineWidthx(2 * kOne);
    glDrawArrays(GL_LINES, 0, 2);
    EXPECT_EQ(covered_pixels(), 3 * kSize);
    EXPECT_EQ(centre(), kWhite);
    EXPECT_THAT(pixel_at(8, 9), IsNear(grey(255, 128)));
}

// With and without the entries by which es2core does alpha test and fog itself.
class FragmentStage : public testing::TestWithParam<bool> {
protected:
    FragmentStage() {
        if (in_shader()) es2_watch.hidden_entries = {"glAlphaFuncTVX", "glFogfvTVX"};
        egl.emplace(kEs1Setup);
    }
    ~FragmentStage() override { es2_watch = {}; }

    bool in_shader() const { return GetParam(); }

    std::optional<EglSession> egl;
};

TEST_P(FragmentStage, FogBlendsTowardsItsColor) {
    glEnable(GL_FOG);
    glTranslatef(0, 0, -0.5f);
    glFogx(GL_FOG_MODE, GL_LINEAR);
    EXPECT_THAT(draw_quad(), IsNear(grey(128)));
    EXPECT_THAT(es2_watch.fragment_source(),
                HasSubstr(in_shader() ? "= gles_FogColor +" : "gl_FogFactor ="));

    glFogfv(GL_FOG_COLOR, Floats{0, 0, 1, 0}.data());
    glFogf(GL_FOG_DENSITY, 1.5f);
    const auto fogged = [](float factor) { return IsNear(to_pixel({factor, factor, 1, 1})); };
    glFogf(GL_FOG_MODE, GL_EXP2);
    EXPECT_THAT(draw_quad(), fogged(std::exp(-0.75f * 0.75f)));
    glFogf(GL_FOG_MODE, GL_EXP);
    EXPECT_THAT(draw_quad(), fogged(std::exp(-0.75f)));

    use_single_palette_matrix();
    glMatrixMode(GL_MATRIX_PALETTE_OES);
    glTranslatef(0, 0, -0.25f);
    EXPECT_THAT(draw_quad(), fogged(std::exp(-0.375f))) << "the palette's distance counts";

    glFogf(GL_FOG_COORDINATE_SOURCE, GL_FOG_COORDINATE);
    glFogCoordf(1);
    EXPECT_THAT(draw_quad(), fogged(std::exp(-1.5f)));
}

TEST_P(FragmentStage, AlphaTestComparesWithTheReference) {
    glEnable(GL_ALPHA_TEST);
    for (GLenum function = GL_NEVER; function <= GL_ALWAYS; ++function) {
        glAlphaFuncx(function, kOne / 2);
        // The low three bits of a function say whether less, equal and greater pass.
        for (int relation = 0; relation < 3; ++relation) {
            glColor4f(1, 1, 1, 0.25f * static_cast<float>(relation + 1));
            EXPECT_EQ(draw_quad() != kClear, (function >> relation & 1) != 0)
                << function << " " << relation;
        }
    }
    EXPECT_EQ(es2_watch.links, in_shader() ? 8 : 1);

    glAlphaFunc(GL_GREATER, 1.5f);
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_THAT(ask<GLint>(glGetIntegerv, GL_ALPHA_TEST_FUNC), ElementsAre(GL_GREATER));
    EXPECT_THAT(ask<GLfloat>(glGetFloatv, GL_ALPHA_TEST_REF), ElementsAre(1));
}

INSTANTIATE_TEST_SUITE_P(InShader, FragmentStage, testing::Bool());

}  // namespace
}  // namespace k17::test
