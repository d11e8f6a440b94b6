// Drawing from buffers and client arrays, and the draws that are refused.
#include "fixture.h"

namespace k17::test {
namespace {

constexpr char kTintVertexShader[] = R"(
    attribute vec4 position;
    attribute vec4 tint;
    varying vec4 color;
    void main() { gl_Position = position; color = tint; })";

// Returns the location of "tint".
GLuint use_tint_program() {
    return glGetAttribLocation(
        use_program(kTintVertexShader, "varying vec4 color; void main() { gl_FragColor = color; }"),
        "tint");
}

GLuint bind_quad_buffer() {
    const GLuint buffer = make_buffer(GL_ARRAY_BUFFER, sizeof kQuad, kQuad);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(0);
    return buffer;
}

void draw_strip() { glDrawArrays(GL_TRIANGLE_STRIP, 0, 4); }

// A near quad over the left half, then a far one over everything. Both show a 1 x 2 texture and
// are added to the background at half strength, the far one only where it passes the depth test.
void draw_mesh(bool from_buffers) {
    static constexpr GLfloat kVertices[] = {-1, -1, -0.5f, 0, -1, -0.5f, -1, 1, -0.5f, 0, 1, -0.5f,
                                            -1, -1, 0.5f,  1, -1, 0.5f,  -1, 1, 0.5f,  1, 1, 0.5f};
    static constexpr GLushort kIndices[] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    if (from_buffers) {
        make_buffer(GL_ARRAY_BUFFER, sizeof kVertices, kVertices);
        make_buffer(GL_ELEMENT_ARRAY_BUFFER, sizeof kIndices, kIndices);
    }
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, from_buffers ? nullptr : kVertices);
    glEnableVertexAttribArray(0);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
    glDrawElements(GL_TRIANGLES, 12, GL_UNSIGNED_SHORT, from_buffers ? nullptr : kIndices);
}

TEST(Frames, MeshReadsBackAsItIsPresentedOverTwoSwaps) {
    const EglSession egl({.width = 20, .height = 10, .window = true});
    const Rgba texels[] = {{200, 0, 0, 128}, {0, 100, 0, 128}};
    make_rgba_texture(1, 2, texels);
    use_texture_program();

    for (const bool from_buffers : {true, false}) {
        const uint8_t background = from_buffers ? 40 : 80;
        clear_to({0, 0, background, 255});
        draw_mesh(from_buffers);
        const std::vector<Rgba> read = read_pixels(20, 10);
        egl.swap();
        for (int y = 0; y < 10; ++y) {
            const Rgba expected =
                y < 5 ? Rgba{100, 0, background, 255} : Rgba{0, 50, background, 255};
            for (int x = 0; x < 20; ++x) {
                ASSERT_THAT(read[y * 20 + x], IsNear(expected)) << x << ", " << y;
                ASSERT_EQ(egl.window_pixel(x, 9 - y), read[y * 20 + x]) << x << ", " << y;
            }
        }
    }
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

TEST(Frames, ViewportFollowsAResizedWindowWhileAFramebufferObjectStaysBound) {
    const EglSession egl({.width = 8, .height = 8, .window = true});
    eglSurfaceAttrib(egl.display, egl.surface, EGL_RESIZE_MODE_BRENNIC,
                     EGL_RESIZE_FOLLOW_WINDOW_BRENNIC);
    const GLuint texture = make_rgba_texture(4, 4, nullptr);
    make_framebuffer();
    attach_color(texture);

    MoveWindow(egl.window, 0, 0, 40, 36, FALSE);
    glViewport(0, 0, 40, 36);
    clear_to(kRed);
    EXPECT_THAT(read_rgba_texels(4, 4), Each(kRed));

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    clear_to(kBlack);
    glEnable(GL_DEPTH_TEST);
    use_color_program(kGreen);
    draw_quad();
    egl.swap();
    EXPECT_EQ(egl.window_pixel(39, 35), kGreen);
}

using Draws = Es2Test;

TEST_F(Draws, EveryAttributeTypeReachesTheShader) {
    const GLbyte bytes[] = {127, 0, 127, 127};
    const GLubyte unsigned_bytes[] = {255, 0, 255, 255};
    const GLshort shorts[] = {32767, 0, 32767, 32767};
    const GLushort unsigned_shorts[] = {65535, 0, 65535, 65535};
    const GLfloat floats[] = {1, 0, 1, 1};
    const GLfixed fixed[] = {0x10000, 0, 0x10000, 0x10000};
    const GLushort halves[] = {0x3C00, 0, 0x3C00, 0x3C00};
    const GLuint unsigned_packed = 1023u << 22 | 1023u << 2 | 3;
    const GLuint signed_packed = 511u << 22 | 511u << 2 | 1;
    const struct {
        GLenum type;
        const void* vertex;
        GLint stride;
    } rows[] = {
        {GL_BYTE, bytes, 4},
        {GL_UNSIGNED_BYTE, unsigned_bytes, 4},
        {GL_SHORT, shorts, 8},
        {GL_UNSIGNED_SHORT, unsigned_shorts, 8},
        {GL_FLOAT, floats, 16},
        {GL_FIXED, fixed, 16},
        {GL_HALF_FLOAT_OES, halves, 8},
        {GL_UNSIGNED_INT_10_10_10_2_OES, &unsigned_packed, 4},
        {GL_INT_10_10_10_2_OES, &signed_packed, 4},
    };
    const GLuint tint = use_tint_program();
    glEnableVertexAttribArray(tint);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        std::vector<uint8_t> array(4 * row.stride);
        for (int i = 0; i < 4; ++i) std::memcpy(&array[i * row.stride], row.vertex, row.stride);
        glVertexAttribPointer(tint, 4, row.type, GL_TRUE, 0, array.data());
        EXPECT_EQ(ask(glGetVertexAttribiv, tint, GL_VERTEX_ATTRIB_ARRAY_TYPE), GLint(row.type));
        EXPECT_EQ(ask(glGetVertexAttribiv, tint, GL_VERTEX_ATTRIB_ARRAY_STRIDE), row.stride);
        clear_to(kClear);
        draw_quad();
        EXPECT_THAT(pixel_at(3, 3), IsNear(Rgba{255, 0, 255, 255}));
    }
}

TEST_F(Draws, DisabledArrayGivesItsConstantValue) {
    const GLuint tint = use_tint_program();
    bind_quad_buffer();
    draw_strip();
    EXPECT_THAT(frame(), Each(kBlack));
    glVertexAttrib2f(tint, 0, 1);
    draw_strip();
    EXPECT_THAT(frame(), Each(kGreen));

    GLfloat value[4];
    glGetVertexAttribfv(tint, GL_CURRENT_VERTEX_ATTRIB, value);
    EXPECT_THAT(value, ElementsAre(0, 1, 0, 1));
}

TEST_F(Draws, IndicesOfEveryTypeAndSourceSelectTheirVertices) {
    // The quad starts at vertex 5.
    GLfloat vertices[18] = {};
    std::ranges::copy(kQuad, vertices + 10);
    const GLubyte bytes[] = {0, 5, 6, 7, 8};
    const GLushort shorts[] = {0, 5, 6, 7, 8};
    const GLuint words[] = {0, 5, 6, 7, 8};
    const struct {
        GLenum type;
        const void* indices;
        size_t size;
    } rows[] = {
        {GL_UNSIGNED_BYTE, bytes, 1}, {GL_UNSIGNED_SHORT, shorts, 2}, {GL_UNSIGNED_INT, words, 4}};
    use_color_program(kGreen);
    glEnableVertexAttribArray(0);

    for (const auto& row : rows) {
        for (const int sources : {0, 1, 2, 3}) {
            const bool vertex_buffer = sources & 1;
            const bool index_buffer = sources & 2;
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
            if (vertex_buffer) make_buffer(GL_ARRAY_BUFFER, sizeof vertices, vertices);
            if (index_buffer) make_buffer(GL_ELEMENT_ARRAY_BUFFER, 5 * row.size, row.indices);
            glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, vertex_buffer ? nullptr : vertices);
            const auto base = index_buffer ? 0 : reinterpret_cast<uintptr_t>(row.indices);
            clear_to(kClear);
            glDrawElements(GL_TRIANGLE_STRIP, 4, row.type, at_offset(base + row.size));
            EXPECT_THAT(frame(), Each(kGreen)) << row.type << " with sources " << sources;
        }
    }
}

TEST_F(Draws, InterleavedAttributesShareOneBuffer) {
    const struct {
        GLfloat position[2];
        Rgba tint;
    } vertices[] = {
        {{9, 9}, kRed}, {{-1, -1}, kBlue}, {{1, -1}, kBlue}, {{-1, 1}, kBlue}, {{1, 1}, kBlue}};
    const GLuint tint = use_tint_program();
    make_buffer(GL_ARRAY_BUFFER, sizeof vertices, vertices);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 12, nullptr);
    glVertexAttribPointer(tint, 4, GL_UNSIGNED_BYTE, GL_TRUE, 12, at_offset(8));
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(tint);
    glDrawArrays(GL_TRIANGLE_STRIP, 1, 4);
    EXPECT_THAT(frame(), Each(kBlue));
}

TEST_F(Draws, AttachedStreamsFollowEveryChange) {
    const Rgba reds[] = {kRed, kRed, kRed, kRed};
    const Rgba greens[] = {kGreen, kGreen, kGreen, kGreen};
    const GLuint tint = use_tint_program();
    const GLuint program = get_integer(GL_CURRENT_PROGRAM);
    bind_quad_buffer();
    const GLuint tints = make_buffer(GL_ARRAY_BUFFER, sizeof reds, reds);
    glVertexAttribPointer(tint, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, nullptr);
    glEnableVertexAttribArray(tint);
    const auto drawn = [] {
        clear_to(kClear);
        draw_strip();
        return pixel_at(1, 6);
    };
    EXPECT_EQ(drawn(), kRed);

    glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof greens, greens);
    EXPECT_EQ(drawn(), kGreen);

    // Only the stride changes: the same buffer and offset now give every vertex green.
    const GLuint strided = make_buffer(GL_ARRAY_BUFFER, 13 * sizeof(Rgba), nullptr);
    for (int i = 0; i < 13; ++i)
        glBufferSubData(GL_ARRAY_BUFFER, i * sizeof(Rgba), sizeof(Rgba), i % 4 ? &kRed : &kGreen);
    glVertexAttribPointer(tint, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, nullptr);
    EXPECT_NE(drawn(), kGreen);
    glVertexAttribPointer(tint, 4, GL_UNSIGNED_BYTE, GL_TRUE, 4 * sizeof(Rgba), nullptr);
    EXPECT_EQ(drawn(), kGreen);
    glBindBuffer(GL_ARRAY_BUFFER, tints);
    glVertexAttribPointer(tint, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, nullptr);
    glDeleteBuffers(1, &strided);
    EXPECT_EQ(drawn(), kGreen);

    // A draw with a constant attribute attaches other streams in between.
    glDisableVertexAttribArray(tint);
    EXPECT_EQ(drawn(), kBlack);
    glEnableVertexAttribArray(tint);
    EXPECT_EQ(drawn(), kGreen);

    // The same locations, but the attributes are declared in the other order.
    use_program(R"(attribute vec4 tint; attribute vec4 position; varying vec4 color;
                   void main() { color = tint.grba; gl_Position = position; })",
                "varying vec4 color; void main() { gl_FragColor = color; }");
    EXPECT_EQ(drawn(), kRed);
    glUseProgram(program);
    EXPECT_EQ(drawn(), kGreen);

    egl.make_current(egl.surface, egl.create_context(Api::Es2, egl.context));
    glBindBuffer(GL_ARRAY_BUFFER, tints);
    const Rgba more[] = {kBlue, kBlue, kBlue, kBlue, kBlue};
    glBufferData(GL_ARRAY_BUFFER, sizeof more, more, GL_STATIC_DRAW);
    egl.make_current();
    EXPECT_EQ(drawn(), kBlue);
}

// Vertices 0 to 3 cover the surface and 4 to 7 lie outside it, so the indices decide whether the
// quad shows.
TEST_F(Draws, IndicesInABufferFollowEveryChange) {
    GLfloat vertices[16] = {};
    std::ranges::copy(kQuad, vertices);
    std::fill(vertices + 8, vertices + 16, 9.0f);
    const GLushort shown[] = {0, 1, 2, 3};
    const GLushort hidden[] = {4, 5, 6, 7};
    use_color_program(kGreen);
    make_buffer(GL_ARRAY_BUFFER, sizeof vertices, vertices);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(0);
    const GLuint indices = make_buffer(GL_ELEMENT_ARRAY_BUFFER, sizeof shown, shown);
    const auto drawn = [] {
        clear_to(kClear);
        glDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_SHORT, nullptr);
        return pixel_at(5, 5);
    };
    EXPECT_EQ(drawn(), kGreen);
    EXPECT_EQ(drawn(), kGreen);

    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, sizeof hidden, hidden);
    EXPECT_EQ(drawn(), kClear);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof shown, shown, GL_STATIC_DRAW);
    EXPECT_EQ(drawn(), kGreen);

    // A sharing context changes the buffer between two draws here.
    egl.make_current(egl.surface, egl.create_context(Api::Es2, egl.context));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, sizeof hidden, hidden);
    egl.make_current();
    EXPECT_EQ(drawn(), kClear);

    // Another buffer, changed while the first was bound in its place.
    const GLuint other = make_buffer(GL_ELEMENT_ARRAY_BUFFER, sizeof shown, shown);
    EXPECT_EQ(drawn(), kGreen);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
    EXPECT_EQ(drawn(), kClear);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, other);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, sizeof hidden, hidden);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, sizeof shown, shown);
    EXPECT_EQ(drawn(), kGreen);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, other);
    EXPECT_EQ(drawn(), kClear);
}

TEST_F(Draws, DeletedBufferServesWhileBoundAndInOtherContexts) {
    use_color_program(kGreen);
    const GLuint buffer = bind_quad_buffer();
    glDeleteBuffers(1, &buffer);
    EXPECT_FALSE(glIsBuffer(buffer));
    EXPECT_EQ(get_integer(GL_ARRAY_BUFFER_BINDING), GLint(buffer));
    draw_strip();
    EXPECT_THAT(frame(), Each(kGreen));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, draw_strip());

    const GLuint second = bind_quad_buffer();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    egl.make_current(egl.surface, egl.create_context(Api::Es2, egl.context));
    glDeleteBuffers(1, &second);
    egl.make_current();
    clear_to(kClear);
    draw_strip();
    EXPECT_THAT(frame(), Each(kGreen));
}

TEST_F(Draws, RefusedDrawsTouchNoPixel) {
    const GLushort indices[] = {0, 1, 2, 3};
    const GLuint far_indices[] = {0, 1, 0xFFFFFFFF};
    constexpr GLenum kNoMode = GL_TRIANGLE_FAN + 1;  // the modes are GL_POINTS to GL_TRIANGLE_FAN
    clear_to(kBlue);
    EXPECT_GL_ERROR(GL_NO_ERROR, draw_quad());  // no program
    const GLuint tint = use_tint_program();

    EXPECT_GL_ERROR(GL_INVALID_VALUE, glDrawArrays(kNoMode, 0, -1));
    EXPECT_GL_ERROR(GL_INVALID_ENUM, glDrawArrays(kNoMode, 0, 3));
    EXPECT_GL_ERROR(GL_INVALID_VALUE, glDrawArrays(GL_TRIANGLES, -1, 3));
    EXPECT_GL_ERROR(GL_NO_ERROR, glDrawArrays(GL_TRIANGLES, 0, 2));
    EXPECT_GL_ERROR(GL_NO_ERROR, glDrawArrays(GL_LINES, 0, 1));
    EXPECT_GL_ERROR(GL_INVALID_ENUM, glDrawElements(GL_TRIANGLES, 3, GL_FLOAT, indices));
    EXPECT_GL_ERROR(GL_INVALID_OPERATION,
                    glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_BYTE, nullptr));
    EXPECT_GL_ERROR(GL_OUT_OF_MEMORY,
                    glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, far_indices));

    glDisableVertexAttribArray(0);
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, draw_strip());
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, draw_strip());
    glBindBuffer(GL_ARRAY_BUFFER, 77);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, at_offset(16));
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, draw_strip());  // a buffer without data

    // The constant tint makes the driver copy from the buffer.
    bind_quad_buffer();
    ASSERT_FALSE(ask(glGetVertexAttribiv, tint, GL_VERTEX_ATTRIB_ARRAY_ENABLED));
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, glDrawArrays(GL_TRIANGLE_STRIP, 1, 4));
    EXPECT_GL_ERROR(GL_INVALID_OPERATION,
                    glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, far_indices));
    make_buffer(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices);
    for (const uintptr_t offset : {uintptr_t{4}, UINTPTR_MAX - 1})
        EXPECT_GL_ERROR(GL_INVALID_OPERATION,
                        glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, at_offset(offset)));

    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT_AND_BACK);
    EXPECT_GL_ERROR(GL_NO_ERROR, draw_strip());
    glDisable(GL_CULL_FACE);

    use_fragment_program("uniform sampler2D flat_image; uniform samplerCube cube;",
                         "texture2D(flat_image, uv) + textureCube(cube, uv.xyx)");
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, draw_strip());  // two sampler types on unit 0

    const GLuint program = use_color_program(kRed);
    GLuint shader = 0;
    glGetAttachedShaders(program, 1, nullptr, &shader);
    glDetachShader(program, shader);
    glLinkProgram(program);
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, draw_strip());  // its relink failed
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, glUniform1f(0, 1));

    EXPECT_THAT(frame(), Each(kBlue));
}

// Only the arrays that the program reads must hold data.
TEST_F(Draws, AnEnabledArrayThatNoAttributeReadsMayBeNull) {
    use_color_program(kGreen);
    bind_quad_buffer();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(3);
    EXPECT_GL_ERROR(GL_NO_ERROR, draw_strip());
    EXPECT_THAT(frame(), Each(kGreen));
}

TEST_F(Draws, BackEndBoundsItsFetchesFromABufferThatIsTooShort) {
    use_color_program(kGreen);
    bind_quad_buffer();  // four vertices
    glDrawArrays(GL_TRIANGLE_STRIP, 1 << 28, 4);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 400);
    EXPECT_THAT(frame(), Each(kGreen));
}

using Buffers = Es2Test;

TEST_F(Buffers, SubDataWithoutPixelsIsJudgedByTheBufferFirst) {
    for (const GLenum target : {GL_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER}) {
        glBindBuffer(target, 0);
        EXPECT_GL_ERROR(GL_INVALID_OPERATION, glBufferSubData(target, 0, 4, nullptr));
        GLuint empty = 0;
        glGenBuffers(1, &empty);
        glBindBuffer(target, empty);
        EXPECT_GL_ERROR(GL_INVALID_OPERATION, glBufferSubData(target, 0, 4, nullptr));
        make_buffer(target, 16, nullptr);
        EXPECT_GL_ERROR(GL_INVALID_OPERATION, glBufferSubData(target, 9, 8, nullptr));
        EXPECT_GL_ERROR(GL_INVALID_VALUE, glBufferSubData(target, -1, 8, nullptr));
        EXPECT_GL_ERROR(GL_INVALID_VALUE, glBufferSubData(target, 8, 8, nullptr));
    }
}

TEST_F(Buffers, BadArgumentsLeaveTheContentsAlone) {
    const char other[16] = "other";
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, glBufferData(GL_ARRAY_BUFFER, 4, other, GL_STATIC_DRAW));
    make_buffer(GL_ARRAY_BUFFER, 16, "0123456789abcde");
    glBufferSubData(GL_ARRAY_BUFFER, 8, 8, "ABCDEFG");

    constexpr GLintptr kHuge = INTPTR_MAX;
    EXPECT_GL_ERROR(GL_INVALID_ENUM, glBindBuffer(GL_TEXTURE_2D, 0));
    EXPECT_GL_ERROR(GL_INVALID_ENUM, glBufferData(GL_TEXTURE_2D, 4, other, GL_STATIC_DRAW));
    EXPECT_GL_ERROR(GL_INVALID_VALUE, glBufferData(GL_ARRAY_BUFFER, 0, other, GL_STATIC_DRAW));
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, glBufferSubData(GL_ARRAY_BUFFER, 9, 8, other));
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, glBufferSubData(GL_ARRAY_BUFFER, kHuge, 8, other));
    EXPECT_GL_ERROR(GL_INVALID_VALUE, glBufferSubData(GL_ARRAY_BUFFER, -1, 8, other));
    EXPECT_GL_ERROR(GL_INVALID_VALUE, glBufferSubData(GL_ARRAY_BUFFER, 0, 8, nullptr));
    EXPECT_GL_ERROR(GL_INVALID_ENUM, ask(glGetBufferParameteriv, GL_ARRAY_BUFFER, GL_RGBA));
    const GLuint past_last_attribute = get_integer(GL_MAX_VERTEX_ATTRIBS);
    EXPECT_GL_ERROR(GL_INVALID_VALUE,
                    glVertexAttribPointer(past_last_attribute, 4, GL_FLOAT, GL_FALSE, 0, nullptr));
    EXPECT_GL_ERROR(GL_INVALID_VALUE, glVertexAttribPointer(0, 5, GL_INT, GL_FALSE, 0, nullptr));
    EXPECT_GL_ERROR(GL_INVALID_ENUM, glVertexAttribPointer(0, 4, GL_INT, GL_FALSE, 0, nullptr));
    EXPECT_EQ(ask(glGetVertexAttribiv, 0, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING), 0);

    void* contents = nullptr;
    glGetBufferPointervKYX(GL_ARRAY_BUFFER, &contents);
    EXPECT_STREQ(static_cast<const char*>(contents), "01234567ABCDEFG");
    EXPECT_EQ(ask(glGetBufferParameteriv, GL_ARRAY_BUFFER, GL_BUFFER_SIZE), 16);

    EXPECT_GL_ERROR(GL_OUT_OF_MEMORY,
                    glBufferData(GL_ARRAY_BUFFER, kHuge, nullptr, GL_STATIC_DRAW));
    glGetBufferPointervKYX(GL_ARRAY_BUFFER, &contents);
    EXPECT_EQ(contents, nullptr);
    EXPECT_EQ(ask(glGetBufferParameteriv, GL_ARRAY_BUFFER, GL_BUFFER_SIZE), 0);
}

}  // namespace
}  // namespace k17::test
