// The lists that the driver reads, packing, and the link errors.
#include "harness.h"

namespace glsl_test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

constexpr uint32_t kGlFloat = 0x1406, kGlVec2 = 0x8B50, kGlVec4 = 0x8B52, kGlMat3 = 0x8B5B;

template <class Entry>
std::vector<std::string> names(const std::vector<Entry>& entries) {
    std::vector<std::string> result;
    for (const Entry& entry : entries) result.push_back(entry.name);
    return result;
}

TEST(Linker, MatrixColumnsFollowTheActiveAttributesAsHiddenEntries) {
    Program program(
        "attribute mat3 m; attribute vec4 idle; attribute vec2 v; void never() { idle; }"
        "void main() { gl_Position = vec4(m[0].x, m[1].y, m[2].z, v.y); }",
        kEmptyMain);
    const auto& list = program.data().attributes;
    ASSERT_THAT(names(list), ElementsAre("m", "v", "m", "m"));
    EXPECT_EQ(std::tuple(list[0].type, list[0].location_count, list[0].hidden),
              std::tuple(kGlMat3, 3, false));
    EXPECT_EQ(std::tuple(list[1].type, list[1].owner, list[1].hidden),
              std::tuple(kGlVec2, 1, false));
    EXPECT_EQ(std::tuple(list[3].owner, list[3].column, list[3].hidden), std::tuple(0, 2, true));

    program.attribute = [](int input, int) {
        return Vec4{10.0f * input, 10.0f * input + 1, 10.0f * input + 2, 0};
    };
    program.run(4);
    EXPECT_EQ(program.position(0), (Vec4{0, 21, 32, 11}));
}

TEST(Linker, UniformsAreFlattenedAndSharedBetweenStages) {
    const std::string shared =
        "struct L { mediump vec2 c[2]; sampler2D t; }; uniform L l[2]; uniform lowp float idle;";
    Program program(
        shared + "uniform float v; void main() { gl_Position = vec4(l[1].c[1], v, 0); }",
        shared +
            "uniform samplerCube cubes[2]; void main() { gl_FragColor = texture2D(l[1].t, "
            "l[1].c[1]); cubes; }");
    const glsl_linker_data& data = program.data();
    EXPECT_THAT(names(data.locations),
                ElementsAre("l[0].c[0]", "l[0].c[1]", "l[1].c[0]", "l[1].c[1]", "v"));
    ASSERT_THAT(names(data.active_uniforms), ElementsAre("l[0].c[0]", "l[1].c[0]", "v"));
    ASSERT_THAT(names(data.samplers), ElementsAre("l[0].t", "l[1].t", "cubes[0]", "cubes[1]"));
    EXPECT_EQ(program.location("l[1].c"), &data.locations[data.active_uniforms[1].first_location]);
    EXPECT_TRUE(program.location("l[1].c")->first_of_array);
    EXPECT_EQ(data.active_uniforms[1].array_size, 2);
    EXPECT_EQ(program.location("v")->fragment.reg, -1);
    EXPECT_EQ(data.samplers[2].second_name, "cubes");
    EXPECT_TRUE(data.samplers[3].used_by_fragment && !data.samplers[3].used_by_vertex);

    program.set_uniform("l[1].c[1]", {3, 4});
    program.set_uniform("v", {5});
    program.run(4);
    EXPECT_EQ(program.position(0), (Vec4{3, 4, 5, 0}));
    EXPECT_EQ(program.color(0),
              (Vec4{3, 4, 0, static_cast<float>(data.samplers[1].hardware_slot)}));
}

TEST(Linker, UniformArraysTakeComputedIndicesThatClamp) {
    Program program = per_lane_program(
        "uniform mat3 m[20]; struct S { float f; bool b; }; uniform S s[3];"
        "void main() { int i = int(x) - 1; gl_FragColor = vec4(m[i][2].yz, s[i].f, s[i].b); }");
    for (int i = 0; i < 20; ++i) {
        const std::string index = "[" + std::to_string(i) + "]";
        program.set_uniform("m" + index, {0, 0, 0, 0, 0, 0, 0, 1.0f * i, 100.0f + i});
        program.set_uniform("s" + index + ".f", {50.0f + i});
        program.set_uniform("s" + index + ".b", {2.0f * i});
    }
    program.run();
    EXPECT_EQ(program.color(0), (Vec4{0, 100, 50, 0}));
    EXPECT_EQ(program.color(2), (Vec4{1, 101, 51, 1}));
    EXPECT_EQ(program.color(63), (Vec4{19, 119, 52, 1}));
}

TEST(Linker, AFullUniformFileLeavesRoomForTheDepthRange) {
    Program program(
        "uniform vec3 a[gl_MaxVertexUniformVectors]; uniform float b[250], c;"
        "void main() { gl_Position = vec4(a[250].z, b[249], c, gl_DepthRange.diff); }",
        kEmptyMain);
    ASSERT_TRUE(program.linked()) << program.log();
    const glsl_depth_range_place range = program.data().vertex_depth_range;
    ASSERT_TRUE(program.data().has_depth_range);
    EXPECT_EQ(program.data().fragment_depth_range.reg, -1);
    program.constants[0].at(4 * range.reg + range.difference_component) = 4;
    program.set_uniform("a[250]", {0, 0, 1});
    program.set_uniform("b[249]", {2});
    program.set_uniform("c", {3});
    program.run(4);
    EXPECT_EQ(program.position(0), (Vec4{1, 2, 3, 4}));
}

TEST(Linker, VaryingsFillAllThirtyTwoComponents) {
    const std::string shared =
        kPrecision +
        "varying float f[3]; varying vec2 p[4], q[2], r[2]; varying mat3 m; varying vec4 v, idle;";
    Program program(shared +
                        "void main() { for (int i = 0; i < 4; i++) p[i] = vec2(1); q[0] = q[1] = "
                        "vec2(2); r[0] = r[1] = vec2(3);"
                        "  f[0] = f[1] = f[2] = 4.0; m = mat3(5) + 1.0; v = vec4(7); }",
                    shared +
                        "void main() { gl_FragColor = vec4(p[0] + p[1] + p[2] + p[3] + 10.0 * "
                        "(q[0] + q[1]) + 100.0 * (r[0] + r[1]),"
                        "  f[0] + f[1] + f[2] + dot(m * vec3(1), vec3(1)), dot(v, vec4(1))); }");
    program.run(4);
    EXPECT_EQ(program.color(0), (Vec4{644, 644, 36, 28}));
    EXPECT_EQ(program.data().slots.size(), 8u);
}

TEST(Linker, FlatVaryingsGetInterpolatorsOfTheirOwn) {
    const std::string shared =
        "#pragma GL_TVX_flat_varying\nflat varying lowp float f; varying lowp vec3 s; varying lowp "
        "float t;";
    Program program(shared + "void main() { f = 1.0; s = vec3(2); t = 3.0; }",
                    shared + "void main() { gl_FragColor = vec4(f, s.xz, t); }");
    program.run(4);
    EXPECT_EQ(program.color(0), (Vec4{1, 2, 2, 3}));
    const auto& slots = program.data().slots;
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_EQ(std::tuple(slots[0].type, slots[0].flat), std::tuple(kGlVec4, false));
    EXPECT_EQ(std::tuple(slots[1].type, slots[1].flat), std::tuple(kGlFloat, true));
}

TEST(Linker, ChecksThatTheStagesAgreeAndFit) {
    struct Case {
        const char* vertex;
        const char* fragment;
        const char* message;  // null when it links
    };
    const Case cases[] = {
        {"void f() {}", "void main() {}", "vertex shader has no main"},
        {"void main() {}", "void f(); void main() { f(); }", "not defined"},
        {"void f(); void main() {}", "varying float v; void main() {}", nullptr},
        {"void main() {}", "varying float v; void main() { v; }", "not declared in the vertex"},
        {"varying lowp float v; void main() {}", "varying float v; void main() { v; }", nullptr},
        {"varying vec2 v; void main() {}", "varying vec3 v; void main() {}", "different types"},
        {"invariant varying float v; void main() {}", "varying float v; void main() {}",
         "invariant in only one"},
        {"varying float v; invariant v; void main() {}",
         "invariant varying float v; void main() {}", nullptr},
        {"#pragma STDGL invariant(all)\nvoid main() {}", "invariant gl_FragCoord; void main() {}",
         nullptr},
        {"void main() {}", "invariant gl_FragCoord; void main() {}", "'gl_Position' is not"},
        {"uniform float u[2]; void main() {}", "uniform float u[3]; void main() {}",
         "different types"},
        {"uniform struct S { int a; } u; void main() {}",
         "uniform struct S { int b; } u; void main() {}", "different types"},
        {"uniform int u; void main() { u; }", "uniform int u; void main() { u; }",
         "different precisions"},
        // Bindings may put two attributes on one location, so only the GPU's inputs limit them.
        {"attribute mat4 a, b, c, d; attribute float e; void main() { a, b, c, d, e; }",
         "void main() {}", nullptr},
        {"attribute mat4 a, b, c, d, e, f, g, h; attribute float i;"
         "void main() { a, b, c, d, e, f, g, h, i; }",
         "void main() {}", "too many attributes"},
        {"varying vec3 v[9]; void main() {}", "varying vec3 v[9]; void main() { v; }",
         "too many varyings"},
        {"void main() {}", "uniform vec4 u[222]; uniform sampler2D s[16]; void main() { u, s; }",
         nullptr},
        {"void main() {}", "uniform float u[223]; void main() { u; }",
         "too many uniforms in the fragment"},
        {"uniform sampler2D s[5]; void main() { s; }", "void main() {}",
         "too many samplers in the vertex"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(std::string(row.vertex) + " / " + row.fragment);
        const Program program(row.vertex, kPrecision + row.fragment);
        EXPECT_EQ(program.linked(), row.message == nullptr) << program.log();
        EXPECT_THAT(program.log(), HasSubstr(row.message ? row.message : ""));
    }
}

}  // namespace
}  // namespace glsl_test
