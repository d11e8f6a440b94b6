// How long a 200-line shader pair takes to compile and link, and how fast its fragment stage runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "glslfront.h"
#include "gpu/program.h"

namespace {

using namespace k17::gpu;

constexpr double kLimitMilliseconds = 5;
constexpr int kLights = 8;

// Eleven lines for each light, written out as a generator would, and a main that sums them.
std::string lighting_shader(const std::string& declarations, const std::string& result) {
    std::string text =
        "precision highp float;\n"
        "struct Light { vec4 diffuse; vec4 specular; vec3 position; vec3 falloff; };\n"
        "uniform Light lights[" +
        std::to_string(kLights) +
        "];\n"
        "uniform float shininess;\n" +
        declarations;
    std::string sum;
    for (int i = 0; i < kLights; ++i) {
        const std::string n = std::to_string(i);
        text +=
            "vec4 light" + n +
            "(vec3 at, vec3 normal) {\n"
            "  Light l = lights[" +
            n +
            "];\n"
            "  vec3 towards = normalize(l.position - at);\n"
            "  float d = distance(l.position, at);\n"
            "  float facing = dot(normal, towards);\n"
            "  if (facing <= 0.0) return vec4(0.0);\n"
            "  float shine = clamp(dot(normal, normalize(towards + vec3(0, 0, 1))), 0.0, 1.0);\n"
            "  vec4 color = l.diffuse * facing;\n"
            "  color += l.specular * pow(shine, shininess);\n"
            "  return color / dot(l.falloff, vec3(1.0, d, d * d));\n"
            "}\n";
        sum += "  sum += light" + n + "(eye, normalize(normal));\n";
    }
    return text + "void main() {\n  vec4 sum = vec4(0.0);\n" + sum + result + "}\n";
}

const std::string kVertex = lighting_shader(
    "attribute vec3 eye, normal;\nuniform mat4 projection;\nvarying vec4 lit;\nvarying vec3 at, "
    "up;\n",
    "  lit = sum; at = eye; up = normal;\n  gl_Position = projection * vec4(eye, 1.0);\n");
const std::string kFragment =
    lighting_shader("varying vec4 lit;\nvarying vec3 at, up;\n#define eye at\n#define normal up\n",
                    "  gl_FragColor = sum * lit;\n");

using LinkerData = std::unique_ptr<glsl_linker_data, decltype(&__free_linker_data)>;

LinkerData build() {
    char log[1024];
    const auto compile = [&](int is_fragment, const std::string& source) {
        return __compile_shader_source(is_fragment, source.c_str(),
                                       static_cast<int>(source.size()) + 1, log, sizeof log,
                                       nullptr);
    };
    glsl_shader_object* vertex = compile(0, kVertex);
    glsl_shader_object* fragment = compile(1, kFragment);
    glsl_linker_data* data = nullptr;
    __link_shaders(&data, log, sizeof log, 0, 0, 0, 0, vertex, fragment, nullptr);
    __free_shader_object(vertex);
    __free_shader_object(fragment);
    return {data, __free_linker_data};
}

// Judged by the fastest pass: on a busy machine the mean measures the other processes.
void CompileAndLink(benchmark::State& state) {
    using Milliseconds = std::chrono::duration<double, std::milli>;
    Milliseconds best = Milliseconds::max();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!build()) return state.SkipWithError("the shaders do not link");
        best = std::min<Milliseconds>(best, std::chrono::steady_clock::now() - start);
    }
    state.counters["lines"] = static_cast<double>(std::ranges::count(kVertex + kFragment, '\n'));
    state.counters["best_ms"] = best.count();
    state.counters["limit_ms"] = kLimitMilliseconds;
    if (best.count() > kLimitMilliseconds) state.SkipWithError("over the limit");
}
BENCHMARK(CompileAndLink)->Unit(benchmark::kMillisecond)->Iterations(200);

struct NoTextures final : TextureUnits {
    void sample(int, const SampleRequest&, int, Vec4Lanes&) const override {}
};

void ShadeEightLightsPerPixel(benchmark::State& state) {
    const LinkerData data = build();
    if (!data) return state.SkipWithError("the shaders do not link");
    const FragmentProgram& program = *data->fragment_program;

    std::array<float, 4 * kConstantRegisters> constants;
    constants.fill(2);
    std::vector<Lanes> scratch(program.scratch_size() / sizeof(Lanes) + 1);
    const NoTextures textures;
    const Environment environment{constants, textures,
                                  reinterpret_cast<std::byte*>(scratch.data())};
    FragmentBatch batch{.count = kLanes, .live = first_lanes(kLanes)};
    for (Vec4Lanes& varying : batch.varyings) {
        for (Lanes& component : varying.c) std::ranges::fill(component.v, 0.5f);
    }

    program.prepare(environment);
    for (auto _ : state) program.run(environment, batch);
    state.SetItemsProcessed(state.iterations() * kLanes);
}
BENCHMARK(ShadeEightLightsPerPixel);

}  // namespace
