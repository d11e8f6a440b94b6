// What profilers use: monitors, fences, driver controls, the dump file and the tracing switch.
#include "fixture.h"
#include "k17/dispatch.h"
#include "k17/panel_settings.h"
#include "substitute_library.h"
#include "temporary_device.h"

namespace k17::test {
namespace {

class Monitors : public Es2Test {
protected:
    Monitors() {
        glGenPerfMonitorsTVX(2, monitors);
        GLuint groups[8];
        GLuint counters[32];
        GLint group_count = 0;
        GLint count = 0;
        glGetPerfMonitorGroupsTVX(&group_count, 8, groups);
        for (const GLuint g : std::span(groups, group_count)) {
            glGetPerfMonitorCountersTVX(g, &count, nullptr, 32, counters);
            for (const GLuint c : std::span(counters, count)) {
                char name[64];
                glGetPerfMonitorCounterStringTVX(g, c, sizeof name, nullptr, name);
                if (name == std::string("SC_NO_PIXELS_POST_EZ"))
                    std::tie(group, counter) = std::pair(g, c);
            }
        }
    }

    std::vector<GLuint> data(GLenum pname) const {
        std::vector<GLuint> words(16);
        GLint bytes = 0;
        glGetPerfMonitorCounterDataTVX(monitors[0], pname, 64, words.data(), &bytes);
        words.resize(bytes / 4);
        return words;
    }

    GLuint monitors[2];
    GLuint group = ~0u;
    GLuint counter = ~0u;
};

TEST_F(Monitors, PixelCounterEqualsTheCoveredPixels) {
    EXPECT_EQ(ask(glGetPerfMonitorCounterInfoTVX, group, counter, GL_COUNTER_TYPE_TVX),
              GL_UNSIGNED_INT64_TVX);
    glSelectPerfMonitorCountersTVX(monitors[0], GL_TRUE, group, 1, &counter);
    glSelectPerfMonitorCountersTVX(monitors[0], GL_TRUE, group, 1, &counter);
    use_color_program(kRed);
    glViewport(1, 1, 5, 3);
    draw_quad();
    glBeginPerfMonitorTVX(monitors[0]);
    draw_quad();
    glEndPerfMonitorTVX(monitors[0]);
    draw_quad();
    EXPECT_THAT(data(GL_PERFMON_RESULT_AVAILABLE_TVX), ElementsAre(1));
    EXPECT_THAT(data(GL_PERFMON_RESULT_SIZE_TVX), ElementsAre(16));
    EXPECT_THAT(data(GL_PERFMON_RESULT_TVX), ElementsAre(group, counter, 15, 0));

    glSelectPerfMonitorCountersTVX(monitors[0], GL_FALSE, group, 1, &counter);
    EXPECT_THAT(data(GL_PERFMON_RESULT_AVAILABLE_TVX), ElementsAre(0));
    glBeginPerfMonitorTVX(monitors[0]);
    glEndPerfMonitorTVX(monitors[0]);
    EXPECT_THAT(data(GL_PERFMON_RESULT_SIZE_TVX), ElementsAre(0));
}

TEST_F(Monitors, OneIsActiveAtATimeAndDeletingItEndsIt) {
    const auto select = [&](GLuint monitor, GLint count, const GLuint* list) {
        glSelectPerfMonitorCountersTVX(monitor, GL_TRUE, group, count, list);
    };
    EXPECT_GL_ERROR(GL_INVALID_VALUE, select(99, 1, &counter));
    EXPECT_GL_ERROR(GL_INVALID_VALUE, select(monitors[0], -1, &counter));
    EXPECT_GL_ERROR(GL_INVALID_VALUE, select(monitors[0], 1, nullptr));
    EXPECT_GL_ERROR(GL_INVALID_VALUE,
                    ask(glGetPerfMonitorCounterInfoTVX, 99, 0, GL_COUNTER_TYPE_TVX));
    EXPECT_GL_ERROR(GL_INVALID_VALUE, glGetPerfMonitorGroupStringTVX(99, 0, nullptr, nullptr));
    glBeginPerfMonitorTVX(monitors[0]);
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, select(monitors[0], 1, &counter));
    EXPECT_GL_ERROR(GL_NO_ERROR, select(monitors[1], 1, &counter));
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, data(GL_PERFMON_RESULT_TVX));
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, glBeginPerfMonitorTVX(monitors[1]));
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, glEndPerfMonitorTVX(monitors[1]));
    glDeletePerfMonitorsTVX(1, monitors);
    EXPECT_GL_ERROR(GL_NO_ERROR, glBeginPerfMonitorTVX(monitors[1]));
}

using Fences = Es2Test;

TEST_F(Fences, NameBecomesAFenceWhenSet) {
    GLuint fence = 0;
    glGenFencesNV(1, &fence);
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, glTestFenceNV(fence));
    EXPECT_GL_ERROR(GL_INVALID_ENUM, glSetFenceNV(fence, GL_FENCE_STATUS_NV));
    EXPECT_FALSE(glIsFenceNV(fence));
    glSetFenceNV(fence, GL_ALL_COMPLETED_NV);
    glFinishFenceNV(fence);
    EXPECT_TRUE(glTestFenceNV(fence));
    EXPECT_EQ(ask(glGetFenceivNV, fence, GL_FENCE_CONDITION_NV), GL_ALL_COMPLETED_NV);
    glDeleteFencesNV(1, &fence);
    EXPECT_FALSE(glIsFenceNV(fence));
}

using DriverControls = Es2Test;

// The driver controls by the index that glGetDriverControlsBRNC lists them under.
enum DriverControl : GLuint { kFastDriver, kFastHardware, kPowerOverride, kAutoCompression };
constexpr GLuint kDriverControlCount = 4;

TEST_F(DriverControls, AreListedAndWriteTheSharedSettings) {
    GLint count = 0;
    GLuint controls[3] = {9, 9, 9};
    ygl2DrvAPI_glGetDriverControlsBRNC(&count, 2, controls);
    EXPECT_EQ(count, GLint{kDriverControlCount});
    EXPECT_THAT(controls, ElementsAre(kFastDriver, kFastHardware, 9));
    char name[11];
    GLsizei length = 0;
    ygl2DrvAPI_glGetDriverControlStringBRNC(kPowerOverride, sizeof name, &length, name);
    EXPECT_STREQ(name, "POWERFLAGS");
    EXPECT_EQ(length, 10);
    ygl2DrvAPI_glGetDriverControlStringBRNC(kPowerOverride, sizeof name, &length, nullptr);
    EXPECT_EQ(length, 65);
    EXPECT_GL_ERROR(GL_INVALID_VALUE, ygl2DrvAPI_glEnableDriverControlBRNC(kDriverControlCount));

    const auto& flags = get_panel_settings()->flags0;
    glEnable(GL_AUTO_TEX_COMPRESSION_BRNC);
    EXPECT_TRUE(flags.has(PanelFlag0::AutoTextureCompression));
    ygl2DrvAPI_glDisableDriverControlBRNC(kAutoCompression);
    EXPECT_FALSE(flags.has(PanelFlag0::AutoTextureCompression));

    use_color_program(kRed);
    clear_to(kBlue);
    ygl2DrvAPI_glEnableDriverControlBRNC(kFastDriver);
    ygl2DrvAPI_glEnableDriverControlBRNC(kFastHardware);
    EXPECT_FALSE(flags.has(PanelFlag0::InfiniteFastDriver));
    draw_quad();
    EXPECT_GL_ERROR(GL_INVALID_VALUE, glDrawArrays(GL_POINTS, 0, -1));
    glDisable(GL_INFINITE_FAST_HARDWARE_BRNC);
    EXPECT_THAT(frame(), Each(kBlue));
}

TEST_F(DriverControls, InfinitelyFastDriverAnswersWithoutWorking) {
    clear_to(kBlue);
    glEnable(GL_INFINITE_FAST_DRIVER_BRNC);
    constexpr GLuint kAny = 99;
    for (const auto is : {glIsBuffer, glIsTexture, glIsFramebuffer, glIsRenderbuffer, glIsShader,
                          glIsProgram, glIsFenceNV, glTestFenceNV})
        EXPECT_TRUE(is(kAny));
    EXPECT_EQ(glCreateShader(GL_RGBA), 1u);
    EXPECT_EQ(ask(glGetShaderiv, kAny, GL_SHADER_TYPE), GL_VERTEX_SHADER);
    EXPECT_EQ(ask(glGetShaderiv, kAny, GL_COMPILE_STATUS), 1);
    EXPECT_EQ(ask(glGetShaderiv, kAny, GL_INFO_LOG_LENGTH), 0);
    EXPECT_EQ(ask(glGetProgramiv, kAny, GL_INFO_LOG_LENGTH), 1);
    EXPECT_EQ(glGetAttribLocation(kAny, "a"), 1);
    EXPECT_EQ(glGetUniformLocation(kAny, "u"), 1);
    EXPECT_EQ(ask(glGetTexParameteriv, GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(ask(glGetTexParameteriv, GL_TEXTURE_2D, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(ask(glGetFramebufferAttachmentParameteriv, 0, 0, 0), 1);
    EXPECT_EQ(glCheckFramebufferStatus(0), GLenum{GL_FRAMEBUFFER_COMPLETE});
    for (const auto get_text : {glGetShaderInfoLog, glGetShaderSource, glGetProgramInfoLog}) {
        GLsizei length = -1;
        get_text(kAny, 0, &length, nullptr);
        EXPECT_EQ(length, 0);
    }

    // Programs are real though never linked, and raster state is still kept.
    const GLuint program = use_color_program(kRed);
    EXPECT_EQ(get_integer(GL_CURRENT_PROGRAM), GLint(program));
    glCullFace(GL_FRONT);
    EXPECT_EQ(get_integer(GL_CULL_FACE_MODE), GL_FRONT);
    EXPECT_EQ(make_texture(), 0u);
    clear_to(kRed);
    draw_quad();
    glDrawArrays(GL_POINTS, 0, -1);
    egl.make_current();

    glDisable(GL_INFINITE_FAST_DRIVER_BRNC);
    EXPECT_FALSE(glIsBuffer(kAny));
    EXPECT_THAT(frame(), Each(kBlue));
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, draw_quad());
}

TEST_F(DriverControls, AContextCreatedWhileInfinitelyFastStillGetsItsDefaults) {
    glEnable(GL_INFINITE_FAST_DRIVER_BRNC);
    const EGLContext context = egl.create_context(Api::Es2);
    glDisable(GL_INFINITE_FAST_DRIVER_BRNC);
    egl.make_current(egl.surface, context);

    // The default blend colour is opaque, unlike the back end's.
    glEnable(GL_BLEND);
    glBlendFunc(GL_CONSTANT_ALPHA, GL_ZERO);
    use_color_program(kRed);
    draw_quad();
    EXPECT_THAT(frame(), Each(kRed));
}

TEST(Dump, DescribesEachDrawWithItsPixelCount) {
    const TemporaryDevice device;
    device.write_file("varnel_panel.txt", "log.primitives 1\n");
    const EglSession egl({.width = 8, .height = 8});
    const GLuint program = use_color_program(kRed);
    GLuint shaders[2];
    glGetAttachedShaders(program, 2, nullptr, shaders);
    for (const GLuint shader : shaders) glDetachShader(program, shader);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(1, 2, 6, 3);
    glEnable(GL_BLEND);
    draw_quad();
    glDrawArrays(GL_TRIANGLES, 0, 4);
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});

    const std::string dump = device.read_file("current/primdump.log");
    for (const char* piece : {
             "<fbo target=\"0\" />\n<state>\n<cull_face_mode>405</cull_face_mode>\n"
             "<enable_flags blend=\"1\" cull_face=\"0\" depth_test=\"0\" dither=\"1\" ",
             " polygoh_mode=\"0\" ",
             " multisample=\"1\" logic_op=\"0\">00010009</enable_flags>\n"
             "<write_masks r=\"1\" g=\"1\" b=\"1\" a=\"1\" s=\"255\" "
             "/>\n<alpha_func>519</alpha_func>\n",
             "<viewport_rect x=\"1\" y=\"2\" w=\"6\" h=\"3\" />\n<vertex_source hash=\"",
             "gl_FragColor = color; }\n</fragment_source>\n<vertex_uniform_floats count=\"0\">\n",
             "<fragment_uniform_floats count=\"4\">\n  1.000  0.000  0.000  "
             "1.000</fragment_uniform_floats>\n",
             "<uniform number=\"0\" name=\"color\" array=\"0\" arraysize=\"0\" type=\"35666\" "
             "typename=\"GL_FLOAT_VEC4\" vtx_ofs=\"-1\" frag_ofs=\"0\" "
             "/>\n</uniform_info>\n</state>\n",
             "value=\"0000000000000012\" valuedec=\"18\" ready=\"1\" />\n"
             "<transformed_primitive_buffer count=\"4\">\n  -1.000000 -1.000000 0.000000 "
             "1.000000\n",
             "<transformed_primitive_buffer count=\"3\">\n",
         })
        EXPECT_THAT(dump, HasSubstr(piece));
}

TEST(Settings, ShaderLogsAreTruncatedAndUncachedBuffersStillDraw) {
    const TemporaryDevice device;
    device.write_file("varnel_panel.txt", "log.shaders 1\nuseUncachedVBOs 1\n");
    device.write_file("current/release/glslvs.txt", "old");
    const EglSession egl({.width = 4, .height = 4});
    EXPECT_EQ(device.read_file("current/release/glslvs.txt"), "");
    ASSERT_TRUE(get_panel_settings()->flags0.has(PanelFlag0::UncachedVbos));

    const GLubyte indices[] = {9, 0, 1, 2, 3};
    use_color_program(kRed);
    make_buffer(GL_ARRAY_BUFFER, sizeof kQuad, kQuad);
    make_buffer(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(0);
    glDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_BYTE, at_offset(1));
    EXPECT_THAT(read_pixels(4, 4), Each(kRed));
}

TEST(Tracing, ShimStaysUntilTheLastContextThatCountedIsGone) {
    static std::vector<void*> initialised, released;
    static int traced = 0;
    substitute_library(L"es2trace.dll",
                       {{L"ygl2ToolsInit", export_of(+[](void* id) { initialised.push_back(id); })},
                        {L"ygl2ToolsRelease", export_of(+[](void* id) { released.push_back(id); })},
                        {L"ygl2ShimAPI_glCullFace", export_of(+[](GLenum mode) {
                             ++traced;
                             ygl2DrvAPI_glCullFace(mode);
                         })}});
    const EglSession egl;
    const EGLContext second = egl.create_context(Api::Es2);
    glCullFace(GL_FRONT);
    EXPECT_EQ(traced, 0);

    ygl2ToolsJumpTableSelectTarget(dispatch::kShimTarget);
    eglDestroyContext(egl.display, egl.create_context(Api::Es2));  // never current
    egl.make_current(egl.surface, second);
    eglDestroyContext(egl.display, egl.context);
    glCullFace(GL_FRONT_AND_BACK);
    EXPECT_EQ(traced, 1);
    EXPECT_EQ(get_integer(GL_CULL_FACE_MODE), GL_FRONT_AND_BACK);  // an entry without a shim
    EXPECT_EQ(load_count(L"es2trace.dll"), 1);

    egl.release();
    eglDestroyContext(egl.display, second);
    EXPECT_EQ(load_count(L"es2trace.dll"), 0);
    EXPECT_EQ(initialised.size(), 1u);
    EXPECT_EQ(released, initialised);
    glCullFace(GL_FRONT);
    EXPECT_EQ(traced, 1);
}

}  // namespace
}  // namespace k17::test
