// Reading pixels back, and copying them into textures.
#include "fixture.h"

#include <functional>

namespace k17::test {
namespace {

void clear_box(int x, int y, int width, int height, Rgba color) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, width, height);
    clear_to(color);
    glDisable(GL_SCISSOR_TEST);
}

using Reads = Es2Test;

TEST_F(Reads, EverySurfaceFormatHasItsNativePair) {
    const struct {
        GLenum storage;
        GLenum point;
        GLenum format;
        GLenum type;
        Bytes pixel;
    } rows[] = {
        {GL_RGB565, GL_COLOR_ATTACHMENT0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, {0x00, 0xF8}},
        {GL_RGBA4, GL_COLOR_ATTACHMENT0, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, {0x0F, 0xF0}},
        {GL_RGB5_A1, GL_COLOR_ATTACHMENT0, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, {0x01, 0xF8}},
        {GL_RGB8_OES, GL_COLOR_ATTACHMENT0, GL_RGB, GL_UNSIGNED_BYTE, {255, 0, 0}},
        {GL_DEPTH_COMPONENT16,
         GL_DEPTH_ATTACHMENT,
         GL_DEPTH_COMPONENT16,
         GL_UNSIGNED_SHORT,
         {255, 255}},
        {GL_DEPTH_COMPONENT24_OES,
         GL_DEPTH_ATTACHMENT,
         GL_DEPTH_COMPONENT24_OES,
         GL_UNSIGNED_BYTE,
         {255, 255, 255}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.storage);
        const GLuint renderbuffer = make_renderbuffer(row.storage, 2, 2);
        make_framebuffer();
        attach_renderbuffer(row.point, renderbuffer);
        clear_to(kRed);

        // Two rows of one pixel: the first is padded to four bytes, the last is not.
        constexpr uint8_t kUnwritten = 99;
        Bytes expected = row.pixel;
        expected.resize(4, kUnwritten);
        expected.insert(expected.end(), row.pixel.begin(), row.pixel.end());
        Bytes read(expected.size(), kUnwritten);
        glReadPixels(0, 0, 1, 2, row.format, row.type, read.data());
        EXPECT_EQ(read, expected);
        if (row.point != GL_COLOR_ATTACHMENT0) {
            EXPECT_GL_ERROR(GL_INVALID_OPERATION, pixel_at(0, 0));
            continue;
        }
        EXPECT_EQ(pixel_at(0, 0), kRed);
        EXPECT_EQ(get_integer(GL_IMPLEMENTATION_COLOR_READ_FORMAT), GLint(row.format));
        EXPECT_EQ(get_integer(GL_IMPLEMENTATION_COLOR_READ_TYPE), GLint(row.type));
    }
}

TEST_F(Reads, ClippedRectangleLandsAtItsOffset) {
    clear_to(kRed);
    clear_box(0, 0, 1, 1, kGreen);
    std::vector<Rgba> pixels(6, kWhite);
    const auto read = [&](GLint x, GLint y, GLsizei width, GLenum type = GL_UNSIGNED_BYTE) {
        glReadPixels(x, y, width, 2, GL_RGBA, type, pixels.data());
    };
    read(-1, -1, 3);
    EXPECT_GL_ERROR(GL_INVALID_VALUE, read(kSize, 0, 3));
    EXPECT_GL_ERROR(GL_INVALID_VALUE, read(INT32_MAX, 0, 3));
    EXPECT_GL_ERROR(GL_INVALID_VALUE, read(0, 0, 0));
    EXPECT_GL_ERROR(GL_INVALID_ENUM, read(0, 0, 3, GL_UNSIGNED_SHORT_4_4_4_4));
    EXPECT_THAT(pixels, ElementsAre(kWhite, kWhite, kWhite, kWhite, kGreen, kRed));
}

TEST_F(Reads, CopiesStoreTheFormatAskedFor) {
    clear_to({255, 128, 0, 64});
    make_texture();
    const std::pair<GLenum, Rgba> rows[] = {
        {GL_RGBA, {255, 128, 0, 64}}, {GL_BGRA_EXT, {255, 128, 0, 64}},
        {GL_RGB, {255, 130, 0, 255}}, {GL_LUMINANCE, kWhite},
        {GL_ALPHA, {0, 0, 0, 64}},    {GL_LUMINANCE_ALPHA, {255, 255, 255, 64}},
    };
    for (const auto& [format, expected] : rows) {
        glCopyTexImage2D(GL_TEXTURE_2D, 0, format, 0, 0, 3, 3, 0);
        EXPECT_THAT(read_rgba_texels(3, 3), Each(expected)) << format;
    }
    EXPECT_GL_ERROR(GL_INVALID_VALUE,
                    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, 0, 0, 1, 1, 0));
    EXPECT_GL_ERROR(GL_INVALID_VALUE,
                    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, INT32_MAX, 0, 0, 0, 2, 1));
}

TEST(ReadsWithoutAlpha, CopiesKeepRowsAndOffsetsAndRefuseAlpha) {
    const EglSession egl({.width = 8, .height = 8, .config = config_for(ColorFormat::Rgb565)});
    clear_to(kRed);
    clear_box(0, 1, 8, 1, kGreen);
    make_texture();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, -1, 0, 3, 2, 0);
    EXPECT_THAT(read_rgba_texels(3, 2), ElementsAre(kBlack, kRed, kRed, kBlack, kGreen, kGreen));
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, -2, 1, 3, 1);
    EXPECT_THAT(read_rgba_texels(3, 1), ElementsAre(kBlack, kRed, kGreen));

    EXPECT_GL_ERROR(GL_INVALID_OPERATION,
                    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, 2, 2, 0));
    make_rgba_texture(2, 2, nullptr);
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, 2, 2));
}

// Level 1 of the attached texture was never defined, so there is nothing to read: reads and copies
// are refused as from an incomplete framebuffer, not as a lack of memory, and change nothing. An
// incomplete framebuffer whose levels exist is read all the same.
TEST_F(Reads, MissingAttachedLevelIsNotReadFrom) {
    const GLuint source = make_rgba_texture(8, 8, nullptr);
    make_framebuffer();
    attach_color(source, 1);
    EXPECT_EQ(framebuffer_status(), GLint{GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT});
    const std::vector<Rgba> kept(16, kGreen);
    const GLuint destination = make_rgba_texture(4, 4, kept.data());
    std::vector<Rgba> pixels(9, kWhite);
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"glCopyTexSubImage2D", [] { glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, 3, 3); }},
        {"glCopyTexSubImage2D from outside",
         [] { glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 1, 1, -2, -2, 3, 3); }},
        {"glCopyTexImage2D", [] { glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, 3, 3, 0); }},
        {"glReadPixels",
         [&] { glReadPixels(0, 0, 3, 3, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data()); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        EXPECT_GL_ERROR(GL_INVALID_FRAMEBUFFER_OPERATION, call());
    }
    EXPECT_THAT(pixels, Each(kWhite));
    EXPECT_THAT(read_rgba_texels(4, 4), Each(kGreen));

    // Once the level exists the same copy goes through.
    glBindTexture(GL_TEXTURE_2D, source);
    const std::vector<Rgba> red(16, kRed);
    glTexImage2D(GL_TEXTURE_2D, 1, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, red.data());
    EXPECT_EQ(framebuffer_status(), GLint{GL_FRAMEBUFFER_COMPLETE});
    glBindTexture(GL_TEXTURE_2D, destination);
    EXPECT_GL_ERROR(GL_NO_ERROR, glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, 3, 3));
    const std::vector<Rgba> texels = read_rgba_texels(4, 4);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(texels[i], i % 4 < 3 && i / 4 < 3 ? kRed : kGreen) << i;

    attach_renderbuffer(GL_DEPTH_ATTACHMENT, make_renderbuffer(GL_DEPTH_COMPONENT16, 8, 8));
    EXPECT_EQ(framebuffer_status(), GLint{GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS});
    EXPECT_GL_ERROR(GL_NO_ERROR,
                    glReadPixels(0, 0, 3, 3, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data()));
    EXPECT_THAT(pixels, Each(kRed));
}

}  // namespace
}  // namespace k17::test
