// Shaders that the language forbids, each refused for its own reason; and hostile source.
#include <random>

#include "harness.h"

namespace glsl_test {
namespace {

using testing::HasSubstr;
using Cases = std::initializer_list<std::pair<const char*, const char*>>;

void check_shaders(Stage stage, Cases cases) {
    for (const auto& [source, message] : cases) expect_refused(stage, source, message);
}

void check_statements(Cases cases) {
    const std::string prologue =
        "attribute vec4 at; uniform float u; uniform sampler2D tex; const int one = 1;"
        "struct S { float f; }; struct A { float a[2]; }; void set(out float o) {}"
        "void main() { float f; int i; bool b; vec2 v; vec3 w; mat2 m; float a[2]; S s; A sa;";
    for (const auto& [code, message] : cases)
        expect_refused(Stage::Vertex, prologue + code + "}", message);
}

TEST(CompileErrors, NameTheLine) {
    EXPECT_EQ(compile(Stage::Vertex, "void main() {\n/* a\nb */\n  missing = 1;\n}").log,
              "ERROR: 0:4: 'missing' is not a declared variable\n");
}

TEST(CompileErrors, Operands) {
    check_statements({
        {"f = 1;", "cannot take"},
        {"f + i;", "cannot take"},
        {"v + w;", "cannot take"},
        {"m * w;", "cannot take"},
        {"m + v;", "cannot take"},
        {"f *= v;", "cannot take"},
        {"m *= v;", "cannot take"},
        {"b + b;", "cannot take"},
        {"v < v;", "cannot take"},
        {"i && i;", "cannot take"},
        {"!f;", "cannot take"},
        {"-b;", "cannot take"},
        {"b++;", "cannot take"},
        {"a = a;", "cannot take"},
        {"sa == sa;", "cannot take"},
        {"tex == tex;", "cannot take"},
        {"b ? f : i;", "cannot take"},
        {"b ? a : a;", "cannot take"},
        {"f ? f : f;", "must be a bool"},
        {"i % 2;", "reserved"},
        {"~i;", "reserved"},
        {"i <<= 1;", "reserved"},
        {"f = 1.0f;", "invalid number"},
        {"i = 09;", "invalid number"},
        {"i = 4294967296;", "invalid number"},
        {"f = $;", "invalid character"},
    });
}

TEST(CompileErrors, SelectionsAndAssignments) {
    check_statements({
        {"v.z;", "swizzle"},
        {"v.xg;", "swizzle"},
        {"v.xxxxx;", "swizzle"},
        {"f.x;", "no field"},
        {"s.g;", "no field"},
        {"f[0];", "cannot be indexed"},
        {"a[2];", "out of range"},
        {"m[-one];", "out of range"},
        {"a[f];", "must be an int"},
        {"v.xx = v;", "repeats"},
        {"u = f;", "read-only"},
        {"at.x++;", "read-only"},
        {"set(u);", "read-only"},
        {"one = 2;", "cannot assign"},
        {"+f = f;", "cannot assign"},
        {"f++ = f;", "cannot assign"},
        {"(b ? f : f) = f;", "cannot assign"},
        {"set(1.0);", "cannot assign"},
    });
}

TEST(CompileErrors, ConstructorsAndCalls) {
    check_statements({
        {"vec3(v);", "too few"},
        {"vec2();", "too few"},
        {"vec2(v, f);", "too many"},
        {"mat3(m, w, v);", "no other arguments"},
        {"float(s);", "cannot convert"},
        {"vec2(a);", "cannot convert"},
        {"S(1);", "do not match"},
        {"sampler2D(0);", "no constructor"},
        {"sin(i);", "no function"},
        {"max(f, v);", "no function"},
        {"lessThan(f, f);", "no function"},
        {"f(1.0);", "not a function"},
        {"texture2D(tex, v, f);", "no function"},
        {"textureCube(tex, w);", "no function"},
        {"main();", "recursive"},
    });
}

TEST(CompileErrors, Statements) {
    check_statements({
        {"if (i) {}", "must be a bool"},
        {"while (int k = 1) {}", "initialised bool"},
        {"break;", "outside a loop"},
        {"discard;", "only a fragment"},
        {"return f;", "must return"},
        {"int f;", "already declared"},
        {"for (int k = 0; b; ) { int k; }", "already declared"},
        {"if (b) int k = 1; k++;", "not a declared"},
        {"do { bool k; } while (k);", "not a declared"},
        {"void g();", "inside another"},
        {"uniform float k;", "outside functions"},
        {"invariant gl_Position;", "outside functions"},
        {"sampler2D k;", "must be a uniform"},
        {"const float k = u;", "must be constant"},
        {"float k[i];", "constant int"},
        {"switch (i) {}", "unexpected 'switch'"},
        {"{", "end of source"},
    });
}

TEST(CompileErrors, Declarations) {
    check_shaders(
        Stage::Vertex,
        {
            {"", "end of source"},
            {"void v;", "cannot be void"},
            {"int gl_mine;", "reserved"},
            {"int a__b;", "reserved"},
            {"int class;", "unexpected"},
            {"const int c;", "needs a value"},
            {"float f = 1;", "cannot initialise"},
            {"uniform float u = 1.0;", "cannot have an initialiser"},
            {"uniform float u; float g = u;", "must be constant"},
            {"float a[0];", "positive"},
            {"float a[];", "unexpected"},
            {"float a[2][2];", "expected ';'"},
            {"attribute int a;", "cannot be 'int'"},
            {"attribute vec2 a[2];", "cannot be"},
            {"varying bool v;", "cannot be"},
            {"flat varying vec4 v;", "unexpected 'flat'"},
            {"lowp bool b;", "cannot have a precision"},
            {"precision highp vec2;", "default precision"},
            {"invariant uniform float u;", "expected 'varying'"},
            {"attribute float a; invariant a;", "cannot be made invariant"},
            {"varying float v; void f() { v = 1.0; } invariant v;", "after its first use"},
            {"struct S {};", "unexpected"},
            {"struct S { int a, a; };", "duplicate"},
            {"struct S { struct T { int a; } t; };", "inside another"},
            {"struct S { int a; }; int S;", "already declared"},
            {"uniform sampler3D s;", "needs the extension"},
        });
}

TEST(CompileErrors, Functions) {
    check_shaders(Stage::Vertex, {
                                     {"int main() { return 0; }", "void main()"},
                                     {"void main(int a) {}", "void main()"},
                                     {"void f() {} void f() {}", "already defined"},
                                     {"void f(); void f();", "already has a prototype"},
                                     {"void f(); int f() { return 1; }", "does not match"},
                                     {"void f(int a); void f(out int a) {}", "does not match"},
                                     {"int f; void f() {}", "already declared"},
                                     {"void f(int a, int a) {}", "already declared"},
                                     {"float sin(float a) { return a; }", "built-in"},
                                     {"int f() {}", "does not return"},
                                     {"int f() { return; }", "must return"},
                                     {"void f(const out int a) {}", "output parameter"},
                                     {"void f(out sampler2D s) {}", "output parameter"},
                                     {"void f(const int a) { a = 1; }", "read-only"},
                                     {"void f(const int n) { float a[n]; }", "constant int"},
                                     {"const int f() { return 1; }", "cannot be qualified"},
                                     {"struct A { int a[2]; }; A f();", "cannot return"},
                                     {"void main() { g(); } void g() {}", "no function"},
                                     {"void g(); void f() { g(); } void g() { f(); }", "recursive"},
                                 });
}

TEST(CompileErrors, FragmentRules) {
    check_shaders(
        Stage::Fragment,
        {
            {"vec4 v;", "no precision"},
            {"void f() { { precision lowp float; } float a; }", "no precision"},
            {"attribute lowp float a;", "only a vertex"},
            {"varying lowp float v; void main() { v = 1.0; }", "read-only"},
            {"void main() { gl_FragCoord.x = 1.0; }", "read-only"},
            {"void main() { gl_Position; }", "not a declared"},
            {"void main() { gl_FogFactor = 1.0; }", "not a declared"},
            {"void main() { dFdx(1.0); }", "no function"},
            {"uniform sampler2D s; void main() { texture2DLod(s, vec2(0), 0.0); }", "no function"},
            {"void main() { gl_FragData[1] = vec4(0); }", "out of range"},
            {"void main() { gl_FragColor = gl_FragData[0] = vec4(0); }", "both"},
            {"invariant gl_FrontFacing;", "cannot be made invariant"},
        });
}

std::string repeat(const std::string& text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i) result += text;
    return result;
}

// `pattern` once for each level from 1, with '@' standing for the level and '$' for the one before.
std::string levels(const std::string& pattern, int count) {
    std::string result;
    for (int level = 1; level <= count; ++level) {
        for (char c : pattern) {
            result += c == '@'   ? std::to_string(level)
                      : c == '$' ? std::to_string(level - 1)
                                 : std::string(1, c);
        }
    }
    return result;
}

TEST(HostileSource, IsRefusedWithAMessage) {
    const std::pair<std::string, const char*> cases[] = {
        {"float f = " + repeat("(", 5000), "too deeply"},
        {"float f = " + repeat("- ", 5000), "too deeply"},
        {"void main() " + repeat("{", 5000), "too deeply"},
        {"void main() { float f; f" + repeat("+f", 5000) + "; }", "too complex"},
        {"#if " + repeat("(", 5000), "too deeply"},
        {"#define F(a) a\n" + repeat("F(", 200) + repeat(")", 200), "too deeply"},
        {"#define M0 x\n" + levels("#define M@ M$ M$ M$ M$ M$ M$ M$ M$\n", 20) + "M20",
         "too much text"},
        {"mat4 m[2000000000];", "too large"},
        {"struct S0 { mat4 m[16]; };" + levels("struct S@ { S$ s[16]; };", 8), "too large"},
        {"struct S0 { int i; };" + levels("struct S@ { S$ s; };", 100), "too deeply"},
    };
    for (const auto& [source, message] : cases) expect_refused(Stage::Vertex, source, message);
}

TEST(HostileSource, RunawayInliningFailsTheLink) {
    const std::string exponential = "void f0() { gl_Position.x++; }" +
                                    levels("void f@() { f$(); f$(); }", 60) +
                                    "void main() { f60(); }";
    EXPECT_THAT(Program(exponential, kEmptyMain).log(), HasSubstr("too complex"));
    const std::string deep =
        "void f0() {}" + levels("void f@() { f$(); }", 2000) + "void main() { f2000(); }";
    EXPECT_THAT(Program(deep, kEmptyMain).log(), HasSubstr("too deeply"));
}

TEST(HostileSource, LogIsCutToItsBuffer) {
    char log[9] = "########";
    EXPECT_EQ(__compile_shader_source(0, "bad", 4, log, 6, nullptr), nullptr);
    EXPECT_EQ(std::string_view(log, 8), std::string_view("ERROR\0##", 8));
}

TEST(HostileSource, MangledShadersCompileOrExplain) {
    const std::string original =
        "#define M(a, b) ((a) * b)\n#if defined(M) && 3 > 2\nstruct S { vec3 v[2]; int i; }; "
        "uniform S s[2];\n#endif\n"
        "attribute vec4 p; float g(inout vec2 a, S t) { a.yx += t.v[t.i].xy; return a.x > 1. ? "
        "a[t.i] : 2e1; }"
        "void main() { vec2 q = p.xy; for (int i = 0; i < 2; i++) { if (M(q.x, 2.) < g(q, s[i])) "
        "break; } gl_Position = q.xyxy; }";
    ASSERT_TRUE(Program(original, kEmptyMain).linked());
    std::mt19937 random(1);
    for (int round = 0; round < 500; ++round) {
        std::string source = original;
        const std::string piece = original.substr(random() % original.size(), random() % 6);
        const size_t at = random() % source.size();
        source.replace(at, random() % 6, piece);
        const Compiled result = compile(Stage::Vertex, source);
        const std::string log = result.object ? Program(source, kEmptyMain).log() : result.log;
        EXPECT_TRUE(result.object || log.starts_with("ERROR: 0:")) << source;
        EXPECT_THAT(log, testing::Not(HasSubstr("internal"))) << source;
    }
}

}  // namespace
}  // namespace glsl_test
