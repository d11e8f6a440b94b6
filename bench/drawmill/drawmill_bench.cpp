// A full-screen quad and a clear, each beside the plain code that sets its limit; and the rates of
// small triangles and of a blit.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "drawmill.h"
#include "glslfront.h"
#include "seconds_for.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 480;
constexpr int kTextureSize = 256;
// The textured quad overhangs the screen to sides of powers of two, so that its texture
// coordinates at the pixel centres are exact and a plain loop can reproduce them.
constexpr int kQuadWidth = 1024;
constexpr int kQuadHeight = 512;

constexpr double kQuadLimit = 4;
constexpr double kHoistedQuadLimit = 4;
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

// What the quad does to each pixel, written out plainly for this one case in the GPU's arithmetic:
// texels filtered as stored, from 0 to 255, and divided once; blended and rounded as the merge
// does. The two pictures, and the two depth buffers, must agree exactly.
void plain_quad(const uint32_t* texels, uint32_t* pixels, uint16_t* depths) {
    constexpr int kLastTexel = kTextureSize - 1;
    constexpr float kSteps = 255;
    for (int y = 0; y < kHeight; ++y) {
        const float row_at = (y + 0.5f) / kQuadHeight * kTextureSize + 0.5f;
        const int below = static_cast<int>(row_at);
        const float down = row_at - static_cast<float>(below);
        const uint32_t* upper = texels + ((below - 1) & kLastTexel) * kTextureSize;
        const uint32_t* lower = texels + (below & kLastTexel) * kTextureSize;
        for (int x = 0; x < kWidth; ++x) {
            const float s = (x + 0.5f) / kQuadWidth;
            const auto depth = static_cast<uint16_t>((0.5 + s / 4.0) * 65535 + 0.5);
            uint16_t& stored_depth = depths[y * kWidth + x];
            if (depth > stored_depth) continue;
            stored_depth = depth;

            const float column_at = s * kTextureSize + 0.5f;
            const int right = static_cast<int>(column_at);
            const float across = column_at - static_cast<float>(right);
            const int left_column = (right - 1) & kLastTexel;
            const int right_column = right & kLastTexel;
            const uint32_t corners[] = {upper[left_column], upper[right_column], lower[left_column],
                                        lower[right_column]};
            float source[4];
#pragma GCC unroll 4
            for (int c = 0; c < 4; ++c) {
                const auto channel = [&](int corner) {
                    return static_cast<float>(corners[corner] >> (8 * c) & 0xFF);
                };
                const float top = channel(0) + (channel(1) - channel(0)) * across;
                const float bottom = channel(2) + (channel(3) - channel(2)) * across;
                source[c] = (top + (bottom - top) * down) / kSteps;
            }
            uint32_t& pixel = pixels[y * kWidth + x];
            const float alpha = source[3];
            uint32_t blended = 0;
#pragma GCC unroll 4
            for (int c = 0; c < 4; ++c) {
                const float stored = static_cast<float>(pixel >> (8 * c) & 0xFF) / kSteps;
                // The shares add up to 1 within rounding, which the conversion absorbs as the
                // GPU's clamp would.
                const float sum = source[c] * alpha + stored * (1.0f - alpha);
                blended |= static_cast<uint32_t>(sum * kSteps + 0.5f) << (8 * c);
            }
            pixel = blended;
        }
    }
}

// The same quad with the work that depends only on the column or only on the row done once for
// each, before the pixels: what a pixel loop cannot do without, and so the tighter limit.
class HoistedQuad {
public:
    HoistedQuad() {
        for (int x = 0; x < kWidth; ++x) {
            const float s = (x + 0.5f) / kQuadWidth;
            const float column_at = s * kTextureSize + 0.5f;
            const int right = static_cast<int>(column_at);
            columns_[x] = {static_cast<uint16_t>((0.5 + s / 4.0) * 65535 + 0.5),
                           static_cast<uint16_t>((right - 1) & kLastTexel),
                           static_cast<uint16_t>(right & kLastTexel),
                           column_at - static_cast<float>(right)};
        }
        for (int y = 0; y < kHeight; ++y) {
            const float row_at = (y + 0.5f) / kQuadHeight * kTextureSize + 0.5f;
            const int below = static_cast<int>(row_at);
            rows_[y] = {static_cast<uint32_t>(((below - 1) & kLastTexel) * kTextureSize),
                        static_cast<uint32_t>((below & kLastTexel) * kTextureSize),
                        row_at - static_cast<float>(below)};
        }
    }

    void draw(const uint32_t* texels, uint32_t* pixels, uint16_t* depths) const {
        constexpr float kSteps = 255;
        for (int y = 0; y < kHeight; ++y) {
            const Row& row = rows_[y];
            const uint32_t* upper = texels + row.upper;
            const uint32_t* lower = texels + row.lower;
            uint32_t* pixel_row = pixels + y * kWidth;
            uint16_t* depth_row = depths + y * kWidth;
            for (int x = 0; x < kWidth; ++x) {
                const Column& column = columns_[x];
                if (column.depth > depth_row[x]) continue;
                depth_row[x] = column.depth;
                const uint32_t corners[] = {upper[column.left], upper[column.right],
                                            lower[column.left], lower[column.right]};
                float source[4];
#pragma GCC unroll 4
                for (int c = 0; c < 4; ++c) {
                    const auto channel = [&](int corner) {
                        return static_cast<float>(corners[corner] >> (8 * c) & 0xFF);
                    };
                    const float top = channel(0) + (channel(1) - channel(0)) * column.across;
                    const float bottom = channel(2) + (channel(3) - channel(2)) * column.across;
                    source[c] = (top + (bottom - top) * row.down) / kSteps;
                }
                const float alpha = source[3];
                uint32_t blended = 0;
#pragma GCC unroll 4
                for (int c = 0; c < 4; ++c) {
                    const float stored =
                        static_cast<float>(pixel_row[x] >> (8 * c) & 0xFF) / kSteps;
                    const float sum = source[c] * alpha + stored * (1.0f - alpha);
                    blended |= static_cast<uint32_t>(sum * kSteps + 0.5f) << (8 * c);
                }
                pixel_row[x] = blended;
            }
        }
    }

private:
    static constexpr int kLastTexel = kTextureSize - 1;
    struct Column {
        uint16_t depth;
        uint16_t left;
        uint16_t right;
        float across;
    };
    struct Row {
        uint32_t upper;  // offsets of the two texel rows
        uint32_t lower;
        float down;
    };
    std::array<Column, kWidth> columns_;
    std::array<Row, kHeight> rows_;
};

// Runs the two by turns and compares their best times, which other work on the machine disturbs
// least.
template <class Work, class Reference>
void compare(benchmark::State& state, double limit, Work work, Reference reference) {
    const auto [best, best_reference] = k17::bench::best_by_turns(
        state, limit, [](auto action) { return k17::bench::seconds_for(action); }, work, reference);
    state.counters["best_ms"] = best * 1000;
    state.counters["reference_ms"] = best_reference * 1000;
}

// Draws the quad once beside `plain`, which must give the same colours and depths.
template <class Plain>
void quad_against(benchmark::State& state, double limit, Plain plain_quad) {
    Scene scene;
    const uint32_t vertices = scene.attach_grid(1, 1);
    dw_viewport(scene.context, DW_ORIENTATION_OFFSCREEN, 0, 0, kQuadWidth, kQuadHeight);
    std::vector<uint32_t> pixels(kWidth * kHeight);
    std::vector<uint16_t> depths(kWidth * kHeight, UINT16_MAX);
    const auto draw = [&] { dw_primitive_drawarrays(scene.context, DW_TRIANGLES, 0, vertices); };
    const auto plain = [&] { plain_quad(scene.texels.data(), pixels.data(), depths.data()); };

    // Twice, so that the second blends onto the first and passes the depth test at equal depths.
    for (int pass = 0; pass < 2; ++pass) {
        draw();
        plain();
        const auto* drawn = static_cast<const uint32_t*>(scene.color->memory.hostptr);
        const auto* tested = static_cast<const uint16_t*>(scene.depth->memory.hostptr);
        if (!std::equal(pixels.begin(), pixels.end(), drawn) ||
            !std::equal(depths.begin(), depths.end(), tested)) {
            return state.SkipWithError("the two pictures differ");
        }
    }
    compare(state, limit, draw, plain);
}

void TexturedQuad(benchmark::State& state) { quad_against(state, kQuadLimit, plain_quad); }
BENCHMARK(TexturedQuad)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);

void TexturedQuadAgainstHoistedLoop(benchmark::State& state) {
    const HoistedQuad hoisted;
    quad_against(state, kHoistedQuadLimit,
                 [&](const uint32_t* texels, uint32_t* pixels, uint16_t* depths) {
                     hoisted.draw(texels, pixels, depths);
                 });
}
BENCHMARK(TexturedQuadAgainstHoistedLoop)
    ->Iterations(40)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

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
