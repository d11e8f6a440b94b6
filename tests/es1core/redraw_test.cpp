// Draws that follow a change of state. A draw sends es2core only what changed since the program or
// the context last had it, so each change must still show in the next draw's pixels.
#include <optional>

#include "fixture.h"

namespace k17::test {
namespace {

// The right half of the viewport, and a colour for each corner of a quad.
constexpr GLfloat kRightHalf[] = {0.5f, -1, 1, -1, 0.5f, 1, 1, 1};
constexpr Rgba kGreenCorners[] = {kGreen, kGreen, kGreen, kGreen};
constexpr Rgba kRedAndGreen[] = {kRed, kGreen};
// A colour array that the application changes in place.
Rgba changing_colors[4];

// The lit colour of a normal facing the light, with the default material and light model and a
// light of this diffuse colour: 0.2 * 0.2 of ambient, plus 0.8 of the diffuse colour.
Rgba lit(float red, float green, float blue) {
    return to_pixel({0.04f + 0.8f * red, 0.04f + 0.8f * green, 0.04f + 0.8f * blue, 1});
}

// Draws again with whatever arrays are set.
Rgba redraw(int x = kSize / 2) {
    glClear(GL_COLOR_BUFFER_BIT);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    return pixel_at(x, kSize / 2);
}

void use_lighting() {
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
}

void use_red_and_green_texture() {
    use_texture(2, 1, kRedAndGreen);
    glTexCoordPointer(2, GL_FLOAT, 0, kQuadCoordinates);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
}

void use_linear_fog(float start, float end) {
    glEnable(GL_FOG);
    glFogf(GL_FOG_MODE, GL_LINEAR);
    glFogfv(GL_FOG_COLOR, Floats{1, 0, 0, 1}.data());
    glFogf(GL_FOG_START, start);
    glFogf(GL_FOG_END, end);
}

// Eight directional lights, of which only the first gives light, are applied in object space
// while the modelview is rigid. The perspective keeps the transform's kind whatever it turns.
void use_lights_in_object_space() {
    use_lighting();
    for (GLenum light = GL_LIGHT1; light <= GL_LIGHT7; ++light) glEnable(light);
    glMatrixMode(GL_PROJECTION);
    glFrustumf(-1, 1, -1, 1, 1, 3);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(0, 0, -2);
}

struct Change {
    const char* name;
    void (*prepare)();  // before the first draw, after the vertex array is set
    Rgba before;
    void (*change)();
    Rgba after;
    int x = kSize / 2;  // of the pixel looked at, on the middle row
};

const Change kChanges[] = {
    {"Color", [] { glColor4f(1, 0, 0, 1); }, kRed, [] { glColor4f(0, 0, 1, 1); }, kBlue},
    {"VertexArray", [] {}, kWhite, [] { glVertexPointer(2, GL_FLOAT, 0, kRightHalf); }, kClear},
    {"ColorArrayContents",
     [] {
         std::ranges::fill(changing_colors, kGreen);
         glColorPointer(4, GL_UNSIGNED_BYTE, 0, changing_colors);
         glEnableClientState(GL_COLOR_ARRAY);
     },
     kGreen, [] { std::ranges::fill(changing_colors, kBlue); }, kBlue},
    {"BufferContents",
     [] {
         glBindBuffer(GL_ARRAY_BUFFER, 1);
         glBufferData(GL_ARRAY_BUFFER, sizeof kQuad, kQuad, GL_STATIC_DRAW);
         glVertexPointer(2, GL_FLOAT, 0, nullptr);
     },
     kWhite, [] { glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof kRightHalf, kRightHalf); }, kClear},
    {"BufferOfTheSameName",
     [] {
         glBindBuffer(GL_ARRAY_BUFFER, 1);
         glBufferData(GL_ARRAY_BUFFER, sizeof kQuad, kQuad, GL_STATIC_DRAW);
         glVertexPointer(2, GL_FLOAT, 0, nullptr);
     },
     kWhite,
     [] {
         const GLuint name = 1;
         glDeleteBuffers(1, &name);
         glBindBuffer(GL_ARRAY_BUFFER, name);
         glBufferData(GL_ARRAY_BUFFER, sizeof kRightHalf, kRightHalf, GL_STATIC_DRAW);
         glVertexPointer(2, GL_FLOAT, 0, nullptr);
     },
     kClear},
    {"Modelview", [] { glScalef(0.5f, 0.5f, 1); }, kWhite, [] { glTranslatef(2, 0, 0); }, kClear},
    {"Projection",
     [] {
         glMatrixMode(GL_PROJECTION);
         glScalef(0.5f, 0.5f, 1);
     },
     kWhite, [] { glTranslatef(2, 0, 0); }, kClear},
    {"PoppedModelview",
     [] {
         glPushMatrix();
         glTranslatef(2, 0, 0);
     },
     kClear, [] { glPopMatrix(); }, kWhite},
    {"PaletteMatrix",
     [] {
         use_single_palette_matrix();
         glMatrixMode(GL_MATRIX_PALETTE_OES);
     },
     kWhite, [] { glTranslatef(2, 0, 0); }, kClear},
    {"TextureMatrix",
     [] {
         use_red_and_green_texture();
         glMatrixMode(GL_TEXTURE);
         glTranslatef(0.5f, 0, 0);
     },
     kGreen, [] { glTranslatef(0.5f, 0, 0); }, kRed, 4},
    {"CurrentTextureCoordinate",
     [] {
         use_texture(2, 1, kRedAndGreen);
         glMultiTexCoord4f(GL_TEXTURE0, 0.25f, 0, 0, 1);
     },
     kRed, [] { glMultiTexCoord4f(GL_TEXTURE0, 0.75f, 0, 0, 1); }, kGreen},
    {"BoundTexture", [] { use_texture(1, 1, &kRed); }, kRed, [] { use_texture(1, 1, &kGreen); },
     kGreen},
    {"TextureImage", [] { use_texture(1, 1, &kRed); }, kRed,
     [] { glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &kBlue); },
     kBlue},
    {"EnvironmentColor",
     [] {
         const GLubyte white = 255;
         use_texture(1, 1, &white, GL_LUMINANCE);
         set_env(GL_TEXTURE_ENV_MODE, GL_BLEND);
         glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, Floats{1, 0, 0, 0}.data());
     },
     kRed,
     [] {
         glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, Floats{0, 0, 1, 0}.data());
     },
     kBlue},
    {"CombinerScale",
     [] {
         use_texture(1, 1, &kWhite);
         set_env(GL_TEXTURE_ENV_MODE, GL_COMBINE);
         glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 2);
         glColor4f(0.25f, 0.25f, 0.25f, 1);
     },
     grey(128), [] { glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 4); }, kWhite},
    {"LightColor",
     [] {
         use_lighting();
         set_light(GL_LIGHT0, GL_DIFFUSE, {1, 0, 0, 1});
     },
     lit(1, 0, 0),
     [] {
         set_light(GL_LIGHT0, GL_DIFFUSE, {0, 1, 0, 1});
     },
     lit(0, 1, 0)},
    {"WhichLightIsOn",
     [] {
         use_lighting();
         set_light(GL_LIGHT0, GL_DIFFUSE, {1, 0, 0, 1});
         set_light(GL_LIGHT1, GL_DIFFUSE, {0, 1, 0, 1});
     },
     lit(1, 0, 0),
     [] {
         glDisable(GL_LIGHT0);
         glEnable(GL_LIGHT1);
     },
     lit(0, 1, 0)},
    {"LightDirection", use_lighting, lit(1, 1, 1),
     [] {
         set_light(GL_LIGHT0, GL_POSITION, {0, 0, -1, 0});
     },
     lit(0, 0, 0)},
    {"CurrentNormal", use_lighting, lit(1, 1, 1), [] { glNormal3f(0, 0, -1); }, lit(0, 0, 0)},
    {"MaterialDiffuse", use_lighting, lit(1, 1, 1),
     [] {
         set_material(GL_DIFFUSE, {0.5f, 0.5f, 0.5f, 1});
     },
     to_pixel({0.54f, 0.54f, 0.54f, 1})},
    {"Emission", use_lighting, lit(1, 1, 1),
     [] {
         set_material(GL_EMISSION, {0.1f, 0.1f, 0.1f, 1});
     },
     to_pixel({0.94f, 0.94f, 0.94f, 1})},
    {"LightModelAmbient", use_lighting, lit(1, 1, 1),
     [] {
         glLightModelfv(GL_LIGHT_MODEL_AMBIENT, Floats{1, 1, 1, 1}.data());
     },
     kWhite},
    // A modelview scaled by 2 halves the normal, and so the diffuse term, until it is rescaled.
    {"RescaledNormal",
     [] {
         use_lighting();
         glScalef(2, 2, 2);
     },
     to_pixel({0.44f, 0.44f, 0.44f, 1}), [] { glEnable(GL_RESCALE_NORMAL); }, lit(1, 1, 1)},
    {"NormalizedNormal",
     [] {
         use_lighting();
         glScalef(2, 2, 2);
     },
     to_pixel({0.44f, 0.44f, 0.44f, 1}), [] { glEnable(GL_NORMALIZE); }, lit(1, 1, 1)},
    // With colour material, the light's colours and the model's ambient scale the vertex colour.
    {"ColorUnderColorMaterial",
     [] {
         use_lighting();
         glEnable(GL_COLOR_MATERIAL);
         glColor4f(0.5f, 0.25f, 0, 1);
     },
     to_pixel({0.6f, 0.3f, 0, 1}), [] { glColor4f(0.25f, 0.5f, 0, 1); },
     to_pixel({0.3f, 0.6f, 0, 1})},
    // The turn takes the light behind the quad, which the turn keeps in view.
    {"ModelviewOfLightsInObjectSpace", use_lights_in_object_space, lit(1, 1, 1),
     [] { glRotatef(180, 0, 1, 0); }, lit(0, 0, 0)},
    {"ClipPlane",
     [] {
         glClipPlanef(GL_CLIP_PLANE0, Floats{1, 0, 0, 0}.data());
         glEnable(GL_CLIP_PLANE0);
     },
     kClear,
     [] {
         glClipPlanef(GL_CLIP_PLANE0, Floats{-1, 0, 0, 0}.data());
     },
     kWhite, 4},
    {"FogRange", [] { use_linear_fog(0, 1); }, kWhite,
     [] {
         glFogf(GL_FOG_START, -1);
         glFogf(GL_FOG_END, 0);
     },
     kRed},
    {"FogColor", [] { use_linear_fog(-1, 0); }, kRed,
     [] {
         glFogfv(GL_FOG_COLOR, Floats{0, 0, 1, 1}.data());
     },
     kBlue},
    {"FogCoordinate",
     [] {
         use_linear_fog(0, 1);
         glFogf(GL_FOG_COORDINATE_SOURCE, GL_FOG_COORDINATE);
         glFogCoordf(0);
     },
     kWhite, [] { glFogCoordf(1); }, kRed},
    {"AlphaReference",
     [] {
         glEnable(GL_ALPHA_TEST);
         glAlphaFunc(GL_GREATER, 0.25f);
         glColor4f(1, 1, 1, 0.5f);
     },
     grey(255, 128), [] { glAlphaFunc(GL_GREATER, 0.75f); }, kClear},
    {"AlphaFactor",
     [] {
         glColorPointer(4, GL_UNSIGNED_BYTE, 0, kGreenCorners);
         glEnableClientState(GL_COLOR_ARRAY);
         glEnable(GL_ALPHA_FACTOR_KYX);
         glAlphaFactorfKYX(0.5f);
     },
     Rgba{0, 255, 0, 128}, [] { glAlphaFactorfKYX(0.25f); }, Rgba{0, 255, 0, 64}},
};

// With the parameter set, es2core lacks the entries that would do the alpha test and the fog
// blend, and the generated programs do them.
class Redraw : public testing::TestWithParam<std::tuple<Change, bool>> {
protected:
    Redraw() {
        if (std::get<bool>(GetParam())) es2_watch.hidden_entries = {"glAlphaFuncTVX", "glFogfvTVX"};
        egl.emplace(kEs1Setup);
    }
    ~Redraw() override { es2_watch = {}; }

    std::optional<EglSession> egl;
};

TEST_P(Redraw, ShowsTheChange) {
    const Change& row = std::get<Change>(GetParam());
    glVertexPointer(2, GL_FLOAT, 0, kQuad);
    row.prepare();
    EXPECT_THAT(redraw(row.x), IsNear(row.before));
    EXPECT_THAT(redraw(row.x), IsNear(row.before)) << "drawn again unchanged";
    row.change();
    EXPECT_THAT(redraw(row.x), IsNear(row.after));
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

INSTANTIATE_TEST_SUITE_P(Changes, Redraw,
                         testing::Combine(testing::ValuesIn(kChanges), testing::Bool()),
                         [](const testing::TestParamInfo<Redraw::ParamType>& info) {
                             return std::string(std::get<Change>(info.param).name) +
                                    (std::get<bool>(info.param) ? "InShader" : "");
                         });

using Redrawing = Es1Test;

// Each program keeps the values that it was last given, while another is in use.
TEST_F(Redrawing, ProgramsTakeTurnsAndEachSeesEveryChange) {
    glVertexPointer(2, GL_FLOAT, 0, kQuad);
    const auto draw_with = [](GLenum shading) {
        glShadeModel(shading);
        return redraw();
    };
    glColor4f(1, 0, 0, 1);
    EXPECT_EQ(draw_with(GL_FLAT), kRed);
    EXPECT_EQ(draw_with(GL_SMOOTH), kRed);
    glColor4f(0, 1, 0, 1);
    EXPECT_EQ(draw_with(GL_FLAT), kGreen);
    glColor4f(0, 0, 1, 1);
    EXPECT_EQ(draw_with(GL_SMOOTH), kBlue);
    EXPECT_EQ(draw_with(GL_FLAT), kBlue);
}

TEST_F(Redrawing, PointSizesReachTheNextDraw) {
    glPointSize(5);
    draw_point();
    EXPECT_EQ(covered_pixels(), 5 * 5);
    glPointSize(3);
    draw_point();
    EXPECT_EQ(covered_pixels(), 3 * 3);

    // Attenuation divides the size by the square root of its constant term, at distance 0.
    glPointSize(9);
    glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, Floats{9, 0, 0}.data());
    draw_point();
    EXPECT_EQ(covered_pixels(), 3 * 3);
    glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, Floats{81, 0, 0}.data());
    draw_point();
    EXPECT_EQ(covered_pixels(), 1);
    glPointParameterf(GL_POINT_SIZE_MIN, 3);
    draw_point();
    EXPECT_EQ(covered_pixels(), 3 * 3);
}

// The rectangle comes from arrays of its own, which must not outlast it.
TEST_F(Redrawing, DrawTextureLeavesTheArraysToTheNextDraw) {
    use_texture(1, 1, &kRed);
    glTexCoordPointer(2, GL_FLOAT, 0, kQuadCoordinates);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, kRightHalf);
    EXPECT_EQ(redraw(4), kClear);
    glDrawTexiOES(0, 0, 0, kSize / 2, kSize);
    EXPECT_EQ(pixel_at(4, 8), kRed);
    EXPECT_EQ(redraw(4), kClear);
    EXPECT_EQ(pixel_at(14, 8), kRed);
}

TEST_F(Redrawing, TwoContextsOnOneThreadKeepTheirOwnState) {
    glVertexPointer(2, GL_FLOAT, 0, kQuad);
    glColor4f(1, 0, 0, 1);
    EXPECT_EQ(redraw(), kRed);
    const EGLContext second = egl.create_context(Api::Es1);
    egl.make_current(egl.surface, second);
    glVertexPointer(2, GL_FLOAT, 0, kRightHalf);
    glColor4f(0, 1, 0, 1);
    EXPECT_EQ(redraw(12), kGreen);

    egl.make_current();
    EXPECT_EQ(redraw(), kRed);
    glColor4f(0, 0, 1, 1);
    EXPECT_EQ(redraw(), kBlue);
    egl.make_current(egl.surface, second);
    EXPECT_EQ(redraw(4), kClear);
    EXPECT_EQ(pixel_at(12, 8), kGreen);
}

TEST_F(Redrawing, AnotherSurfaceSeesTheSameState) {
    glVertexPointer(2, GL_FLOAT, 0, kQuad);
    glColor4f(1, 0, 0, 1);
    EXPECT_EQ(redraw(), kRed);
    const EGLSurface larger = egl.create_pbuffer(2 * kSize, 2 * kSize);
    egl.make_current(larger, egl.context);
    EXPECT_EQ(redraw(), kRed);
    glColor4f(0, 1, 0, 1);
    EXPECT_EQ(redraw(), kGreen);
    egl.make_current();
    EXPECT_EQ(redraw(), kGreen);
}

// Another context of the share group may delete a buffer and give its name to a new one.
TEST_F(Redrawing, ABufferRenamedInASharingContextIsSeen) {
    const GLuint name = 1;
    glBindBuffer(GL_ARRAY_BUFFER, name);
    glBufferData(GL_ARRAY_BUFFER, sizeof kQuad, kQuad, GL_STATIC_DRAW);
    glVertexPointer(2, GL_FLOAT, 0, nullptr);
    EXPECT_EQ(redraw(), kWhite);

    const EGLContext sharing = egl.create_context(Api::Es1, egl.context);
    egl.make_current(egl.surface, sharing);
    glDeleteBuffers(1, &name);
    glBindBuffer(GL_ARRAY_BUFFER, name);
    glBufferData(GL_ARRAY_BUFFER, sizeof kRightHalf, kRightHalf, GL_STATIC_DRAW);

    egl.make_current();
    glBindBuffer(GL_ARRAY_BUFFER, name);
    glVertexPointer(2, GL_FLOAT, 0, nullptr);
    EXPECT_EQ(redraw(), kClear);
    EXPECT_EQ(pixel_at(12, 8), kWhite);
}

// es2core drops every call while it is infinitely fast, so what was sent then counts for nothing.
TEST_F(Redrawing, WhatAnInfinitelyFastDriverDroppedIsSentAgain) {
    glVertexPointer(2, GL_FLOAT, 0, kQuad);
    glColor4f(1, 0, 0, 1);
    EXPECT_EQ(redraw(), kRed);
    glEnable(GL_INFINITE_FAST_DRIVER_BRNC);
    glColor4f(0, 0, 1, 1);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisable(GL_INFINITE_FAST_DRIVER_BRNC);
    EXPECT_EQ(redraw(), kBlue);
}

// es2core only pretends to build a program while it is infinitely fast: a program first needed
// then is built once it is not, and its second unit samples the second texture.
TEST_F(Redrawing, AProgramFirstNeededByAnInfinitelyFastDriverIsBuiltAgain) {
    glVertexPointer(2, GL_FLOAT, 0, kQuad);
    EXPECT_EQ(redraw(), kWhite);
    use_texture(1, 1, &kRed);
    glActiveTexture(GL_TEXTURE1);
    use_texture(1, 1, &kBlue);
    set_env(GL_TEXTURE_ENV_MODE, GL_ADD);
    glEnable(GL_INFINITE_FAST_DRIVER_BRNC);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisable(GL_INFINITE_FAST_DRIVER_BRNC);
    EXPECT_EQ(redraw(), (Rgba{255, 0, 255, 255}));
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

}  // namespace
}  // namespace k17::test
