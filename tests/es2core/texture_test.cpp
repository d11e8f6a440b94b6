// Texture objects, uploads in every family of formats, and read-back.
#include <bit>

#include "fixture.h"
#include "heap_watch.h"

namespace k17::test {
namespace {

class Textures : public Es2Test {
protected:
    Textures() { use_texture_program(); }

    static void upload(GLenum format, GLenum type, int width, int height, const void* data) {
        glTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0, format, type, data);
    }

    static void upload_compressed(GLenum format, int width, int height, const Bytes& data,
                                  GLint level = 0) {
        glCompressedTexImage2D(GL_TEXTURE_2D, level, format, width, height, 0, GLsizei(data.size()),
                               data.data());
    }

    GLint level_query(GLint level, GLenum pname) const {
        return ask(glGetTexLevelParameterivTVX, texture, 0, level, pname);
    }

    const GLuint texture = make_texture();
};

TEST_F(Textures, EveryFormatSamplesAndReadsBackAsGiven) {
    const struct {
        GLenum format;
        GLenum type;
        Bytes texel;
        Rgba expected;
    } rows[] = {
        {GL_RGBA, GL_UNSIGNED_BYTE, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {GL_RGB, GL_UNSIGNED_BYTE, {10, 20, 30}, {10, 20, 30, 255}},
        {GL_LUMINANCE, GL_UNSIGNED_BYTE, {70}, {70, 70, 70, 255}},
        {GL_ALPHA, GL_UNSIGNED_BYTE, {70}, {0, 0, 0, 70}},
        {GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, {70, 90}, {70, 70, 70, 90}},
        {GL_RGB, GL_UNSIGNED_SHORT_5_6_5, bytes_of<uint16_t>({0xFC00}), {255, 130, 0, 255}},
        {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, bytes_of<uint16_t>({0x1357}), {17, 51, 85, 119}},
        {GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, bytes_of<uint16_t>({0x07C1}), kGreen},
        {GL_RGBA,
         GL_UNSIGNED_INT_2_10_10_10_REV_EXT,
         bytes_of<uint32_t>({0x400003FF}),
         {255, 0, 0, 85}},
        {GL_RGB, GL_UNSIGNED_INT_2_10_10_10_REV_EXT, bytes_of<uint32_t>({0x000FFC00}), kGreen},
        {GL_RGBA, GL_FLOAT, bytes_of({1.0f, 0.2f, 0.0f, 0.4f}), {255, 51, 0, 102}},
        {GL_RGB, GL_FLOAT, bytes_of({0.0f, 0.2f, 1.0f}), {0, 51, 255, 255}},
        {GL_RGB, GL_HALF_FLOAT_OES, bytes_of<uint16_t>({0x3400, 0, 0x3C00}), {64, 0, 255, 255}},
        {GL_LUMINANCE_ALPHA, GL_FLOAT, bytes_of({0.2f, 0.4f}), {51, 51, 51, 102}},
        {GL_ALPHA, GL_HALF_FLOAT_OES, bytes_of<uint16_t>({0x3400}), {0, 0, 0, 64}},
        {GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, bytes_of<uint16_t>({0x3333}), {51, 51, 51, 255}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << row.format << " " << row.type);
        upload(row.format, row.type, 1, 1, row.texel.data());
        EXPECT_THAT(sampled(), ElementsAre(IsNear(row.expected)));
        Bytes read(row.texel.size());
        glGetTexSubImageKYX(GL_TEXTURE_2D, 0, 0, 0, 0, 1, 1, 1, row.format, row.type, read.data());
        EXPECT_EQ(read, row.texel);
        EXPECT_EQ(level_query(0, GL_TEXTURE_TYPE_TVX), GLint(row.type));
    }
}

TEST_F(Textures, SubImagesAreConvertedToTheStoredFormat) {
    const Rgba orange = {255, 128, 0, 7};
    upload(GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2, 1, nullptr);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 1, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &orange);
    EXPECT_THAT(read_texels<uint16_t>(2, 1, GL_RGB, GL_UNSIGNED_SHORT_5_6_5),
                ElementsAre(0, 0xFC00));

    // Floats wrap: 1.5 makes 382, of which the low byte is kept.
    const GLfloat floats[] = {1.5f, 0.5f, 0, 1};
    upload(GL_BGRA_EXT, GL_UNSIGNED_BYTE, 1, 1, &orange);
    EXPECT_THAT(read_rgba_texels(1, 1), ElementsAre(Rgba{0, 128, 255, 7}));
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RGBA, GL_FLOAT, floats);
    EXPECT_THAT(sampled(), ElementsAre(Rgba{126, 127, 0, 255}));

    upload(GL_LUMINANCE, GL_FLOAT, 1, 1, floats);
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RGBA,
                                                          GL_UNSIGNED_BYTE, &orange));
    EXPECT_GL_ERROR(GL_INVALID_ENUM, read_rgba_texels(1, 1));
}

TEST_F(Textures, RowsFollowTheUnpackAlignment) {
    // Exactly as long as the rows need, with and without conversion.
    upload(GL_LUMINANCE, GL_UNSIGNED_BYTE, 3, 2, Bytes{1, 2, 3, 99, 4, 5, 6}.data());
    EXPECT_THAT(read_texels<uint8_t>(3, 2, GL_LUMINANCE, GL_UNSIGNED_BYTE),
                ElementsAre(1, 2, 3, 4, 5, 6));
    upload(GL_RGB, GL_UNSIGNED_BYTE, 1, 2, Bytes{255, 0, 0, 99, 0, 255, 0}.data());
    EXPECT_THAT(sampled(1, 2), ElementsAre(kRed, kGreen));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    upload(GL_RGB, GL_UNSIGNED_BYTE, 1, 2, Bytes{0, 0, 255, 255, 0, 0}.data());
    EXPECT_THAT(sampled(1, 2), ElementsAre(kBlue, kRed));
}

TEST_F(Textures, LongRowsAreConvertedWhole) {
    Bytes row(3 * 150);
    for (size_t i = 0; i < row.size(); ++i) row[i] = uint8_t(i);
    upload(GL_RGB, GL_UNSIGNED_BYTE, 150, 1, row.data());
    const std::vector<Rgba> read = read_rgba_texels(150, 1);
    for (size_t x = 0; x < 150; ++x)
        ASSERT_EQ(read[x], (Rgba{row[3 * x], row[3 * x + 1], row[3 * x + 2], 255})) << x;
}

// Rows without padding between them are converted as runs of whole rows: here 300 texels of 900
// bytes by 230 rows, more than one run holds, and 20 by 7 with rows of 60 bytes.
TEST_F(Textures, UnpaddedRowsAreConvertedTexelForTexel) {
    const auto channel = [](int x, int y, int c) { return uint8_t(5 * x + 11 * y + 67 * c); };
    for (const auto& [width, height] : {std::pair{300, 230}, std::pair{20, 7}}) {
        SCOPED_TRACE(testing::Message() << width << "x" << height);
        Bytes image(std::size_t{3} * width * height);
        std::vector<Rgba> expected(std::size_t{1} * width * height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::size_t at = std::size_t{1} * width * y + x;
                for (int c = 0; c < 3; ++c) image[3 * at + c] = channel(x, y, c);
                expected[at] = {channel(x, y, 0), channel(x, y, 1), channel(x, y, 2), 255};
            }
        }
        upload(GL_RGB, GL_UNSIGNED_BYTE, width, height, image.data());
        ASSERT_EQ(read_rgba_texels(width, height), expected);
    }
}

// Converted images go to the level in strips of rows; every strip, the last partial one too, lands
// where its rows belong, and sub-images at any offset change only their own texels.
TEST_F(Textures, ConvertedImagesAndSubImagesLandTexelForTexel) {
    constexpr int kWidth = 601, kHeight = 9;  // rows of 1803 bytes, padded to 1804
    const auto channel = [](int x, int y, int c) { return uint8_t(7 * x + 13 * y + 29 * c); };
    Bytes image(1804 * kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            for (int c = 0; c < 3; ++c) image[1804 * y + 3 * x + c] = channel(x, y, c);
        }
    }
    upload(GL_RGB, GL_UNSIGNED_BYTE, kWidth, kHeight, image.data());
    std::vector<Rgba> expected(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x)
            expected[kWidth * y + x] = {channel(x, y, 0), channel(x, y, 1), channel(x, y, 2), 255};
    }
    ASSERT_EQ(read_rgba_texels(kWidth, kHeight), expected);

    // Three texels by four rows at (598, 5), in rows of 9 bytes; their alpha is dropped.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    Bytes patch(9 * 4);
    for (size_t i = 0; i < patch.size(); ++i) patch[i] = uint8_t(200 + i);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 598, 5, 3, 4, GL_RGB, GL_UNSIGNED_BYTE, patch.data());
    const Rgba quarter[] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
    glTexSubImage2D(GL_TEXTURE_2D, 0, 1, 1, 1, 4, GL_RGBA, GL_UNSIGNED_BYTE, quarter);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 3; ++x) {
            const uint8_t* texel = &patch[9 * y + 3 * x];
            expected[kWidth * (5 + y) + 598 + x] = {texel[0], texel[1], texel[2], 255};
        }
        const Rgba& given = quarter[y];
        expected[kWidth * (1 + y) + 1] = {given.r, given.g, given.b, 255};
    }
    EXPECT_EQ(read_rgba_texels(kWidth, kHeight), expected);
}

// Strips of converted rows reach every slice of a volume and the face they were given, rows of
// odd widths under the widest unpack alignment included, and mipmaps made afterwards see them all.
TEST_F(Textures, ConvertedStripsReachVolumesFacesAndMipmaps) {
    constexpr int kWidth = 61, kHeight = 40, kDepth = 3, kPitch = 184;  // 183 bytes, to 8
    const auto channel = [](int x, int y, int z, int c) {
        return uint8_t(7 * x + 13 * y + 51 * z + 29 * c);
    };
    const auto texel = [&](int x, int y, int z) {
        return Rgba{channel(x, y, z, 0), channel(x, y, z, 1), channel(x, y, z, 2), 255};
    };
    Bytes image(kPitch * kHeight * kDepth);
    for (int z = 0; z < kDepth; ++z) {
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                for (int c = 0; c < 3; ++c)
                    image[kPitch * (kHeight * z + y) + 3 * x + c] = channel(x, y, z, c);
            }
        }
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);

    // The last rows of each slice, which come in a strip of their own, drawn texel for pixel.
    const GLuint volume = make_texture(GL_TEXTURE_3D_OES);
    glTexImage3DOES(GL_TEXTURE_3D_OES, 0, GL_RGB, kWidth, kHeight, kDepth, 0, GL_RGB,
                    GL_UNSIGNED_BYTE, image.data());
    const GLuint program = use_fragment_program(
        "#extension GL_OES_texture_3D : enable\nuniform mediump sampler3D volume;"
        "uniform mediump float z;",
        "texture3D(volume, vec3((gl_FragCoord.x + 53.0) / 61.0, (gl_FragCoord.y + 32.0) / 40.0, "
        "z))");
    for (int z = 0; z < kDepth; ++z) {
        SCOPED_TRACE(z);
        glUniform1f(glGetUniformLocation(program, "z"), (z + 0.5f) / kDepth);
        std::vector<Rgba> expected;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) expected.push_back(texel(53 + x, 32 + y, z));
        }
        EXPECT_EQ(sampled(kSize, kSize), expected);
    }

    const GLuint cube = make_texture(GL_TEXTURE_CUBE_MAP);
    for (int face = 0; face < 6; ++face)
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA, kWidth, kWidth, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, nullptr);
    glTexSubImage2D(GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, 0, 0, 0, kWidth, kHeight, GL_RGB,
                    GL_UNSIGNED_BYTE, image.data() + kPitch * kHeight);
    std::vector<Rgba> face(kWidth * kHeight);
    glGetTexSubImageKYX(GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, 0, 0, 0, 0, kWidth, kHeight, 1, GL_RGBA,
                        GL_UNSIGNED_BYTE, face.data());
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) ASSERT_EQ(face[kWidth * y + x], texel(x, y, 1)) << x << y;
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glDeleteTextures(1, &cube);
    glDeleteTextures(1, &volume);

    // The upper half comes in the second strip; each level halves it exactly.
    use_texture_program();
    glBindTexture(GL_TEXTURE_2D, texture);
    Bytes halves(64 * 64 * 3);
    for (size_t i = 64 * 32 * 3; i < halves.size(); i += 3) {
        halves[i] = 200;
        halves[i + 1] = 100;
        halves[i + 2] = 52;
    }
    upload(GL_RGB, GL_UNSIGNED_BYTE, 64, 64, halves.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
    EXPECT_THAT(sampled(), ElementsAre(IsNear(Rgba{100, 50, 26, 255})));
}

// Converted rows need memory of the library's own where they travel by strips into a level that is
// defined already; without it the call records GL_OUT_OF_MEMORY and leaves the image. A whole image
// may go straight into its new level instead, and then either arrives whole or not at all.
TEST_F(Textures, AConversionWithoutMemoryLeavesTheImage) {
    const Rgba before[] = {kRed, kGreen};
    upload(GL_RGBA, GL_UNSIGNED_BYTE, 2, 1, before);
    const Bytes after = {0, 0, 255, 255, 255, 255};
    {
        HeapWatch heap("es2core");
        heap.exhausted = true;
        EXPECT_GL_ERROR(GL_OUT_OF_MEMORY, glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 2, 1, GL_RGB,
                                                          GL_UNSIGNED_BYTE, after.data()));
    }
    EXPECT_THAT(read_rgba_texels(2, 1), ElementsAre(kRed, kGreen));
    GLenum error = GL_NO_ERROR;
    {
        HeapWatch heap("es2core");
        heap.exhausted = true;
        upload(GL_RGB, GL_UNSIGNED_BYTE, 2, 1, after.data());
        error = glGetError();
    }
    if (error == GL_OUT_OF_MEMORY) {
        EXPECT_THAT(read_rgba_texels(2, 1), ElementsAre(kRed, kGreen));
    } else {
        EXPECT_EQ(error, GLenum(GL_NO_ERROR));
        EXPECT_THAT(read_rgba_texels(2, 1), ElementsAre(kBlue, kWhite));
    }
    upload(GL_RGB, GL_UNSIGNED_BYTE, 2, 1, after.data());
    EXPECT_THAT(read_rgba_texels(2, 1), ElementsAre(kBlue, kWhite));
}

// A level defined again in its format and size keeps its memory. Converted texels overwrite all of
// it; without texels it reads as zeros, never as what it held before.
TEST_F(Textures, ALevelDefinedAgainShowsNothingOfItsOldTexels) {
    constexpr int kWidth = 13, kHeight = 7;  // strips of converted rows end inside the image
    const auto texel = [](int i, int c) { return uint8_t(3 * i + 71 * c + 1); };
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (const auto& [format, bytes] : {std::pair{GLenum(GL_RGB), 3}, {GL_RGBA, 4}}) {
        SCOPED_TRACE(format == GL_RGB ? "RGB" : "RGBA");
        Bytes image(std::size_t(bytes) * kWidth * kHeight);
        for (int i = 0; i < kWidth * kHeight; ++i) {
            for (int c = 0; c < bytes; ++c) image[bytes * i + c] = texel(i, c);
        }
        const Bytes old(image.size(), 0xAB);
        upload(format, GL_UNSIGNED_BYTE, kWidth, kHeight, old.data());
        upload(format, GL_UNSIGNED_BYTE, kWidth, kHeight, image.data());
        std::vector<Rgba> expected(kWidth * kHeight);
        for (int i = 0; i < kWidth * kHeight; ++i)
            expected[i] = {texel(i, 0), texel(i, 1), texel(i, 2),
                           bytes == 4 ? texel(i, 3) : uint8_t(255)};
        EXPECT_EQ(read_rgba_texels(kWidth, kHeight), expected);

        upload(format, GL_UNSIGNED_BYTE, kWidth, kHeight, nullptr);
        // The stored RGB level has no alpha of its own, and reads back opaque.
        const Rgba zero = {0, 0, 0, uint8_t(bytes == 4 ? 0 : 255)};
        EXPECT_EQ(read_rgba_texels(kWidth, kHeight), std::vector<Rgba>(kWidth * kHeight, zero));
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

TEST_F(Textures, RefusedCallsLeaveTheImageAndItsRecord) {
    const Rgba texels[] = {kRed, kGreen, kBlue, kWhite};
    upload(GL_RGBA, GL_UNSIGNED_BYTE, 2, 2, texels);
    Bytes data(1024);
    const auto image = [&](GLenum target, GLint level, GLint internal, GLsizei size, GLint border) {
        glTexImage2D(target, level, internal, size, size, border, GL_RGBA, GL_UNSIGNED_BYTE,
                     data.data());
    };
    const auto sub_image = [&](GLint level, GLint x, GLsizei width, GLenum type) {
        glTexSubImage2D(GL_TEXTURE_2D, level, x, 0, width, 1, GL_RGBA, type, data.data());
    };
    const auto read_back = [&](GLint level, GLint z, GLsizei depth, GLenum format) {
        glGetTexSubImageKYX(GL_TEXTURE_2D, level, 0, 0, z, 1, 1, depth, format, GL_UNSIGNED_BYTE,
                            data.data());
    };
    const GLint largest = get_integer(GL_MAX_TEXTURE_SIZE);
    const GLint past_last_level = std::countr_zero(unsigned(largest)) + 1;
    EXPECT_GL_ERROR(GL_INVALID_ENUM, image(GL_TEXTURE_CUBE_MAP, 0, GL_RGBA, 4, 0));
    EXPECT_GL_ERROR(GL_INVALID_ENUM, image(GL_TEXTURE_3D_OES, 0, GL_RGBA, 4, 0));
    EXPECT_GL_ERROR(GL_INVALID_VALUE, image(GL_TEXTURE_2D, 0, GL_RGBA, largest + 1, 0));
    EXPECT_GL_ERROR(GL_INVALID_VALUE, image(GL_TEXTURE_2D, 0, GL_RGBA, -1, 0));
    EXPECT_GL_ERROR(GL_INVALID_VALUE, image(GL_TEXTURE_2D, past_last_level, GL_RGBA, 1, 0));
    EXPECT_GL_ERROR(GL_INVALID_VALUE, image(GL_TEXTURE_2D, 0, GL_RGBA, 4, 1));
    EXPECT_GL_ERROR(GL_INVALID_VALUE, image(GL_TEXTURE_YUV_TVX, 1, GL_RGBA, 4, 0));
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, image(GL_TEXTURE_2D, 0, GL_RGB, 4, 0));
    EXPECT_GL_ERROR(GL_INVALID_VALUE, upload(GL_RGBA, GL_UNSIGNED_SHORT_5_6_5, 4, 4, data.data()));
    EXPECT_GL_ERROR(GL_INVALID_VALUE, sub_image(0, 1, 2, GL_UNSIGNED_BYTE));
    EXPECT_GL_ERROR(GL_INVALID_VALUE, sub_image(0, INT32_MAX, 2, GL_UNSIGNED_BYTE));
    EXPECT_GL_ERROR(GL_INVALID_VALUE, sub_image(-1, 0, 1, GL_UNSIGNED_BYTE));
    EXPECT_GL_ERROR(GL_INVALID_VALUE, sub_image(0, 0, 1, GL_INT));
    EXPECT_GL_ERROR(GL_INVALID_VALUE, read_back(1, 0, 1, GL_RGBA));
    EXPECT_GL_ERROR(GL_INVALID_VALUE, read_back(0, -5, 6, GL_RGBA));
    EXPECT_GL_ERROR(GL_INVALID_VALUE, read_back(0, 0, -1, GL_RGBA));
    EXPECT_GL_ERROR(GL_INVALID_ENUM, read_back(0, 0, 1, GL_BGRA_EXT));
    EXPECT_GL_ERROR(GL_INVALID_ENUM, read_back(0, 0, 1, GL_KTC_RGB_TVX));
    EXPECT_GL_ERROR(GL_INVALID_ENUM, upload_compressed(GL_RGBA, 4, 4, data));
    EXPECT_GL_ERROR(GL_INVALID_VALUE, upload_compressed(GL_KTC_RGB_TVX, 6, 6, Bytes(17)));
    EXPECT_GL_ERROR(GL_INVALID_VALUE, upload_compressed(GL_KTC_RGB_TVX, 4, 4, data, -1));
    // A byte short of the 16 palette entries and the 4-bit indices.
    const Bytes short_palette(16 * 3 + 4 * 4 / 2 - 1);
    EXPECT_GL_ERROR(GL_INVALID_VALUE, upload_compressed(GL_PALETTE4_RGB8_OES, 4, 4, short_palette));
    for (const GLint level : {1, -3, -32, INT32_MIN})
        EXPECT_GL_ERROR(GL_INVALID_VALUE,
                        upload_compressed(GL_PALETTE4_RGB8_OES, 4, 4, data, level));
    EXPECT_GL_ERROR(
        GL_INVALID_OPERATION,
        glCompressedTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 4, 4, GL_KTC_RGB_TVX, 8, data.data()));
    EXPECT_GL_ERROR(GL_INVALID_ENUM, glBindTexture(GL_TEXTURE_CUBE_MAP_POSITIVE_X, 0));
    const GLint units = get_integer(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
    EXPECT_GL_ERROR(GL_INVALID_ENUM, glActiveTexture(GL_TEXTURE0 + units));
    EXPECT_GL_ERROR(GL_INVALID_ENUM,
                    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_REPEAT));
    EXPECT_GL_ERROR(GL_INVALID_VALUE, glPixelStorei(GL_UNPACK_ALIGNMENT, 3));

    EXPECT_THAT(sampled(2, 2), testing::ElementsAreArray(texels));
    EXPECT_EQ(level_query(0, GL_TEXTURE_WIDTH_TVX), 2);
    EXPECT_EQ(level_query(0, GL_TEXTURE_INTERNAL_FORMAT_TVX), GL_RGBA);
    EXPECT_EQ(level_query(0, GL_TEXTURE_OBJECT_VALID_TVX), 1);
    for (const GLint level : {-1, 1, 32}) {
        EXPECT_EQ(level_query(level, GL_TEXTURE_IMAGE_VALID_TVX), 0);
        EXPECT_GL_ERROR(GL_INVALID_VALUE, level_query(level, GL_TEXTURE_WIDTH_TVX));
    }
}

TEST_F(Textures, ParametersReadBackAndOverridesRestore) {
    const auto get = [](GLenum pname) { return ask(glGetTexParameteriv, GL_TEXTURE_2D, pname); };
    for (const GLint filter :
         {GL_NEAREST, GL_LINEAR, GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST,
          GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR_MIPMAP_LINEAR}) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        EXPECT_EQ(get(GL_TEXTURE_MIN_FILTER), filter);
    }
    for (const auto& [asked, granted] : {std::pair{1.0f, 1}, {3.9f, 2}, {12.0f, 8}, {1e30f, 16}}) {
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, asked);
        EXPECT_EQ(get(GL_TEXTURE_MAX_ANISOTROPY_EXT), granted);
    }
    EXPECT_GL_ERROR(GL_INVALID_VALUE,
                    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 0.5f));

    glTexParameteri(GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_WRAP_S, GL_MIRRORED_REPEAT);
    EXPECT_EQ(ask(glGetTexParameteriv, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S), GL_MIRRORED_REPEAT);
    EXPECT_EQ(ask(glGetTexParameteriv, GL_TEXTURE_YUV_TVX, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(get(GL_TEXTURE_WRAP_S), GL_REPEAT);

    // Without its mipmaps the texture is incomplete, unless the override is in force.
    const Rgba texels[] = {kRed, kGreen, kBlue, kWhite};
    upload(GL_RGBA, GL_UNSIGNED_BYTE, 2, 2, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1);
    glTexObjectStateOverrideiTVX(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    EXPECT_THAT(sampled(2, 2), testing::ElementsAreArray(texels));
    // Held to one texel's width, the image is its first column.
    glTexObjectStateOverrideiTVX(GL_TEXTURE_2D, GL_TEXTURE_WIDTH_TVX, 1);
    EXPECT_THAT(sampled(2, 2), ElementsAre(kRed, kRed, kBlue, kBlue));
    glTexObjectStateOverrideiTVX(GL_TEXTURE_2D, GL_TEXTURE_WIDTH_TVX, GL_STATE_RESTORE_TVX);
    EXPECT_THAT(sampled(2, 2), testing::ElementsAreArray(texels));
    glTexObjectStateOverrideiTVX(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_STATE_RESTORE_TVX);
    EXPECT_EQ(get(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_THAT(sampled(2, 2), Each(kBlack));
}

TEST_F(Textures, DeletedTextureStaysUsableWhileBound) {
    upload(GL_RGBA, GL_UNSIGNED_BYTE, 1, 1, &kRed);
    glDeleteTextures(1, &texture);
    EXPECT_FALSE(glIsTexture(texture));
    EXPECT_THAT(sampled(), ElementsAre(kRed));
    glBindTexture(GL_TEXTURE_2D, texture);  // a new, empty object
    EXPECT_THAT(sampled(), ElementsAre(kBlack));
}

TEST_F(Textures, GeneratedMipmapsAverageTheBaseLevel) {
    const Rgba texels[] = {{200, 0, 0, 255}, {0, 200, 0, 255}, {0, 0, 200, 255}, {200, 0, 0, 255}};
    upload(GL_RGBA, GL_UNSIGNED_BYTE, 2, 2, texels);
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
    EXPECT_THAT(sampled(), ElementsAre(IsNear(Rgba{100, 50, 50, 255})));
    EXPECT_EQ(level_query(0, GL_TEXTURE_NUM_LEVELS_TVX), 2);

    upload_compressed(GL_ETC1_RGB8_OES, 4, 4, Bytes(8));
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, glGenerateMipmap(GL_TEXTURE_2D));
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, glGenerateMipmap(GL_TEXTURE_CUBE_MAP));
    EXPECT_GL_ERROR(GL_INVALID_ENUM, glGenerateMipmap(GL_TEXTURE_YUV_TVX));
}

// A compressed level 0 is compressed without texels too; an uncompressed one lifts the refusal.
TEST_F(Textures, EmptyCompressedBaseLevelsCannotBeMipmapped) {
    for (const GLenum format :
         {GL_NRX_X_TVX, GL_NRX_XY_TVX, GL_KTC_RGB_TVX, GL_KTC_RGBA_EXPLICIT_ALPHA_TVX,
          GL_KTC_RGBA_INTERPOLATED_ALPHA_TVX, GL_ETC1_RGB8_OES}) {
        SCOPED_TRACE(format);
        upload_compressed(format, 4, 4, Bytes(16));
        upload_compressed(format, 0, 0, Bytes());
        EXPECT_GL_ERROR(GL_INVALID_OPERATION, glGenerateMipmap(GL_TEXTURE_2D));
        upload(GL_RGBA, GL_UNSIGNED_BYTE, 0, 0, nullptr);
        EXPECT_GL_ERROR(GL_NO_ERROR, glGenerateMipmap(GL_TEXTURE_2D));
    }
}

// Cube maps and volumes whose compressed level 0 holds no texels are refused as well.
TEST_F(Textures, EmptyCompressedBaseLevelsOfCubesAndVolumesCannotBeMipmapped) {
    const GLuint cube = make_texture(GL_TEXTURE_CUBE_MAP);
    for (GLenum face = GL_TEXTURE_CUBE_MAP_POSITIVE_X; face <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z;
         ++face)
        glCompressedTexImage2D(face, 0, GL_ETC1_RGB8_OES, 0, 0, 0, 0, nullptr);
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, glGenerateMipmap(GL_TEXTURE_CUBE_MAP));
    glDeleteTextures(1, &cube);

    const GLuint volume = make_texture(GL_TEXTURE_3D_OES);
    const Bytes blocks(8);
    glCompressedTexImage3DOES(GL_TEXTURE_3D_OES, 0, GL_ETC1_RGB8_OES, 4, 4, 1, 0,
                              GLsizei(blocks.size()), blocks.data());
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, glGenerateMipmap(GL_TEXTURE_3D_OES));
    EXPECT_GL_ERROR(GL_NO_ERROR, glCompressedTexImage3DOES(GL_TEXTURE_3D_OES, 0, GL_ETC1_RGB8_OES,
                                                           0, 0, 0, 0, 0, nullptr));
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, glGenerateMipmap(GL_TEXTURE_3D_OES));
    glTexImage3DOES(GL_TEXTURE_3D_OES, 0, GL_RGBA, 0, 0, 0, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    EXPECT_GL_ERROR(GL_NO_ERROR, glGenerateMipmap(GL_TEXTURE_3D_OES));
    glDeleteTextures(1, &volume);
}

// The standard takes a level in any format, and the texture is incomplete until the levels agree.
TEST_F(Textures, ALevelInAnotherFormatIsKeptUntilTheChainAgrees) {
    const Rgba red[4] = {kRed, kRed, kRed, kRed};
    upload(GL_RGBA, GL_UNSIGNED_BYTE, 2, 2, red);
    const Bytes blue = {0, 0, 255};
    EXPECT_GL_ERROR(GL_NO_ERROR, glTexImage2D(GL_TEXTURE_2D, 1, GL_RGB, 1, 1, 0, GL_RGB,
                                              GL_UNSIGNED_BYTE, blue.data()));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
    EXPECT_THAT(sampled(), ElementsAre(kBlack));
    EXPECT_EQ(level_query(1, GL_TEXTURE_IMAGE_VALID_TVX), 0);

    // Rows of six bytes, four-byte aligned.
    const Bytes red_rgb = {255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0};
    upload(GL_RGB, GL_UNSIGNED_BYTE, 2, 2, red_rgb.data());
    EXPECT_EQ(level_query(1, GL_TEXTURE_IMAGE_VALID_TVX), 1);
    EXPECT_THAT(sampled(), ElementsAre(kBlue));
    EXPECT_THAT(sampled(2, 2), Each(kRed));
}

// The kept level also becomes usable when it is the one respecified to agree.
TEST_F(Textures, AKeptLevelAgreesWhenItselfRespecified) {
    const Rgba red[4] = {kRed, kRed, kRed, kRed};
    upload(GL_RGBA, GL_UNSIGNED_BYTE, 2, 2, red);
    const Bytes blue = {0, 0, 255};
    glTexImage2D(GL_TEXTURE_2D, 1, GL_RGB, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, blue.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
    EXPECT_THAT(sampled(), ElementsAre(kBlack));
    EXPECT_EQ(level_query(1, GL_TEXTURE_IMAGE_VALID_TVX), 0);
    const Rgba white = {255, 255, 255, 255};
    EXPECT_GL_ERROR(GL_NO_ERROR, glTexImage2D(GL_TEXTURE_2D, 1, GL_RGBA, 1, 1, 0, GL_RGBA,
                                              GL_UNSIGNED_BYTE, &white));
    EXPECT_EQ(level_query(1, GL_TEXTURE_IMAGE_VALID_TVX), 1);
    EXPECT_THAT(sampled(), ElementsAre(white));
    EXPECT_THAT(sampled(2, 2), Each(kRed));
}

TEST_F(Textures, CubeFacesLieInTheirDirections) {
    const GLuint cube = make_texture(GL_TEXTURE_CUBE_MAP);
    for (uint8_t face = 0; face < 6; ++face) {
        const Rgba texel = {face, 0, 0, 255};
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA, 1, 1, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, &texel);
    }
    const GLuint program = use_fragment_program("uniform samplerCube cube; uniform vec3 direction;",
                                                "textureCube(cube, direction)");
    for (uint8_t face = 0; face < 6; ++face) {
        GLfloat direction[3] = {};
        direction[face / 2] = face % 2 ? -1 : 1;
        glUniform3fv(glGetUniformLocation(program, "direction"), 1, direction);
        EXPECT_THAT(sampled(), ElementsAre(Rgba{face, 0, 0, 255}));
    }
    EXPECT_EQ(ask(glGetTexLevelParameterivTVX, cube, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, 0,
                  GL_TEXTURE_TARGET_TVX),
              GL_TEXTURE_CUBE_MAP);
    EXPECT_GL_ERROR(GL_INVALID_VALUE,
                    ask(glGetTexLevelParameterivTVX, cube, GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH_TVX));
}

TEST_F(Textures, CubeFacesMustBeSquare) {
    const GLuint cube = make_texture(GL_TEXTURE_CUBE_MAP);
    const Bytes data(4 * 4 * 4);
    const auto face = [&](GLenum target, GLsizei width, GLsizei height) {
        glTexImage2D(target, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, data.data());
    };
    const auto copied_face = [](GLenum target, GLsizei width, GLsizei height) {
        glCopyTexImage2D(target, 0, GL_RGB, 0, 0, width, height, 0);
    };
    const auto compressed_face = [&](GLenum target, GLsizei width, GLsizei height) {
        glCompressedTexImage2D(target, 0, GL_ETC1_RGB8_OES, width, height, 0, 32, data.data());
    };
    EXPECT_GL_ERROR(GL_INVALID_VALUE, face(GL_TEXTURE_CUBE_MAP_POSITIVE_X, 4, 2));
    EXPECT_GL_ERROR(GL_INVALID_VALUE, face(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, 2, 4));
    EXPECT_GL_ERROR(GL_INVALID_VALUE, copied_face(GL_TEXTURE_CUBE_MAP_POSITIVE_Y, 4, 2));
    EXPECT_GL_ERROR(GL_INVALID_VALUE, copied_face(GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, 2, 4));
    EXPECT_GL_ERROR(GL_INVALID_VALUE, compressed_face(GL_TEXTURE_CUBE_MAP_POSITIVE_Z, 8, 4));
    for (GLenum target = GL_TEXTURE_CUBE_MAP_POSITIVE_X; target <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z;
         ++target)
        EXPECT_EQ(ask(glGetTexLevelParameterivTVX, cube, target, 0, GL_TEXTURE_IMAGE_VALID_TVX), 0);

    face(GL_TEXTURE_CUBE_MAP_POSITIVE_X, 4, 4);
    copied_face(GL_TEXTURE_CUBE_MAP_POSITIVE_Y, 2, 2);
    compressed_face(GL_TEXTURE_CUBE_MAP_POSITIVE_Z, 8, 8);
    upload(GL_RGBA, GL_UNSIGNED_BYTE, 4, 2, data.data());
    EXPECT_EQ(level_query(0, GL_TEXTURE_HEIGHT_TVX), 2);
}

TEST_F(Textures, SubImagesOfLevelsNeverDefinedAreRefused) {
    const Bytes data(8 * 8 * 4);
    upload(GL_RGBA, GL_UNSIGNED_BYTE, 8, 8, data.data());
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, glTexSubImage2D(GL_TEXTURE_2D, 1, 0, 0, 2, 2, GL_RGBA,
                                                          GL_UNSIGNED_BYTE, data.data()));
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, glCopyTexSubImage2D(GL_TEXTURE_2D, 2, 0, 0, 0, 0, 1, 1));
    glTexImage2D(GL_TEXTURE_2D, 1, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexSubImage2D(GL_TEXTURE_2D, 1, 0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, data.data());

    make_texture(GL_TEXTURE_3D_OES);
    glTexImage3DOES(GL_TEXTURE_3D_OES, 0, GL_RGBA, 4, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    EXPECT_GL_ERROR(GL_INVALID_OPERATION,
                    glTexSubImage3DOES(GL_TEXTURE_3D_OES, 1, 0, 0, 0, 1, 1, 1, GL_RGBA,
                                       GL_UNSIGNED_BYTE, data.data()));
    EXPECT_GL_ERROR(GL_INVALID_OPERATION,
                    glCopyTexSubImage3DOES(GL_TEXTURE_3D_OES, 1, 0, 0, 0, 0, 0, 1, 1));
}

// The level is looked at only once the arguments have passed and something would be written.
TEST_F(Textures, SubImagesLookAtTheLevelLast) {
    const Bytes data(8 * 8 * 4);
    upload(GL_RGBA, GL_UNSIGNED_BYTE, 8, 8, data.data());
    EXPECT_GL_ERROR(GL_INVALID_VALUE, glTexSubImage2D(GL_TEXTURE_2D, 1, 0, 0, 2, 2, GL_RGBA,
                                                      GL_UNSIGNED_SHORT_5_6_5, data.data()));
    EXPECT_GL_ERROR(GL_NO_ERROR, glTexSubImage2D(GL_TEXTURE_2D, 1, 0, 0, 2, 2, GL_RGBA,
                                                 GL_UNSIGNED_BYTE, nullptr));
    // Wholly outside the surface.
    EXPECT_GL_ERROR(GL_NO_ERROR, glCopyTexSubImage2D(GL_TEXTURE_2D, 1, 0, 0, kSize, 0, 2, 2));

    make_texture();
    upload(GL_RGBA, GL_UNSIGNED_BYTE, 0, 0, nullptr);
    EXPECT_GL_ERROR(GL_NO_ERROR, glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, GL_RGBA,
                                                 GL_UNSIGNED_BYTE, data.data()));
}

// Under multisampling both triangles of a quad shade the pixels on their shared diagonal. Here
// the diagonal crosses edges between faces, so both must choose alike: a pixel holds one texel of
// a face that its direction allows, never a mix of two.
TEST(CubeMaps, NearestTexelsStayWholeOnTheDiagonalOfAMultisampledQuad) {
    constexpr int kView = 28;
    constexpr int kTexels = 7;  // not a power of two
    constexpr float kLow[2] = {-1.25f, -1.2f};
    constexpr float kHigh[2] = {1.2f, 1.25f};
    const auto texel = [](int face, int s, int t) {
        return Rgba{uint8_t(36 * s), uint8_t(36 * t), uint8_t(40 * face), 255};
    };
    // The texels that the standard's face table and nearest filtering allow for a direction,
    // with either side of a tie.
    const auto allowed = [&](const std::array<double, 3>& direction) {
        std::vector<Rgba> texels;
        const double longest =
            std::max({std::abs(direction[0]), std::abs(direction[1]), std::abs(direction[2])});
        for (int axis = 0; axis < 3; ++axis) {
            const double major = direction[axis];
            if (std::abs(std::abs(major) - longest) > 1e-9) continue;
            const int face = 2 * axis + (major < 0);
            const auto [x, y, z] = direction;
            const double sc[] = {major > 0 ? -z : z, x, major > 0 ? x : -x};
            const double tc[] = {-y, major > 0 ? z : -z, -y};
            const auto texels_at = [&](double coordinate) {
                const double place = (coordinate / std::abs(major) + 1) / 2 * kTexels;
                std::vector<int> found;
                for (const double side : {place - 1e-9, place + 1e-9})
                    found.push_back(std::clamp(static_cast<int>(std::floor(side)), 0, kTexels - 1));
                return found;
            };
            for (const int s : texels_at(sc[axis]))
                for (const int t : texels_at(tc[axis])) texels.push_back(texel(face, s, t));
        }
        return texels;
    };

    for (const int samples : {0, 4}) {
        SCOPED_TRACE(samples);
        EglSession egl{
            {.width = kView,
             .height = kView,
             .config = config_for(ColorFormat::Rgba8888, DepthFormat::Depth24Stencil8, samples)}};
        make_texture(GL_TEXTURE_CUBE_MAP);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        for (int face = 0; face < 6; ++face) {
            std::vector<Rgba> texels;
            for (int t = 0; t < kTexels; ++t)
                for (int s = 0; s < kTexels; ++s) texels.push_back(texel(face, s, t));
            glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA, kTexels, kTexels, 0,
                         GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        }
        const GLuint program = use_program(
            "attribute vec4 position; attribute vec3 toward; varying vec3 direction;\n"
            "void main() { gl_Position = position; direction = toward; }",
            "uniform samplerCube cube; varying vec3 direction;\n"
            "void main() { gl_FragColor = textureCube(cube, direction); }");
        const GLint toward = glGetAttribLocation(program, "toward");
        const GLfloat corners[] = {-1, -1, -1, 1, 1, -1, 1, 1};
        const GLushort triangles[] = {0, 1, 2, 2, 1, 3};
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
        glEnableVertexAttribArray(0);

        // Each face in turn lies ahead, seen over a little more than its width.
        for (int ahead = 0; ahead < 6; ++ahead) {
            const auto direction_at = [&](double u, double v) {
                const int axis = ahead / 2;
                std::array<double, 3> direction;
                direction[axis] = ahead % 2 ? -1 : 1;
                direction[(axis + 1) % 3] = kLow[0] + (kHigh[0] - kLow[0]) * u;
                direction[(axis + 2) % 3] = kLow[1] + (kHigh[1] - kLow[1]) * v;
                return direction;
            };
            std::vector<GLfloat> towards;
            for (const auto& [u, v] : {std::pair{0, 0}, {0, 1}, {1, 0}, {1, 1}}) {
                for (const double component : direction_at(u, v))
                    towards.push_back(static_cast<GLfloat>(component));
            }
            glVertexAttribPointer(toward, 3, GL_FLOAT, GL_FALSE, 0, towards.data());
            glEnableVertexAttribArray(toward);
            glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, triangles);
            const std::vector<Rgba> pixels = read_pixels(kView, kView);
            for (int y = 0; y < kView; ++y) {
                for (int x = 0; x < kView; ++x) {
                    const auto direction = direction_at((x + 0.5) / kView, (y + 0.5) / kView);
                    EXPECT_THAT(allowed(direction), testing::Contains(pixels[y * kView + x]))
                        << "pixel " << x << ", " << y << " facing " << ahead;
                }
            }
        }
        EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    }
}

TEST_F(Textures, VolumeSlicesComeFromUploadsCopiesAndRendering) {
    const GLuint volume = make_texture(GL_TEXTURE_3D_OES);
    const Bytes slices = {255, 0, 0, 99, 255, 0, 0, 99, 255, 0, 0, 99, 255, 0, 0};
    glTexImage3DOES(GL_TEXTURE_3D_OES, 0, GL_RGB, 1, 1, 4, 0, GL_RGB, GL_UNSIGNED_BYTE,
                    slices.data());
    glTexSubImage3DOES(GL_TEXTURE_3D_OES, 0, 0, 0, 1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &kGreen);
    EXPECT_GL_ERROR(GL_INVALID_VALUE, glTexSubImage3DOES(GL_TEXTURE_3D_OES, 0, 0, 0, 4, 1, 1, 1,
                                                         GL_RGBA, GL_UNSIGNED_BYTE, &kGreen));
    clear_to(kBlue);
    glCopyTexSubImage3DOES(GL_TEXTURE_3D_OES, 0, 0, 0, 2, 0, 0, 1, 1);

    const GLuint framebuffer = make_framebuffer();
    const auto attach_slice = [&](GLint z) {
        glFramebufferTexture3DOES(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_3D_OES, volume,
                                  0, z);
    };
    EXPECT_GL_ERROR(GL_INVALID_VALUE, attach_slice(-1));
    attach_slice(4);
    EXPECT_EQ(framebuffer_status(), GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT);
    attach_slice(3);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    clear_to(kWhite);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    use_fragment_program("#extension GL_OES_texture_3D : enable\nuniform mediump sampler3D volume;",
                         "texture3D(volume, vec3(0.5, 0.5, uv.x))");
    EXPECT_THAT(sampled(4, 1), ElementsAre(kRed, kGreen, kBlue, kWhite));

    // Two KTC slices whose texels all take the last colour: red, then blue.
    const Bytes blocks = {0, 0, 0x00, 0xF8, 255, 255, 255, 255,
                          0, 0, 0x1F, 0x00, 255, 255, 255, 255};
    EXPECT_GL_ERROR(GL_INVALID_VALUE,
                    glCompressedTexImage3DOES(GL_TEXTURE_3D_OES, 0, GL_KTC_RGB_TVX, 6, 4, 1, 0, 16,
                                              blocks.data()));
    glCompressedTexImage3DOES(GL_TEXTURE_3D_OES, 0, GL_KTC_RGB_TVX, 4, 4, 2, 0, 16, blocks.data());
    EXPECT_THAT(sampled(2, 1), ElementsAre(kRed, kBlue));
}

TEST_F(Textures, YuvLayoutsSampleAsColourAndReadBackWhole) {
    // Red in video range is Y 81, U 90, V 240.
    const struct {
        GLenum type;
        const char* sampler;
        Bytes texels;
    } rows[] = {
        {GL_YUYV_TVX, "sampler2DYUYV", {81, 90, 81, 240, 81, 90, 81, 240}},
        {GL_UYVY_TVX, "sampler2DUYVY", {90, 81, 240, 81, 90, 81, 240, 81}},
        {GL_YUV_420_3PLANE_TVX, "sampler2DYV12", {81, 81, 81, 81, 240, 90}},
        {GL_YUV_420_2PLANE_TVX, "sampler2DNV21", {81, 81, 81, 81, 240, 90}},
        {GL_YUV_422_2PLANE_TVX, "sampler2DYUV422", {81, 81, 81, 81, 90, 240, 90, 240}},
    };
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.sampler);
        use_yuv_program(row.sampler);
        glTexImage2D(GL_TEXTURE_YUV_TVX, 0, GL_YUV_TVX, 2, 2, 0, GL_YUV_TVX, row.type,
                     row.texels.data());
        EXPECT_THAT(sampled(2, 2), Each(IsNear(Rgba{254, 0, 0, 255})));

        upload(GL_YUV_TVX, row.type, 2, 2, row.texels.data());
        Bytes read(row.texels.size());
        glGetTexSubImageKYX(GL_TEXTURE_2D, 0, 0, 0, 0, 2, 2, 1, GL_YUV_TVX, row.type, read.data());
        EXPECT_EQ(read, row.texels);
    }
}

TEST_F(Textures, PalettesExpandToSixteenBits) {
    Bytes data(64);
    std::ranges::copy(Bytes{0x12, 0x34, 0x56, 0x78, 0xFF, 0xFF, 0xFF, 0xFF}, data.begin() + 4);
    // Three texels a row take two bytes. The second level has one texel.
    data.insert(data.end(), {0x12, 0x0F, 0x01, 0x2F, 0x20});
    upload_compressed(GL_PALETTE4_RGBA8_OES, 3, 2, data, -1);
    EXPECT_THAT(read_texels<uint16_t>(3, 2, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4),
                ElementsAre(0x1357, 0xFFFF, 0, 0, 0x1357, 0xFFFF));
    uint16_t smallest = 0;
    glGetTexSubImageKYX(GL_TEXTURE_2D, 1, 0, 0, 0, 1, 1, 1, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4,
                        &smallest);
    EXPECT_EQ(smallest, 0xFFFF);
    EXPECT_EQ(level_query(1, GL_TEXTURE_INTERNAL_FORMAT_TVX), GL_PALETTE4_RGBA8_OES);

    const struct {
        GLenum format;
        Bytes entry;
    } greens[] = {
        {GL_PALETTE8_RGB8_OES, {0, 255, 0}},      {GL_PALETTE8_RGBA8_OES, {0, 255, 0, 255}},
        {GL_PALETTE8_R5_G6_B5_OES, {0xE0, 0x07}}, {GL_PALETTE8_RGBA4_OES, {0x0F, 0x0F}},
        {GL_PALETTE8_RGB5_A1_OES, {0xC1, 0x07}},
    };
    for (const auto& [format, entry] : greens) {
        Bytes last_entry(255 * entry.size());
        last_entry.insert(last_entry.end(), entry.begin(), entry.end());
        last_entry.push_back(255);
        upload_compressed(format, 1, 1, last_entry);
        EXPECT_THAT(sampled(), ElementsAre(kGreen)) << format;
    }
}

// Each row of these blocks has the indices 0, 1, 2, 3. The first colour is (255, 0, 132), from
// 5-bit values 31, 0, 16; the last is (0, 255, 66), from 0, 63, 8.
const Bytes kBlendedBlock = {0x10, 0x7C, 0xE8, 0x07, 0xE4, 0xE4, 0xE4, 0xE4};
const Bytes kModeBitBlock = {0x10, 0xFC, 0xE8, 0x07, 0xE4, 0xE4, 0xE4, 0xE4};

TEST_F(Textures, KtcTexelsDecodedByHandEqualReadBackAndSampling) {
    // 5 * 255 / 8 = 159, 3 * 255 / 8 = 95, (5 * 132 + 3 * 66) / 8 = 107, 132 - 66 / 4 = 116.
    const Rgba row[] = {
        {255, 0, 132, 255}, {159, 95, 107, 255}, {95, 159, 90, 255}, {0, 255, 66, 255}, kBlack,
        {255, 0, 116, 255}, {255, 0, 132, 255},  {0, 255, 66, 255}};
    Bytes blocks = kBlendedBlock;
    blocks.insert(blocks.end(), kModeBitBlock.begin(), kModeBitBlock.end());
    upload_compressed(GL_KTC_RGB_TVX, 8, 4, blocks);
    EXPECT_THAT(read_rgba_texels(8, 1), testing::ElementsAreArray(row));
    EXPECT_EQ(sampled(8, 4), read_rgba_texels(8, 4));

    uint8_t single[3];
    glGetTexSubImageKYX(GL_TEXTURE_2D, 0, 5, 2, 0, 1, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, single);
    EXPECT_THAT(single, ElementsAre(255, 0, 116));
    Bytes stored(blocks.size());
    glGetTexSubImageKYX(GL_TEXTURE_2D, 0, 0, 0, 0, 8, 4, 1, GL_KTC_RGB_TVX, 0, stored.data());
    EXPECT_EQ(stored, blocks);
}

TEST_F(Textures, KtcAlphaBlocksDecode) {
    const struct {
        GLenum format;
        Bytes alpha;
        std::array<uint8_t, 4> first_row;
    } rows[] = {
        {GL_KTC_RGBA_EXPLICIT_ALPHA_TVX, {0xF1, 0x80, 0, 0, 0, 0, 0, 0}, {17, 255, 0, 136}},
        // The indices 1, 2, 6, 7, with the ends in either order.
        {GL_KTC_RGBA_INTERPOLATED_ALPHA_TVX, {210, 70, 0x91, 0x0F, 0, 0, 0, 0}, {70, 190, 110, 90}},
        {GL_KTC_RGBA_INTERPOLATED_ALPHA_TVX, {50, 100, 0x91, 0x0F, 0, 0, 0, 0}, {100, 60, 0, 255}},
    };
    for (const auto& row : rows) {
        Bytes block = row.alpha;
        block.insert(block.end(), kBlendedBlock.begin(), kBlendedBlock.end());
        upload_compressed(row.format, 4, 4, block);
        const std::vector<Rgba> read = read_rgba_texels(4, 4);
        EXPECT_EQ((std::array{read[0].a, read[1].a, read[2].a, read[3].a}), row.first_row);
        EXPECT_EQ(read[1].r, 159);
        EXPECT_EQ(sampled(4, 4), read);
    }
}

TEST_F(Textures, ImageSizedByTexelsIsPaddedToWholeBlocks) {
    upload_compressed(GL_ETC1_RGB8_OES, 6, 6, Bytes(18, 7));
    Bytes expected(18, 7);
    expected.resize(32);
    Bytes stored(32, 1);
    glGetTexSubImageKYX(GL_TEXTURE_2D, 0, 0, 0, 0, 6, 6, 1, GL_ETC1_RGB8_OES, 0, stored.data());
    EXPECT_EQ(stored, expected);
    EXPECT_GL_ERROR(GL_INVALID_ENUM, glGetTexSubImageKYX(GL_TEXTURE_2D, 0, 0, 0, 0, 4, 4, 1,
                                                         GL_ETC1_RGB8_OES, 0, stored.data()));
}

// No block is needed for an image without texels, so the size that the standard gives it is 0.
TEST_F(Textures, EmptyCompressedImagesNeedNoBytes) {
    const Bytes block = {210, 70, 0x91, 0x0F, 0, 0, 0, 0};
    // The texel in the middle has index 0, the first end value.
    const Rgba grey = {210, 210, 210, 255};
    for (const GLenum format :
         {GL_NRX_X_TVX, GL_NRX_XY_TVX, GL_KTC_RGB_TVX, GL_KTC_RGBA_EXPLICIT_ALPHA_TVX,
          GL_KTC_RGBA_INTERPOLATED_ALPHA_TVX, GL_ETC1_RGB8_OES}) {
        SCOPED_TRACE(format);
        for (const auto& [width, height] : {std::pair{0, 0}, {4, 0}, {0, 4}}) {
            for (const void* data :
                 {static_cast<const void*>(block.data()), static_cast<const void*>(nullptr)}) {
                upload_compressed(GL_NRX_X_TVX, 4, 4, block);
                EXPECT_THAT(sampled(), ElementsAre(grey));
                glCompressedTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0, 0, data);
                EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR}) << width << "x" << height;
                // Level 0 has no texels, so the texture is incomplete.
                EXPECT_THAT(sampled(), ElementsAre(kBlack));
            }
        }
        EXPECT_GL_ERROR(GL_INVALID_VALUE, glCompressedTexImage2D(GL_TEXTURE_2D, 0, format, 0, 0, 0,
                                                                 -1, block.data()));
    }
    // A volume of no slices leaves level 0 without texels too, rather than one slice of zero
    // blocks (whose alpha would be 0).
    make_texture(GL_TEXTURE_3D_OES);
    use_fragment_program("#extension GL_OES_texture_3D : enable\nuniform mediump sampler3D volume;",
                         "texture3D(volume, vec3(0.5))");
    for (const void* data :
         {static_cast<const void*>(block.data()), static_cast<const void*>(nullptr)}) {
        glCompressedTexImage3DOES(GL_TEXTURE_3D_OES, 0, GL_NRX_X_TVX, 4, 4, 1, 0, 8, block.data());
        EXPECT_THAT(sampled(), ElementsAre(grey));
        EXPECT_GL_ERROR(GL_NO_ERROR, glCompressedTexImage3DOES(GL_TEXTURE_3D_OES, 0,
                                                               GL_KTC_RGBA_EXPLICIT_ALPHA_TVX, 4, 4,
                                                               0, 0, 0, data));
        EXPECT_THAT(sampled(), ElementsAre(kBlack));
    }
}

TEST_F(Textures, NrxChannelsSampleAsLuminanceOrRedAndGreen) {
    // The first row has the indices 1, 2, 6, 7: sevenths of the way, or fifths with 0 and 255.
    const Bytes one = {210, 70, 0x91, 0x0F, 0, 0, 0, 0};
    Bytes two = one;
    two.insert(two.end(), {50, 100, 0x91, 0x0F, 0, 0, 0, 0});
    const auto grey = [](uint8_t value) { return Rgba{value, value, value, 255}; };
    const struct {
        GLenum format;
        Bytes block;
        std::vector<Rgba> first_row;
    } rows[] = {
        {GL_NRX_X_TVX, one, {grey(70), grey(190), grey(110), grey(90)}},
        {GL_NRX_XY_TVX,
         two,
         {{70, 100, 0, 255}, {190, 60, 0, 255}, {110, 0, 0, 255}, {90, 255, 0, 255}}},
    };
    for (const auto& [format, block, first_row] : rows) {
        upload_compressed(format, 4, 4, block);
        EXPECT_GL_ERROR(GL_INVALID_VALUE, upload_compressed(format, 4, 4, Bytes(block.size() - 1)));
        sampled(4, 4);
        EXPECT_EQ(read_pixels(4, 1), first_row);

        Bytes stored(block.size());
        glGetTexSubImageKYX(GL_TEXTURE_2D, 0, 0, 0, 0, 4, 4, 1, format, 0, stored.data());
        EXPECT_EQ(stored, block);
        EXPECT_GL_ERROR(GL_INVALID_ENUM, read_rgba_texels(4, 4));
    }
}

}  // namespace
}  // namespace k17::test
