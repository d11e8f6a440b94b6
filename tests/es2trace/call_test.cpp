// Call records, and what accompanies a draw.
#include <cstddef>
#include <functional>

#include "fixture.h"

namespace k17::test {
namespace {

TEST_F(Es2Trace, CallsAreRecordedOnlyInACaptureWithLoggingOn) {
    set({kLogCalls});
    glActiveTexture(GL_TEXTURE1);
    EXPECT_THAT(capture(), IsEmpty());
    glActiveTexture(GL_TEXTURE2);
    const Records records = set({kLogCalls}, 0);
    ASSERT_THAT(ids_of(records), ElementsAre(kActiveTextureCall));
    EXPECT_EQ(records[0].instance, registration[0].instance);
    EXPECT_EQ(profiler::describe(records[0]), "ES2 glActiveTexture 0x84c2");
    glActiveTexture(GL_TEXTURE3);
    EXPECT_THAT(read(), IsEmpty());
    EXPECT_EQ(get_integer(GL_ACTIVE_TEXTURE), GL_TEXTURE3);
}

TEST_F(Es2Trace, RecordsHoldArgumentsResultsAndArrays) {
    const GLuint program = use_color_program(kRed);
    const GLuint buffer = make_buffer(GL_ARRAY_BUFFER, sizeof kQuad, kQuad);
    const GLuint broken = compile_shader(GL_VERTEX_SHADER, "?");
    const GLint color = glGetUniformLocation(program, "color");
    const char* const name = "abc";
    const uint32_t name_word = 0x00636261;
    // On the heap and of just the size that the call may read.
    const std::vector<GLfloat> two = {1, 2}, four = {1, 2, 3, 4};
    const std::vector<GLint> nearest = {GL_NEAREST};
    GLuint names[2] = {};
    GLint groups = 0;
    capture({kLogCalls});

    const auto expect = [&](uint32_t item, const Words& payload, GLenum error = GL_NO_ERROR) {
        const Records records = read();
        ASSERT_THAT(ids_of(records), ElementsAre(call_record(item)));
        EXPECT_EQ(records[0].payload, bytes_at(payload.data(), 4 * payload.size())) << item;
        EXPECT_EQ(ygl2DrvAPI_glGetError(), error) << item;
    };
    glBlendColor(0, 0.5f, 1, 0.25f);
    expect(0x09, words(0.0f, 0.5f, 1.0f, 0.25f));
    glIsBuffer(buffer);
    expect(0x53, words(buffer, 1));
    glCullFace(0);
    read();
    EXPECT_EQ(glGetError(), GLenum{GL_INVALID_ENUM});
    expect(0x3e, words(GL_INVALID_ENUM));
    glBindAttribLocation(program, 1, name);
    expect(0x04, words(program, 1, name, 4, name_word));
    glBindAttribLocation(program, 1, nullptr);
    expect(0x04, words(program, 1, 0, 0), GL_INVALID_VALUE);
    glGetUniformLocation(program, name);
    expect(0x4e, words(program, name, -1, 4, name_word));
    glGenTextures(2, names);
    expect(0x37, words(2, +names, names[0], names[1]));
    glDeleteTextures(2, names);
    expect(0x23, words(2, +names, names[0], names[1]));
    glDeleteBuffers(-1, names);
    expect(0x1e, words(-1, +names), GL_INVALID_VALUE);
    glGenBuffers(2, nullptr);
    expect(0x33, words(2, 0), GL_INVALID_VALUE);
    glCompileShader(broken);
    expect(0x16, words(broken, 0));
    glValidateProgram(program);
    expect(0x85, words(program, 1));
    glUniform4f(color, 1, 2, 3, 4);
    expect(0x7d, words(program, color, 4, 1, 0, 1.0f, 2.0f, 3.0f, 4.0f));
    glUniform2fv(-1, 2, four.data());
    expect(0x76, words(program, -1, 2, 2, 1, 1.0f, 2.0f, 3.0f, 4.0f));
    glUniform4fv(color, -1, four.data());
    expect(0x7e, words(program, color, 4, -1, 1), GL_INVALID_VALUE);
    glUniformMatrix2fv(-1, 1, GL_FALSE, four.data());
    expect(0x81, words(program, -1, 2, 1, 0, 1.0f, 2.0f, 3.0f, 4.0f));
    glVertexAttrib2fv(1, two.data());
    expect(0x89, words(1, 2, 1.0f, 2.0f, 0, 0));
    glVertexAttrib3f(1, 1, 2, 3);
    expect(0x8a, words(1, 3, 1.0f, 2.0f, 3.0f, 0));
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
    expect(0x8e, words(buffer, 0, 3, GL_FLOAT, 0, 12, 0));
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, nearest.data());
    expect(0x6f, words(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, nearest.data(), GL_NEAREST, 0, 0, 0));
    glGetPerfMonitorGroupsTVX(&groups, 2, names);
    expect(0x93, words(2, &groups, +names));
    glFramebufferTexture3DOES(1, 2, 3, 4, 5, 6);
    expect(0xa5, words(1, 2, 3, 4, 5, 6), GL_INVALID_ENUM);

    set({kTrackShaders});
    glShaderBinary(3, nullptr, 0, nullptr, 0);
    expect(0x63, words(3, 0, 0, 0, 0), GL_INVALID_ENUM);
    glGenFencesNV(1, names);
    EXPECT_THAT(read(), IsEmpty());
}

TEST_F(Es2Trace, AnIndexedDrawTellsItsIndicesAndHowManyVerticesTheyReach) {
    const std::vector<GLushort> indices = {0, 1, 2, 2, 1, 3};
    use_color_program(kRed);
    draw_quad();
    capture({kLogDraws, kLogVertexData});
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, indices.data());
    const Records records = read();
    ASSERT_THAT(ids_of(records), ElementsAre(kVertexData, kDrawElementsCall));
    EXPECT_EQ(bytes_after(records[0], 9), bytes_at(kQuad, sizeof kQuad));
    EXPECT_EQ(records[1].payload.size(), 48u);
    EXPECT_EQ(first_words(records[1], 9),
              words(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, indices.data(), 0, 12, 0, 4, 2));
    EXPECT_EQ(bytes_after(records[1], 9), bytes_at(indices.data(), 12));

    const GLuint buffer = make_buffer(GL_ELEMENT_ARRAY_BUFFER, 12, indices.data());
    const GLuint empty_buffer = buffer + 1;
    const GLuint restart = 0xffffffff;
    const auto at = [](uintptr_t offset) { return reinterpret_cast<const void*>(offset); };
    struct Case {
        GLuint buffer;
        GLsizei count;
        GLenum type;
        const void* indices;
        uint32_t bytes, vertices;
    };
    const Case cases[] = {
        {buffer, 6, GL_UNSIGNED_SHORT, at(0), 0, 4},   {buffer, 3, GL_UNSIGNED_SHORT, at(2), 0, 3},
        {buffer, 6, GL_UNSIGNED_SHORT, at(2), 0, 0},   {buffer, 3, GL_UNSIGNED_BYTE, at(-1), 0, 0},
        {empty_buffer, 3, GL_UNSIGNED_BYTE, {}, 0, 0}, {0, 3, GL_UNSIGNED_BYTE, nullptr, 0, 0},
        {0, -6, GL_UNSIGNED_SHORT, &indices[0], 0, 1}, {0, 3, GL_FLOAT, &indices[0], 0, 0},
        {0, 1, GL_UNSIGNED_INT, &restart, 4, 0},
    };
    for (const Case& row : cases) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, row.buffer);
        glDrawElements(GL_TRIANGLES, row.count, row.type, row.indices);
        glGetError();
        const Record draw = with_id(read(), kDrawElementsCall).at(0);
        EXPECT_EQ(words(draw.word(4), draw.word(5), draw.word(7), draw.payload.size()),
                  words(row.buffer, row.bytes, row.vertices, 36 + row.bytes))
            << "case " << &row - cases;
    }
}

TEST_F(Es2Trace, AnInterleavedArrayIsCopiedToItsLastElementAndPadded) {
    const GLuint program = use_program(
        "attribute vec4 position; attribute float shade; varying float v;"
        "void main() { gl_Position = position; v = shade; }",
        "varying float v; void main() { gl_FragColor = vec4(v); }");
    const GLint shade = glGetAttribLocation(program, "shade");
    make_buffer(GL_ARRAY_BUFFER, sizeof kQuad, kQuad);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    const ByteList interleaved = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    glVertexAttribPointer(shade, 1, GL_UNSIGNED_BYTE, GL_TRUE, 3, interleaved.data());
    for (const GLint location : {0, shade}) glEnableVertexAttribArray(location);
    capture({kLogVertexData});

    glDrawArrays(GL_TRIANGLES, 1, 3);
    const Records records = read();
    ASSERT_THAT(ids_of(records), ElementsAre(kVertexData));
    EXPECT_EQ(first_words(records[0], 9), words(shade, 1, GL_UNSIGNED_BYTE, 1, 3, 9, 1, 1, 1));
    EXPECT_THAT(bytes_after(records[0], 9), ElementsAre(4, 5, 6, 7, 8, 9, 10, 0, 0));

    glDrawArrays(GL_TRIANGLES, -1, 3);
    glDrawArrays(GL_TRIANGLES, 0, -3);
    glDrawArrays(GL_TRIANGLES, INT32_MAX, 2);
    EXPECT_THAT(read(), IsEmpty());
    EXPECT_EQ(glGetError(), GLenum{GL_INVALID_VALUE});
}

TEST_F(Es2Trace, SkippedCallsAreNeitherForwardedNorRecorded) {
    const GLubyte indices[] = {0, 1, 2, 3};
    use_color_program(kRed);
    const GLuint buffer = make_buffer(GL_ARRAY_BUFFER, sizeof kQuad, kQuad);
    const std::function<void()> arrays = draw_quad;
    const std::function<void()> elements = [&] {
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        glDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_BYTE, indices);
    };
    struct Case {
        uint32_t command;
        bool draws_client_arrays, draws_buffer_elements;
    };
    capture({kLogDraws});
    uint32_t number = 1;
    for (const Case& row :
         {Case{kSkipAll, false, false}, Case{kSkipDrawArrays, false, true},
          Case{kSkipDrawElements, true, false}, Case{kSkipBufferDraws, true, false},
          Case{kSkipClientDraws, false, true}, Case{kSpareSkip, true, true}}) {
        for (const auto& [draw, drawn] : {std::pair(arrays, row.draws_client_arrays),
                                          std::pair(elements, row.draws_buffer_elements)}) {
            clear_to(kBlack);
            set({row.command});
            draw();
            const Records records = set({row.command}, 0);
            EXPECT_EQ(pixel_at(1, 1), drawn ? kRed : kBlack) << row.command;
            ASSERT_EQ(records.size(), drawn ? 1u : 0u) << row.command;
            if (!drawn) continue;
            EXPECT_EQ(records[0].word(records[0].id == kDrawArraysCall ? 3 : 8), number++);
        }
    }

    set({kLogCalls, kSkipReadPixels, kSkipFinish});
    Rgba untouched = kBlue;
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &untouched);
    glFinish();
    glFlush();
    glReleaseShaderCompiler();
    EXPECT_EQ(untouched, kBlue);
    EXPECT_THAT(ids_of(read()), ElementsAre(kFlushCall, kReleaseShaderCompilerCall));
}

TEST_F(Es2Trace, ClearsLoseTheirSkippedBitsButStillEndFrames) {
    clear_to(kBlue);
    capture({kLogDraws, kClearSkipColor, kClearSkipStencil, kSkipFinish});
    clear_to(kRed);
    EXPECT_EQ(pixel_at(0, 0), kBlue);
    EXPECT_THAT(with_id(read(), kClearCall).at(0).words(), ElementsAre(0x100));

    pc.send(kClearSkipDepth, {1});
    pc.settle(kDelimitGlClear | kDelimitGlFinish);
    app.swap();
    read();
    clear_to(kRed);
    glFinish();
    glFlush();
    EXPECT_THAT(ids_of(pc.read_all()),
                ElementsAre(hub::kFrameEnd, hub::kFrameStart, hub::kFrameEnd, hub::kFrameStart));
}

TEST_F(Es2Trace, EachDrawGetsACounterSliceOfItsOwn) {
    constexpr uint32_t kScanConversion = 2, kPixelsWritten = 3;
    use_color_program(kRed);
    pc.send(hub::kSelectCounter,
            {to_word(Y3DToolsMonitorQueueId::PerDraw), 1, kScanConversion, kPixelsWritten});
    pc.send(hub::kPerDrawOn, {1});
    capture();
    draw_quad();
    glViewport(0, 0, 4, 2);
    draw_quad();
    app.swap();

    constexpr size_t kSlice = offsetof(Y3DToolsCounterSample, slice) / 4,
                     kValue = offsetof(Y3DToolsCounterSample, value) / 4;
    Words slices_and_pixels;
    for (const Record& sample : with_id(pc.read_all(), hub::kCounterSample))
        if (sample.word(kSlice) != 0)
            slices_and_pixels.insert(slices_and_pixels.end(),
                                     {sample.word(kSlice), sample.word(kValue)});
    EXPECT_THAT(slices_and_pixels, ElementsAre(1, kSide * kSide, 2, 8));
}

}  // namespace
}  // namespace k17::test
