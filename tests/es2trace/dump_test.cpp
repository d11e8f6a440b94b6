// State groups, object records and their contents.
#include "fixture.h"

namespace k17::test {
namespace {

// Low enough never to spell a NaN, which a conversion need not keep.
ByteList counting_bytes(size_t size) {
    ByteList bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = i % 113;
    return bytes;
}

std::string text_of(const ByteList& bytes) { return reinterpret_cast<const char*>(bytes.data()); }

TEST_F(Es2Trace, ADumpHoldsEveryStateGroupInOrder) {
    glEnable(GL_CULL_FACE);
    glDisable(GL_DITHER);
    glColorMask(GL_FALSE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0.25f, 0, 0, 1);
    glStencilFuncSeparate(GL_BACK, GL_LESS, 3, 0xf0);
    glClearStencil(9);
    glActiveTexture(GL_TEXTURE3);
    const GLuint cube = make_texture(GL_TEXTURE_CUBE_MAP);
    glVertexAttrib4f(1, 1, 2, 3, 4);
    glVertexAttribPointer(1, 2, GL_SHORT, GL_TRUE, 8, kQuad);
    const Records dump = capture({kDumpGroups});

    Words expected, found;
    const auto add = [&](uint32_t id, uint32_t size, GLint times = 1) {
        while (times-- > 0) expected.insert(expected.end(), {id, size});
    };
    for (const auto& [id, size] : {std::pair(kEnables, 36),
                                   {kLineWidth, 4},
                                   {kPixelStorage, 8},
                                   {kPolygonOffset, 8},
                                   {kFaceCulling, 8},
                                   {kBlending, 40},
                                   {kSampleCoverage, 8},
                                   {kDepthState, 20},
                                   {kStencilState, 60},
                                   {kColorState, 32}})
        add(id, size);
    add(kTextureUnit, 20, get_integer(GL_MAX_TEXTURE_IMAGE_UNITS));
    for (const auto& [id, size] : {std::pair(kActiveTexture, 4),
                                   {kBufferBindings, 8},
                                   {kRenderbufferBinding, 4},
                                   {kFramebufferBinding, 4},
                                   {kCurrentProgram, 4},
                                   {kViewport, 16},
                                   {kScissorBox, 16}})
        add(id, size);
    add(kVertexAttribute, 56, get_integer(GL_MAX_VERTEX_ATTRIBS));
    add(kHints, 12);
    for (const Record& record : dump)
        found.insert(found.end(), {record.id, to_word(record.payload.size())});
    ASSERT_EQ(found, expected);

    const auto group = [&](uint32_t id) { return with_id(dump, id).at(0).words(); };
    EXPECT_EQ(group(kEnables), words(0, 1, 0, 0, 0, 0, 0, 0, 0));
    const Words stencil = group(kStencilState);
    EXPECT_EQ(Words(stencil.begin() + 7, stencil.end()),
              words(GL_LESS, 3, 0xf0, GL_KEEP, GL_KEEP, GL_KEEP, 0, 9));
    EXPECT_EQ(group(kColorState), words(0, 1, 1, 1, 0.25f, 0, 0, 1.0f));
    EXPECT_EQ(with_id(dump, kTextureUnit)[3].words(), words(3, 0, cube, 0, 0));
    EXPECT_EQ(with_id(dump, kVertexAttribute)[1].words(),
              words(1, 2, GL_SHORT, 1.0f, 2.0f, 3.0f, 4.0f, 0, 0, 2, GL_SHORT, 8, 1, +kQuad));
    EXPECT_EQ(get_integer(GL_ACTIVE_TEXTURE), GL_TEXTURE3);
}

TEST_F(Es2Trace, AnUploadIsTrackedEvenOutsideACapture) {
    const ByteList texels = counting_bytes(16384);
    const GLuint texture = make_texture();
    set({kTrackTextures, kTrackBuffers});
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    const GLuint buffer = make_buffer(GL_ELEMENT_ARRAY_BUFFER, 7, texels.data());

    const Records records = read();
    ASSERT_THAT(ids_of(records),
                ElementsAre(kTextureState, kTextureImage, kBufferState, kBufferData));
    EXPECT_EQ(records[0].words(), words(texture, GL_TEXTURE_2D, 64, 64, 1, GL_RGBA, GL_RGBA,
                                        GL_UNSIGNED_BYTE, GL_REPEAT, GL_REPEAT, GL_REPEAT,
                                        GL_NEAREST, GL_NEAREST, 0, 0, 0, 0, 0, 1, 1, 1));
    EXPECT_EQ(first_words(records[1], 14),
              words(texture, GL_TEXTURE_2D, 0, 1, 4, 8, 8, 8, 8, 64, 64, 1, 256, 16384));
    EXPECT_EQ(bytes_after(records[1], 14), texels);
    EXPECT_EQ(records[2].words(),
              words(buffer, GL_ARRAY_BUFFER, 7, GL_STATIC_DRAW, GL_WRITE_ONLY_OES, 0, 1));
    EXPECT_EQ(first_words(records[3], 4), words(buffer, GL_ARRAY_BUFFER, GL_STATIC_DRAW, 7));
    EXPECT_EQ(bytes_after(records[3], 4), counting_bytes(7));
    EXPECT_EQ(get_integer(GL_ARRAY_BUFFER_BINDING), 0);
}

TEST_F(Es2Trace, AnUploadToADeletedBufferDoesNotBringItsNameBack) {
    const GLuint buffer = make_buffer(GL_ELEMENT_ARRAY_BUFFER, 4, kQuad);
    glDeleteBuffers(1, &buffer);
    set({kTrackBuffers});
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, 8, kQuad, GL_STATIC_DRAW);
    EXPECT_THAT(read(), IsEmpty());
    EXPECT_FALSE(glIsBuffer(buffer));
}

TEST_F(Es2Trace, TextureImagesAreDescribedByTheirFormat) {
    constexpr GLenum kCompressed = 0;
    struct Case {
        GLenum format, type;
        Words description;  // code, components, four bit counts
        uint32_t row_bytes, image_bytes;
        bool as_uploaded = true;
    };
    // Of 6 x 6 texels, which make 2 x 2 blocks.
    const Case cases[] = {
        {GL_RGB, GL_UNSIGNED_BYTE, {0, 3, 8, 8, 8, 0}, 18, 108},
        {GL_RGB, GL_UNSIGNED_SHORT_5_6_5, {0, 3, 5, 6, 5, 0}, 12, 72},
        {GL_RGB, GL_HALF_FLOAT_OES, {0, 3, 16, 16, 16, 0}, 36, 216},
        {GL_RGB, GL_FLOAT, {0, 3, 32, 32, 32, 0}, 72, 432},
        {GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, {1, 4, 5, 5, 5, 1}, 12, 72},
        {GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV_EXT, {1, 4, 2, 10, 10, 10}, 24, 144},
        {GL_RGBA, GL_FLOAT, {1, 4, 32, 32, 32, 32}, 96, 576},
        {GL_LUMINANCE, GL_HALF_FLOAT_OES, {2, 1, 16, 0, 0, 0}, 12, 72},
        {GL_ALPHA, GL_UNSIGNED_BYTE, {3, 1, 8, 0, 0, 0}, 6, 36},
        {GL_LUMINANCE_ALPHA, GL_FLOAT, {4, 2, 32, 32, 0, 0}, 48, 288},
        {GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, {11, 1, 16, 0, 0, 0}, 12, 72},
        {GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, {11, 1, 32, 0, 0, 0}, 24, 144},
        {GL_DEPTH_STENCIL_OES, GL_UNSIGNED_INT_24_8_OES, {12, 2, 24, 8, 0, 0}, 24, 144},
        {GL_YUV_TVX, GL_UYVY_TVX, {15, 0, 0, 0, 0, 0}, 12, 72},
        {GL_YUV_TVX, GL_YUV_420_2PLANE_TVX, {17, 0, 0, 0, 0, 0}, 6, 54},
        {GL_KTC_RGB_TVX, kCompressed, {5, 0, 0, 0, 0, 0}, 0, 32},
        {GL_NRX_XY_TVX, kCompressed, {9, 0, 0, 0, 0, 0}, 0, 64},
        {GL_ETC1_RGB8_OES, kCompressed, {10, 0, 0, 0, 0, 0}, 0, 32},
        {GL_PALETTE4_RGBA8_OES, kCompressed, {1, 4, 8, 8, 8, 8}, 24, 144, false},
        {GL_PALETTE8_R5_G6_B5_OES, kCompressed, {0, 3, 5, 6, 5, 0}, 12, 72, false},
    };
    const ByteList data = counting_bytes(1024);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    set({kTrackTextures});
    for (const Case& row : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << row.format << " " << row.type);
        Words header = {make_texture(), GL_TEXTURE_2D, 0};
        if (row.type == kCompressed)
            glCompressedTexImage2D(GL_TEXTURE_2D, 0, row.format, 6, 6, 0, data.size(), data.data());
        else
            glTexImage2D(GL_TEXTURE_2D, 0, row.format, 6, 6, 0, row.format, row.type, data.data());
        EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});

        const Records images = with_id(read(), kTextureImage);
        EXPECT_EQ(images.size(), 1u);
        if (images.empty()) continue;
        header.insert(header.end(), row.description.begin(), row.description.end());
        header.insert(header.end(), {6, 6, 1, row.row_bytes, row.image_bytes});
        EXPECT_EQ(first_words(images[0], 14), header);
        EXPECT_EQ(images[0].payload.size(), 56 + row.image_bytes);
        if (row.as_uploaded) {
            EXPECT_EQ(bytes_after(images[0], 14), counting_bytes(row.image_bytes));
        }
    }
}

TEST_F(Es2Trace, ACubeMapGivesSixFacesOfEachLevel) {
    const GLuint cube = make_texture(GL_TEXTURE_CUBE_MAP);
    Words expected, found;
    for (uint32_t level = 0; level < 3; ++level) {
        for (GLenum face = GL_TEXTURE_CUBE_MAP_POSITIVE_X; face <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z;
             ++face) {
            const ByteList texels(16, face + level * 8);
            glTexImage2D(face, level, GL_ALPHA, 4 >> level, 4 >> level, 0, GL_ALPHA,
                         GL_UNSIGNED_BYTE, texels.data());
            expected.insert(expected.end(), {face, level, texels[0]});
        }
    }
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    pc.send(kDumpTextureImagesOf, {1, cube});
    for (const Record& image : capture())
        found.insert(found.end(), {image.word(1), image.word(2), image.payload.back()});
    EXPECT_EQ(found, expected);
    EXPECT_EQ(get_integer(GL_TEXTURE_BINDING_CUBE_MAP), 0);
}

TEST_F(Es2Trace, RenderbuffersAreReadInTightRows) {
    struct Case {
        GLenum format, attachment;
        Words description;
        ByteList pixel;  // magenta, or the far plane
    };
    const Case cases[] = {
        {GL_RGB8_OES, GL_COLOR_ATTACHMENT0, {0, 3, 8, 8, 8, 0}, {255, 0, 255}},
        {GL_RGB565, GL_COLOR_ATTACHMENT0, {0, 3, 5, 6, 5, 0}, {0x1f, 0xf8}},
        {GL_RGBA4, GL_COLOR_ATTACHMENT0, {1, 4, 4, 4, 4, 4}, {0xff, 0xf0}},
        {GL_RGBA8_OES, GL_COLOR_ATTACHMENT0, {1, 4, 8, 8, 8, 8}, {255, 0, 255, 255}},
        {GL_DEPTH_COMPONENT16, GL_DEPTH_ATTACHMENT, {11, 1, 16, 0, 0, 0}, {255, 255}},
        {GL_DEPTH_COMPONENT24_OES, GL_DEPTH_ATTACHMENT, {11, 1, 24, 0, 0, 0}, {255, 255, 255}},
    };
    glPixelStorei(GL_PACK_ALIGNMENT, 8);
    capture();
    for (const Case& row : cases) {
        SCOPED_TRACE(row.format);
        const GLuint framebuffer = make_framebuffer();
        const GLuint renderbuffer = make_renderbuffer(row.format, 5, 3);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, row.attachment, GL_RENDERBUFFER, renderbuffer);
        clear_to({255, 0, 255, 255});
        pc.send(kDumpRenderbufferImageOf, {1, renderbuffer});
        const Record image = swap().at(0);

        Words header = row.description;
        header.insert(header.begin(), renderbuffer);
        header.insert(header.end(),
                      {5, 3, to_word(5 * row.pixel.size()), to_word(15 * row.pixel.size())});
        ByteList pixels;
        for (int i = 0; i < 15; ++i)
            pixels.insert(pixels.end(), row.pixel.begin(), row.pixel.end());
        EXPECT_EQ(first_words(image, 11), header);
        EXPECT_EQ(bytes_after(image, 11), pixels);
        EXPECT_EQ(words(get_integer(GL_FRAMEBUFFER_BINDING), get_integer(GL_PACK_ALIGNMENT)),
                  words(framebuffer, 8));
    }
}

TEST_F(Es2Trace, AFramebufferTellsLevelAndFaceOnlyOfTextures) {
    const GLuint texture = make_rgba_texture(4, 4, nullptr);
    const GLuint depth = make_renderbuffer(GL_DEPTH_COMPONENT16, 2, 2);
    glTexImage2D(GL_TEXTURE_2D, 1, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    const GLuint framebuffer = make_framebuffer();
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 1);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    const Records records = capture({kDumpFramebufferStates, kDumpRenderbufferStates});
    ASSERT_THAT(ids_of(records), ElementsAre(kRenderbufferState, kFramebufferState));
    EXPECT_EQ(records[0].words(), words(depth, 2, 2, GL_DEPTH_COMPONENT16, 1));
    EXPECT_EQ(records[1].words(), words(framebuffer, GL_TEXTURE, texture, 1, 0, GL_RENDERBUFFER,
                                        depth, 0, 0, 0, 0, 0, 0, GL_FRAMEBUFFER_COMPLETE));
}

TEST_F(Es2Trace, AProgramComesWithItsVariablesAndSources) {
    const std::string fragment =
        "precision mediump float; uniform vec2 lights[3]; uniform mat2 m; uniform sampler2D image;"
        "void main() { gl_FragColor = texture2D(image, m * (lights[0] + lights[2])); }";
    set({kTrackShaders, kTrackPrograms});
    const GLuint shader = compile_shader(GL_FRAGMENT_SHADER, fragment);
    Records records = read();
    ASSERT_THAT(ids_of(records), ElementsAre(kShaderState, kShaderSource));
    EXPECT_EQ(records[0].words(), words(shader, 0, GL_FRAGMENT_SHADER, 0, 0, 1));
    EXPECT_EQ(first_words(records[1], 4),
              words(shader, 0, GL_FRAGMENT_SHADER, fragment.size() + 1));
    EXPECT_EQ(text_of(bytes_after(records[1], 4)), fragment);

    const GLuint program = use_program(kQuadVertexShader, fragment);
    const Record sources = with_id(read(), kProgramSources).at(0);
    EXPECT_EQ(first_words(sources, 6),
              words(program, 2, 0, 0, GL_VERTEX_SHADER, sizeof kQuadVertexShader));
    EXPECT_EQ(text_of(bytes_after(sources, 6)), kQuadVertexShader);
    EXPECT_THAT(reinterpret_cast<const char*>(&sources.payload[40 + sizeof kQuadVertexShader]),
                testing::EndsWith(fragment));

    const GLfloat lights[] = {1, 2, 3, 4, 5, 6};
    const GLint location = glGetUniformLocation(program, "lights");
    glUniform2fv(location, 3, lights);
    glUniform1i(glGetUniformLocation(program, "image"), 5);
    records = capture({kDumpProgramStates});
    ASSERT_THAT(ids_of(records), ElementsAre(kProgramState, kProgramAttribute, kProgramUniform,
                                             kProgramUniform, kProgramUniform));
    EXPECT_EQ(records[0].payload.size(), 44u + 4 * (2 + 3 + 1));
    EXPECT_EQ(first_words(records[0], 4), words(program, 0, 0, 1));
    EXPECT_EQ(first_words(records[1], 5), words(program, 0, 1, GL_FLOAT_VEC4, 9));
    EXPECT_EQ(text_of(bytes_after(records[1], 5)), "position");

    const auto uniform_of_type = [&](GLenum type) {
        const auto uniforms = with_id(records, kProgramUniform);
        return *std::ranges::find(uniforms, type, [](const Record& r) { return r.word(2); });
    };
    const Record array = uniform_of_type(GL_FLOAT_VEC2);
    EXPECT_EQ(first_words(array, 7), words(program, location, GL_FLOAT_VEC2, 3, GL_FLOAT, 2, 1));
    EXPECT_EQ(ByteList(array.payload.begin() + 36 + array.word(7), array.payload.end()),
              bytes_at(lights, sizeof lights));
    EXPECT_EQ(uniform_of_type(GL_FLOAT_MAT2).word(8), 16u);
    EXPECT_EQ(uniform_of_type(GL_SAMPLER_2D).word(4), GLenum{GL_INT});
    EXPECT_EQ(uniform_of_type(GL_SAMPLER_2D).payload.end()[-4], 5);
}

// Renders into a texture and draws with that, among objects that the driver will not describe.
std::vector<Rgba> render_scene(const std::function<void()>& between_passes) {
    const Rgba checks[] = {kRed, kGreen, kBlue, kWhite};
    make_texture(GL_TEXTURE_3D_OES);
    glTexImage3DOES(GL_TEXTURE_3D_OES, 0, GL_RGBA, 1, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, checks);
    make_texture(GL_TEXTURE_CUBE_MAP);
    const GLuint target = make_rgba_texture(8, 8, nullptr);
    make_rgba_texture(2, 2, checks);
    make_framebuffer();
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                              make_renderbuffer(GL_DEPTH_COMPONENT16, 8, 8));
    glCreateProgram();
    use_texture_program();
    clear_to(kBlack);
    glViewport(0, 0, 6, 8);
    between_passes();
    draw_quad();

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, target);
    glViewport(0, 0, kSide, kSide);
    const GLubyte indices[] = {0, 1, 2, 3};
    make_buffer(GL_ARRAY_BUFFER, sizeof kQuad, kQuad);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    between_passes();
    glDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_BYTE, indices);
    return read_pixels(kSide, kSide);
}

Words bindings() {
    Words values;
    for (const GLenum pname :
         {GL_ACTIVE_TEXTURE, GL_TEXTURE_BINDING_2D, GL_TEXTURE_BINDING_CUBE_MAP,
          GL_TEXTURE_BINDING_3D_OES, GL_ARRAY_BUFFER_BINDING, GL_ELEMENT_ARRAY_BUFFER_BINDING,
          GL_FRAMEBUFFER_BINDING, GL_RENDERBUFFER_BINDING, GL_CURRENT_PROGRAM, GL_PACK_ALIGNMENT})
        values.push_back(get_integer(pname));
    return values;
}

TEST_F(Es2Trace, TracingIsInvisible) {
    set({kSelectShims}, 0);
    const std::vector<Rgba> untraced = render_scene([] {});
    EXPECT_EQ(count(kGreen), 6u * 8);
    clear_to(kClear);

    const auto dump_everything = [&] {
        const Words before = bindings();
        for (const uint32_t command : {kDumpTextureImages, kDumpBufferData, kDumpRenderbufferImages,
                                       kDumpShaderSources, kDumpProgramSources})
            pc.send(command, {1, 0});
        const Words ids =
            ids_of(set({kDumpGroups, kDumpTextureStates, kDumpBufferStates, kDumpFramebufferStates,
                        kDumpRenderbufferStates, kDumpShaderStates, kDumpProgramStates}));
        EXPECT_THAT(ids,
                    testing::IsSupersetOf({kTextureImage, kBufferData, kRenderbufferImage,
                                           kShaderSource, kProgramSources, kFramebufferState}));
        EXPECT_EQ(bindings(), before);
    };
    capture({kSelectShims, kLogCalls, kDumpStatePerDraw, kTrackTextures, kLogVertexData,
             kTrackBuffers, kTrackShaders, kTrackPrograms});
    EXPECT_EQ(render_scene(dump_everything), untraced);
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});

    glViewport(0, 0, -1, -1);
    dump_everything();
    EXPECT_EQ(glGetError(), GLenum{GL_INVALID_VALUE});
}

}  // namespace
}  // namespace k17::test
