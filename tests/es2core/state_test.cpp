// Fixed-function state as it shows in pixels, and the state queries.
#include "fixture.h"

namespace k17::test {
namespace {

using RasterState = Es2Test;

TEST_F(RasterState, BlendFactorsAndEquationsCombineTheColours) {
    // Source (0.8, alpha 0.2), destination (0.4, alpha 0.6), constant (0.2, alpha 0.8).
    const struct {
        GLenum equation, source, destination;
        int red;
    } rows[] = {
        {GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, 122},
        {GL_FUNC_ADD, GL_DST_COLOR, GL_ONE_MINUS_SRC_COLOR, 102},
        {GL_FUNC_ADD, GL_ONE_MINUS_DST_COLOR, GL_SRC_COLOR, 204},
        {GL_FUNC_ADD, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, 163},
        {GL_FUNC_ADD, GL_CONSTANT_COLOR, GL_CONSTANT_ALPHA, 122},
        {GL_FUNC_ADD, GL_ONE_MINUS_CONSTANT_COLOR, GL_ONE_MINUS_CONSTANT_ALPHA, 184},
        {GL_FUNC_ADD, GL_SRC_ALPHA_SATURATE, GL_ZERO, 41},
        {GL_FUNC_SUBTRACT, GL_ONE, GL_ONE, 102},
        {GL_FUNC_REVERSE_SUBTRACT, GL_SRC_ALPHA, GL_ONE, 61},
        {GL_MIN_EXT, GL_ONE, GL_ONE, 102},
        {GL_MAX_EXT, GL_ONE, GL_ONE, 204},
    };
    use_color_program({204, 0, 0, 51});
    glEnable(GL_BLEND);
    glBlendColor(0.2f, 0, 0, 0.8f);
    for (const auto& row : rows) {
        clear_to({102, 0, 0, 153});
        glBlendEquation(row.equation);
        glBlendFunc(row.source, row.destination);
        draw_quad();
        EXPECT_NEAR(pixel_at(0, 0).r, row.red, 1) << &row - rows;
    }
}

TEST_F(RasterState, LogicOperationsFollowTheirTruthTables) {
    constexpr int s = 0b1100;
    constexpr int d = 0b1010;
    const int results[] = {0,        s & d,    s & ~d, s,      ~s & d, d,      s ^ d,    s | d,
                           ~(s | d), ~(s ^ d), ~d,     s | ~d, ~s,     ~s | d, ~(s & d), ~0};
    use_color_program({s, 0, 0, 0});
    glEnable(GL_COLOR_LOGIC_OP);
    for (GLenum operation = GL_CLEAR; operation <= GL_SET; ++operation) {
        clear_to({d, 0, 0, 0});
        glLogicOpTVX(operation);
        draw_quad();
        EXPECT_EQ(pixel_at(0, 0).r, uint8_t(results[operation - GL_CLEAR])) << operation;
    }
}

TEST_F(RasterState, StencilOperationsActOnTheFaceDrawn) {
    const std::pair<GLenum, GLuint> rows[] = {
        {GL_KEEP, 255}, {GL_ZERO, 0},   {GL_REPLACE, 7},   {GL_INCR, 255},
        {GL_DECR, 254}, {GL_INVERT, 0}, {GL_INCR_WRAP, 0}, {GL_DECR_WRAP, 254}};
    const auto stencil_after_drawing = [] {
        clear_to(kClear);
        draw_quad();
        GLuint packed = 0;
        glReadPixels(0, 0, 1, 1, GL_DEPTH24_STENCIL8_OES, GL_UNSIGNED_INT_24_8_OES, &packed);
        return packed & 0xFF;
    };
    use_color_program(kRed);
    glEnable(GL_STENCIL_TEST);
    glClearStencil(255);
    glStencilFunc(GL_LESS, 0x107, ~0u);
    for (const auto& [operation, expected] : rows) {
        glStencilOpSeparate(GL_FRONT, GL_KEEP, GL_KEEP, operation);
        EXPECT_EQ(stencil_after_drawing(), expected) << operation;
    }
    glFrontFace(GL_CW);
    glStencilFuncSeparate(GL_BACK, GL_NEVER, 3, 0xFF);
    glStencilOpSeparate(GL_BACK, GL_REPLACE, GL_KEEP, GL_KEEP);
    glStencilMaskSeparate(GL_BACK, 0x0F);
    EXPECT_EQ(stencil_after_drawing(), 0xF3u);
}

TEST_F(RasterState, TestsAndMasksDecideWhatIsWritten) {
    use_color_program({255, 255, 255, 128});
    const auto red_after_drawing = [] {
        clear_to(kClear);
        draw_quad();
        return pixel_at(0, 0).r;
    };
    glEnable(GL_ALPHA_TEST);
    glAlphaFuncTVX(GL_GREATER, 0.6f);
    EXPECT_EQ(red_after_drawing(), 0);
    glAlphaFuncTVX(GL_GREATER, 0.4f);
    EXPECT_EQ(red_after_drawing(), 255);

    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    EXPECT_EQ(red_after_drawing(), 0);
    glDisable(GL_CULL_FACE);

    glEnable(GL_DEPTH_TEST);
    glClearDepthf(0.5f);
    EXPECT_EQ(red_after_drawing(), 0);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(0, -4);
    EXPECT_EQ(red_after_drawing(), 255);

    // Without a depth buffer the test passes, and it is back with the window.
    glDepthFunc(GL_NEVER);
    const GLuint color = make_renderbuffer(GL_RGBA8_OES, 2, 2);
    make_framebuffer();
    attach_renderbuffer(GL_COLOR_ATTACHMENT0, color);
    EXPECT_EQ(red_after_drawing(), 255);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    EXPECT_EQ(red_after_drawing(), 0);

    glColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_TRUE);
    clear_to(kWhite);
    EXPECT_EQ(pixel_at(0, 0), kGreen);
}

// Whether a test passes when the incoming value lies below, at or above the stored one.
struct Comparison {
    GLenum function;
    std::array<bool, 3> passes;
};

constexpr Comparison kComparisons[] = {
    {GL_NEVER, {false, false, false}},  {GL_LESS, {true, false, false}},
    {GL_EQUAL, {false, true, false}},   {GL_LEQUAL, {true, true, false}},
    {GL_GREATER, {false, false, true}}, {GL_NOTEQUAL, {true, false, true}},
    {GL_GEQUAL, {false, true, true}},   {GL_ALWAYS, {true, true, true}}};

TEST_F(RasterState, EveryComparisonDecidesTheDepthAndStencilTests) {
    use_color_program(kRed);
    const auto drawn = [] {
        clear_to(kClear);
        draw_quad();
        return pixel_at(0, 0) == kRed;
    };
    // The quad lies at depth 0.5, and the stencil buffer holds 5.
    constexpr float kStoredDepths[] = {0.75f, 0.5f, 0.25f};
    constexpr GLint kReferences[] = {4, 5, 6};
    glClearStencil(5);
    for (const auto& [function, passes] : kComparisons) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(function);
        for (int i = 0; i < 3; ++i) {
            glClearDepthf(kStoredDepths[i]);
            EXPECT_EQ(drawn(), passes[i]) << "depth " << function << " " << i;
        }
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_STENCIL_TEST);
        for (int i = 0; i < 3; ++i) {
            glStencilFunc(function, kReferences[i], 0xFF);
            EXPECT_EQ(drawn(), passes[i]) << "stencil " << function << " " << i;
        }
        glDisable(GL_STENCIL_TEST);
    }

    // One past either end of the functions is refused, and the last one set stays.
    for (const GLenum outside : {GL_NEVER - 1, GL_ALWAYS + 1}) {
        EXPECT_GL_ERROR(GL_INVALID_ENUM, glDepthFunc(outside));
        EXPECT_GL_ERROR(GL_INVALID_ENUM, glStencilFunc(outside, 0, 0xFF));
        EXPECT_GL_ERROR(GL_INVALID_ENUM, glStencilFuncSeparate(GL_BACK, outside, 0, 0xFF));
    }
    EXPECT_EQ(get_integer(GL_DEPTH_FUNC), GL_ALWAYS);
    EXPECT_EQ(get_integer(GL_STENCIL_FUNC), GL_ALWAYS);
    EXPECT_EQ(get_integer(GL_STENCIL_BACK_FUNC), GL_ALWAYS);
    EXPECT_EQ(get_integer(GL_STENCIL_REF), 6);
}

TEST_F(RasterState, FogColourIsBlendedIn) {
    use_program(kQuadVertexShader, R"(#extension GL_TVX_fog_blend : require
        void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); gl_FogFactor = 0.2; })");
    const GLfloat fog[] = {0, 0, 7, 1};
    glFogfvTVX(GL_FOG_COLOR, fog);
    draw_quad();
    EXPECT_THAT(pixel_at(0, 0), IsNear(Rgba{51, 0, 204, 255}));
}

TEST_F(RasterState, WriteOnlyRenderingHoldsTheReadersOffAndRestoresThem) {
    use_color_program(kRed);
    clear_to(kGreen);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glEnable(GL_WRITEONLY_RENDERING_TVX);
    glEnable(GL_DEPTH_TEST);
    EXPECT_FALSE(glIsEnabled(GL_BLEND) || glIsEnabled(GL_DEPTH_TEST));
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, ygl2DrvAPI_glActivateTileTVX(0, 0, 4, 4, 0));
    glClearDepthf(0);
    glClear(GL_DEPTH_BUFFER_BIT);
    draw_quad();
    EXPECT_EQ(pixel_at(0, 0), kRed);

    glDisable(GL_WRITEONLY_RENDERING_TVX);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    set_color("color", kBlue);
    draw_quad();
    EXPECT_EQ(pixel_at(0, 0), (Rgba{255, 0, 255, 255}));
}

TEST_F(RasterState, TileConfinesRenderingUntilItEnds) {
    const auto activate =
        reinterpret_cast<PFNGLACTIVATETILETVXPROC>(eglGetProcAddress("glActivateTileTVX"));
    const auto end = reinterpret_cast<PFNGLENDTILINGTVXPROC>(eglGetProcAddress("glEndTilingTVX"));
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, end(0));
    EXPECT_GL_ERROR(GL_INVALID_VALUE, activate(0, 0, 4, 2, 1));
    EXPECT_GL_ERROR(GL_INVALID_VALUE, activate(0, 0, -4, 2, 0));
    clear_to(kBlue);
    activate(0, 0, 4, 2, GL_COLOR_BUFFER_BIT);
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, glEnable(GL_WRITEONLY_RENDERING_TVX));
    clear_to(kRed);
    end(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(std::ranges::count(frame(), kRed), 8);
    EXPECT_EQ(pixel_at(3, 1), kRed);

    activate(0, 0, 4, 2, 0);
    make_framebuffer();
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, end(0));
}

TEST(Multisampling, SampleCoverageThinsTheColour) {
    const EglSession egl({.width = 4,
                          .height = 4,
                          .window = true,
                          .config = config_for(ColorFormat::Rgba8888, DepthFormat::Depth16, 4)});
    EXPECT_EQ(get_integer(GL_SAMPLES), 4);
    EXPECT_EQ(get_integer(GL_SAMPLE_BUFFERS), 1);
    use_color_program(kRed);
    clear_to(kBlack);
    glEnable(GL_SAMPLE_COVERAGE);
    glSampleCoverage(0.25f, GL_TRUE);
    draw_quad();
    EXPECT_THAT(pixel_at(1, 1), IsNear(Rgba{191, 0, 0, 255}));
    egl.swap();
    EXPECT_THAT(egl.window_pixel(1, 1), IsNear(Rgba{191, 0, 0, 255}));
}

using Queries = Es2Test;

std::vector<GLint> get_integers(GLenum pname) {
    constexpr GLint kUnwritten = -12345;
    std::vector<GLint> values(20, kUnwritten);
    glGetIntegerv(pname, values.data());
    std::erase(values, kUnwritten);
    return values;
}

TEST_F(Queries, RefusedSettersLeaveTheDefaults) {
    EXPECT_GL_ERROR(GL_INVALID_ENUM, glBlendFunc(GL_SRC_ALPHA, GL_SRC_ALPHA_SATURATE));
    EXPECT_GL_ERROR(GL_INVALID_ENUM, glBlendEquationSeparate(GL_FUNC_SUBTRACT, GL_ONE));
    EXPECT_GL_ERROR(GL_INVALID_ENUM, glStencilOp(GL_INCR, GL_INCR, GL_ONE));
    EXPECT_GL_ERROR(GL_INVALID_ENUM, glStencilFuncSeparate(GL_CW, GL_LESS, 1, 1));
    EXPECT_GL_ERROR(GL_INVALID_ENUM, glStencilMaskSeparate(GL_CW, 1));
    EXPECT_GL_ERROR(GL_INVALID_ENUM, glDepthFunc(GL_ONE));
    EXPECT_GL_ERROR(GL_INVALID_ENUM, glCullFace(GL_CW));
    EXPECT_GL_ERROR(GL_INVALID_ENUM, glFrontFace(GL_FRONT));
    EXPECT_GL_ERROR(GL_INVALID_ENUM, glLogicOpTVX(GL_ONE));
    EXPECT_GL_ERROR(GL_INVALID_ENUM, glHint(GL_GENERATE_MIPMAP_HINT, GL_ONE));
    EXPECT_GL_ERROR(GL_INVALID_VALUE, glViewport(1, 1, -1, 1));
    EXPECT_GL_ERROR(GL_INVALID_VALUE, glScissor(1, 1, 1, -1));
    EXPECT_GL_ERROR(GL_NO_ERROR, glEnable(GL_TEXTURE_2D));
    EXPECT_GL_ERROR(GL_INVALID_ENUM, glIsEnabled(GL_TEXTURE_2D));
    EXPECT_GL_ERROR(GL_INVALID_ENUM, EXPECT_TRUE(get_integers(GL_STENCIL_BACK_WRITEMASK).empty()));
    // The first error is the one kept.
    EXPECT_GL_ERROR(GL_INVALID_ENUM, glDepthFunc(GL_ONE); glScissor(0, 0, -1, 0));

    const std::pair<GLenum, std::vector<GLint>> defaults[] = {
        {GL_BLEND_SRC_RGB, {GL_ONE}},
        {GL_BLEND_EQUATION_RGB, {GL_FUNC_ADD}},
        {GL_BLEND_COLOR, {0, 0, 0, 2147483520}},
        {GL_STENCIL_FAIL, {GL_KEEP}},
        {GL_STENCIL_BACK_FUNC, {GL_ALWAYS}},
        {GL_STENCIL_VALUE_MASK, {0}},
        {GL_STENCIL_WRITEMASK, {255}},
        {GL_DEPTH_FUNC, {GL_LESS}},
        {GL_CULL_FACE_MODE, {GL_BACK}},
        {GL_FRONT_FACE, {GL_CCW}},
        {GL_LOGIC_OP_MODE, {GL_COPY}},
        {GL_GENERATE_MIPMAP_HINT, {GL_DONT_CARE}},
        {GL_VIEWPORT, {0, 0, kSize, kSize}},
        {GL_SCISSOR_BOX, {0, 0, kSize, kSize}},
        {GL_DITHER, {1}},
        {GL_PACK_ALIGNMENT, {4}},
        {GL_DEPTH_BITS, {24}},
        {GL_STENCIL_BITS, {8}},
        {GL_MAX_TEXTURE_SIZE, {1024}},
        {GL_MAX_VERTEX_UNIFORM_VECTORS, {251}},
        {GL_MAX_FRAGMENT_UNIFORM_VECTORS, {222}},
        {GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, {20}},
        {GL_SHADER_BINARY_FORMATS, {}},
        {GL_NUM_COMPRESSED_TEXTURE_FORMATS, {16}},
        {GL_COMPRESSED_TEXTURE_FORMATS,
         {GL_NRX_X_TVX, GL_NRX_XY_TVX, GL_KTC_RGB_TVX, GL_KTC_RGBA_EXPLICIT_ALPHA_TVX,
          GL_KTC_RGBA_INTERPOLATED_ALPHA_TVX, GL_ETC1_RGB8_OES, GL_PALETTE4_RGB8_OES,
          GL_PALETTE4_RGBA8_OES, GL_PALETTE4_R5_G6_B5_OES, GL_PALETTE4_RGBA4_OES,
          GL_PALETTE4_RGB5_A1_OES, GL_PALETTE8_RGB8_OES, GL_PALETTE8_RGBA8_OES,
          GL_PALETTE8_R5_G6_B5_OES, GL_PALETTE8_RGBA4_OES, GL_PALETTE8_RGB5_A1_OES}},
    };
    for (const auto& [pname, values] : defaults)
        EXPECT_EQ(get_integers(pname), values) << std::hex << pname;
}

TEST_F(Queries, ValuesAreClampedAndConverted) {
    glClearColor(2, 0.5f, -1, 0);
    EXPECT_THAT(get_integers(GL_COLOR_CLEAR_VALUE), ElementsAre(2147483520, 1073741760, 0, 0));
    glClearDepthf(2);
    EXPECT_EQ(get_integer(GL_DEPTH_CLEAR_VALUE), INT32_MAX);
    glDepthRangef(0.25f, NAN);
    EXPECT_THAT(get_integers(GL_DEPTH_RANGE), ElementsAre(0, 1));
    glViewport(3, 0, 4096, 4096);
    EXPECT_THAT(get_integers(GL_VIEWPORT), ElementsAre(3, 0, 800, 800));
    EXPECT_TRUE(glIsEnabled(GL_VIEWPORT));
    glPolygonOffset(-1, 0.25f);
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FACTOR));
    EXPECT_TRUE(glIsEnabled(GL_POLYGON_OFFSET_UNITS));
    glLineWidth(1.5f);
    EXPECT_EQ(ask(glGetFixedvTVX, GL_LINE_WIDTH), 0x18000);
    EXPECT_EQ(ask(glGetFixedvTVX, GL_PACK_ALIGNMENT), 0x40000);
    glLineWidth(0);
    EXPECT_EQ(get_integer(GL_LINE_WIDTH), get_integer(GL_ALIASED_LINE_WIDTH_RANGE));

    GLint range[2];
    EXPECT_EQ(ask(glGetShaderPrecisionFormat, GL_FRAGMENT_SHADER, GL_LOW_FLOAT, range), 24);
    EXPECT_THAT(range, ElementsAre(-62, 62));
}

TEST_F(Queries, StringsAreNeverNull) {
    const auto text = [](GLenum name) {
        return std::string(reinterpret_cast<const char*>(glGetString(name)));
    };
    EXPECT_EQ(text(GL_RENDERER), "TVX K17");
    EXPECT_EQ(std::ranges::count(text(GL_EXTENSIONS), ' '), 27);
    EXPECT_EQ(text(0x1234), "");
    egl.release();
    EXPECT_EQ(text(GL_RENDERER), "");
    EXPECT_EQ(glGetError(), GLenum{GL_INVALID_OPERATION});
    egl.make_current();
}

}  // namespace
}  // namespace k17::test
