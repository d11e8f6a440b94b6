// A full-screen quad and a clear, each beside the plain code that sets its limit; and the rates of
// small triangles and of a blit.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "drawmill.h"
#include "glslfront.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 480;
constexpr int kTextureSize = 256;

constexpr double kQuadLimit = 4;
constexpr double kClearLimit = 2;

constexpr std::string_view kVertexShader =
    "attribute vec2 corner; varying vec2 at;"
    "void main() { at = corner; gl_Position = vec4(corner * 2.0 - 1.0, corner.x * 0.5, 1.0); }";
constexpr std::string_view kFragmentShader =
    "uniform sampler2D image; varying highp vec2 at;"
    "void main() { gl_FragColor = texture2D(image, at); }";

// A target with depth, a bilinear texture, and source-over blending.
class Scene {
public:
    Scene() : texels(kTextureSize * kTextureSize) {
        pvl_library_open(0);
        device_ = pvl_device_open(PVL_DEVICE_3D, 0);
        context = dw_context_create(device_, nullptr, nullptr);
        color = dw_surface_alloc(context, DW_SURFACE_RGBA8888, kWidth, kHeight, 1);
        depth = dw_surface_alloc(context, DW_SURFACE_DEPTH16, kWidth, kHeight, 1);
        dw_context_setrendertargets(context, color, depth, nullptr);
        dw_viewport(context, DW_ORIENTATION_OFFSCREEN, 0, 0, kWidth, kHeight);
        dw_state_enables(context, DW_ENABLE_DEPTH_TEST | DW_ENABLE_BLEND, 1);
        dw_depth_func(context, DW_COMPARE_LEQUAL);
        dw_blend_func(context, DW_FACTOR_SRC_ALPHA, DW_FACTOR_ONE_MINUS_SRC_ALPHA,
                      DW_FACTOR_SRC_ALPHA, DW_FACTOR_ONE_MINUS_SRC_ALPHA);
        dw_primitive_clear(context, DW_CLEAR_DEPTH);
        load_program();
        load_texture();
    }

    ~Scene() {
        dw_texture_free(context, texture_);
        dw_surface_free(context, color);
        dw_surface_free(context, depth);
        dw_context_destroy(context);
        pvl_device_close(device_);
        pvl_library_close();
    }

    // Covers the target with two triangles for each cell, and returns the number of vertices.
    uint32_t attach_grid(int columns, int rows) {
        std::vector<float> corners;
        for (int cell = 0; cell < columns * rows; ++cell) {
            for (const int corner : {0, 1, 2, 1, 3, 2}) {
                corners.push_back(static_cast<float>(cell % columns + corner % 2) / columns);
                corners.push_back(static_cast<float>(cell / columns + corner / 2) / rows);
            }
        }
        dw_vbo* vbo = dw_vbo_alloc(context, DW_VBO_PERSISTENT, corners.size() * sizeof(float));
        dw_vbo_cache_buffer(context, vbo, corners.data());
        const dw_vertex_attrib attrib{DW_VERTEX_FLOAT, 4,       2, 8,  0,
                                      DW_SWIZZLE_XYZW, nullptr, 0, vbo};
        const dw_vertex_attrib* records = &attrib;
        const int32_t input = 0;
        dw_primitive_attachvbos(context, 1, &records, &input);
        dw_vbo_free(context, vbo);
        return corners.size() / 2;
    }

    std::vector<uint32_t> texels;
    dw_context* context;
    dw_surface* color;
    dw_surface* depth;

private:
    void load_program() {
        char log[256];
        const auto compile = [&](int is_fragment, std::string_view source) {
            return __compile_shader_source(is_fragment, source.data(), source.size() + 1, log,
                                           sizeof log, nullptr);
        };
        glsl_shader_object* vertex = compile(0, kVertexShader);
        glsl_shader_object* fragment = compile(1, kFragmentShader);
        glsl_linker_data* linked = nullptr;
        __link_shaders(&linked, log, sizeof log, 0, 0, 0, 0, vertex, fragment, nullptr);
        dw_gpuprogram* program = dw_gpuprogram_alloc(context);
        dw_gpuprogram_setshaderbinary_and_linkerdata(context, program, linked);
        dw_gpuprogram_loadexecutable(context, program, 1);
        dw_gpuprogram_free(context, program);
        __free_linker_data(linked);
        __free_shader_object(vertex);
        __free_shader_object(fragment);
    }

    void load_texture() {
        std::ranges::generate(texels,
                              [seed = 1u]() mutable { return seed = seed * 1664525 + 1013904223; });
        texture_ = dw_texture_alloc(DW_TEXTURE_2D, 0);
        dw_texture_loadimage(context, texture_, dw_texture_get2dimage(texture_), 0,
                             DW_TEXEL_RGBA8888, kTextureSize, kTextureSize, 1, 4 * kTextureSize,
                             texels.data());
        dw_texture_setstate(texture_, DW_TEXSTATE_MAG_FILTER, DW_FILTER_LINEAR);
        dw_texture_setstate(texture_, DW_TEXSTATE_MIN_FILTER, DW_FILTER_LINEAR);
        const int32_t slot = 0;
        dw_gpuprogram_loadsamplers(context, 1, &slot, &texture_);
    }

    pvl_device_handle device_;
    dw_texture* texture_;
};

// What the quad does to each pixel, written out for this one case.
void plain_quad(const uint32_t* texels, uint32_t* pixels, uint16_t* depths) {
    const auto* texture = reinterpret_cast<const uint8_t*>(texels);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const float s = (x + 0.5f) / kWidth;
            const auto depth = static_cast<uint16_t>((0.5f + s / 4) * 65535 + 0.5f);
            if (depth > depths[y * kWidth + x]) continue;
            depths[y * kWidth + x] = depth;

            const float u = s * kTextureSize + 0.5f;
            const float v = (y + 0.5f) / kHeight * kTextureSize + 0.5f;
            const int right = static_cast<int>(u);
            const int below = static_cast<int>(v);
            const auto texel = [&](int column, int row, int channel) -> float {
                return texture[4 * ((row & (kTextureSize - 1)) * kTextureSize +
                                    (column & (kTextureSize - 1))) +
                               channel];
            };
            float source[4];
            for (int c = 0; c < 4; ++c) {
                const auto across = [&](int row) {
                    return texel(right - 1, row, c) +
                           (texel(right, row, c) - texel(right - 1, row, c)) * (u - right);
                };
                source[c] = across(below - 1) + (across(below) - across(below - 1)) * (v - below);
            }
            auto* pixel = reinterpret_cast<uint8_t*>(&pixels[y * kWidth + x]);
            const float alpha = source[3] / 255;
            for (int c = 0; c < 4; ++c) {
                pixel[c] = static_cast<uint8_t>(source[c] * alpha + pixel[c] * (1 - alpha) + 0.5f);
            }
        }
    }
}

// Runs the two by turns and compares their best times, which other work on the machine disturbs
// least.
template <class Work, class Reference>
void compare(benchmark::State& state, double limit, Work work, Reference reference) {
    const auto seconds = [](auto action) {
        const auto start = std::chrono::steady_clock::now();
        action();
        benchmark::ClobberMemory();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    double best = INFINITY;
    double best_reference = INFINITY;
    for (auto _ : state) {
        const double elapsed = seconds(work);
        state.SetIterationTime(elapsed);
        best = std::min(best, elapsed);
        best_reference = std::min(best_reference, seconds(reference));
    }
    state.counters["best_ms"] = best * 1000;
    state.counters["reference_ms"] = best_reference * 1000;
    state.counters["ratio"] = best / best_reference;
    state.counters["limit"] = limit;
    if (best > limit * best_reference) state.SkipWithError("over the limit");
}

void TexturedQuad(benchmark::State& state) {
    Scene scene;
    const uint32_t vertices = scene.attach_grid(1, 1);
    std::vector<uint32_t> pixels(kWidth * kHeight);
    std::vector<uint16_t> depths(kWidth * kHeight, UINT16_MAX);
    const auto draw = [&] { dw_primitive_drawarrays(scene.context, DW_TRIANGLES, 0, vertices); };
    const auto plain = [&] { plain_quad(scene.texels.data(), pixels.data(), depths.data()); };

    draw();
    plain();
    const auto* expected = reinterpret_cast<const uint8_t*>(pixels.data());
    if (!std::equal(expected, expected + 4 * pixels.size(),
                    static_cast<uint8_t*>(scene.color->memory.hostptr),
                    [](int a, int b) { return std::abs(a - b) <= 1; })) {
        return state.SkipWithError("the two pictures differ");
    }
    compare(state, kQuadLimit, draw, plain);
}
BENCHMARK(TexturedQuad)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);

void Clear(benchmark::State& state) {
    Scene scene;
    constexpr float kColor[] = {0.1f, 0.2f, 0.3f, 1};
    dw_clear_color(scene.context, kColor);
    compare(
        state, kClearLimit, [&] { dw_primitive_clear(scene.context, DW_CLEAR_COLOR); },
        [&] { std::memset(scene.color->memory.hostptr, 0x55, 4 * kWidth * kHeight); });
}
BENCHMARK(Clear)->Iterations(5000)->UseManualTime()->Unit(benchmark::kMillisecond);

void EightPixelTriangles(benchmark::State& state) {
    Scene scene;
    const uint32_t vertices = scene.attach_grid(kWidth / 4, kHeight / 4);
    for (auto _ : state) dw_primitive_drawarrays(scene.context, DW_TRIANGLES, 0, vertices);
    state.SetItemsProcessed(state.iterations() * vertices / 3);
}
BENCHMARK(EightPixelTriangles)->Unit(benchmark::kMillisecond);

void Blit(benchmark::State& state) {
    Scene scene;
    dw_surface* source = dw_surface_alloc(scene.context, DW_SURFACE_RGBA8888, kWidth, kHeight, 1);
    for (auto _ : state)
        dw_blt3d(scene.context, scene.color, 0, 0, kWidth, kHeight, source, 0, 0, kWidth, kHeight,
                 0);
    dw_surface_free(scene.context, source);
}
BENCHMARK(Blit)->Unit(benchmark::kMillisecond);

}  // namespace
