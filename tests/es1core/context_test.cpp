// Contexts and threads, the binding to es2core, memory, and the dispatch tables.
#include <latch>
#include <thread>

#include "fixture.h"
#include "heap_watch.h"
#include "k17/dispatch.h"
#include "k17/sysport.h"
#include "substitute_library.h"
#include "temporary_device.h"

namespace k17::test {
namespace {

using Contexts = Es1Test;

// Gives the current ES 2.0 context a program and an array, which no ES 1.1 draw may disturb.
GLint prepare_es2_quad() {
    const GLuint program = ES2(glCreateProgram)();
    const auto attach = [program](GLenum type, const char* text) {
        const GLuint shader = ES2(glCreateShader)(type);
        ES2(glShaderSource)(shader, 1, &text, nullptr);
        ES2(glCompileShader)(shader);
        ES2(glAttachShader)(program, shader);
    };
    attach(GL_VERTEX_SHADER, "attribute vec4 corner; void main() { gl_Position = corner; }");
    attach(GL_FRAGMENT_SHADER, "uniform mediump vec4 tint; void main() { gl_FragColor = tint; }");
    ES2(glBindAttribLocation)(program, 0, "corner");
    ES2(glLinkProgram)(program);
    ES2(glUseProgram)(program);
    ES2(glVertexAttribPointer)(0, 2, GL_FLOAT, GL_FALSE, 0, kQuad);
    ES2(glEnableVertexAttribArray)(0);
    return ES2(glGetUniformLocation)(program, "tint");
}

Rgba draw_es2_quad(GLint tint, float green) {
    Rgba pixel = {};
    ES2(glUniform4f)(tint, 0, green, 0, 1);
    ES2(glDrawArrays)(GL_TRIANGLE_STRIP, 0, 4);
    ES2(glReadPixels)(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
    return pixel;
}

TEST_F(Contexts, Es1AndEs2TakeTurnsOnOneThread) {
    const EGLContext es2 = egl.create_context(Api::Es2);
    const EGLContext second = egl.create_context(Api::Es1);
    glColor4f(1, 0, 0, 1);
    egl.make_current(egl.surface, es2);
    const GLint tint = prepare_es2_quad();
    for (int turn = 0; turn < 2; ++turn) {
        egl.make_current(egl.surface, es2);
        EXPECT_EQ(draw_es2_quad(tint, 1), kGreen);
        glColor4f(0, 0, 1, 1);
        EXPECT_EQ(glGetString(GL_VERSION), nullptr);
        egl.make_current(egl.surface, second);
        EXPECT_EQ(draw_quad(), kWhite);
        egl.make_current();
        EXPECT_EQ(draw_quad(), kRed);
    }
    egl.release();
    EXPECT_EQ(glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES),
              GLenum{GL_FRAMEBUFFER_UNSUPPORTED_OES});
    EXPECT_ERROR(GL_NO_ERROR, glPopMatrix());
}

TEST_F(Contexts, Es1AndEs2DrawAtOnceOnThreeThreads) {
    std::latch start(3);
    const auto run = [&](Api api, int index) {
        const EGLSurface surface = egl.create_pbuffer(kSize, kSize);
        const EGLContext context = egl.create_context(api);
        start.arrive_and_wait();
        egl.make_current(surface, context);
        const GLint tint = api == Api::Es2 ? prepare_es2_quad() : -1;
        for (int frame = 0; frame < 20; ++frame) {
            if (api == Api::Es2) {
                EXPECT_EQ(draw_es2_quad(tint, static_cast<float>(frame % 2)),
                          frame % 2 ? kGreen : grey(0));
                continue;
            }
            const auto level = static_cast<GLubyte>(100 * index + frame);
            (frame % 2 ? glEnable : glDisable)(GL_FOG);
            glColor4ub(level, level, level, 255);
            EXPECT_EQ(draw_quad(), grey(level));
        }
        egl.release();
    };
    const std::jthread threads[] = {std::jthread(run, Api::Es1, 0), std::jthread(run, Api::Es1, 1),
                                    std::jthread(run, Api::Es2, 2)};
}

// The table of es2core's entries serves every thread, and a context's first make current binds it
// again; here one entry differs, while another thread draws through the table.
TEST_F(Contexts, BindingTheEs2EntriesAgainWhileAnotherThreadDraws) {
    const EGLSurface surface = egl.create_pbuffer(kSize, kSize);
    const EGLContext context = egl.create_context(Api::Es1);
    // Relaxed, so that only the binding's own ordering keeps the sanitizer from seeing a race.
    std::atomic<bool> drawing = false;
    std::atomic<bool> bound = false;
    std::jthread binder([&] {
        while (!drawing.load(std::memory_order_relaxed)) std::this_thread::yield();
        es2_watch.wrap_draws = true;
        egl.make_current(surface, context);
        glColor4ub(0, 200, 0, 255);
        constexpr Rgba kDimGreen = {0, 200, 0, 255};
        EXPECT_EQ(draw_quad(), kDimGreen);
        EXPECT_EQ(es2_watch.wrapped_draws, 1);
        egl.release();
        bound = true;
    });
    glColor4ub(90, 90, 90, 255);
    for (int frame = 0; frame < 20 || !bound; ++frame) {
        ASSERT_EQ(draw_quad(), grey(90));
        drawing.store(true, std::memory_order_relaxed);
    }
}

TEST_F(Contexts, ARefusedMakeCurrentLeavesThePreviousContextInUse) {
    const EGLSurface empty = egl.create_pbuffer(0, 0);
    glColor4f(1, 0, 0, 1);
    for (const EGLContext refused :
         {egl.context, egl.create_context(Api::Es1), egl.create_context(Api::Es2)}) {
        ASSERT_FALSE(eglMakeCurrent(egl.display, empty, empty, refused));
        EXPECT_EQ(draw_quad(), kRed);
    }
}

TEST_F(Contexts, AContextDestroyedByAnotherThreadIsForgotten) {
    os_sysinfo system = {};
    ASSERT_EQ(os_get_sysinfo(&system), 0);
    const auto read_slots = [&] {
        std::vector<void*> slots(system.highest_tls_slot + 1);
        for (int i = 0; i < std::ssize(slots); ++i) slots[i] = os_tls_read(i);
        return slots;
    };
    const EGLContext doomed = egl.create_context(Api::Es1);
    egl.make_current(egl.surface, doomed);
    const auto while_current = read_slots();
    egl.release();
    const auto released = read_slots();
    const auto egl_slot =
        static_cast<int>(std::ranges::mismatch(released, while_current).in1 - released.begin());
    ASSERT_LT(egl_slot, std::ssize(released));
    std::jthread([&] { EXPECT_TRUE(eglDestroyContext(egl.display, doomed)); }).join();

    // As when an ES 2.0 context gets the same address and is made current.
    os_tls_write(egl_slot, while_current[egl_slot]);
    EXPECT_EQ(glGetString(GL_VERSION), nullptr);
    os_tls_write(egl_slot, nullptr);

    egl.make_current();
    const EGLContext bystander = egl.create_context(Api::Es1);
    std::jthread([&] { EXPECT_TRUE(eglDestroyContext(egl.display, bystander)); }).join();
    EXPECT_EQ(draw_quad(), kWhite);
}

TEST_F(Contexts, RefusedSurfacePixelsLeaveTheTextureAsItWas) {
    client_api_table table = {};
    oglGetClientAPIFunctions(&table);
    constexpr Rgba kTranslucent = {255, 0, 0, 128};
    use_texture(1, 1, &kTranslucent);
    set_env(GL_TEXTURE_ENV_MODE, GL_REPLACE);
    const GLint width = ask<GLint>(glGetIntegerv, GL_MAX_TEXTURE_SIZE).at(0) + 1;
    const std::vector<Rgba> too_wide(width);
    EXPECT_ERROR(GL_INVALID_VALUE, table.bind_tex_image(nullptr, too_wide.data(), width, 1,
                                                        kClientTexImageRgb, 0, 0));
    EXPECT_EQ(draw_quad(), kTranslucent);
}

TEST_F(Contexts, ASharedBufferDrawsInBoth) {
    glBindBuffer(GL_ARRAY_BUFFER, 3);
    glBufferData(GL_ARRAY_BUFFER, sizeof kQuad, kQuad, GL_STATIC_DRAW);
    egl.make_current(egl.surface, egl.create_context(Api::Es1, egl.context));
    glBindBuffer(GL_ARRAY_BUFFER, 3);
    glVertexPointer(2, GL_FLOAT, 0, nullptr);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    EXPECT_EQ(centre(), kWhite);
}

// vgcore creates contexts in this way, with a thread-local slot of its own.
TEST_F(Contexts, AContextWithAnotherSlotDoesNotCutEglsOff) {
    client_api_table table = {};
    oglGetClientAPIFunctions(&table);
    const egl_client_callbacks callbacks = {};
    const int slot = os_tls_alloc();
    constexpr uint32_t kFirstDevice = 0x0DE00001;
    uint32_t backend_id = 0;
    void* other =
        table.create_context(nullptr, nullptr, kFirstDevice, slot, &callbacks, &backend_id);
    ASSERT_NE(other, nullptr);
    glPointSize(2);
    EXPECT_EQ(draw_quad(), kWhite);

    const egl_surface_desc no_pixels = {};
    os_tls_write(slot, other);
    EXPECT_EQ(table.make_current(other, &no_pixels, &no_pixels), -1);
    EXPECT_THAT(ask<GLint>(glGetIntegerv, GL_POINT_SIZE), ElementsAre(2));
    EXPECT_EQ(yglExchangeGuestContext(other), nullptr);
    EXPECT_THAT(ask<GLint>(glGetIntegerv, GL_POINT_SIZE), ElementsAre(1));
    EXPECT_EQ(yglExchangeGuestContext(nullptr), other);
    table.viewport(1, 2, 3, 4);
    EXPECT_THAT(ask<GLint>(table.get_integer, GL_VIEWPORT), ElementsAre(1, 2, 3, 4));
    table.destroy_context(other);
    os_tls_free(slot);

    egl.make_current();
    EXPECT_THAT(ask<GLint>(glGetIntegerv, GL_POINT_SIZE), ElementsAre(2));
}

TEST(Binding, WithoutEs2coreTheTableIsLeftAloneUntilItAppears) {
    client_api_table table = {};
    es2_watch.hidden_entries = {"ogl2GetClientAPIFunctions"};
    oglGetClientAPIFunctions(&table);
    EXPECT_EQ(table.create_context, nullptr);
    es2_watch = {};
    oglGetClientAPIFunctions(&table);
    oglGetClientAPIFunctions(&table);
    EXPECT_NE(table.create_context, nullptr);
    EXPECT_EQ(load_count(L"es2core.dll"), 1);
}

TEST(Binding, MissingEntriesFallBackOrRefuseTheContext) {
    es2_watch.hidden_entries = {"glGetFixedvTVX", "glBeginPerfMonitorTVX", "glGetBufferPointervKYX",
                                "glIsProgramBinaryTVX", "glCheckFramebufferStatus"};
    const EglSession egl(kEs1Setup);
    GLfixed value = 0;
    void* pointer = &value;
    EXPECT_ERROR(GL_INVALID_ENUM, glGetFixedv(GL_DEPTH_FUNC, &value));
    EXPECT_ERROR(GL_INVALID_VALUE, glBeginPerfMonitorTVX(1));
    EXPECT_ERROR(GL_INVALID_VALUE, glGetBufferPointervKYX(GL_ARRAY_BUFFER, &pointer));
    EXPECT_EQ(pointer, nullptr);
    EXPECT_FALSE(glIsProgramBinaryTVX(1));
    EXPECT_EQ(glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES),
              GLenum{GL_FRAMEBUFFER_UNSUPPORTED_OES});

    es2_watch.hidden_entries = {"glDrawArrays"};
    EXPECT_FALSE(
        eglMakeCurrent(egl.display, egl.surface, egl.surface, egl.create_context(Api::Es1)));
    es2_watch = {};
}

TEST(NoOpMode, SettersAndDrawsDoNothingButQueriesWork) {
    const TemporaryDevice device;
    device.write_file("varnel_panel.txt", "performance es11ifd\n");
    const EglSession egl(kEs1Setup);
    EXPECT_ERROR(GL_NO_ERROR, glEnable(GL_FOG), glPointSize(0), glDrawArrays(GL_POINTS, 0, 1));
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    EXPECT_THAT(es2_watch.sources, testing::IsEmpty());
    glNormal3f(1, 2, 3);  // one of the few setters that ignore the mode
    EXPECT_THAT(ask<GLfloat>(glGetFloatv, GL_CURRENT_NORMAL), ElementsAre(1, 2, 3));
}

// False when something was refused for want of memory.
bool draw_lit_and_textured() {
    // A name past those the shadow table indexes takes a list node; 40 makes the table grow.
    glBindTexture(GL_TEXTURE_2D, 300);
    glBindTexture(GL_TEXTURE_2D, 40);
    glEnable(GL_LIGHTING);
    // A point light and a spot, both black, make the text outgrow its first buffer.
    for (const GLenum light : {GL_LIGHT1, GL_LIGHT2}) {
        glEnable(light);
        set_light(light, GL_POSITION, {0, 0, 1, 1});
    }
    glLightf(GL_LIGHT2, GL_SPOT_CUTOFF, 45);
    const Rgba pixel = draw_quad();
    const GLenum error = glGetError();
    EXPECT_THAT(error, testing::AnyOf(GL_NO_ERROR, GL_OUT_OF_MEMORY));
    if (error == GL_NO_ERROR) {
        EXPECT_THAT(pixel, IsNear(grey(10)));
    }
    return error == GL_NO_ERROR;
}

TEST(Memory, AnyOneAllocationMayFailAndNothingLeaks) {
    const EglSession egl(kEs1Setup);
    const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    int refusals = 0;
    for (int failing = 1;; ++failing) {
        HeapWatch heap("libes1core");
        heap.failing_request = failing;
        if (const EGLContext context =
                eglCreateContext(egl.display, egl.config, EGL_NO_CONTEXT, attributes)) {
            egl.make_current(egl.surface, context);
            refusals += !draw_lit_and_textured();
            EXPECT_TRUE(draw_lit_and_textured()) << "after request " << failing;
            egl.make_current();
            eglDestroyContext(egl.display, context);
        }
        EXPECT_THAT(heap.live, testing::IsEmpty()) << "request " << failing;
        if (heap.requests < failing) break;
    }
    EXPECT_EQ(refusals, 6) << "the table, two shadows, the node, and the text twice";
}

TEST_F(Contexts, EntriesAreFoundByNameAndAlias) {
    client_api_table table = {};
    oglGetClientAPIFunctions(&table);
    const auto find = [&](const char* name) { return export_of(table.get_proc_address(name)); };
    EXPECT_EQ(find("glBlendEquationEXT"), export_of(glBlendEquationOES));
    EXPECT_EQ(find("glTexGenxv"), export_of(glTexGenxvOES));
    EXPECT_EQ(find("glBufferDataARB"), export_of(glBufferData));
    EXPECT_EQ(export_of(eglGetProcAddress("glDrawTexiOES")), export_of(glDrawTexiOES));
    for (const char* name :
         {"glMapBufferOES", "glBufferData", "glBeginPerfMonitorTVX", "gldrawtexioes"})
        EXPECT_EQ(find(name), nullptr) << name;
}

class Shim : public testing::Test {
protected:
    Shim() {
        substitute_library(L"es1trace.dll", {{L"yglToolsInit", export_of(init)},
                                             {L"yglShimAPI_glPointSize", export_of(point_size)}});
    }

    static void init(void*, int selector) { selectors.push_back(selector); }
    static void point_size(GLfloat size) { yglDrvAPI_glPointSize(size + 100); }

    static GLint size_after_setting_one() {
        glPointSize(1);
        return ask<GLint>(glGetIntegerv, GL_POINT_SIZE).at(0);  // has no shim
    }

    static inline std::vector<int> selectors;
};

TEST_F(Shim, IsLoadedOnceAndSwitchedInAndOut) {
    const EglSession egl(kEs1Setup);
    egl.make_current(egl.surface, egl.create_context(Api::Es1));
    EXPECT_THAT(selectors, ElementsAre(1));
    EXPECT_EQ(size_after_setting_one(), 1);
    yglToolsJumpTableSelectTarget(dispatch::kShimTarget);
    EXPECT_EQ(size_after_setting_one(), 101);
    yglToolsJumpTableSelectTarget(dispatch::kShimTarget + 1);  // any other value means the driver
    EXPECT_EQ(size_after_setting_one(), 1);
}

TEST_F(Shim, ASelectionBeforeItLoadsHidesTheNext) {
    yglToolsJumpTableSelectTarget(dispatch::kShimTarget);
    const EglSession egl(kEs1Setup);
    yglToolsJumpTableSelectTarget(dispatch::kShimTarget);
    EXPECT_EQ(size_after_setting_one(), 1);
}

}  // namespace
}  // namespace k17::test
