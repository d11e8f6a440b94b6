// Shaders, programs, their attributes, uniforms and binaries.
#include "fixture.h"

namespace k17::test {
namespace {

constexpr char kWhiteShader[] = "void main() { gl_FragColor = vec4(1.0); }";

// Reads the log of a shader or a program, through the getter of its kind.
std::string info_log(void(GL_APIENTRY* getter)(GLuint, GLsizei, GLsizei*, GLchar*), GLuint object) {
    char log[1024] = {};
    getter(object, sizeof log, nullptr, log);
    return log;
}

std::string program_log(GLuint program) { return info_log(glGetProgramInfoLog, program); }

bool is_linked(GLuint program) { return ask(glGetProgramiv, program, GL_LINK_STATUS); }

using Shaders = Es2Test;

TEST_F(Shaders, SourceIsJoinedAndSurvivesBadArguments) {
    const GLuint shader = glCreateShader(GL_VERTEX_SHADER);
    const char* pieces[] = {"abcdefg", "hijklm"};
    const GLint lengths[] = {-1, 3};
    glShaderSource(shader, 2, pieces, lengths);

    const char* missing[] = {"a", nullptr};
    const GLint huge[] = {INT32_MAX, INT32_MAX};
    EXPECT_GL_ERROR(GL_INVALID_VALUE, glShaderSource(shader, -1, pieces, nullptr));
    EXPECT_GL_ERROR(GL_INVALID_VALUE, glShaderSource(shader, 1, nullptr, nullptr));
    EXPECT_GL_ERROR(GL_INVALID_VALUE, glShaderSource(shader, 2, missing, nullptr));
    EXPECT_GL_ERROR(GL_INVALID_VALUE, glShaderSource(shader, 2, pieces, huge));
    EXPECT_GL_ERROR(GL_INVALID_VALUE, glShaderSource(99, 2, pieces, nullptr));
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, glShaderSource(glCreateProgram(), 2, pieces, nullptr));
    EXPECT_GL_ERROR(GL_INVALID_ENUM, glCreateShader(GL_RGBA));
    EXPECT_GL_ERROR(GL_INVALID_ENUM, glShaderBinary(1, &shader, 0, "", 1));

    char text[16];
    GLsizei length = 0;
    EXPECT_EQ(ask(glGetShaderiv, shader, GL_SHADER_SOURCE_LENGTH), 11);
    glGetShaderSource(shader, sizeof text, &length, text);
    EXPECT_STREQ(text, "abcdefghij");
    glGetShaderSource(shader, 5, &length, text);
    EXPECT_STREQ(text, "abcd");
    EXPECT_EQ(length, 4);
}

TEST_F(Shaders, FailedCompileHasALogAndSpoilsTheNextLink) {
    const GLuint empty = glCreateShader(GL_FRAGMENT_SHADER);
    glCompileShader(empty);
    EXPECT_FALSE(ask(glGetShaderiv, empty, GL_COMPILE_STATUS));
    EXPECT_EQ(ask(glGetShaderiv, empty, GL_INFO_LOG_LENGTH), 0);

    const GLuint program = use_program(kQuadVertexShader, kWhiteShader);
    GLuint shaders[2];
    glGetAttachedShaders(program, 2, nullptr, shaders);
    const char* broken = "void main() { missing = 1; }";
    glShaderSource(shaders[1], 1, &broken, nullptr);
    glCompileShader(shaders[1]);
    const std::string log = info_log(glGetShaderInfoLog, shaders[1]);
    EXPECT_THAT(log, HasSubstr("missing"));
    EXPECT_EQ(ask(glGetShaderiv, shaders[1], GL_INFO_LOG_LENGTH), GLint(log.size()) + 1);

    draw_quad();
    EXPECT_THAT(frame(), Each(kWhite));
    glLinkProgram(program);
    EXPECT_FALSE(is_linked(program));
    glValidateProgram(program);
    EXPECT_EQ(program_log(program), "\nProgram object validation failed.");
}

using Programs = Es2Test;

TEST_F(Programs, DeletedObjectsLiveWhileTheyAreHeld) {
    const GLuint program = use_color_program(kRed);
    GLuint shaders[2];
    GLint count = 0;
    glGetShadersTVX(shaders, 2, &count);
    ASSERT_EQ(count, 2);
    glGetProgramsTVX(nullptr, 0, &count);
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(ask(glGetShaderiv, shaders[0], GL_DELETE_STATUS));
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, glDeleteShader(shaders[0]));
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, glAttachShader(program, shaders[0]));
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, glAttachShader(program, program));
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, glUseProgram(glCreateProgram()));

    glDeleteProgram(program);
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, glDeleteProgram(program));
    EXPECT_TRUE(glIsProgram(program));
    EXPECT_FALSE(glIsShader(program));
    draw_quad();
    EXPECT_THAT(frame(), Each(kRed));

    glUseProgram(0);
    EXPECT_FALSE(glIsProgram(program));
    EXPECT_FALSE(glIsShader(shaders[0]) || glIsShader(shaders[1]));
}

// Using it again takes a reference before the binding gives its own up, also where the
// shortcut for an unchanged binding is turned off.
TEST(ProgramBinding, DeletedCurrentProgramUsedAgainStaysCurrent) {
    for (const char* bypass : {"", "same_binding"}) {
        setenv("K17_BYPASS", bypass, 1);
        const EglSession egl{{.width = 2, .height = 2}};
        unsetenv("K17_BYPASS");
        const GLuint program = use_color_program(kRed);
        glDeleteProgram(program);
        glUseProgram(program);
        draw_quad();
        EXPECT_THAT(read_pixels(2, 2), Each(kRed)) << bypass;
        EXPECT_TRUE(glIsProgram(program));
        EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    }
}

TEST_F(Programs, AttributesTakeTheLowestFreeLocations) {
    const GLuint program = use_program(R"(
        attribute vec4 position; attribute mat2 turn; attribute float blue; varying vec4 color;
        void main() { gl_Position = position; color = vec4(turn * vec2(1.0, 0.5), blue, 1.0); })",
                                       "varying vec4 color; void main() { gl_FragColor = color; }");
    glBindAttribLocation(program, 2, "blue");
    glLinkProgram(program);
    // The matrix does not fit between the two bound ones.
    EXPECT_EQ(glGetAttribLocation(program, "turn"), 3);
    EXPECT_EQ(ask(glGetProgramiv, program, GL_ACTIVE_ATTRIBUTES), 3);
    EXPECT_EQ(ask(glGetProgramiv, program, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH), 9);

    glVertexAttrib1f(2, 0.2f);
    glVertexAttrib2f(3, 1, 0);
    glVertexAttrib2f(4, 0, 0.8f);
    draw_quad();
    EXPECT_THAT(pixel_at(0, 0), IsNear(Rgba{255, 102, 51, 255}));

    char name[4] = "???";
    GLsizei length = -1;
    glGetActiveAttrib(program, 0, 0, &length, nullptr, nullptr, name);
    EXPECT_EQ(length, 0);
    EXPECT_STREQ(name, "???");
    EXPECT_GL_ERROR(GL_INVALID_VALUE,
                    glGetActiveAttrib(program, 0, -1, &length, nullptr, nullptr, name));
    EXPECT_GL_ERROR(GL_INVALID_VALUE,
                    glGetActiveAttrib(program, 3, 4, &length, nullptr, nullptr, name));
    const GLint attributes = get_integer(GL_MAX_VERTEX_ATTRIBS);
    EXPECT_GL_ERROR(GL_INVALID_VALUE, glBindAttribLocation(program, attributes, "blue"));
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, glBindAttribLocation(program, 1, "gl_Blue"));

    // The matrix's second column would fall past the last location.
    glBindAttribLocation(program, attributes - 1, "turn");
    glLinkProgram(program);
    EXPECT_FALSE(is_linked(program));
    EXPECT_NE(program_log(program), "");
}

// Locations 1 to 15 each carry two attributes, a<n> and b<n>, and one path reads each set: 31
// attributes on 16 locations. Location n holds the value n, so a path's sum tells whether every
// attribute of its set received its location's data.
TEST_F(Programs, AttributesBoundInPairsShareTheirLocations) {
    constexpr int kShared = 15;
    std::string declarations = "attribute vec4 position; uniform bool second; varying float sum;";
    std::string first = "0.0";
    std::string second = "0.0";
    for (int n = 1; n <= kShared; ++n) {
        const std::string number = std::to_string(n);
        declarations += " attribute float a" + number + ", b" + number + ";";
        first += " + a" + number;
        second += " + b" + number;
    }
    const GLuint program = glCreateProgram();
    for (const GLuint shader :
         {compile_shader(GL_VERTEX_SHADER,
                         declarations +
                             "\nvoid main() { gl_Position = position; sum = second ? 2.0 * (" +
                             second + ") : " + first + "; }"),
          compile_shader(GL_FRAGMENT_SHADER,
                         "precision mediump float; varying float sum;\n"
                         "void main() { gl_FragColor = vec4(sum / 255.0, 0.0, 0.0, 1.0); }")}) {
        glAttachShader(program, shader);
        glDeleteShader(shader);
    }
    glBindAttribLocation(program, 0, "position");
    for (GLuint n = 1; n <= kShared; ++n) {
        glBindAttribLocation(program, n, ("a" + std::to_string(n)).c_str());
        glBindAttribLocation(program, n, ("b" + std::to_string(n)).c_str());
    }
    glLinkProgram(program);
    ASSERT_TRUE(is_linked(program)) << program_log(program);
    EXPECT_EQ(ask(glGetProgramiv, program, GL_ACTIVE_ATTRIBUTES), 2 * kShared + 1);
    EXPECT_EQ(glGetAttribLocation(program, "a7"), 7);
    EXPECT_EQ(glGetAttribLocation(program, "b7"), 7);
    glUseProgram(program);

    // Each location's array, after the quad's corners; location 7 is a constant instead.
    std::vector<GLfloat> arrays(std::begin(kQuad), std::end(kQuad));
    for (int n = 1; n <= kShared; ++n) arrays.insert(arrays.end(), 4, static_cast<GLfloat>(n));
    glVertexAttrib1f(7, 7);
    const GLuint buffer =
        make_buffer(GL_ARRAY_BUFFER, arrays.size() * sizeof(GLfloat), arrays.data());
    for (const bool from_buffer : {false, true}) {
        for (const bool constant_at_7 : {false, true}) {
            glBindBuffer(GL_ARRAY_BUFFER, from_buffer ? buffer : 0);
            const auto* base = from_buffer ? nullptr : reinterpret_cast<const char*>(arrays.data());
            glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, base);
            glEnableVertexAttribArray(0);
            for (GLuint n = 1; n <= kShared; ++n) {
                glVertexAttribPointer(n, 1, GL_FLOAT, GL_FALSE, 0,
                                      base + (8 + 4 * (n - 1)) * sizeof(GLfloat));
                glEnableVertexAttribArray(n);
            }
            if (constant_at_7) glDisableVertexAttribArray(7);
            for (const bool second_set : {false, true}) {
                SCOPED_TRACE(testing::Message() << from_buffer << constant_at_7 << second_set);
                glUniform1i(glGetUniformLocation(program, "second"), second_set);
                glClear(GL_COLOR_BUFFER_BIT);
                glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
                // 1 + 2 + ... + 15 = 120, and twice that
                const Rgba expected = {static_cast<uint8_t>(second_set ? 240 : 120), 0, 0, 255};
                EXPECT_THAT(frame(), Each(expected));
            }
        }
    }

    // A saved binary keeps the shared locations.
    const GLint size = ask(glGetProgramiv, program, GL_PROGRAM_BINARY_LENGTH_OES);
    std::vector<uint8_t> image(size);
    GLenum format = 0;
    glGetProgramBinaryOES(program, size, nullptr, &format, image.data());
    const GLuint loaded = glCreateProgram();
    glProgramBinaryOES(loaded, format, image.data(), size);
    ASSERT_TRUE(is_linked(loaded)) << program_log(loaded);
    EXPECT_EQ(glGetAttribLocation(loaded, "b7"), 7);
    glUseProgram(loaded);
    glUniform1i(glGetUniformLocation(loaded, "second"), 1);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    EXPECT_THAT(frame(), Each(Rgba{240, 0, 0, 255}));
}

TEST_F(Programs, SavedBinaryRendersTheSameAndACorruptOneIsRefused) {
    const GLuint original =
        use_program(R"(
        attribute vec4 position; attribute float red; varying vec4 color;
        void main() { gl_Position = position; color = vec4(red, position.xy * 0.5 + 0.5, 1.0); })",
                    "varying vec4 color; void main() { gl_FragColor = color; }");
    glBindAttribLocation(original, 9, "red");
    glLinkProgram(original);
    glVertexAttrib1f(9, 1);
    draw_quad();
    const std::vector<Rgba> expected = frame();
    ASSERT_THAT(expected[0], IsNear(Rgba{255, 16, 16, 255}));

    const GLint size = ask(glGetProgramiv, original, GL_PROGRAM_BINARY_LENGTH_OES);
    std::vector<uint8_t> image(size);
    GLsizei length = 0;
    GLenum format = 0;
    EXPECT_GL_ERROR(GL_INVALID_VALUE,
                    glGetProgramBinaryOES(original, size - 1, &length, &format, image.data()));
    glGetProgramBinaryOES(original, size, &length, &format, image.data());
    EXPECT_EQ(length, size);
    EXPECT_EQ(format, GLenum{GL_K10_BINARY_TVX});

    const GLuint loaded = glCreateProgram();
    glProgramBinaryOES(loaded, format, image.data(), size);
    EXPECT_GL_ERROR(GL_INVALID_ENUM, glProgramBinaryOES(loaded, format + 1, image.data(), size));
    EXPECT_GL_ERROR(GL_INVALID_VALUE, glProgramBinaryOES(loaded, format, nullptr, size));
    EXPECT_GL_ERROR(GL_INVALID_VALUE, glProgramBinaryOES(loaded, format, image.data(), -1));
    glUseProgram(loaded);
    clear_to(kClear);
    draw_quad();
    EXPECT_EQ(frame(), expected);
    EXPECT_TRUE(glIsProgramBinaryTVX(loaded));
    EXPECT_FALSE(glIsProgramBinaryTVX(original));
    char source[256];
    glGetProgramBinarySourceTVX(loaded, GL_FRAGMENT_SHADER, source, &length);
    EXPECT_THAT(source, HasSubstr("gl_FragColor = color"));
    EXPECT_EQ(length, GLsizei(std::strlen(source)) + 1);

    image[size / 2] ^= 1;
    glProgramBinaryOES(loaded, format, image.data(), size);
    EXPECT_FALSE(is_linked(loaded));
    EXPECT_EQ(program_log(loaded), "Invalid binary image passed to glProgramBinaryOES.\n");
}

TEST_F(Programs, SharingContextsEachSeeTheOthersUniformsAndRelinks) {
    const GLuint program = use_color_program(kRed);
    const EGLContext other = egl.create_context(Api::Es2, egl.context);
    const auto drawn_in = [&](EGLContext context) {
        egl.make_current(egl.surface, context);
        glUseProgram(program);
        clear_to(kWhite);
        draw_quad();
        return pixel_at(0, 0);
    };
    EXPECT_EQ(drawn_in(egl.context), kRed);
    EXPECT_EQ(drawn_in(other), kRed);
    set_color("color", kGreen);
    EXPECT_EQ(drawn_in(egl.context), kGreen);
    glLinkProgram(program);
    EXPECT_EQ(drawn_in(egl.context), kClear);
    EXPECT_EQ(drawn_in(other), kClear);
}

TEST_F(Programs, FlatVaryingTakesTheLastVertex) {
    use_program(R"(#pragma GL_TVX_flat_varying
        attribute vec4 position; flat varying float shade;
        void main() { gl_Position = position; shade = position.x * 0.5 + 0.5; })",
                R"(#pragma GL_TVX_flat_varying
        flat varying float shade; void main() { gl_FragColor = vec4(shade, 0.0, 0.0, 1.0); })");
    draw_quad();
    EXPECT_EQ(pixel_at(5, 0), kBlack);
    EXPECT_EQ(pixel_at(2, 7), kRed);
}

class Uniforms : public Es2Test {
protected:
    GLint at(const char* name) const { return glGetUniformLocation(program, name); }

    std::vector<GLfloat> value_of(const char* name, size_t count = 1) const {
        std::vector<GLfloat> values(count);
        glGetUniformfv(program, at(name), values.data());
        return values;
    }

    const GLuint program = use_fragment_program(
        R"(uniform float list[3]; uniform mat3 basis; uniform float beside; uniform ivec2 pair;
           uniform bool on; uniform sampler2D images[2];)",
        R"(vec4(list[0] + list[1] + list[2], (basis * vec3(0.0, 1.0, 0.0)).z + beside,
                on ? float(pair.y) / 10.0 : 0.0,
                texture2D(images[0], uv).r + texture2D(images[1], uv).g))");
};

TEST_F(Uniforms, ValuesReachTheShaderBeforeAndAfterTheFirstDraw) {
    make_rgba_texture(1, 1, &kBlack);
    glActiveTexture(GL_TEXTURE5);
    make_rgba_texture(1, 1, &kGreen);

    for (const float scale : {1.0f, 2.0f}) {
        const GLfloat list[] = {0.1f * scale, 0.05f * scale, 0.05f * scale};
        const GLfloat basis[] = {9, 9, 9, 9, 9, 0.1f * scale, 9, 9, 9};
        const GLint units[] = {0, scale == 1 ? 5 : 0};
        glUniform1f(at("beside"), 0.3f * scale);
        glUniform1fv(at("list"), 3, list);
        glUniformMatrix3fv(at("basis"), 1, GL_FALSE, basis);
        glUniform2i(at("pair"), 7, scale == 1 ? 2 : 4);
        glUniform1f(at("on"), 3);
        glUniform1iv(at("images"), 2, units);
        draw_quad();
        const Rgba expected = scale == 1 ? Rgba{51, 102, 51, 255} : Rgba{102, 204, 102, 0};
        EXPECT_THAT(pixel_at(0, 0), IsNear(expected));
        EXPECT_THAT(value_of("basis", 9), testing::ElementsAreArray(basis));
    }
}

TEST_F(Uniforms, ArrayWritesStopAtTheLastElement) {
    const GLfloat values[] = {1, 2};
    glUniform1fv(at("list[1]"), 1000, values);
    EXPECT_THAT(value_of("list[0]"), ElementsAre(0));
    EXPECT_THAT(value_of("list[2]"), ElementsAre(2));
    EXPECT_THAT(value_of("beside"), ElementsAre(0));
    const GLint unit = 4;
    glUniform1iv(at("images[1]"), 1000, &unit);
    EXPECT_EQ(ask(glGetUniformiv, program, at("images[1]")), 4);
}

TEST_F(Uniforms, RefusedCallsChangeNothing) {
    const GLfloat floats[9] = {5, 5};
    const GLint units[] = {3, get_integer(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS)};
    EXPECT_GL_ERROR(GL_NO_ERROR, glUniform1f(-1, 5));
    EXPECT_GL_ERROR(GL_NO_ERROR, glUniform1fv(at("beside"), 0, floats));
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, glUniform2f(at("beside"), 5, 5));
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, glUniform1i(at("beside"), 5));
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, glUniform1fv(at("beside"), 2, floats));
    EXPECT_GL_ERROR(GL_INVALID_VALUE, glUniform1fv(at("list"), -1, floats));
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, glUniform3fv(at("basis"), 1, floats));
    EXPECT_GL_ERROR(GL_INVALID_VALUE, glUniformMatrix3fv(at("basis"), 1, GL_TRUE, floats));
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, glUniform1f(at("images"), 1));
    EXPECT_GL_ERROR(GL_INVALID_VALUE, glUniform1iv(at("images"), 2, units));
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, glUniform1i(at("images[1]") + 1, 1));
    EXPECT_GL_ERROR(GL_INVALID_OPERATION, ask(glGetUniformiv, program, at("images[1]") + 1));
    for (const char* name : {"beside", "list", "images"}) EXPECT_THAT(value_of(name), Each(0));
    EXPECT_THAT(value_of("basis", 9), Each(0));
}

TEST_F(Uniforms, ActiveListNamesEveryUniform) {
    std::vector<std::string> listed;
    char name[16];
    for (GLint i = 0; i < ask(glGetProgramiv, program, GL_ACTIVE_UNIFORMS); ++i) {
        GLint size = 0;
        glGetActiveUniform(program, i, sizeof name, nullptr, &size, nullptr, name);
        listed.push_back(name + ("*" + std::to_string(size)));
    }
    EXPECT_THAT(listed, testing::UnorderedElementsAre("list[0]*3", "basis*1", "beside*1", "pair*1",
                                                      "on*1", "images[0]*1", "images[1]*1"));
    EXPECT_EQ(ask(glGetProgramiv, program, GL_ACTIVE_UNIFORM_MAX_LENGTH), 10);
    EXPECT_EQ(at("missing"), -1);
    EXPECT_EQ(at(""), -1);

    GLsizei length = -1;
    glGetActiveUniform(program, 0, 0, &length, nullptr, nullptr, name);
    EXPECT_EQ(length, 0);
    EXPECT_GL_ERROR(GL_INVALID_VALUE,
                    glGetActiveUniform(program, 0, -1, &length, nullptr, nullptr, name));
    EXPECT_GL_ERROR(GL_INVALID_VALUE,
                    glGetActiveUniform(program, 7, 16, &length, nullptr, nullptr, name));
}

TEST_F(Programs, DepthRangeIsAUniformEvenWhenItIsTheOnlyOne) {
    use_fragment_program("",
                         "vec4(gl_DepthRange.near, gl_DepthRange.far, gl_DepthRange.diff, 1.0)");
    draw_quad();
    EXPECT_EQ(pixel_at(0, 0), (Rgba{0, 255, 255, 255}));
    glDepthRangef(0.2f, 0.6f);
    draw_quad();
    EXPECT_THAT(pixel_at(0, 0), IsNear(Rgba{51, 153, 102, 255}));
}

}  // namespace
}  // namespace k17::test
