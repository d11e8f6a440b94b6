// Operators, constructors and built-in functions against arithmetic.
#include <cmath>
#include <numbers>

#include "harness.h"

namespace glsl_test {
namespace {

struct Case {
    const char* expression;  // a vec4, of a = (1, 2, 3, 4) and b = (0.5, -1.5, 2.25, -4)
    std::array<double, 4> expected;
};

// Constants are folded, uniforms are worked out once per draw and attributes for each vertex, so
// each case is computed in all three ways.
void check(std::initializer_list<Case> cases) {
    const std::string inputs[] = {
        "const vec4 a = vec4(1, 2, 3, 4), b = vec4(0.5, -1.5, 2.25, -4);\n#define RESULT const\n",
        "uniform vec4 a, b;\n#define RESULT\n",
        "attribute mat4 ab;\n#define a ab[0]\n#define b ab[1]\n#define RESULT\n"};
    const Vec4 a = {1, 2, 3, 4}, b = {0.5, -1.5, 2.25, -4};
    for (const Case& row : cases) {
        for (const std::string& input : inputs) {
            SCOPED_TRACE(input + row.expression);
            Program program(input + "struct S { float f; ivec2 i; }; struct T { bool t; S s; };" +
                                "void main() { RESULT vec4 r = " + row.expression +
                                "; gl_Position = r; }",
                            kEmptyMain);
            program.set_uniform("a", {a.begin(), a.end()});
            program.set_uniform("b", {b.begin(), b.end()});
            program.attribute = [&](int column, int) { return column == 0 ? a : b; };
            program.run(4);
            for (int i = 0; i < 4; ++i) {
                EXPECT_NEAR(program.position(3)[i], row.expected[i],
                            2e-6 * std::max(1.0, std::abs(row.expected[i])));
            }
        }
    }
}

TEST(Expressions, Operators) {
    check({
        {"a + b * 2.0 - 1.0", {1, -2, 6.5, -5}},
        {"12.0 / a / 2.0 - -b", {6.5, 1.5, 4.25, -2.5}},
        {"+a.wzyx - b.rrgg + a.stpq", {4.5, 4.5, 6.5, 6.5}},
        {"vec4(ivec4(7, -7, 9, 65535) / ivec4(a.yyzz))", {3, -3, 3, 21845}},
        {"vec4(010 + 0x1F, 1e2, .5, 25.e-1) * a.x", {39, 100, 0.5, 2.5}},
        {"vec4(a.x < a.y, a.y <= a.y, a.x > a.x, a.x >= a.y)", {1, 1, 0, 0}},
        {"vec4(a == a, a == vec4(a.xyz, 0), a != b, mat2(a) != mat2(a))", {1, 0, 1, 0}},
        {"vec4(a.x > 0.0 && b.y > 0.0, a.x > 0.0 || b.y > 0.0, a.x > 0.0 ^^ b.x > 0.0, !(b.y > "
         "0.0))",
         {0, 1, 0, 1}},
        {"vec4(true || false && false, true ^^ true || true, 1 < 2 == 3 < 4, 8 - 4 - 2)",
         {1, 1, 1, 2}},
        {"b.y > 0.0 ? a : b.x > 0.0 ? b : -a", {0.5, -1.5, 2.25, -4}},
        {"(b, a)", {1, 2, 3, 4}},
        {"vec4(a[2], mat2(a)[1], mat2(b)[0][1])", {3, 3, 4, -1.5}},
        {"vec4(b[int(a.y)], mat2(b)[int(a.x)], a.wzy[int(a.x)])", {2.25, 2.25, -4, 3}},
    });
}

TEST(Expressions, MatricesAreColumnMajor) {
    check({
        {"vec4(mat2(a) * b.xy, b.xy * mat2(a))", {-4, -5, -2.5, -4.5}},
        {"vec4(mat2(a) * mat2(b))", {-4, -5, -9.75, -11.5}},
        {"vec4(2.0 * mat2(a) + mat2(b) / mat2(a) - 1.0)", {1.5, 2.25, 5.75, 6}},
        {"vec4(matrixCompMult(mat2(a), -mat2(b)))", {-0.5, 3, -6.75, 16}},
        {"mat4(a, b, a.wzyx, vec4(1)) * a", {18, 12, 17.5, 3}},
        {"vec4(a.xyz * mat3(a, b, 7), 0)", {14, 0.5, 15.25, 0}},
    });
}

TEST(Expressions, Constructors) {
    check({
        {"vec4(a.y)", {2, 2, 2, 2}},
        {"vec4(ivec4(b))", {0, -1, 2, -4}},
        {"vec4(bvec4(b.x, a.x - 1.0, int(b.x), -3))", {1, 0, 0, 1}},
        {"vec4(float(b), vec2(a.zyx), int(mat2(a.wzyx)))", {0.5, 3, 2, 4}},
        {"vec4(true, b.y, a)", {1, -1.5, 1, 2}},
        {"vec4(mat2(a.z))", {3, 0, 0, 3}},
        {"mat4(mat2(a))[1] + mat4(mat2(a))[3] * 10.0", {3, 4, 0, 10}},
        {"vec4(mat2(mat4(a, b, a, a)))", {1, 2, 0.5, -1.5}},
        {"vec4(T(true, S(b.x, ivec2(a.zw))).s.i, T(true, S(b.x, ivec2(0))).s.f, 0)",
         {3, 4, 0.5, 0}},
        {"vec4(S(a.x, ivec2(a)) == S(1.0, ivec2(1, 2)), S(a.x, ivec2(a)) == S(1.0, ivec2(1)), 0, "
         "0)",
         {1, 0, 0, 0}},
    });
}

TEST(Expressions, TranscendentalFunctions) {
    using std::numbers::pi;
    check({
        {"vec4(radians(a.z * 60.0), degrees(a.x), sin(b.x), cos(b.y))",
         {pi, 180 / pi, std::sin(0.5), std::cos(1.5)}},
        {"vec4(tan(b.x), asin(b.x), acos(b.x), atan(a.x))",
         {std::tan(0.5), pi / 6, pi / 3, pi / 4}},
        {"atan(vec4(a.x, a.x, -a.x, 0), vec4(1, -1, -1, 1))", {pi / 4, 3 * pi / 4, -3 * pi / 4, 0}},
        {"pow(a - 1.0, vec4(0, 7, 3, b.x))", {1, 1, 8, std::sqrt(3.0)}},
        {"vec4(exp(a.y), log(a.z), exp2(b.w), log2(b.x))",
         {std::exp(2.0), std::log(3.0), 0.0625, -1}},
        {"vec4(sqrt(a.yw), inversesqrt(vec2(a.w, b.z)))", {std::sqrt(2.0), 2, 0.5, 2.0 / 3}},
    });
}

TEST(Expressions, CommonFunctions) {
    check({
        {"abs(b) + 10.0 * sign(vec4(b.xy, a.x - 1.0, b.w))", {10.5, -8.5, 2.25, -6}},
        {"floor(b)", {0, -2, 2, -4}},
        {"ceil(b)", {1, -1, 3, -4}},
        {"fract(b)", {0.5, 0.5, 0.25, 0}},
        {"floor(a.x * vec4(8388607.5, -8388607.5, 3e9, 0.99999994)) - vec4(8388607, -8388608, 3e9, "
         "0)",
         {0, 0, 0, 0}},
        {"vec4(mod(b.yz, 2.0), mod(a.zw, b.wy))", {0.5, 0.25, -1, -0.5}},
        {"vec4(min(b.xy, 0.0), max(b.zw, a.xy))", {0, -1.5, 2.25, 2}},
        {"vec4(clamp(b.yz, -1.0, 1.0), clamp(b.xw, a.xy, a.zw))", {-1, 1, 1, 2}},
        {"vec4(mix(a.xy, b.xy, 0.25), mix(a.zw, b.zw, vec2(0, 1)))", {0.875, 1.125, 3, -4}},
        {"vec4(step(2.0, a.xy), step(b.zw, a.xy))", {0, 1, 0, 1}},
        {"smoothstep(1.5, 3.5, a)", {0, 0.15625, 0.84375, 1}},
    });
}

TEST(Expressions, GeometricAndRelationalFunctions) {
    check({
        {"vec4(length(a.zw), length(b.y), distance(a.xy, a.zw), dot(a, b))",
         {5, 1.5, std::sqrt(8.0), -11.75}},
        {"vec4(cross(a.xyz, b.xyz), normalize(b.y))", {9, -0.75, -2.5, -1}},
        {"vec4(normalize(a.zw), reflect(b.xy, vec2(0, a.x)))", {0.6, 0.8, 0.5, 1.5}},
        {"vec4(faceforward(a.xy, a.xy, b.xy), faceforward(a.xy, a.xy, a.zw))", {1, 2, -1, -2}},
        {"vec4(refract(vec2(0.6, -0.8), vec2(0, 1), b.x), refract(vec2(0.6, -0.8), vec2(0, 1), "
         "a.y))",
         {0.3, -std::sqrt(0.91), 0, 0}},
        {"vec4(lessThan(a, vec4(2))) + 2.0 * vec4(lessThanEqual(ivec4(a), ivec4(2)))",
         {3, 2, 0, 0}},
        {"vec4(greaterThan(a, vec4(2))) + 2.0 * vec4(greaterThanEqual(a, vec4(2)))", {0, 2, 3, 3}},
        {"vec4(equal(a.xy, vec2(1)), notEqual(bvec2(a.xy - 1.0), bvec2(true)))", {1, 0, 1, 0}},
        {"vec4(any(bvec3(0, 0, a.x)), all(bvec3(a - 3.0)), not(bvec2(a - 1.0)))", {1, 0, 1, 0}},
    });
}

}  // namespace
}  // namespace glsl_test
