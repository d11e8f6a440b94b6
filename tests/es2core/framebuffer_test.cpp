// Framebuffer objects: attaching, completeness, and drawing into what is attached.
#include <functional>

#include "fixture.h"

namespace k17::test {
namespace {

GLuint make_empty_texture(GLenum format, GLenum type, int size) {
    const GLuint texture = make_texture();
    glTexImage2D(GL_TEXTURE_2D, 0, format, size, size, 0, format, type, nullptr);
    return texture;
}

using Framebuffers = Es2Test;

TEST_F(Framebuffers, TextureRenderedUnderAScissorSamplesUpright) {
    // Set before the binding, so that the box and the winding must be sent again.
    glScissor(1, 0, 3, 2);
    glEnable(GL_CULL_FACE);
    const GLuint texture = make_rgba_texture(kSize, kSize, nullptr);
    make_framebuffer();
    glViewport(0, 0, kSize, kSize);
    attach_color(texture);
    clear_to(kBlue);
    glEnable(GL_SCISSOR_TEST);
    use_color_program(kRed);
    draw_quad();
    glDisable(GL_SCISSOR_TEST);
    const std::vector<Rgba> offscreen = frame();

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    use_texture_program();
    draw_quad();
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            ASSERT_EQ(pixel_at(x, y), x >= 1 && x < 4 && y < 2 ? kRed : kBlue) << x << ", " << y;
    EXPECT_EQ(offscreen, frame());

    glEnable(GL_SCISSOR_TEST);
    clear_to(kGreen);
    EXPECT_EQ(pixel_at(1, 0), kGreen);
}

TEST_F(Framebuffers, StatusFollowsTheAttachments) {
    const GLuint color = make_renderbuffer(GL_RGB565, 4, 4);
    const GLuint depth = make_renderbuffer(GL_DEPTH_COMPONENT16, 4, 4);
    const GLuint small_depth = make_renderbuffer(GL_DEPTH_COMPONENT24_OES, 2, 4);
    const GLuint packed = make_renderbuffer(GL_DEPTH24_STENCIL8_OES, 4, 4);
    const GLuint stencil = make_renderbuffer(GL_STENCIL_INDEX8, 4, 4);
    const GLuint empty = 77;
    glBindRenderbuffer(GL_RENDERBUFFER, empty);
    const struct {
        GLuint color, depth, stencil;
        GLint status;
    } rows[] = {
        {color, 0, 0, GL_FRAMEBUFFER_COMPLETE},
        {0, depth, 0, GL_FRAMEBUFFER_COMPLETE},
        {color, packed, packed, GL_FRAMEBUFFER_COMPLETE},
        {0, 0, 0, GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT},
        {color, empty, 0, GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT},
        {color, small_depth, 0, GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS},
        {color, packed, 0, GL_FRAMEBUFFER_UNSUPPORTED},
        {color, depth, packed, GL_FRAMEBUFFER_UNSUPPORTED},
        {color, depth, stencil, GL_FRAMEBUFFER_UNSUPPORTED},
    };
    make_framebuffer();
    EXPECT_EQ(framebuffer_status(), 0);
    for (const auto& row : rows) {
        attach_renderbuffer(GL_COLOR_ATTACHMENT0, row.color);
        attach_renderbuffer(GL_DEPTH_ATTACHMENT, row.depth);
        attach_renderbuffer(GL_STENCIL_ATTACHMENT, row.stencil);
        EXPECT_EQ(framebuffer_status(), row.status) << &row - rows;
    }
    EXPECT_GL_ERROR(GL_INVALID_FRAMEBUFFER_OPERATION, glClear(GL_COLOR_BUFFER_BIT));
    use_color_program(kRed);
    EXPECT_GL_ERROR(GL_INVALID_FRAMEBUFFER_OPERATION, draw_quad());

    make_framebuffer();
    attach_color(make_empty_texture(GL_RGBA, GL_HALF_FLOAT_OES, 4));
    EXPECT_EQ(framebuffer_status(), GL_FRAMEBUFFER_UNSUPPORTED);
    const GLuint texture = make_rgba_texture(4, 4, nullptr);
    attach_color(texture, 1);
    EXPECT_EQ(framebuffer_status(), GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT);
    attach_color(texture);
    EXPECT_EQ(framebuffer_status(), GL_FRAMEBUFFER_COMPLETE);
    attach_color(make_empty_texture(GL_LUMINANCE, GL_UNSIGNED_BYTE, 4));
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, framebuffer_status());
    EXPECT_EQ(framebuffer_status(), GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT);
}

// Status 0 stands until the first attachment, also where the status is worked out at every check.
TEST(FramebufferStatus, NeverAttachedStaysZero) {
    for (const char* bypass : {"", "framebuffer_status"}) {
        setenv("K17_BYPASS", bypass, 1);
        const EglSession egl{{.width = 2, .height = 2}};
        unsetenv("K17_BYPASS");
        make_framebuffer();
        EXPECT_EQ(framebuffer_status(), 0) << bypass;
        use_color_program(kRed);
        EXPECT_GL_ERROR(GL_INVALID_FRAMEBUFFER_OPERATION, draw_quad());
        EXPECT_EQ(framebuffer_status(), 0) << bypass;
    }
}

TEST_F(Framebuffers, StorageOnThePointOfAnotherKindIsIncomplete) {
    const GLuint color = make_renderbuffer(GL_RGBA4, 4, 4);
    const GLuint depth = make_renderbuffer(GL_DEPTH_COMPONENT16, 4, 4);
    const GLuint packed = make_renderbuffer(GL_DEPTH24_STENCIL8_OES, 4, 4);
    const GLuint color_texture = make_rgba_texture(4, 4, nullptr);
    const GLuint depth_texture = make_empty_texture(GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, 4);
    const struct {
        GLenum point;
        GLuint renderbuffer, texture;
    } rows[] = {
        {GL_COLOR_ATTACHMENT0, depth, 0},          {GL_COLOR_ATTACHMENT0, packed, 0},
        {GL_DEPTH_ATTACHMENT, color, 0},           {GL_STENCIL_ATTACHMENT, color, 0},
        {GL_STENCIL_ATTACHMENT, depth, 0},         {GL_STENCIL_ATTACHMENT, 0, color_texture},
        {GL_STENCIL_ATTACHMENT, 0, depth_texture},
    };
    use_color_program(kRed);
    for (const auto& row : rows) {
        make_framebuffer();
        if (row.renderbuffer) attach_renderbuffer(row.point, row.renderbuffer);
        if (row.texture)
            glFramebufferTexture2D(GL_FRAMEBUFFER, row.point, GL_TEXTURE_2D, row.texture, 0);
        EXPECT_EQ(framebuffer_status(), GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT) << &row - rows;
        EXPECT_GL_ERROR(GL_INVALID_FRAMEBUFFER_OPERATION, draw_quad());
    }
}

TEST_F(Framebuffers, RenderbufferSidesStopAtTheLargestSize) {
    const GLint largest = get_integer(GL_MAX_RENDERBUFFER_SIZE);
    const auto storage = [](GLsizei width, GLsizei height) {
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA4, width, height);
    };
    const auto side = [](GLenum pname) {
        return ask(glGetRenderbufferParameteriv, GL_RENDERBUFFER, pname);
    };
    make_renderbuffer(GL_RGBA4, 4, 4);
    EXPECT_GL_ERROR(GL_INVALID_VALUE, storage(largest + 1, 1));
    EXPECT_GL_ERROR(GL_INVALID_VALUE, storage(1, largest + 1));
    EXPECT_EQ(side(GL_RENDERBUFFER_WIDTH), 4);
    storage(largest, 1);
    EXPECT_EQ(side(GL_RENDERBUFFER_WIDTH), largest);
    storage(1, largest);
    EXPECT_EQ(side(GL_RENDERBUFFER_HEIGHT), largest);
}

TEST_F(Framebuffers, SizesAreComparedAndLimitedOneSideAtATime) {
    make_framebuffer();
    attach_renderbuffer(GL_COLOR_ATTACHMENT0, make_renderbuffer(GL_RGB565, 4, 4));
    const struct {
        int width, height;
        GLint status;
    } depths[] = {{4, 4, GL_FRAMEBUFFER_COMPLETE},
                  {2, 4, GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS},
                  {4, 2, GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS},
                  {4, 8, GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS}};
    for (const auto& [width, height, status] : depths) {
        attach_renderbuffer(GL_DEPTH_ATTACHMENT,
                            make_renderbuffer(GL_DEPTH_COMPONENT16, width, height));
        EXPECT_EQ(framebuffer_status(), status) << width << " x " << height;
    }

    // A texture level counts with its own size.
    attach_renderbuffer(GL_DEPTH_ATTACHMENT, make_renderbuffer(GL_DEPTH_COMPONENT16, 4, 4));
    for (const auto& [width, height, status] : depths) {
        const GLuint texture = make_rgba_texture(width * 2, height * 2, nullptr);
        glTexImage2D(GL_TEXTURE_2D, 1, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        attach_color(texture, 1);
        EXPECT_EQ(framebuffer_status(), status)
            << "level 1 of " << width * 2 << " x " << height * 2;
    }

    // Textures up to the largest renderbuffer's side can be attached, each side on its own.
    const GLint largest = get_integer(GL_MAX_RENDERBUFFER_SIZE);
    for (const auto& [width, height] : {std::pair{largest, 1}, std::pair{1, largest}}) {
        EXPECT_GL_ERROR(GL_NO_ERROR, attach_color(make_rgba_texture(width, height, nullptr)));
        const GLuint past = make_rgba_texture(width + (width > 1), height + (height > 1), nullptr);
        EXPECT_GL_ERROR(GL_INVALID_OPERATION, attach_color(past));
    }
    // Levels down to a single texel along the longer side.
    for (const auto& [width, height] : {std::pair{16, 4}, std::pair{4, 16}}) {
        const GLuint texture = make_rgba_texture(width, height, nullptr);
        EXPECT_GL_ERROR(GL_NO_ERROR, attach_color(texture, 4));
        EXPECT_GL_ERROR(GL_INVALID_VALUE, attach_color(texture, 5));
    }
}

TEST_F(Framebuffers, RefusedCallsLeaveTheAttachment) {
    const GLuint wide = make_rgba_texture(get_integer(GL_MAX_RENDERBUFFER_SIZE) + 1, 1, nullptr);
    const GLuint cube = make_texture(GL_TEXTURE_CUBE_MAP);
    const GLuint texture = make_rgba_texture(4, 4, nullptr);
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, attach_color(texture));
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA4, 4, 4));
    const GLuint depth = make_renderbuffer(GL_DEPTH_COMPONENT16, 4, 4);
    EXPECT_GL_ERROR(GL_INVALID_VALUE, glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA4, 0, 4));
    EXPECT_GL_ERROR(GL_INVALID_ENUM, glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA, 4, 4));
    EXPECT_GL_ERROR(GL_INVALID_ENUM,
                    ask(glGetRenderbufferParameteriv, GL_RENDERBUFFER, GL_RENDERBUFFER_RED_SIZE));
    make_framebuffer();
    attach_color(texture);
    attach_renderbuffer(GL_DEPTH_ATTACHMENT, depth);

    const auto parameter = [](GLenum point, GLenum pname) {
        return ask(glGetFramebufferAttachmentParameteriv, GL_FRAMEBUFFER, point, pname);
    };
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, attach_color(wide));
    EXPECT_GL_ERROR(GL_INVALID_VALUE, attach_color(cube));
    EXPECT_GL_ERROR(GL_INVALID_VALUE, attach_color(99));
    EXPECT_GL_ERROR(GL_INVALID_VALUE, attach_color(texture, 3));
    EXPECT_GL_ERROR(GL_INVALID_VALUE, attach_renderbuffer(GL_DEPTH_ATTACHMENT, 99));
    EXPECT_GL_ERROR(GL_INVALID_ENUM, attach_renderbuffer(GL_RGBA, depth));
    EXPECT_GL_ERROR(GL_INVALID_ENUM, glBindFramebuffer(GL_RENDERBUFFER, 0));
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA4, 8, 8));
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, 1, 1));
    EXPECT_GL_ERROR(GL_INVALID_ENUM,
                    parameter(GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL));

    EXPECT_EQ(parameter(GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME),
              GLint(texture));
    EXPECT_EQ(parameter(GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE),
              GL_RENDERBUFFER);
    EXPECT_EQ(ask(glGetRenderbufferParameteriv, GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH), 4);
    EXPECT_EQ(framebuffer_status(), GL_FRAMEBUFFER_COMPLETE);
}

TEST_F(Framebuffers, TargetsFollowDetachingDeletingAndRespecifying) {
    const GLuint texture = make_rgba_texture(2, 2, nullptr);
    const GLuint depth = make_renderbuffer(GL_DEPTH_COMPONENT16, 2, 2);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    make_framebuffer();
    attach_color(texture);
    attach_renderbuffer(GL_DEPTH_ATTACHMENT, depth);
    clear_to(kRed);
    attach_color(0);
    clear_to(kGreen);
    EXPECT_THAT(read_rgba_texels(2, 2), Each(kRed));

    glDeleteRenderbuffers(1, &depth);
    EXPECT_EQ(get_integer(GL_DEPTH_BITS), 0);
    EXPECT_EQ(framebuffer_status(), GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT);

    attach_color(texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 4, 4, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, nullptr);
    EXPECT_EQ(get_integer(GL_GREEN_BITS), 6);
    clear_to(kBlue);
    EXPECT_THAT(read_rgba_texels(4, 4), Each(kBlue));

    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &texture);
    EXPECT_EQ(framebuffer_status(), GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT);
}

TEST_F(Framebuffers, DeletedTexturesLeaveTheBoundFramebufferAndLingerInOthers) {
    const GLuint textures[] = {make_rgba_texture(4, 4, nullptr),
                               make_empty_texture(GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, 4)};
    const auto attach_both = [&] {
        attach_color(textures[0]);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, textures[1], 0);
    };
    const auto type_at = [](GLenum point) {
        return ask(glGetFramebufferAttachmentParameteriv, GL_FRAMEBUFFER, point,
                   GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE);
    };
    const GLuint other = make_framebuffer();
    attach_both();
    make_framebuffer();
    attach_both();
    clear_to(kRed);
    // The depth texture is still bound, and leaves when that binding goes.
    glDeleteTextures(2, textures);
    EXPECT_EQ(type_at(GL_COLOR_ATTACHMENT0), GL_NONE);
    EXPECT_EQ(type_at(GL_DEPTH_ATTACHMENT), GL_TEXTURE);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(type_at(GL_DEPTH_ATTACHMENT), GL_NONE);
    EXPECT_EQ(framebuffer_status(), GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT);
    EXPECT_GL_ERROR(GL_INVALID_FRAMEBUFFER_OPERATION, glClear(GL_COLOR_BUFFER_BIT));
    glBindFramebuffer(GL_FRAMEBUFFER, other);
    EXPECT_EQ(type_at(GL_COLOR_ATTACHMENT0), GL_TEXTURE);
    EXPECT_EQ(ask(glGetFramebufferAttachmentParameteriv, GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                  GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME),
              0);
    EXPECT_EQ(framebuffer_status(), GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT);
}

// The framebuffer stays bound in the first context all along, so only the deletion can tell it
// to work out its status again.
TEST_F(Framebuffers, ADeletionInASharingContextLeavesTheAttachmentIncomplete) {
    const GLuint texture = make_rgba_texture(4, 4, nullptr);
    const GLuint depth = make_renderbuffer(GL_DEPTH_COMPONENT16, 4, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    make_framebuffer();
    attach_color(texture);
    attach_renderbuffer(GL_DEPTH_ATTACHMENT, depth);
    EXPECT_EQ(framebuffer_status(), GL_FRAMEBUFFER_COMPLETE);
    const EGLContext other = egl.create_context(Api::Es2, egl.context);
    for (const auto& delete_it : std::initializer_list<std::function<void()>>{
             [&] { glDeleteTextures(1, &texture); }, [&] { glDeleteRenderbuffers(1, &depth); }}) {
        egl.make_current(egl.surface, other);
        delete_it();
        egl.make_current();
        EXPECT_EQ(framebuffer_status(), GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT);
        EXPECT_GL_ERROR(GL_INVALID_FRAMEBUFFER_OPERATION, glClear(GL_COLOR_BUFFER_BIT));
        attach_color(make_rgba_texture(4, 4, nullptr));
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    eglDestroyContext(egl.display, other);
}

// The first context keeps the framebuffer bound while the second gives the texture new storage.
TEST_F(Framebuffers, ATextureRespecifiedInASharingContextIsDrawnIntoAnew) {
    const GLuint texture = make_rgba_texture(4, 4, nullptr);
    make_framebuffer();
    attach_color(texture);
    clear_to(kGreen);
    const EGLContext other = egl.create_context(Api::Es2, egl.context);
    egl.make_current(egl.surface, other);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    egl.make_current();
    EXPECT_EQ(framebuffer_status(), GL_FRAMEBUFFER_COMPLETE);
    clear_to(kRed);
    EXPECT_THAT(read_rgba_texels(2, 2), Each(kRed));

    egl.make_current(egl.surface, other);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, 2, 2, 0, GL_ALPHA, GL_UNSIGNED_BYTE, nullptr);
    egl.make_current();
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, framebuffer_status());
    EXPECT_GL_ERROR(GL_INVALID_FRAMEBUFFER_OPERATION, glClear(GL_COLOR_BUFFER_BIT));
    eglDestroyContext(egl.display, other);
}

TEST_F(Framebuffers, MipmapLevelsCubeFacesAndDepthTexturesCanBeDrawnInto) {
    const GLuint texture = make_rgba_texture(8, 8, nullptr);
    glGenerateMipmap(GL_TEXTURE_2D);
    const GLuint cube = make_texture(GL_TEXTURE_CUBE_MAP);
    for (GLenum face = 0; face < 6; ++face)
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA, 2, 2, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, nullptr);
    const GLuint depth = make_empty_texture(GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, 2);
    make_framebuffer();
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth, 0);
    glClearDepthf(0.2f);

    attach_color(texture, 2);
    clear_to(kRed);
    EXPECT_GL_ERROR(GL_INVALID_VALUE, pixel_at(2, 0));
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
                           cube, 0);
    clear_to(kGreen);

    EXPECT_THAT(read_texels<uint16_t>(2, 2, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT), Each(0x3333));
    const auto texel = [](GLenum target, GLint level) {
        Rgba value = {};
        glGetTexSubImageKYX(target, level, 1, 1, 0, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &value);
        return value;
    };
    glBindTexture(GL_TEXTURE_2D, texture);
    EXPECT_EQ(texel(GL_TEXTURE_2D, 2), kRed);
    EXPECT_EQ(texel(GL_TEXTURE_2D, 1), kClear);
    EXPECT_EQ(texel(GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, 0), kGreen);
    EXPECT_EQ(texel(GL_TEXTURE_CUBE_MAP_POSITIVE_Y, 0), kClear);
}

}  // namespace
}  // namespace k17::test
