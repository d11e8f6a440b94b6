// Shader replacement.
#include "fixture.h"

namespace k17::test {
namespace {

constexpr Rgba kDimRed = {51, 0, 0, 255}, kDimGreen = {0, 51, 0, 255};

// The uniforms lie at other locations than in the application's program.
std::string drawing(const std::string& color) {
    return "precision mediump float; uniform float unset; uniform float level[2];"
           "void main() { float l = unset + level[0] * level[1]; gl_FragColor = " +
           color + "; }";
}
const std::string kGreenSource = drawing("vec4(0.0, l, 0.0, 1.0)");

class Replacing : public Es2Trace {
protected:
    void SetUp() override {
        Es2Trace::SetUp();
        program = use_fragment_program("uniform float level[2]; uniform float blue;",
                                       "vec4(level[0] * level[1], 0.0, blue, 1.0)");
        glBindAttribLocation(program, 3, "position");
        glLinkProgram(program);
        glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, 0, kQuad);
        glEnableVertexAttribArray(3);
        const GLfloat ones[] = {1, 1};
        glUniform1fv(glGetUniformLocation(program, "level"), 2, ones);
        set({kUseReplacementPrograms});
    }

    // `spoil` may change the payload's words.
    Records replace(const std::string& fragment, void (*spoil)(Words&) = nullptr) {
        std::string text = kQuadVertexShader + std::string(1, 0) + fragment + '\0';
        Words payload = words(1, program, sizeof kQuadVertexShader, fragment.size() + 1);
        payload.resize(4 + (text.size() + 3) / 4);
        std::memcpy(&payload[4], text.data(), text.size());
        if (spoil) spoil(payload);
        pc.send(kReplaceProgram, payload);
        return swap();
    }

    void set_level(GLfloat level) { glUniform1f(glGetUniformLocation(program, "level[1]"), level); }

    static Rgba drawn() {
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        return pixel_at(1, 1);
    }

    static GLuint current() { return get_integer(GL_CURRENT_PROGRAM); }

    GLuint program = 0;
};

TEST_F(Replacing, TheReplacementDrawsAndBothProgramsGetTheUniforms) {
    EXPECT_EQ(drawn(), kRed);
    EXPECT_THAT(replace(kGreenSource), IsEmpty());
    EXPECT_EQ(drawn(), kGreen);
    set_level(0.2f);
    glUniform1f(glGetUniformLocation(program, "blue"), 0);  // the replacement lacks it
    glUseProgram(0);
    glUseProgram(program);
    EXPECT_EQ(drawn(), kDimGreen);

    set({kUseReplacementPrograms}, 0);
    EXPECT_EQ(drawn(), kDimRed);
    set_level(1);
    EXPECT_EQ(current(), program);
    set({kUseReplacementPrograms});
    EXPECT_EQ(drawn(), kGreen);
}

TEST_F(Replacing, ABadCommandIsReportedAndBringsTheApplicationsProgramBack) {
    struct Case {
        const char* what;
        std::string fragment;
        void (*spoil)(Words&);
    };
    const Case cases[] = {
        {"does not compile", "?"},
        {"does not link", "varying lowp vec4 v; void main() { gl_FragColor = v; }"},
        {"empty", kGreenSource, [](Words& payload) { payload[2] = 0; }},
        {"no first terminator", kGreenSource, [](Words& payload) { --payload[2], ++payload[3]; }},
        {"no last terminator", kGreenSource, [](Words& payload) { --payload[3]; }},
        {"past the payload", kGreenSource, [](Words& payload) { payload[3] += 4; }},
        {"a sum that wraps", kGreenSource, [](Words& payload) { payload[3] = 1 - payload[2]; }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        EXPECT_THAT(replace(row.fragment, row.spoil), IsEmpty());
        replace(kGreenSource);
        EXPECT_EQ(drawn(), kGreen);
        const Records events = replace(row.fragment, row.spoil);
        ASSERT_THAT(ids_of(events), ElementsAre(kReplacementEnded));
        EXPECT_THAT(events[0].words(), ElementsAre(program));
        EXPECT_EQ(drawn(), kRed);
    }
}

TEST_F(Replacing, EveryEndOfAReplacementSelectsTheApplicationsProgram) {
    replace(kGreenSource);
    pc.send(kReplaceProgram, {0, program, 0, 0});
    EXPECT_THAT(swap(), IsEmpty());
    EXPECT_EQ(current(), program);

    replace(kGreenSource);
    set({kSelectShims}, 0);
    EXPECT_EQ(current(), program);
    set({kSelectShims});
    EXPECT_EQ(drawn(), kGreen);

    glLinkProgram(program);
    EXPECT_EQ(current(), program);
    EXPECT_THAT(ids_of(read()), ElementsAre(kReplacementEnded));

    replace(kGreenSource);
    pc.send(hub::kReset);
    EXPECT_THAT(ids_of(swap()), ElementsAre(kReplacementEnded));
    EXPECT_EQ(current(), program);
}

TEST_F(Replacing, ARebuildKeepsWhicheverProgramWasCurrent) {
    replace(kGreenSource);
    const GLuint first = current();
    set_level(0.2f);
    replace(drawing("vec4(0.0, 0.0, l, 1.0)"));
    EXPECT_EQ(drawn(), (Rgba{0, 0, 51, 255}));
    EXPECT_FALSE(glIsProgram(first));

    const GLuint other = use_color_program(kWhite);
    replace(kGreenSource);
    EXPECT_EQ(current(), other);
    glUseProgram(program);
    EXPECT_EQ(drawn(), kDimGreen);
}

TEST_F(Replacing, AProgramDeletedWhileCurrentIsNotLostToAReplacement) {
    glDeleteProgram(program);
    replace(kGreenSource);
    EXPECT_EQ(drawn(), kRed);
}

}  // namespace
}  // namespace k17::test
