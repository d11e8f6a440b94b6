// Lit colours against the lighting equation of the standard.
#include <numbers>

#include "fixture.h"

namespace k17::test {
namespace {

class Lighting : public Es1Test {
protected:
    Lighting() { glEnable(GL_LIGHTING); }

    // Loads into the current matrix x += z * 1e11 and z *= 2e-9, whose inverse transpose's last row
    // (-5e19, 0, 5e8) has a sum of squares that overflows single precision, and draws it lit; then
    // makes the matrix singular with rescaling on. Scaled by 1 / sqrt of infinity, the kept normal
    // matrix becomes zero: only the scene colour is left. Vertices at z = 0 stay where they are.
    void draw_steep_then_singular() {
        constexpr GLfloat kShift = 1e11f, kDepth = 2e-9f;
        constexpr GLfloat kSteep[] = {1, 0, 0, 0, 0, 1, 0, 0, kShift, 0, kDepth, 0, 0, 0, 0, 1};
        constexpr float kLastRow = kShift / kDepth;
        ASSERT_TRUE(std::isinf(kLastRow * kLastRow));
        glLoadMatrixf(kSteep);
        EXPECT_EQ(draw_quad(), kWhite);  // the normal (0, 0, 5e8), unscaled, saturates

        glLoadIdentity();
        glScalef(1, 1, 0);
        glEnable(GL_RESCALE_NORMAL);
        EXPECT_THAT(draw_quad(), IsNear(grey(10)));
    }
};

TEST_F(Lighting, DefaultMaterial) {
    EXPECT_THAT(draw_quad(), IsNear(grey(10)));
    glEnable(GL_LIGHT0);
    EXPECT_THAT(draw_quad(), IsNear(grey(214)));
    glNormal3f(0, 0, -1);
    EXPECT_THAT(draw_quad(), IsNear(grey(10)));
}

struct Vector {
    float x, y, z;

    float dot(Vector o) const { return x * o.x + y * o.y + z * o.z; }
    Vector unit() const {
        const float length = std::sqrt(dot(*this));
        return {x / length, y / length, z / length};
    }
};

struct LightCase {
    const char* name;
    Floats position;
    float cutoff = 180;
    float exponent = 0;
    Vector attenuation = {1, 0, 0};
};

constexpr Floats kLightAmbient = {0.3f, 0.1f, 0.2f, 1}, kLightDiffuse = {0.9f, 0.5f, 0.3f, 1},
                 kLightSpecular = {0.2f, 0.6f, 0.8f, 1};
constexpr Floats kAmbient = {0.2f, 0.4f, 0.3f, 1}, kDiffuse = {0.6f, 0.5f, 0.4f, 0.5f},
                 kSpecular = {0.7f, 0.5f, 0.6f, 1}, kEmission = {0.1f, 0, 0.05f, 1};
constexpr float kShininess = 6;
constexpr Vector kNormal = {0, 0.6f, 0.8f};

// At draw_point's vertex, with the spot pointing down -z.
Rgba expected_color(const LightCase& light) {
    const auto [x, y, z, w] = light.position;
    const Vector to_light =
        w == 0 ? Vector{x, y, z} : Vector{x / w - 1.0f / kSize, y / w - 1.0f / kSize, z / w};
    const float d = std::sqrt(to_light.dot(to_light));
    const Vector l = to_light.unit();
    float factor = w == 0 ? 1 : 1 / light.attenuation.dot({1, d, d * d});
    if (light.cutoff != 180)
        factor *= l.z >= std::cos(light.cutoff * std::numbers::pi / 180)
                      ? std::pow(l.z, light.exponent)
                      : 0;
    const float diffuse = std::max(kNormal.dot(l), 0.0f);
    const float specular =
        diffuse > 0 ? std::pow(kNormal.dot(Vector{l.x, l.y, l.z + 1}.unit()), kShininess) : 0;
    Floats color = kDiffuse;
    for (int c = 0; c < 3; ++c)
        color[c] =
            kEmission[c] + 0.2f * kAmbient[c] +
            factor * (kLightAmbient[c] * kAmbient[c] + diffuse * kLightDiffuse[c] * kDiffuse[c] +
                      specular * kLightSpecular[c] * kSpecular[c]);
    return to_pixel(color);
}

TEST_F(Lighting, EachTypeOfLightFollowsTheEquation) {
    glEnable(GL_LIGHT5);
    set_light(GL_LIGHT5, GL_AMBIENT, kLightAmbient);
    set_light(GL_LIGHT5, GL_DIFFUSE, kLightDiffuse);
    set_light(GL_LIGHT5, GL_SPECULAR, kLightSpecular);
    set_material(GL_AMBIENT, kAmbient);
    set_material(GL_SPECULAR, kSpecular);
    set_material(GL_EMISSION, kEmission);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, kShininess);
    glNormal3f(kNormal.x, kNormal.y, kNormal.z);

    const LightCase cases[] = {
        {"directional", {1, 2, 3, 0}},
        {"point", {1, 1, 2, 1}},
        {"homogeneous and attenuated", {2, 2, 4, 2}, 180, 0, {0.5f, 0.25f, 0.125f}},
        {"behind the surface", {0, -3, 1, 1}},
        {"inside a spot", {0.5f, 1, 2, 1}, 45, 3, {1, 0.1f, 0}},
        {"outside a spot", {0.5f, 1, 2, 1}, 15, 3},
    };
    set_material(GL_DIFFUSE, kDiffuse);
    for (const LightCase& light : cases) {
        set_light(GL_LIGHT5, GL_POSITION, light.position);
        glLightf(GL_LIGHT5, GL_SPOT_CUTOFF, light.cutoff);
        glLightf(GL_LIGHT5, GL_SPOT_EXPONENT, light.exponent);
        glLightf(GL_LIGHT5, GL_CONSTANT_ATTENUATION, light.attenuation.x);
        glLightf(GL_LIGHT5, GL_LINEAR_ATTENUATION, light.attenuation.y);
        glLightf(GL_LIGHT5, GL_QUADRATIC_ATTENUATION, light.attenuation.z);
        EXPECT_THAT(draw_point(), IsNear(expected_color(light))) << light.name;
    }
}

TEST_F(Lighting, ColorMaterialTakesAmbientDiffuseAndAlphaFromTheVertex) {
    glEnable(GL_LIGHT0);
    glEnable(GL_COLOR_MATERIAL);
    set_material(GL_EMISSION, {0, 0, 0.25f, 1});
    glColor4f(0.5f, 0.25f, 0, 0.5f);
    EXPECT_THAT(draw_quad(), IsNear(to_pixel({0.5f * 1.2f, 0.25f * 1.2f, 0.25f, 0.5f})));

    glDisable(GL_COLOR_MATERIAL);
    EXPECT_THAT(draw_quad(), IsNear(to_pixel({0.84f, 0.84f, 1, 1})));
}

TEST_F(Lighting, BackFacesAreLitWithTheReversedNormalOnlyWhenTwoSided) {
    glEnable(GL_LIGHT0);
    glNormal3f(0, 0, -1);
    glFrontFace(GL_CW);
    EXPECT_THAT(draw_quad(), IsNear(grey(10)));
    glLightModelx(GL_LIGHT_MODEL_TWO_SIDE, kOne);
    EXPECT_THAT(draw_quad(), IsNear(grey(214)));
    glFrontFace(GL_CCW);
    EXPECT_THAT(draw_quad(), IsNear(grey(10)));
}

TEST_F(Lighting, ColorsSetWhileALightIsOffCountOnceItIsOn) {
    set_light(GL_LIGHT2, GL_DIFFUSE, {0.5f, 0.5f, 0.5f, 1});
    draw_quad();
    glEnable(GL_LIGHT2);
    EXPECT_THAT(draw_quad(), IsNear(grey(112)));
}

TEST_F(Lighting, LightsThatExchangeTheirTypesGetAnotherProgram) {
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);  // black
    set_light(GL_LIGHT1, GL_POSITION, {0, 0, 5, 1});
    EXPECT_THAT(draw_point(), IsNear(grey(214)));
    set_light(GL_LIGHT0, GL_POSITION, {0, 0, -5, 1});
    set_light(GL_LIGHT1, GL_POSITION, {0, 0, 1, 0});
    EXPECT_THAT(draw_point(), IsNear(grey(10)));
}

TEST_F(Lighting, IntegerNormalsAreNormalised) {
    static constexpr GLbyte kBytes[] = {0, 0, 64};
    static constexpr GLshort kShorts[] = {0, 0, 16384};
    glEnable(GL_LIGHT0);
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_BYTE, 0, kBytes);
    EXPECT_THAT(draw_point(), IsNear(grey(113)));
    glNormalPointer(GL_SHORT, 0, kShorts);
    EXPECT_THAT(draw_point(), IsNear(grey(112)));
}

TEST_F(Lighting, ScaledNormalsAreRestoredOnRequest) {
    glEnable(GL_LIGHT0);
    glScalef(2, 2, 2);
    EXPECT_THAT(draw_quad(), IsNear(grey(112)));
    for (const GLenum remedy : {GL_RESCALE_NORMAL, GL_NORMALIZE}) {
        glEnable(remedy);
        EXPECT_THAT(draw_quad(), IsNear(grey(214)));
        glDisable(remedy);
    }
}

TEST_F(Lighting, AShearTransformsNormalsByItsInverseTranspose) {
    // x += z / 2 turns the normal (1, 0, 1) into (1, 0, 1/2).
    constexpr GLfloat kShear[] = {1, 0, 0, 0, 0, 1, 0, 0, 0.5f, 0, 1, 0, 0, 0, 0, 1};
    glEnable(GL_LIGHT0);
    glLoadMatrixf(kShear);
    glNormal3f(1, 0, 1);
    EXPECT_THAT(draw_quad(), IsNear(grey(112)));
}

// A singular modelview has no normal matrix of its own, so the last one stays; rescaling then
// works on it at each draw, as on any other, until it no longer moves it.
TEST_F(Lighting, RescalingGoesOnAtEachDrawWhileASingularModelviewKeepsTheNormalMatrix) {
    glEnable(GL_LIGHT0);
    ASSERT_NO_FATAL_FAILURE(draw_steep_then_singular());
    // Nothing changed, but the zero matrix's last row has a square of 0, not above the threshold,
    // so rescaling makes it the identity; the identity is then left as it is.
    EXPECT_THAT(draw_quad(), IsNear(grey(214)));
    EXPECT_THAT(draw_quad(), IsNear(grey(214)));

    // Invertible again: the normal turns 60 degrees from the light, and rescaling undoes the half.
    glLoadIdentity();
    glRotatef(60, 0, 1, 0);
    glScalef(0.5f, 0.5f, 0.5f);
    EXPECT_THAT(draw_quad(), IsNear(grey(112)));  // 0.04 + 0.8 cos 60
}

TEST_F(Lighting, EightDirectionalLightsAreAppliedInObjectSpace) {
    for (GLenum light = GL_LIGHT0; light <= GL_LIGHT7; ++light) {
        glEnable(light);
        set_light(light, GL_DIFFUSE, {0.125f, 0.125f, 0.125f, 1});
        set_light(light, GL_POSITION, {0, 1, 0, 0});
    }
    glRotatef(90, 0, 0, 1);
    glNormal3f(1, 0, 0);
    EXPECT_THAT(draw_quad(), IsNear(grey(214)));
    EXPECT_THAT(es2_watch.vertex_source(), HasSubstr("vec3 normal = v;"));
}

TEST_F(Lighting, PaletteNormalMatricesSurviveAnUnlitDraw) {
    glEnable(GL_LIGHT0);
    use_single_palette_matrix();
    glMatrixMode(GL_MATRIX_PALETTE_OES);
    glScalef(1, 1, 2);
    glDisable(GL_LIGHTING);
    draw_quad();
    glEnable(GL_LIGHTING);
    EXPECT_THAT(draw_quad(), IsNear(grey(112)));
}

// A palette matrix's normal matrix is made only at the matrix's change (or a change of rescaling,
// which every matrix sees). A singular one keeps the normal matrix before it, and what rescaling
// made of that at the change stands while nothing changes: it is not rescaled again at each draw,
// unlike the modelview's, which is made at every draw.
TEST_F(Lighting, AnUnchangedSingularPaletteMatrixIsNotRescaledAgain) {
    glEnable(GL_LIGHT0);
    use_single_palette_matrix();
    glMatrixMode(GL_MATRIX_PALETTE_OES);
    // The other matrices scales, which rescaling moves: a draw that made them all again would
    // have something to make.
    for (GLuint other = 1; other < 20; ++other) {
        glCurrentPaletteMatrixOES(other);
        glScalef(0.5f, 0.5f, 0.5f);
    }
    glCurrentPaletteMatrixOES(0);
    ASSERT_NO_FATAL_FAILURE(draw_steep_then_singular());
    // Nothing changed, so the zero matrix stands; made again, it would become the identity (a last
    // row of square 0, not above the threshold) and draw 214.
    EXPECT_THAT(draw_quad(), IsNear(grey(10)));
    EXPECT_THAT(draw_quad(), IsNear(grey(10)));
    // A change of another matrix makes that one alone.
    glCurrentPaletteMatrixOES(1);
    glScalef(0.5f, 0.5f, 0.5f);
    glCurrentPaletteMatrixOES(0);
    EXPECT_THAT(draw_quad(), IsNear(grey(10)));

    // Rescaling turned off and on again makes every matrix: now the zero matrix is rescaled to the
    // identity, which then stays.
    glDisable(GL_RESCALE_NORMAL);
    glEnable(GL_RESCALE_NORMAL);
    EXPECT_THAT(draw_quad(), IsNear(grey(214)));  // 0.04 + 0.8
    EXPECT_THAT(draw_quad(), IsNear(grey(214)));

    glLoadIdentity();
    glRotatef(60, 0, 1, 0);
    glScalef(0.5f, 0.5f, 0.5f);
    EXPECT_THAT(draw_quad(), IsNear(grey(112)));  // 0.04 + 0.8 cos 60
}

TEST_F(Lighting, AlphaFactorScalesPerVertexColorsOnly) {
    glEnable(GL_ALPHA_FACTOR_KYX);
    glAlphaFactorfKYX(0.5f);
    EXPECT_THAT(draw_quad(), IsNear(grey(10, 128)));
    glDisable(GL_LIGHTING);
    EXPECT_EQ(draw_quad(), kWhite);
}

}  // namespace
}  // namespace k17::test
