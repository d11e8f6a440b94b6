// Control flow, calls and variables, with every lane of a batch going its own way; and the
// stages' special inputs and outputs.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

#include "harness.h"

namespace glsl_test {
namespace {

using k17::gpu::lane_bit;

struct Case {
    const char* code;  // defines "int f(int n)"
    int (*expected)(int n);
};

void check(std::initializer_list<Case> cases) {
    for (const Case& row : cases) {
        SCOPED_TRACE(row.code);
        Program program = per_lane_program(
            std::string(row.code) + "void main() { gl_FragColor = vec4(f(int(x)), f(5), 0, 0); }");
        program.run();
        for (int lane = 0; lane < kLanes; ++lane) {
            ASSERT_EQ(program.color(lane)[0], row.expected(lane)) << "lane " << lane;
            ASSERT_EQ(program.color(lane)[1], row.expected(5)) << "lane " << lane;
        }
    }
}

TEST(Execution, BranchesAndLoopsDiverge) {
    check({
        {"int f(int n) { int r = 1; if (n < 9) r = 2; else if (n < 20) { if (n > 15) r = 3; } else "
         "r += n; return r; }",
         [](int n) { return n < 9    ? 2
                            : n < 20 ? (n > 15 ? 3 : 1)
                                     : n + 1; }},
        {"int f(int n) { int r = 7; if (n > 100) r = 0; else if (n < 0) return 1; return r + n; }",
         [](int n) { return n + 7; }},
        {"int f(int n) { int s = 0; for (int i = 1; i <= n; i++) s += i; return s; }",
         [](int n) { return n * (n + 1) / 2; }},
        {"int f(int n) { int s = 0; for (int i = 0; i < 200; ++i) { if (i < n) continue; if (i == "
         "3 * n) break; s++; } return s; }",
         [](int n) { return 2 * n; }},
        {"int f(int n) { int s = 0; do { s += 3; if (s == 9) continue; n -= 10; } while (n > 0); "
         "return s; }",
         [](int n) { return 3 * (std::max(1, (n + 9) / 10) + (n > 20)); }},
        {"int f(int n) { int s = 0; while (bool more = n-- > 0) s += int(more); return 100 * s + "
         "n; }",
         [](int n) { return 100 * n - 1; }},
        {"int f(int n) { for (int i = 0; i < 8; i++) for (int j = 0; ; j++) { if (j == 7) break; "
         "if (7 * i + j == n) return 10 * i + j; } return -1; }",
         [](int n) { return n < 56 ? n / 7 * 10 + n % 7 : -1; }},
        {"int f(int n) { int a = 0, b = 1; for (int i = n / 3; i > 0; i--) { int t = a; a = b; b "
         "+= t; } return a; }",
         [](int n) {
             int a = 0, b = 1;
             for (int i = 0; i < n / 3; ++i) b += std::exchange(a, b);
             return a;
         }},
    });
}

TEST(Execution, SideEffectsHappenOnlyWhereEvaluated) {
    check({
        {"int f(int n) { int c = 0; bool b = n > 9 && ++c > 0; b = n > 19 || (c += 10) > 0; return "
         "c; }",
         [](int n) { return (n > 9) + 10 * (n <= 19); }},
        {"int f(int n) { int p = 1, q = 2; int r = n < 7 ? p++ : --q; return 100 * r + 10 * p + q; "
         "}",
         [](int n) { return n < 7 ? 122 : 111; }},
        {"int g; void up() { g++; } void down() { g--; } int f(int n) { g = 5; n < 3 ? up() : "
         "down(); return g; }",
         [](int n) { return n < 3 ? 6 : 4; }},
        {"int f(int n) { int a[2]; a[0] = a[1] = n; int i = 0; a[i++] += 5; return a[0] + 100 * "
         "a[1] + 10000 * i; }",
         [](int n) { return 101 * n + 10005; }},
        {"int f(int n) { ivec3 v = ivec3(n, 1, 2); v.zx = v.xz; v.yz.y *= 2; v.xy++; return v.x + "
         "10 * v.y + 100 * v.z; }",
         [](int n) { return 23 + 200 * n; }},
        {"int f(int n) { vec2 v = vec2(n, 1); mat2 m = mat2(0, 1, 2, 0); m *= m; v *= m; return "
         "int(v.x + 1000.0 * v.y); }",
         [](int n) { return 2 * n + 2000; }},
    });
}

TEST(Execution, ParametersAreCopiedInAndOut) {
    check({
        {"void g(int a, out int b, inout int c) { a++; b = a; if (a > 9) return; c += b; }"
         "int f(int n) { int b, c = 100; g(n, b, c); return n + b + c; }",
         [](int n) { return 2 * n + 101 + (n < 9 ? n + 1 : 0); }},
        {"int k; int g(inout int a) { a = 1; return k; } int f(int n) { k = n; int r = g(k); "
         "return 10 * r + k; }",
         [](int n) { return 10 * n + 1; }},
        {"int g(int a, int b) { a *= 2; return a + b; } int f(int n) { return g(g(n, 1), g(2, n)); "
         "}",
         [](int n) { return 5 * n + 6; }},
        {"int g(float); int g(ivec2 v) { return v.y; } int sin(int a) { return -a; }"
         "int f(int n) { return g(1.0) + g(ivec2(n)) + sin(3); } int g(float a) { return 50; }",
         [](int n) { return n + 47; }},
        {"void fill(out int a[3], const in int n) { for (int i = 0; i < 3; i++) a[i] = n + i; }"
         "int sum(int a[3]) { a[0] += a[1] + a[2]; return a[0]; }"
         "int f(int n) { int a[3]; fill(a, n); return sum(a) + a[0]; }",
         [](int n) { return 4 * n + 3; }},
    });
}

// A sum that adds to a product may be taken with it as one multiply-add: on the factors as they
// were when the product was taken, whatever has been stored since.
TEST(Execution, SumsOfProductsUseTheFactorsAsTheyWere) {
    check({
        {"int f(int n) { int p = n * 3; n = 100; return p + n; }",
         [](int n) { return 3 * n + 100; }},
        {"int f(int n) { int p = n * 2; return p + (n = 1) + n; }",
         [](int n) { return 2 * n + 2; }},
        {"int f(int n) { int p = n * n; int s = 0; for (int i = 0; i < n; i++) { s = p + s; n--; } "
         "return s; }",
         [](int n) { return n * n * ((n + 1) / 2); }},
        {"int f(int n) { int p = n * n; if (n > 20) p = p + 1; return (p + 2) * 100 + p; }",
         [](int n) { return (n * n + (n > 20) + 2) * 100 + n * n + (n > 20); }},
    });
}

TEST(Execution, ComputedIndicesSelectAndClamp) {
    check({
        {"int f(int n) { int a[8]; for (int i = 0; i < 8; i++) a[i] = i * i; return a[n - 2]; }",
         [](int n) { return std::clamp(n - 2, 0, 7) * std::clamp(n - 2, 0, 7); }},
        {"struct S { int k; ivec3 v[2]; };"
         "int f(int n) { S s[2]; s[0].v[1] = s[1].v[1] = ivec3(1, 2, 3); s[n / 32].v[1][n / 8] += "
         "10;"
         "  return s[0].v[1].y + 100 * s[1].v[1].z; }",
         [](int n) { return 302 + (n / 8 == 1 ? 10 : 0) + (n >= 32 ? 1000 : 0); }},
        {"void set(out float a) { a = 9.0; } int f(int n) { mat2 m = mat2(1); set(m[n][1]); return "
         "int(m[0].y + 10.0 * m[1].y); }",
         [](int n) { return n == 0 ? 19 : 90; }},
    });
}

TEST(Execution, InnerNamesHideOuterOnes) {
    check({
        {"int a = 3; int f(int n) { int n = n + a; { int a = a * 2; n += a; } for (int a = 0; a < "
         "2; a++) n += a; return n + a; }",
         [](int n) { return n + 13; }},
        {"struct S { int a; }; int f(int n) { S S = S(n); { struct S { int b, a; } t = S(1, 2); n "
         "= t.a; } int max = 4; return S.a + n + max; }",
         [](int n) { return n + 6; }},
    });
}

TEST(Execution, DiscardClearsOnlyItsLanes) {
    Program program = per_lane_program(
        "void drop() { discard; }"
        "void main() { if (x == 3.0) drop(); for (float i = 0.0; ; i++) { if (x == 5.0) drop(); "
        "else if (i >= x) break; }"
        "  gl_FragColor = vec4(x); }");
    program.run(8);
    EXPECT_TRUE(program.data().fragment_program->traits().may_discard);
    EXPECT_EQ(program.fragments.live, 0xFF & ~lane_bit(3) & ~lane_bit(5));
    EXPECT_EQ(program.color(7)[0], 7);
}

TEST(Execution, DiscardedLaneThatLoopsForEverLeavesTheOthersTheirSteps) {
    Program program = per_lane_program(
        "void main() { if (x == 0.0) discard; vec4 turns = vec4(0);"
        "  for (float t = 0.0; t < 12.0; t += x) turns.x++;"
        "  for (int i = 0; i < 500; i++) turns.y++;"
        "  gl_FragColor = turns; }");
    program.run(4);
    EXPECT_EQ(program.color(1), (Vec4{12, 500, 0, 0}));
    EXPECT_EQ(program.color(3), (Vec4{4, 500, 0, 0}));
}

TEST(Execution, DerivativesAreDifferencesWithinTheQuadEvenAfterDiscard) {
    Program program = per_lane_program(
        "void main() { float v = 0.0; if (x == 5.0) discard; v -= x * x; gl_FragData[0] = "
        "vec4(dFdx(v), dFdy(v), fwidth(v), dFdx(2.0)); }",
        "#extension GL_OES_standard_derivatives : enable\n");
    program.run(8);
    EXPECT_EQ(program.color(4), (Vec4{16 - 25, 16 - 36, 29, 0}));
    EXPECT_EQ(program.color(7), (Vec4{36 - 49, 25 - 49, 37, 0}));
}

// A value that every lane shares differs from itself: by 0, or by NaN where it is not finite, as
// the lanes' difference would be had it been worked out lane by lane, after a loop for one.
TEST(Execution, DerivativesOfWhatEveryLaneSharesAreItsDifferenceFromItself) {
    Program program = per_lane_program(
        "uniform vec2 u; uniform int n; void main() { float big = u.x * u.x; float after = big; "
        "for (int i = 0; i < n; i++) after += 1.0; gl_FragColor = "
        "vec4(dFdx(big), dFdy(after), dFdx(u.y * 2.0), dFdy(vec2(u.x * u.x, 1.0)).y); }",
        "#extension GL_OES_standard_derivatives : enable\n");
    program.set_uniform("u", {1e30f, 3});
    program.set_uniform("n", {2});
    program.run(8);
    for (int lane : {0, 5}) {
        const Vec4 color = program.color(lane);
        EXPECT_TRUE(std::isnan(color[0])) << color[0];  // infinity less infinity
        EXPECT_TRUE(std::isnan(color[1])) << color[1];
        EXPECT_EQ(std::bit_cast<uint32_t>(color[2]), 0u);  // +0
        EXPECT_EQ(std::bit_cast<uint32_t>(color[3]), 0u);
    }
}

TEST(Execution, LookupsReachTheRightSlotWithProjectedCoordinates) {
    const std::pair<const char*, Vec4> cases[] = {
        {"texture2D(s[1], vec2(x, 2))", {6, 2, 0, 1}},
        {"texture2DProj(s[2], vec3(x, 2, 4), 0.25)", {1.5, 0.5, 0.25, 2}},
        {"texture2DProj(s[0], vec4(x, 2, 9, 2))", {3, 1, 0, 0}},
        {"texture2D(s[int(x) - 4], vec2(x))", {6, 6, 0, 2}},
        {"through(s[1])", {6, 6, 0, 1}},
        {"textureCube(c, vec3(1, 2, x))", {1, 2, 6, 0}},
        {"texture3DProj(t, vec4(2, 4, x, 2), 1.0)", {1, 2, 4, 0}},
        {"texture2D(y, vec2(x))", {6, 6, 0, 0}},
    };
    for (const auto& [lookup, expected] : cases) {
        Program program = per_lane_program(
            "uniform sampler2D s[3]; uniform samplerCube c; uniform sampler3D t; uniform "
            "sampler2DNV21 y;"
            "vec4 through(sampler2D p) { return texture2D(p, vec2(x)); }"
            "void main() { gl_FragColor = " +
                std::string(lookup) + "; }",
            "#extension GL_OES_texture_3D : require\n");
        program.run(8);
        EXPECT_EQ(program.color(6), expected) << lookup;
    }
}

TEST(Execution, VertexLookupsNameTheirLevel) {
    Program program(
        "uniform sampler2D s[2]; void main() { gl_Position = texture2DLod(s[1], vec2(1, 2), 3.0); "
        "gl_PointSize = 8.0; }",
        kEmptyMain);
    program.run(4);
    EXPECT_EQ(program.position(0), (Vec4{1, 2, 3, -1}));
    EXPECT_TRUE(program.data().vertex_program->traits().writes_point_size);
    EXPECT_EQ(program.vertices.point_size[0], 8);
}

TEST(Execution, FragmentInputsAndFogFactorAreDeclaredAndConnected) {
    Program program(
        kEmptyMain,
        "#extension GL_TVX_fog_blend : require\n#extension GL_TVX_line_coord : require\n"
        "uniform lowp bool on;"
        "void main() { gl_FragColor = vec4(gl_FragCoord.w, gl_FrontFacing, gl_PointCoord.y, "
        "gl_LineCoord.y);"
        "  if (on == true) gl_FogFactor = 0.25; }");
    program.set_uniform("on", {-7});
    program.fragments.frag_coord[3][2] = 5;
    program.fragments.front_facing[2] = 1;
    program.fragments.point_coord[1][2] = 6;
    program.fragments.line_coord[1][2] = 7;
    program.run(4);
    EXPECT_EQ(program.color(2), (Vec4{5, 1, 6, 7}));
    EXPECT_EQ(program.fragments.fog_factor[2], 0.25);
    const auto& traits = program.data().fragment_program->traits();
    EXPECT_TRUE(traits.reads_frag_coord && traits.reads_front_facing && traits.reads_point_coord &&
                traits.reads_line_coord && traits.writes_fog_factor);
    EXPECT_FALSE(traits.may_discard);
}

TEST(Execution, EndlessLoopsEnd) {
    Program program = per_lane_program(
        "void main() { float s = x; while (true) for (;;) s = 1.0 - s; gl_FragColor = vec4(s, 2, "
        "0, 0); }");
    program.run(4);
    EXPECT_EQ(program.color(0)[1], 2);
    EXPECT_THAT(program.out_of_steps, testing::ElementsAre(false, true));
}

// The draw after one that ran out of steps, on the same scratch memory, has all its steps again,
// and the uniforms that it was given.
TEST(Execution, RunningOutOfStepsLimitsOnlyThatDraw) {
    Program program = per_lane_program(
        "uniform int n; void main() { float turns = 0.0; for (int i = 0; i < n; i++) turns += 1.0; "
        "gl_FragColor = vec4(turns, 0, 0, 0); }");
    program.set_uniform("n", {1 << 30});
    program.run(4);
    EXPECT_THAT(program.out_of_steps, testing::ElementsAre(false, true));
    program.set_uniform("n", {5000});
    program.run(4);
    EXPECT_THAT(program.out_of_steps, testing::ElementsAre(false, false));
    EXPECT_EQ(program.color(0)[0], 5000);
}

}  // namespace
}  // namespace glsl_test
