// The entries that es2core carries out: each must reach its own, with the arguments in order.
#include <span>

#include "fixture.h"

namespace k17::test {
namespace {

using Forwarding = Es1Test;

std::vector<GLint> integers(std::initializer_list<GLenum> pnames) {
    std::vector<GLint> values;
    for (const GLenum pname : pnames)
        std::ranges::copy(ask<GLint>(glGetIntegerv, pname), std::back_inserter(values));
    return values;
}

// The names that one of the object-list entries reports.
std::vector<GLuint> listed(void (*list)(GLuint*, GLint, GLint*)) {
    std::vector<GLuint> names(8);
    GLint count = 0;
    list(names.data(), 8, &count);
    names.resize(count);
    return names;
}

TEST_F(Forwarding, RasterStateReadsBack) {
    glStencilFunc(GL_LEQUAL, 3, 5);
    glStencilOp(GL_ZERO, GL_INCR, GL_INVERT);
    glStencilMask(6);
    glClearStencil(9);
    EXPECT_THAT(integers({GL_STENCIL_FUNC, GL_STENCIL_REF, GL_STENCIL_VALUE_MASK, GL_STENCIL_FAIL,
                          GL_STENCIL_PASS_DEPTH_FAIL, GL_STENCIL_PASS_DEPTH_PASS,
                          GL_STENCIL_WRITEMASK, GL_STENCIL_CLEAR_VALUE}),
                ElementsAre(GL_LEQUAL, 3, 5, GL_ZERO, GL_INCR, GL_INVERT, 6, 9));

    glBlendFuncSeparateOES(GL_SRC_ALPHA, GL_SRC_COLOR, GL_DST_ALPHA, GL_ONE);
    glBlendEquationSeparateOES(GL_FUNC_SUBTRACT_OES, GL_FUNC_REVERSE_SUBTRACT_OES);
    EXPECT_THAT(
        integers({GL_BLEND_SRC, GL_BLEND_DST, GL_BLEND_SRC_ALPHA_OES, GL_BLEND_DST_ALPHA_OES,
                  GL_BLEND_EQUATION_RGB_OES, GL_BLEND_EQUATION_ALPHA_OES}),
        ElementsAre(GL_SRC_ALPHA, GL_SRC_COLOR, GL_DST_ALPHA, GL_ONE, GL_FUNC_SUBTRACT_OES,
                    GL_FUNC_REVERSE_SUBTRACT_OES));

    glDepthFunc(GL_GREATER);
    glDepthMask(GL_FALSE);
    glCullFace(GL_FRONT);
    glScissor(1, 2, 3, 4);
    glColorMask(GL_TRUE, GL_FALSE, GL_FALSE, GL_TRUE);
    EXPECT_THAT(integers({GL_DEPTH_FUNC, GL_DEPTH_WRITEMASK, GL_CULL_FACE_MODE, GL_SCISSOR_BOX,
                          GL_COLOR_WRITEMASK}),
                ElementsAre(GL_GREATER, 0, GL_FRONT, 1, 2, 3, 4, 1, 0, 0, 1));
}

TEST_F(Forwarding, TextureTargetsBlendingAndLogicOperations) {
    const GLuint texture = use_texture(kSize, kSize, nullptr);
    glDisable(GL_TEXTURE_2D);
    GLuint framebuffer = 0;
    glGenFramebuffersOES(1, &framebuffer);
    glBindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer);
    glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, texture,
                              0);
    ASSERT_EQ(glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES), GLenum{GL_FRAMEBUFFER_COMPLETE_OES});
    glClearColor(1, 1, 0, 1);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glBlendEquationOES(GL_FUNC_REVERSE_SUBTRACT_OES);
    glColor4ub(255, 0, 0, 0);
    EXPECT_EQ(draw_quad(), kGreen);

    glBindFramebufferOES(GL_FRAMEBUFFER_OES, 0);
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_COLOR_LOGIC_OP);
    glLogicOp(GL_XOR);
    glColor4x(kOne, kOne, kOne, 0);
    EXPECT_EQ(draw_quad(), kRed);
}

TEST_F(Forwarding, RenderbuffersLiveDrawAndDie) {
    GLuint framebuffer = 0;
    GLuint renderbuffer = 0;
    glGenFramebuffersOES(1, &framebuffer);
    glGenRenderbuffersOES(1, &renderbuffer);
    glBindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer);
    glBindRenderbufferOES(GL_RENDERBUFFER_OES, renderbuffer);
    glRenderbufferStorageOES(GL_RENDERBUFFER_OES, GL_RGBA4_OES, kSize, 2 * kSize);
    glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES,
                                 renderbuffer);
    EXPECT_THAT(ask<GLint>(glGetRenderbufferParameterivOES, GL_RENDERBUFFER_OES,
                           GL_RENDERBUFFER_HEIGHT_OES),
                ElementsAre(2 * kSize));
    EXPECT_THAT(ask<GLint>(glGetFramebufferAttachmentParameterivOES, GL_FRAMEBUFFER_OES,
                           GL_COLOR_ATTACHMENT0_OES, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_OES),
                ElementsAre(renderbuffer));
    glColor4ub(20, 0, 255, 255);
    EXPECT_EQ(draw_quad(), (Rgba{17, 0, 255, 255}));  // in steps of 17

    EXPECT_THAT(listed(glGetRenderbuffersTVX), ElementsAre(renderbuffer));
    EXPECT_TRUE(glIsRenderbufferOES(renderbuffer));
    glDeleteRenderbuffersOES(1, &renderbuffer);
    EXPECT_FALSE(glIsRenderbufferOES(renderbuffer));
    EXPECT_THAT(listed(glGetFramebuffersTVX), ElementsAre(framebuffer));
    EXPECT_TRUE(glIsFramebufferOES(framebuffer));
    glDeleteFramebuffersOES(1, &framebuffer);
    EXPECT_FALSE(glIsFramebufferOES(framebuffer));
}

TEST_F(Forwarding, TexturesAndBuffersCanBeInspected) {
    const GLuint texture = use_four_color_texture();
    glClear(GL_COLOR_BUFFER_BIT);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 1, 5, 6, 1, 1);
    Rgba upper_row[2] = {};
    glGetTexSubImageKYX(GL_TEXTURE_2D, 0, 0, 1, 0, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, upper_row);
    EXPECT_THAT(upper_row, ElementsAre(kClear, kWhite));
    glGenerateMipmapOES(GL_TEXTURE_2D);
    EXPECT_THAT(ask<GLint>(glGetTexLevelParameterivTVX, texture, 0, 0, GL_TEXTURE_NUM_LEVELS_TVX),
                ElementsAre(2));
    EXPECT_TRUE(glIsTexture(texture));
    EXPECT_THAT(listed(glGetTexturesTVX), ElementsAre(texture));

    GLuint buffers[2] = {};
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ARRAY_BUFFER, sizeof kQuad, kQuad, GL_STATIC_DRAW);
    EXPECT_THAT(ask<GLint>(glGetBufferParameteriv, GL_ARRAY_BUFFER, GL_BUFFER_SIZE),
                ElementsAre(sizeof kQuad));
    EXPECT_THAT(listed(glGetBuffersTVX), testing::Contains(buffers[1]));
}

struct Counter {
    GLuint group, id;
};

std::optional<Counter> find_counter(std::string_view wanted) {
    GLuint groups[8];
    GLint group_count = 0;
    glGetPerfMonitorGroupsTVX(&group_count, 8, groups);
    for (const GLuint group : std::span(groups, group_count)) {
        GLuint ids[32];
        GLint count = 0;
        glGetPerfMonitorCountersTVX(group, &count, nullptr, 32, ids);
        for (const GLuint id : std::span(ids, count)) {
            char name[64];
            glGetPerfMonitorCounterStringTVX(group, id, sizeof name, nullptr, name);
            if (name == wanted) return Counter{group, id};
        }
    }
    return std::nullopt;
}

TEST_F(Forwarding, AMonitorCountsThePixelsOfADraw) {
    const auto [group, counter] = find_counter("SC_NO_PIXELS_POST_EZ").value();
    GLuint monitor = 0;
    glGenPerfMonitorsTVX(1, &monitor);
    glSelectPerfMonitorCountersTVX(monitor, GL_TRUE, group, 1, &counter);
    glViewport(1, 1, 5, 3);
    glVertexPointer(2, GL_FLOAT, 0, kQuad);
    glBeginPerfMonitorTVX(monitor);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glEndPerfMonitorTVX(monitor);
    GLuint result[4] = {};
    glGetPerfMonitorCounterDataTVX(monitor, GL_PERFMON_RESULT_TVX, sizeof result, result, nullptr);
    EXPECT_THAT(result, ElementsAre(group, counter, 5 * 3, 0));
    glDeletePerfMonitorsTVX(1, &monitor);
    EXPECT_ERROR(GL_INVALID_OPERATION, glBeginPerfMonitorTVX(monitor));
}

}  // namespace
}  // namespace k17::test
