// Setters, queries and errors.
#include "fixture.h"

namespace k17::test {
namespace {

using State = Es1Test;
using testing::FloatNear;
using testing::IsEmpty;
using testing::Pointwise;

std::vector<GLfloat> floats_of(GLenum pname) { return ask<GLfloat>(glGetFloatv, pname); }

TEST_F(State, DefaultsAndLimits) {
    const std::pair<GLenum, std::vector<GLfloat>> rows[] = {
        {GL_CURRENT_COLOR, {1, 1, 1, 1}},
        {GL_CURRENT_NORMAL, {0, 0, 1}},
        {GL_CURRENT_TEXTURE_COORDS, {0, 0, 0, 1}},
        {GL_VERTEX_ARRAY_SIZE, {4}},
        {GL_WEIGHT_ARRAY_TYPE_OES, {GL_FLOAT}},
        {GL_SHADE_MODEL, {GL_SMOOTH}},
        {GL_LIGHT_MODEL_AMBIENT, {0.2f, 0.2f, 0.2f, 1}},
        {GL_FOG_MODE, {GL_EXP}},
        {GL_FOG_END, {1}},
        {GL_DEPTH_RANGE, {0, 1}},
        {GL_VIEWPORT, {0, 0, kSize, kSize}},
        {GL_BLEND_SRC, {GL_ONE}},
        {GL_LOGIC_OP_MODE, {GL_COPY}},
        {GL_POINT_SIZE_MAX, {128}},
        {GL_ALIASED_LINE_WIDTH_RANGE, {1, 1}},
        {GL_MAX_TEXTURE_SIZE, {1024}},
        {GL_MAX_TEXTURE_UNITS, {2}},
        {GL_MAX_PALETTE_MATRICES_OES, {20}},
        {GL_ALPHA_FACTOR_VALUE_KYX, {1}},
        {GL_CLIP_PLANE1, {}},
        {GL_DEPTH_FUNC, {GL_LESS}},
        {GL_COMPRESSED_TEXTURE_FORMATS,
         {GL_PALETTE4_RGB8_OES, GL_PALETTE4_RGBA8_OES, GL_PALETTE4_R5_G6_B5_OES,
          GL_PALETTE4_RGBA4_OES, GL_PALETTE4_RGB5_A1_OES, GL_PALETTE8_RGB8_OES,
          GL_PALETTE8_RGBA8_OES, GL_PALETTE8_R5_G6_B5_OES, GL_PALETTE8_RGBA4_OES,
          GL_PALETTE8_RGB5_A1_OES}},
    };
    for (const auto& [pname, values] : rows)
        EXPECT_EQ(floats_of(pname), values) << std::hex << pname;

    const std::string extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    EXPECT_EQ(std::ranges::count(extensions, ' '), 29);
    EXPECT_STREQ(reinterpret_cast<const char*>(glGetString(GL_VERSION)), "OpenGL ES-CM 1.1");
}

TEST_F(State, EachCapabilityIsItsOwn) {
    constexpr GLenum kCapabilities[] = {GL_POINT_SMOOTH,
                                        GL_LINE_SMOOTH,
                                        GL_LIGHTING,
                                        GL_COLOR_MATERIAL,
                                        GL_FOG,
                                        GL_NORMALIZE,
                                        GL_ALPHA_TEST,
                                        GL_TEXTURE_2D,
                                        GL_CLIP_PLANE0,
                                        GL_LIGHT0,
                                        GL_LIGHT7,
                                        GL_RESCALE_NORMAL,
                                        GL_SAMPLE_ALPHA_TO_ONE,
                                        GL_TEXTURE_CUBE_MAP_OES,
                                        GL_MATRIX_PALETTE_OES,
                                        GL_POINT_SPRITE_OES,
                                        GL_ALPHA_FACTOR_KYX,
                                        GL_TEXTURE_GEN_STR_OES,
                                        GL_BLEND,
                                        GL_COLOR_LOGIC_OP};
    for (const GLenum enabled : kCapabilities) {
        glEnable(enabled);
        for (const GLenum cap : kCapabilities)
            EXPECT_EQ(glIsEnabled(cap), cap == enabled) << std::hex << cap;
        glDisable(enabled);
    }
    EXPECT_TRUE(glIsEnabled(GL_MAX_LIGHTS));
    EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE1));
}

TEST_F(State, QueriesConvertByTheSourceType) {
    glColor4f(1, 0, 0.5f, -2);
    glPointSize(2.5f);
    glFogf(GL_FOG_START, -0.25f);
    EXPECT_THAT(ask<GLint>(glGetIntegerv, GL_CURRENT_COLOR),
                ElementsAre(INT32_MAX, 0, 1 << 30, INT32_MIN));
    EXPECT_THAT(ask<GLint>(glGetIntegerv, GL_POINT_SIZE), ElementsAre(2));
    EXPECT_THAT(ask<GLfixed>(glGetFixedv, GL_POINT_SIZE), ElementsAre(0x28000));
    EXPECT_THAT(ask<GLfixed>(glGetFixedv, GL_MAX_LIGHTS), ElementsAre(0x80000));
    EXPECT_THAT(ask<GLfixed>(glGetFixedv, GL_DEPTH_CLEAR_VALUE), ElementsAre(kOne));
    EXPECT_THAT(ask<GLboolean>(glGetBooleanv, GL_FOG_START), ElementsAre(GL_TRUE));
}

TEST_F(State, FixedPointFormsAndClamps) {
    static constexpr GLfixed kValues[] = {kOne / 2, 2 * kOne, kOne / 4, kOne};
    struct Case {
        void (*set)();
        GLenum pname;
        std::vector<GLfloat> expected;
    };
    const Case cases[] = {
        {[] { glNormal3x(kOne, -kOne / 2, 0); }, GL_CURRENT_NORMAL, {1, -0.5f, 0}},
        {[] { glMultiTexCoord4x(GL_TEXTURE0, kOne, 2 * kOne, 0, kOne / 2); },
         GL_CURRENT_TEXTURE_COORDS,
         {1, 2, 0, 0.5f}},
        {[] { glFogxv(GL_FOG_COLOR, kValues); }, GL_FOG_COLOR, {0.5f, 2, 0.25f, 1}},
        {[] { glFogx(GL_FOG_END, 3 * kOne); }, GL_FOG_END, {3}},
        {[] { glLightModelxv(GL_LIGHT_MODEL_AMBIENT, kValues); },
         GL_LIGHT_MODEL_AMBIENT,
         {0.5f, 2, 0.25f, 1}},
        {[] { glPointParameterxv(GL_POINT_DISTANCE_ATTENUATION, kValues); },
         GL_POINT_DISTANCE_ATTENUATION,
         {0.5f, 2, 0.25f}},
        {[] { glPointParameterx(GL_POINT_SIZE_MIN, 200 * kOne); }, GL_POINT_SIZE_MIN, {128}},
        {[] { glLineWidthx(3 * kOne); }, GL_LINE_WIDTH, {3}},
        {[] { glDepthRangex(kOne / 4, 2 * kOne); }, GL_DEPTH_RANGE, {0.25f, 1}},
        {[] { glClearDepthx(kOne / 2); }, GL_DEPTH_CLEAR_VALUE, {0.5f}},
        {[] { glPolygonOffsetx(kOne, 2 * kOne); }, GL_POLYGON_OFFSET_UNITS, {2}},
        {[] { glSampleCoveragex(kOne / 4, GL_TRUE); }, GL_SAMPLE_COVERAGE_VALUE, {0.25f}},
        {[] { glViewport(1, 2, 100000, 3); }, GL_VIEWPORT, {1, 2, 2048, 3}},
        {[] { glHint(GL_FOG_HINT, GL_NICEST); }, GL_FOG_HINT, {GL_NICEST}},
    };
    for (const Case& row : cases) {
        row.set();
        EXPECT_EQ(floats_of(row.pname), row.expected) << std::hex << row.pname;
    }
}

TEST_F(State, LightsAndPlanesReadBackInEyeCoordinates) {
    const GLfixed values[] = {0, 0, 2 * kOne, 2 * kOne};
    glTranslatef(1, 0, 3);
    glLightxv(GL_LIGHT1, GL_POSITION, values);
    glLightxv(GL_LIGHT1, GL_SPOT_DIRECTION, values);
    glLightx(GL_LIGHT1, GL_SPOT_CUTOFF, 45 * kOne);
    glClipPlanex(GL_CLIP_PLANE0, values);
    EXPECT_THAT(ask<GLfloat>(glGetLightfv, GL_LIGHT1, GL_POSITION), ElementsAre(2, 0, 8, 2));
    EXPECT_THAT(ask<GLfixed>(glGetLightxv, GL_LIGHT1, GL_SPOT_DIRECTION),
                ElementsAre(0, 0, 2 * kOne));
    EXPECT_THAT(ask<GLfloat>(glGetLightfv, GL_LIGHT1, GL_SPOT_CUTOFF), ElementsAre(45));
    EXPECT_THAT(ask<GLfixed>(glGetClipPlanex, GL_CLIP_PLANE0),
                ElementsAre(0, 0, 2 * kOne, -4 * kOne));

    glMaterialxv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, values);
    glMaterialx(GL_FRONT_AND_BACK, GL_SHININESS, 5 * kOne);
    EXPECT_THAT(ask<GLfloat>(glGetMaterialfv, GL_BACK, GL_AMBIENT), ElementsAre(0, 0, 2, 2));
    EXPECT_THAT(ask<GLfixed>(glGetMaterialxv, GL_FRONT, GL_SHININESS), ElementsAre(5 * kOne));
    glEnable(GL_COLOR_MATERIAL);
    EXPECT_THAT(ask<GLfloat>(glGetMaterialfv, GL_FRONT, GL_DIFFUSE), ElementsAre(1, 1, 1, 1));
}

TEST_F(State, TextureStateBelongsToItsUnit) {
    glActiveTexture(GL_TEXTURE1);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, Floats{-1, 0.5f, 2, 1}.data());
    glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 2.5f);
    glTexGenfOES(GL_TEXTURE_GEN_STR_OES, GL_TEXTURE_GEN_MODE_OES, GL_REFLECTION_MAP_OES);
    glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    EXPECT_THAT(ask<GLfixed>(glGetTexEnvxv, GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR),
                ElementsAre(0, kOne / 2, kOne, kOne));
    EXPECT_THAT(ask<GLint>(glGetTexEnviv, GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR),
                ElementsAre(0, 0, 1, 1));
    EXPECT_THAT(ask<GLfixed>(glGetTexEnvxv, GL_TEXTURE_ENV, GL_RGB_SCALE), ElementsAre(2 * kOne));
    EXPECT_THAT(ask<GLfixed>(glGetTexEnvxv, GL_TEXTURE_ENV, GL_SRC0_RGB), ElementsAre(GL_TEXTURE1));
    EXPECT_THAT(ask<GLfloat>(glGetTexEnvfv, GL_TEXTURE_2D, GL_RGB_SCALE), IsEmpty());
    EXPECT_THAT(ask<GLfloat>(glGetTexParameterfv, GL_TEXTURE_2D, GL_TEXTURE_WRAP_S),
                ElementsAre(GL_CLAMP_TO_EDGE));
    EXPECT_THAT(ask<GLfixed>(glGetTexGenxvOES, GL_TEXTURE_GEN_STR_OES, GL_TEXTURE_GEN_MODE_OES),
                ElementsAre(GL_REFLECTION_MAP_OES));

    glClientActiveTexture(GL_TEXTURE1);
    glTexCoordPointer(3, GL_SHORT, 8, kQuad);
    glActiveTexture(GL_TEXTURE0);
    EXPECT_THAT(ask<GLfloat>(glGetTexEnvfv, GL_TEXTURE_ENV, GL_RGB_SCALE), ElementsAre(1));
    EXPECT_THAT(floats_of(GL_TEXTURE_COORD_ARRAY_STRIDE), ElementsAre(8));
    void* pointer = nullptr;
    glGetPointerv(GL_TEXTURE_COORD_ARRAY_POINTER, &pointer);
    EXPECT_EQ(pointer, kQuad);
}

TEST_F(State, StacksHaveTheirDepthsAndRestoreTheirMatrices) {
    for (const auto& [mode, pushes] : {std::pair{GL_MODELVIEW, 15},
                                       {GL_PROJECTION, 3},
                                       {GL_TEXTURE, 1},
                                       {GL_MATRIX_PALETTE_OES, 0}}) {
        glMatrixMode(mode);
        for (int i = 0; i < pushes; ++i) glPushMatrix(), glScalef(2, 1, 1);
        EXPECT_ERROR(GL_STACK_OVERFLOW, glPushMatrix());
    }
    EXPECT_ERROR(GL_STACK_UNDERFLOW, glPopMatrix());
    EXPECT_THAT(floats_of(GL_MODELVIEW_STACK_DEPTH), ElementsAre(16));
    EXPECT_EQ(floats_of(GL_MODELVIEW_MATRIX)[0], 1 << 15);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    EXPECT_EQ(floats_of(GL_PROJECTION_MATRIX)[0], 4);

    glMatrixMode(GL_TEXTURE);
    glActiveTexture(GL_TEXTURE1);
    EXPECT_ERROR(GL_STACK_UNDERFLOW, glPopMatrix());
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(floats_of(GL_TEXTURE_MATRIX)[0], 2);
}

TEST_F(State, MatrixOperationsMultiplyFromTheRight) {
    constexpr GLfixed kMove[] = {kOne, 0, 0, 0, 0, kOne, 0, 0, 0, 0, kOne, 0, kOne, 0, 0, kOne};
    constexpr GLfloat kStretch[] = {3, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    glLoadMatrixx(kMove);
    glRotatex(90 * kOne, 0, 0, kOne);
    glMultMatrixfWithHintKYX(kStretch, 0);
    glMultMatrixx(kMove);
    EXPECT_THAT(floats_of(GL_MODELVIEW_MATRIX),
                Pointwise(FloatNear(1e-5f), {0, 3, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 3, 0, 1}));
    glLoadIdentity();
    glFrustumf(0, 2, -3, 1, 2, 6);
    EXPECT_THAT(floats_of(GL_MODELVIEW_MATRIX),
                ElementsAre(2, 0, 0, 0, 0, 1, 0, 0, 1, -0.5f, -2, -1, 0, 0, -6, 0));
}

struct BadCall {
    const char* text;
    void (*call)();
};
// clang-format off
#define CALL(...) {#__VA_ARGS__, [] { __VA_ARGS__; }}
// clang-format on

TEST_F(State, BadEnumsAreRefused) {
    static GLfloat out[4];
    const BadCall calls[] = {
        CALL(glFogf(GL_FOG_COLOR, 1)),
        CALL(glFogx(GL_FOG_MODE, GL_NEAREST)),
        CALL(glLightf(GL_LIGHT0, GL_POSITION, 1)),
        CALL(glLightx(GL_LIGHT0, GL_SPOT_DIRECTION, 1)),
        CALL(glLightf(GL_LIGHT7 + 1, GL_SPOT_EXPONENT, 1)),
        CALL(glLightModelf(GL_LIGHT_MODEL_AMBIENT, 1)),
        CALL(glMaterialx(GL_FRONT_AND_BACK, GL_EMISSION, 1)),
        CALL(glMaterialf(GL_FRONT, GL_SHININESS, 1)),
        CALL(glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, 1)),
        CALL(set_env(GL_OPERAND0_ALPHA, GL_SRC_COLOR)),
        CALL(set_env(GL_COMBINE_ALPHA, GL_DOT3_RGB)),
        CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_CROP_RECT_OES, 1)),
        CALL(glPointParameterf(GL_POINT_DISTANCE_ATTENUATION, 1)),
        CALL(glTexGeniOES(GL_TEXTURE_GEN_STR_OES, GL_TEXTURE_GEN_MODE_OES, GL_LINEAR)),
        CALL(glActiveTexture(GL_TEXTURE2)),
        CALL(glBindTexture(GL_TEXTURE_3D_OES, 1)),
        CALL(glMatrixMode(GL_FOG)),
        CALL(glShadeModel(GL_FOG)),
        CALL(glHint(GL_FOG_HINT, GL_FOG)),
        CALL(glAlphaFunc(GL_ALWAYS + 1, 0)),
        CALL(glEnableClientState(GL_FOG)),
        CALL(glColorPointer(4, GL_SHORT, 0, out)),
        CALL(glMatrixIndexPointerOES(9, GL_FLOAT, 0, out)),
        CALL(glClipPlanef(GL_CLIP_PLANE1, out)),
        CALL(glGetClipPlanef(GL_CLIP_PLANE1, out)),
        CALL(glGetLightfv(GL_LIGHT0, GL_EMISSION, out)),
        CALL(glGetString(GL_SHADING_LANGUAGE_VERSION)),
        CALL(glCompressedTexImage2D(GL_TEXTURE_CUBE_MAP_OES, 0, GL_ETC1_RGB8_OES, 4, 4, 0, 8, out)),
        CALL(glBlendEquationOES(GL_FOG)),
    };
    for (const BadCall& bad : calls)
        EXPECT_EQ(error_of(bad.call), GLenum{GL_INVALID_ENUM}) << bad.text;
}

TEST_F(State, BadValuesAreRefusedAndChangeNothing) {
    const BadCall calls[] = {
        CALL(glPointSize(0)),
        CALL(glLineWidth(-1)),
        CALL(glPointParameterf(GL_POINT_SIZE_MAX, -1)),
        CALL(glFogf(GL_FOG_DENSITY, -1)),
        CALL(glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, 95)),
        CALL(glLightf(GL_LIGHT0, GL_LINEAR_ATTENUATION, -1)),
        CALL(glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 200)),
        CALL(glFrustumf(-1, 1, -1, 1, 0, 1)),
        CALL(glOrthof(-1, 1, -1, 1, 1, 1)),
        CALL(glCurrentPaletteMatrixOES(20)),
        CALL(glVertexPointer(5, GL_INT, 0, kQuad)),
        CALL(glColorPointer(3, GL_FLOAT, 0, kQuad)),
        CALL(glNormalPointer(GL_FLOAT, -1, kQuad)),
        CALL(glMatrixIndexPointerOES(0, GL_UNSIGNED_BYTE, 0, kQuad)),
        CALL(glWeightPointerOES(4, GL_FLOAT, -1, kQuad)),
        CALL(glWeightPointerOES(5, GL_FLOAT, 0, kQuad)),
        CALL(glViewport(0, 0, -1, 1)),
        CALL(glDeleteTextures(-1, nullptr)),
        CALL(glDrawTexxOES(0, 0, 0, 0, kOne)),
        CALL(glLoadMatrixf(nullptr)),
    };
    const auto snapshot = [] {
        std::vector<std::vector<GLfloat>> values;
        for (const GLenum pname :
             {GL_POINT_SIZE, GL_LINE_WIDTH, GL_POINT_SIZE_MAX, GL_FOG_DENSITY, GL_MODELVIEW_MATRIX,
              GL_VIEWPORT, GL_VERTEX_ARRAY_SIZE, GL_MATRIX_INDEX_ARRAY_BUFFER_BINDING_OES,
              GL_WEIGHT_ARRAY_BUFFER_BINDING_OES})
            values.push_back(floats_of(pname));
        return values;
    };
    glBindBuffer(GL_ARRAY_BUFFER, 5);
    const auto before = snapshot();
    for (const BadCall& bad : calls)
        EXPECT_EQ(error_of(bad.call), GLenum{GL_INVALID_VALUE}) << bad.text;
    EXPECT_EQ(snapshot(), before);
}

TEST_F(State, TheFirstErrorOfEitherLibraryComesFirst) {
    EXPECT_ERROR(GL_INVALID_VALUE, glPointSize(0), glPopMatrix());
    EXPECT_ERROR(GL_INVALID_ENUM, glBlendFunc(GL_FOG, GL_FOG), glPointSize(0));
    EXPECT_ERROR(GL_INVALID_VALUE, glPointSize(0), glBlendFunc(GL_FOG, GL_FOG));
    EXPECT_EQ(glGetError(), GLenum{GL_INVALID_ENUM});
}

}  // namespace
}  // namespace k17::test
