// State snapshots and object dumps, and that the application notices neither.
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <numeric>

#include "fixture.h"

namespace k17::test {
namespace {

const uint32_t kOne = bits(1);

TEST_F(Es1Trace, SnapshotHasEveryGroupInOrder) {
    capture({kLogSnapshots});
    glFlush();
    // Group, payload bytes, records.
    constexpr uint32_t kRuns[][3] = {{kEnables, 332, 1},
                                     {kCurrentValues, 288, 1},
                                     {kVertexArray, 28, 1},
                                     {kColorArray, 28, 1},
                                     {kNormalArray, 28, 1},
                                     {kTexCoordArray, 28, 8},
                                     {kPointSizeArray, 28, 1},
                                     {kMatrixIndexArray, 28, 1},
                                     {kWeightArray, 28, 1},
                                     {kModelviewMatrix, 76, 1},
                                     {kProjectionMatrix, 76, 1},
                                     {kTextureMatrix, 76, 8},
                                     {kPaletteMatrix, 76, 32},
                                     {kMatrixStacks, 16, 1},
                                     {kPointParameters, 24, 1},
                                     {kLineWidth, 4, 1},
                                     {kLightModel, 28, 1},
                                     {kMaterial, 68, 1},
                                     {kLight, 104, 8},
                                     {kFog, 40, 1},
                                     {kPolygonOffset, 8, 1},
                                     {kCulling, 8, 1},
                                     {kViewport, 16, 1},
                                     {kClipPlane, 20, 8},
                                     {kScissorBox, 16, 1},
                                     {kAlphaTest, 12, 1},
                                     {kBlending, 40, 1},
                                     {kLogicOp, 4, 1},
                                     {kSampleCoverage, 8, 1},
                                     {kDepth, 20, 1},
                                     {kStencil, 32, 1},
                                     {kColor, 32, 1},
                                     {kPixelStore, 8, 1},
                                     {kTextureEnvironment, 104, 8},
                                     {kActiveUnits, 8, 1},
                                     {kBufferBindings, 8, 1},
                                     {kRenderbufferBinding, 4, 1},
                                     {kFramebufferBinding, 4, 1},
                                     {kError, 4, 1}};
    Words ids, sizes;
    for (const auto& [id, size, count] : kRuns) {
        ids.insert(ids.end(), count, id);
        sizes.insert(sizes.end(), count, size);
    }
    const Records snapshot = read();
    ASSERT_EQ(snapshot.size(), 105u);
    EXPECT_EQ(ids_of(snapshot), ids);
    EXPECT_EQ(sizes_of(snapshot), sizes);
    EXPECT_THAT(snapshot.back().words(), ElementsAre(GL_NO_ERROR));

    glMatrixMode(GL_FOG);
    glFlush();
    EXPECT_THAT(read().back().words(), ElementsAre(GL_INVALID_ENUM));
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

TEST_F(Es1Trace, SnapshotHoldsTheStateAndFixedValuesBeyondTheDriversLimits) {
    const GLfloat plane[] = {1, 2, 3, 4};
    for (const GLenum on : {GL_LIGHT0, GL_LIGHT3, GL_FOG, GL_STENCIL_TEST}) glEnable(on);
    glClipPlanef(GL_CLIP_PLANE0, plane);
    glColorPointer(4, GL_FLOAT, 32, plane);
    glActiveTexture(GL_TEXTURE1);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 9);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
    glMultiTexCoord4f(GL_TEXTURE1, 1, 2, 3, 4);
    glMatrixMode(GL_TEXTURE);
    glScalef(2, 1, 1);
    glBlendFunc(GL_SRC_ALPHA, GL_SRC_COLOR);
    glStencilFunc(GL_EQUAL, 1, 0xf);
    glDepthRangef(0.5f, 1);
    capture({kLogSnapshots});
    glFinish();
    const Records snapshot = read();
    const auto group = [&](uint32_t id, size_t index = 0) {
        return with_id(snapshot, id).at(index).words();
    };

    // Words of the enables group; the texture ones are per unit.
    constexpr size_t kDitherWord = 11, kFogWord = 12, kLight0Word = 13, kMultisampleWord = 24,
                     kStencilTestWord = 34, kTexture2dWord = 51, kEnableWords = 83;
    Words enables(kEnableWords);
    // Dither and multisampling are on from the start.
    for (const size_t word : {kDitherWord, kFogWord, kLight0Word, kLight0Word + 3, kMultisampleWord,
                              kStencilTestWord, kTexture2dWord + 1})
        enables[word] = 1;
    EXPECT_EQ(group(kEnables), enables);

    // Colour and normal come before the texture coordinates, four words a unit.
    const Words current = group(kCurrentValues);
    const auto coordinates_of_unit = [&](size_t unit) {
        return Words(&current[7 + 4 * unit], &current[11 + 4 * unit]);
    };
    EXPECT_THAT(coordinates_of_unit(1), ElementsAre(kOne, bits(2), bits(3), bits(4)));
    EXPECT_THAT(coordinates_of_unit(2), ElementsAre(0, 0, 0, kOne));
    EXPECT_THAT(group(kColorArray), ElementsAre(0, 0, 0, 4, GL_FLOAT, 32, low_half(plane)));
    EXPECT_THAT(group(kTexCoordArray, 1), ElementsAre(1, 0, 0, 4, GL_FLOAT, 0, 0));
    EXPECT_THAT(group(kTexCoordArray, 2), ElementsAre(2, 0, 0, 0, 0, 0, 0));

    const auto texture_matrix = [](uint32_t unit, float scale) {
        return Words{2, unit, 0, bits(scale), 0, 0, 0, 0, kOne, 0, 0, 0, 0, kOne, 0, 0, 0, 0, kOne};
    };
    EXPECT_EQ(group(kTextureMatrix, 1), texture_matrix(1, 2));
    EXPECT_EQ(group(kTextureMatrix, 2), texture_matrix(2, 1));
    Words palette(19);
    palette[0] = 3;
    palette[1] = 31;
    EXPECT_EQ(group(kPaletteMatrix, 31), palette);

    EXPECT_EQ(group(kLightModel).at(5), 2u);
    EXPECT_THAT(group(kLight, 1),
                ElementsAre(1, 0, 0, 0, kOne, 0, 0, 0, testing::_, 0, 0, 0, testing::_, 0, 0, kOne,
                            0, 0, 0, bits(-1), 0, 0, bits(180), kOne, 0, 0));
    EXPECT_THAT(group(kFog), ElementsAre(GL_EXP, kOne, 0, kOne, 0, 0, 0, 0, 0, 0));
    EXPECT_THAT(group(kClipPlane, 0), ElementsAre(0, kOne, bits(2), bits(3), bits(4)));
    EXPECT_THAT(group(kClipPlane, 1), ElementsAre(1, 0, 0, 0, 0));
    EXPECT_THAT(group(kBlending), ElementsAre(0, 0, 0, kOne, GL_FUNC_ADD, GL_FUNC_ADD, GL_SRC_ALPHA,
                                              GL_SRC_ALPHA, GL_SRC_COLOR, GL_SRC_COLOR));
    EXPECT_THAT(group(kDepth), ElementsAre(GL_LESS, bits(0.5f), kOne, kOne, 1));
    EXPECT_THAT(group(kStencil),
                ElementsAre(GL_EQUAL, 1, 0xf, GL_KEEP, GL_KEEP, GL_KEEP, 0, testing::_));
    EXPECT_THAT(first_words(with_id(snapshot, kTextureEnvironment).at(1), 4),
                ElementsAre(1, 9, 0, GL_ADD));
    Words absent_unit(26);
    absent_unit[0] = 7;
    EXPECT_EQ(group(kTextureEnvironment, 7), absent_unit);
    EXPECT_THAT(group(kActiveUnits), ElementsAre(GL_TEXTURE1, GL_TEXTURE0));
}

TEST_F(Es1Trace, UploadedTextureIsDescribedAndReadBack) {
    ByteList texels(64 * 64 * 4);
    std::iota(texels.begin(), texels.end(), 0);
    const GLint crop[] = {1, 2, 3, 4};
    glBindTexture(GL_TEXTURE_2D, 5);
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_CROP_RECT_OES, crop);
    set({kLogTextures, kLogTextureImages});  // these dumps need no capture
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    const Records dumps = read();
    ASSERT_THAT(ids_of(dumps), ElementsAre(kTexture, kTextureImage));
    EXPECT_THAT(
        dumps[0].words(),
        ElementsAre(5, GL_TEXTURE_2D, 64, 64, 1, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, GL_REPEAT,
                    GL_REPEAT, 0, GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR, 0, 1, 2, 3, 4, 1, 0, 0));
    EXPECT_THAT(first_words(dumps[1], 14),
                ElementsAre(5, GL_TEXTURE_2D, 0, 1, 4, 8, 8, 8, 8, 64, 64, 1, 256, 16384));
    EXPECT_EQ(bytes_after(dumps[1], 14), texels);

    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    EXPECT_THAT(read(), IsEmpty());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    EXPECT_EQ(read().at(0).word(11), GLenum{GL_NEAREST});
}

TEST_F(Es1Trace, TextureImagesComeInAFormatThatTheProfilerKnows) {
    const struct {
        GLenum format, type;  // type 0: compressed, and `fill` is zero
        Words description;    // layout, components, four sizes; empty for no record
        uint32_t pixel_bytes;
        uint8_t fill;
    } cases[] = {
        {GL_RGB, GL_UNSIGNED_SHORT_5_6_5, {0, 3, 5, 6, 5, 0}, 2, 0xff},
        {GL_RGB, GL_UNSIGNED_BYTE, {0, 3, 8, 8, 8, 0}, 3, 0xff},
        {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, {1, 4, 4, 4, 4, 4}, 2, 0xff},
        {GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, {1, 4, 5, 5, 5, 1}, 2, 0xff},
        {GL_LUMINANCE, GL_UNSIGNED_BYTE, {2, 1, 8, 0, 0, 0}, 1, 0xff},
        {GL_ALPHA, GL_UNSIGNED_BYTE, {3, 1, 8, 0, 0, 0}, 1, 0xff},
        {GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, {4, 2, 8, 8, 0, 0}, 2, 0xff},
        {GL_RGBA, GL_FLOAT, {1, 4, 8, 8, 8, 8}, 4, 0xff},
        {GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, {}},
        {GL_KTC_RGB_TVX, 0, {0, 3, 5, 6, 5, 0}, 2},
        {GL_ETC1_RGB8_OES, 0, {0, 3, 5, 6, 5, 0}, 2},
        {GL_NRX_X_TVX, 0, {2, 1, 8, 0, 0, 0}, 1},
    };
    const std::vector<GLfloat> ones(16 * 4, 1.0f);
    const ByteList full(16 * 4, 0xff), block(8);
    set({kLogTextureImages});
    GLuint name = 0;
    for (const auto& [format, type, description, pixel_bytes, fill] : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << format << ' ' << type);
        glBindTexture(GL_TEXTURE_2D, ++name);
        const void* pixels = type == GL_FLOAT ? static_cast<const void*>(ones.data()) : full.data();
        if (type == 0)
            glCompressedTexImage2D(GL_TEXTURE_2D, 0, format, 4, 4, 0, 8, block.data());
        else
            glTexImage2D(GL_TEXTURE_2D, 0, format, 4, 4, 0, format, type, pixels);
        EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
        const Records images = read();
        EXPECT_EQ(images.size(), description.empty() ? 0u : 1u);
        if (images.empty()) continue;
        const Words header = images[0].words();
        EXPECT_EQ(Words(&header[3], &header[9]), description);
        EXPECT_EQ(header[12], 4 * pixel_bytes);
        EXPECT_EQ(bytes_after(images[0], 14), ByteList(16 * pixel_bytes, fill));
    }
}

TEST_F(Es1Trace, CaptureStartsWithEveryObjectOfTheKindsSwitchedOn) {
    const ByteList contents(100, 7);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 1);
    for (uint8_t face = 0; face < 6; ++face)
        for (const int level : {0, 1})
            glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, level, GL_ALPHA, 2 - level,
                         2 - level, 0, GL_ALPHA, GL_UNSIGNED_BYTE, ByteList(8, face).data());
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    glBindTexture(GL_TEXTURE_2D, 2);  // without an image, and so left out
    glBindBuffer(GL_ARRAY_BUFFER, 3);
    glBufferData(GL_ARRAY_BUFFER, 100, contents.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindRenderbufferOES(GL_RENDERBUFFER, 4);
    glRenderbufferStorageOES(GL_RENDERBUFFER, GL_RGBA4, 16, 8);
    glBindFramebufferOES(GL_FRAMEBUFFER, 5);
    glFramebufferRenderbufferOES(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 4);
    glBindFramebufferOES(GL_FRAMEBUFFER, 0);

    EXPECT_THAT(set({kLogTextures, kLogTextureImages, kLogBuffers, kLogBufferData,
                     kLogRenderbuffers, kLogFramebuffers}),
                IsEmpty());
    glMatrixMode(GL_FOG);
    const Records dumps = capture({});
    EXPECT_EQ(glGetError(), GLenum{GL_INVALID_ENUM});
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});

    ASSERT_EQ(dumps.size(), 1u + 12 + 4);
    EXPECT_THAT(first_words(dumps[0], 4), ElementsAre(1, GL_TEXTURE_CUBE_MAP, 2, 2));
    for (uint32_t i = 0; i < 12; ++i) {
        EXPECT_THAT(first_words(dumps[1 + i], 3),
                    ElementsAre(1, GL_TEXTURE_CUBE_MAP_POSITIVE_X + i % 6, i / 6));
        EXPECT_EQ(bytes_after(dumps[1 + i], 14), ByteList(i < 6 ? 4 : 1, i % 6));
    }
    EXPECT_THAT(ids_of({dumps.begin() + 13, dumps.end()}),
                ElementsAre(kBuffer, kBufferData, kRenderbuffer, kFramebuffer));
    EXPECT_THAT(dumps[13].words(), ElementsAre(3, GL_ARRAY_BUFFER, 100, GL_STATIC_DRAW, 0, 0, 1));
    // The data record names one usage, whatever the buffer's.
    EXPECT_THAT(first_words(dumps[14], 4), ElementsAre(3, GL_ARRAY_BUFFER, GL_DYNAMIC_DRAW, 100));
    EXPECT_EQ(bytes_after(dumps[14], 4), contents);
    EXPECT_THAT(dumps[15].words(), ElementsAre(4, 16, 8, GL_RGBA4, 0));
    EXPECT_THAT(dumps[16].words(), ElementsAre(5, GL_RENDERBUFFER, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                               GL_FRAMEBUFFER_COMPLETE));

    EXPECT_THAT(set({kLogBuffers}), IsEmpty());  // it was on already
}

TEST_F(Es1Trace, GeneratedAndDeletedNamesAreAnnounced) {
    capture({kLogCalls, kLogTextures, kLogBuffers, kLogRenderbuffers, kLogFramebuffers});
    GLuint textures[2], buffer, renderbuffer, framebuffer;
    glGenTextures(2, textures);
    glGenBuffers(1, &buffer);
    glGenRenderbuffersOES(1, &renderbuffer);
    glGenFramebuffersOES(1, &framebuffer);
    glDeleteTextures(2, textures);
    glDeleteBuffers(1, &buffer);
    glDeleteRenderbuffersOES(1, &renderbuffer);
    glDeleteFramebuffersOES(1, &framebuffer);

    const auto padded = [](Words words, size_t count) { return words.resize(count), words; };
    const std::vector<std::pair<uint32_t, Words>> expected = {
        {kGenTexturesCall, {2, textures[0], textures[1]}},
        {kTexture, padded({textures[0], GL_TEXTURE_2D}, 21)},
        {kTexture, padded({textures[0], GL_TEXTURE_CUBE_MAP}, 21)},
        {kTexture, padded({textures[1], GL_TEXTURE_2D}, 21)},
        {kTexture, padded({textures[1], GL_TEXTURE_CUBE_MAP}, 21)},
        {kGenBuffersCall, {1, 0, buffer}},
        {kBuffer, {buffer, 0, 0, 0, 0, 0, 1}},
        {kGenRenderbuffersCall, {1, renderbuffer}},
        {kRenderbuffer, padded({renderbuffer}, 5)},
        {kGenFramebuffersCall, {1, framebuffer}},
        {kFramebuffer, padded({framebuffer}, 14)},
        {kDeleteTexturesCall, {2, textures[0], textures[1]}},
        {kTextureDeleted, {textures[0]}},
        {kTextureDeleted, {textures[1]}},
        {kDeleteBuffersCall, {1, buffer}},
        {kBufferDeleted, {buffer}},
        {kDeleteRenderbuffersCall, {1, renderbuffer}},
        {kRenderbufferDeleted, {renderbuffer}},
        {kDeleteFramebuffersCall, {1, framebuffer}},
        {kFramebufferDeleted, {framebuffer}},
    };
    std::vector<std::pair<uint32_t, Words>> written;
    for (const Record& record : read()) written.emplace_back(record.id, record.words());
    EXPECT_EQ(written, expected);
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

// A lit quad from a buffer, with textures on both units: the default one and a rendered one.
Pixels draw_scene() {
    const Rgba texels[] = {kRed, kGreen, {0, 0, 255, 255}, {255, 255, 255, 255}};
    const GLubyte indices[] = {0, 1, 2, 3};
    for (const GLuint unit : {0, 1}) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glClientActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, unit);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glEnable(GL_TEXTURE_2D);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glTexCoordPointer(2, GL_FLOAT, 0, kWholeSurface);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glBindFramebufferOES(GL_FRAMEBUFFER, 1);
    glFramebufferTexture2DOES(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 1, 0);
    glClearColor(1, 0.5f, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebufferOES(GL_FRAMEBUFFER, 0);

    glBindBuffer(GL_ARRAY_BUFFER, 1);
    glBufferData(GL_ARRAY_BUFFER, sizeof kWholeSurface, kWholeSurface, GL_STATIC_DRAW);
    glVertexPointer(2, GL_FLOAT, 0, nullptr);
    glEnableClientState(GL_VERTEX_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, 2);
    glBindRenderbufferOES(GL_RENDERBUFFER, 1);
    glRenderbufferStorageOES(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, 2, 2);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glClear(GL_COLOR_BUFFER_BIT);
    glDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_BYTE, indices);
    return read_surface();
}

std::vector<GLint> bindings() {
    std::vector<GLint> values;
    for (const GLenum pname : {GL_ACTIVE_TEXTURE, GL_CLIENT_ACTIVE_TEXTURE, GL_TEXTURE_BINDING_2D,
                               GL_TEXTURE_BINDING_CUBE_MAP, GL_ARRAY_BUFFER_BINDING,
                               GL_RENDERBUFFER_BINDING, GL_FRAMEBUFFER_BINDING})
        glGetIntegerv(pname, &values.emplace_back());
    return values;
}

class Invisible : public Es1Trace {
protected:
    void expect_same_scene_under(const Words& commands, uint32_t delimiters) {
        pc.send(kConnect, {0});
        swap();
        const Pixels untraced = draw_scene();
        const std::vector<GLint> bound = bindings();
        ASSERT_NE(untraced[0], untraced[2]);

        pc.send(kConnect, {1});
        for (const uint32_t command : commands) pc.send(command, {1});
        pc.send(hub::kCapture, {hub::kCaptureForever});
        pc.settle(delimiters);
        app.swap();
        EXPECT_EQ(bindings(), bound);
        EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
        EXPECT_EQ(draw_scene(), untraced);
        EXPECT_EQ(bindings(), bound);
        EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});

        stream = pc.read_all();
        const Records errors = with_id(stream, kError);
        EXPECT_THAT(errors, testing::Not(IsEmpty()));
        for (const Record& error : errors) EXPECT_EQ(error.word(0), GLenum{GL_NO_ERROR});
    }

    Records stream;
};

TEST_F(Invisible, WithEveryDumpOn) { expect_same_scene_under(kEveryLog, kDelimitEglSwapBuffers); }

// The ES 2.0 calls that es1core makes now end frames too, in the midst of ES 1.1 calls and dumps.
TEST_F(Invisible, WithBothShimsOn) {
    pc.request_call_records();
    expect_same_scene_under(kEveryLog, kDelimitEverything);

    GLuint name = 0;
    glGenTextures(1, &name);
    for (Record& record : pc.read_all()) stream.push_back(std::move(record));
    std::vector<std::pair<Y3DToolsApi, std::string>> calls;
    for (const Record& record : stream) {
        const std::string call = profiler::call_name(record.id);
        EXPECT_EQ(call.empty(), class_of(record.id) != Y3DToolsRecordClass::Call);
        if (call == "glDrawElements" || call == "glGenTextures")
            calls.emplace_back(api_of(record.id), call);
    }
    using enum Y3DToolsApi;
    using testing::Pair;
    EXPECT_THAT(calls, ElementsAre(Pair(Es1, "glDrawElements"), Pair(Es2, "glDrawElements"),
                                   Pair(Es2, "glGenTextures"), Pair(Es1, "glGenTextures")));
    EXPECT_THAT(with_id(stream, kGenTexturesCall).at(0).words(), ElementsAre(1, name));
    EXPECT_GT(with_id(stream, hub::kFrameStart).size(), 2u);
}

}  // namespace
}  // namespace k17::test
