// Render overrides, texture overrides and driver controls.
#include "fixture.h"

namespace k17::test {
namespace {

constexpr size_t kAll = kSide * kSide;

Words render_state() {
    Words values;
    for (const GLenum pname :
         {GL_CULL_FACE, GL_CULL_FACE_MODE, GL_SCISSOR_TEST, GL_SCISSOR_BOX, GL_VIEWPORT, GL_BLEND,
          GL_STENCIL_TEST, GL_STENCIL_FUNC, GL_STENCIL_REF, GL_STENCIL_BACK_FUNC,
          GL_STENCIL_BACK_VALUE_MASK, GL_DEPTH_TEST, GL_DEPTH_FUNC, GL_COLOR_WRITEMASK,
          GL_MULTISAMPLE, GL_TEXTURE_COMPRESSION_HINT, GL_WRITEONLY_RENDERING_TVX}) {
        GLint answer[4] = {};
        glGetIntegerv(pname, answer);
        values.insert(values.end(), answer, answer + 4);
    }
    return values;
}

GLint min_filter() {
    GLint filter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    return filter;
}

TEST_F(Es2Trace, OverridesChangePixelsUntilTheyAreLifted) {
    struct Case {
        Words overrides;
        size_t red;
        GLenum blocking = GL_NONE;  // with it enabled, the application draws nothing
    };
    const Case cases[] = {
        {{kNoColorWrites}, 0},
        {{kTinyScissor}, 1},
        {{kTinyViewport}, 1},
        {{kCullAll}, 0},
        {{kCullAll, kNoCulling}, 0},
        {{kStencilNever}, 0},
        {{kDepthNever}, 0},
        {{kNoCulling}, kAll, GL_CULL_FACE},
        {{kNoBlending}, kAll, GL_BLEND},
        {{kNoStencil}, kAll, GL_STENCIL_TEST},
        {{kNoDepthTest}, kAll, GL_DEPTH_TEST},
        {{kForceWriteonlyRendering}, kAll, GL_BLEND},
    };
    use_color_program(kRed);
    glCullFace(GL_FRONT);
    glBlendFunc(GL_ZERO, GL_ONE);
    for (const Case& row : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << row.overrides.back());
        glStencilFunc(row.blocking ? GL_NOTEQUAL : GL_ALWAYS, 0, 0xff);
        glDepthFunc(row.blocking ? GL_GREATER : GL_ALWAYS);
        clear_to(kBlack);
        set(row.overrides);
        glEnable(row.blocking);
        draw_quad();
        EXPECT_EQ(count(kRed), row.red);

        set(row.overrides, 0);
        clear_to(kBlack);
        draw_quad();
        EXPECT_EQ(count(kRed), row.blocking ? 0 : kAll);
        glDisable(row.blocking);
    }
}

TEST_F(Es2Trace, DisconnectingRestoresWhatTheApplicationAskedFor) {
    const auto ask = [] {
        glEnable(GL_BLEND);
        glEnable(GL_MULTISAMPLE);
        glCullFace(GL_FRONT);
        glDepthFunc(GL_GEQUAL);
        glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
        glStencilFuncSeparate(GL_BACK, GL_LESS, 1, 0x0f);
        glHint(GL_TEXTURE_COMPRESSION_HINT, GL_NICEST);
        glViewport(1, 2, 3, 4);
    };
    const EGLContext plain = app.create_context(Api::Es2);
    set({kSelectShims}, 0);
    app.make_current(app.surface, plain);
    glScissor(4, 3, 2, 1);
    ask();
    const Words expected = render_state();
    app.make_current();

    glScissor(4, 3, 2, 1);  // before the shims see anything
    capture({kSelectShims, kLogCalls, kCullAll, kTinyScissor, kTinyViewport, kNoBlending,
             kStencilNever, kDepthNever, kNoColorWrites, kNoMultisample, kFastestTextureHint});
    glClear(GL_DEPTH_BUFFER_BIT);
    EXPECT_EQ(get_integer(GL_TEXTURE_COMPRESSION_HINT), GL_FASTEST);
    read();
    ask();
    // Only the last three calls get through.
    EXPECT_THAT(ids_of(read()), ElementsAre(kStencilFuncSeparateCall, kHintCall, kViewportCall));
    EXPECT_EQ(get_integer(GL_DEPTH_FUNC), GL_NEVER);

    set({kSelectShims}, 0);
    EXPECT_EQ(render_state(), expected);
    EXPECT_THAT(read(), IsEmpty());
}

TEST_F(Es2Trace, AResetLeavesOverridesInTheDriver) {
    set({kTinyViewport, kNoBlending});
    clear_to(kBlack);
    pc.send(hub::kReset);
    swap();
    glEnable(GL_BLEND);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_THAT(viewport, ElementsAre(0, 0, 1, 1));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

TEST_F(Es2Trace, FilterOverridesNeverLoseTheApplicationsFilter) {
    const auto force = [&](uint32_t on, GLenum filter) {
        pc.send(kOverrideTextureFilter, {on, filter, GL_LINEAR});
        swap();
    };
    const GLuint first = make_rgba_texture(1, 1, &kRed);
    force(1, GL_LINEAR);
    EXPECT_EQ(min_filter(), GL_LINEAR);
    force(1, GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(min_filter(), GL_LINEAR_MIPMAP_LINEAR);

    make_rgba_texture(1, 1, &kRed);
    force(0, GL_LINEAR);
    EXPECT_EQ(min_filter(), GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, first);
    EXPECT_EQ(min_filter(), GL_NEAREST);
}

TEST_F(Es2Trace, TheSizeOverrideShrinksTextures) {
    const Rgba texels[] = {kRed, kGreen, kBlue, kWhite};
    use_texture_program();
    make_rgba_texture(2, 2, texels);
    for (const uint32_t on : {1, 0}) {
        pc.send(kOverrideTextureSize, {on, 1, 1});
        swap();
        draw_quad();
        EXPECT_EQ(count(kRed), on ? kAll : kAll / 4);
    }
}

TEST_F(Es2Trace, TheInfinitelyFastControlsStopDrawing) {
    use_color_program(kRed);
    for (const uint32_t control : {kInfiniteFastHardware, kInfiniteFastDriver}) {
        clear_to(kBlack);
        set({control});
        draw_quad();
        set({control}, 0);
        EXPECT_EQ(count(kRed), 0u);
        draw_quad();
        EXPECT_EQ(count(kRed), kAll);
    }
}

}  // namespace
}  // namespace k17::test
