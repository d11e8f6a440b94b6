// Macros, conditionals and the other directives.
#include "harness.h"

namespace glsl_test {
namespace {

using testing::HasSubstr;

TEST(Preprocessor, ProducesTheExpectedText) {
    // Each source ends up defining R.
    const std::pair<const char*, float> cases[] = {
        {"#define A B + 1\n#define B 2\n#define R A * 3", 5},
        {"#define F(a, b) (a - b)\n#define R F(F(9, 2), (1, 3))", 4},
        {"#define F(a) a * 2\n#define G F\nconst int R = G\n(\n4);", 8},
        {"const int F = 3;\n#define F(a) a + F\n#define R F(1) + F", 7},
        {"const int A = 1, B = 10;\n#define A B + A\n#define B A + B\n#define R A", 12},
        {"#define F (2)\n#define E()\n#define I(a) a\n#define R F E() I()", 2},
        {"#define R 1 + 2\n#define R  1 /* same */ + 2\n#undef R\n#undef NEVER\n#define R 6", 6},
        {"#if 0\n#bad $ directive\n#if junk\n#else junk\n#endif\n#elif 1\n#define R 1\n#elif 1 / "
         "0\n#else\n#endif",
         1},
        {"#define A\n#if defined A && !defined(B) && (1 || B) && !(0 && 1 / 0)\n#define R "
         "1\n#endif",
         1},
        {"#if (7 % 4 << 2 | 1) == 13 && (~0 & 0xF ^ 010) == 7 && -8 >> 1 == -4 && 2 + 3 * 4 >= "
         "14\n#define R 1\n#endif",
         1},
        {"#ifndef GL_ES\n#error\n#endif\n#ifdef GL_OES_texture_3D\n#define R __VERSION__ + "
         "GL_FRAGMENT_PRECISION_HIGH\n#endif",
         101},
        {"// one\r\n/* two\nthree */ #version 100\r#\nconst int R = __LINE__;", 5},
        {"#define N 20\n#line N + 1 7\n\nconst int R = __LINE__ * 10 + __FILE__;", 227},
        {"#pragma anything $ at all\n#extension all : disable\n  #  define R 3 // \xC3\xA9 /*", 3},
    };
    for (const auto& [source, expected] : cases) {
        SCOPED_TRACE(source);
        Program program(std::string(source) + "\nvoid main() { gl_Position = vec4(R); }",
                        kEmptyMain);
        program.run(4);
        EXPECT_EQ(program.position(0)[0], expected);
    }
}

TEST(Preprocessor, RefusesBadDirectives) {
    const std::pair<const char*, const char*> cases[] = {
        {"#version 300", "unsupported language version"},
        {"#\n#version 100", "before anything else"},
        {"\n\n#error stop here", "ERROR: 0:3: #error stop here"},
        {"#line 40 2\n#include <a>", "ERROR: 2:40: unknown directive"},
        {"#line", "incomplete"},
        {"#if 1", "missing #endif"},
        {"#endif", "without #if"},
        {"#if 1\n#else\n#elif 1\n#endif", "after #else"},
        {"#if 1\n#endif junk", "after directive"},
        {"#ifdef A B\n#endif", "after directive"},
        {"#if UNKNOWN\n#endif", "undefined macro"},
        {"#if 1.0\n#endif", "unexpected '1.0'"},
        {"#if 1 % 0\n#endif", "division by zero"},
        {"#if defined\n#endif", "needs a macro name"},
        {"#define A 1\n#define A 2", "redefined"},
        {"#define GL_MINE", "reserved"},
        {"#undef __LINE__", "reserved"},
        {"#define F(a, a)", "duplicate"},
        {"#define F(a,", "malformed"},
        {"#define F(a) a\nF(1, 2)", "wrong number"},
        {"#define F(a) a\nF((1)", "unterminated call"},
        {"#extension GL_XYZ_unknown : require", "not supported"},
        {"#extension all : enable", "only 'warn' or 'disable'"},
        {"#extension GL_OES_texture_3D : maybe", "behaviour"},
        {"int a;\n#extension all : warn", "before any code"},
        {"/* open", "unterminated comment"},
    };
    for (const auto& [source, message] : cases)
        expect_refused(Stage::Vertex, source + ("\n" + kEmptyMain), message);
}

TEST(Preprocessor, WarnsWithoutFailing) {
    const Compiled result = compile(Stage::Fragment,
                                    "#extension GL_XYZ_unknown : enable\n"
                                    "#extension GL_OES_standard_derivatives : warn\n"
                                    "void main() { dFdx(1.0); }");
    EXPECT_TRUE(result.object);
    EXPECT_THAT(result.log, HasSubstr("WARNING: 0:1: extension 'GL_XYZ_unknown'"));
    EXPECT_THAT(result.log, HasSubstr("WARNING: 0:3: extension 'GL_OES_standard_derivatives'"));
}

}  // namespace
}  // namespace glsl_test
