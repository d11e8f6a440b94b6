// A context on an open device, with the few things that every test of the back end needs.
#pragma once

#include <gmock/gmock.h>

#include <array>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "drawmill.h"
#include "glslfront.h"
#include "k17/panel_settings.h"

namespace k17::test {

// Pixels of an RGBA8888 surface.
inline constexpr uint32_t kBlack = 0xFF000000;
inline constexpr uint32_t kRed = 0xFF0000FF;
inline constexpr uint32_t kGreen = 0xFF00FF00;
inline constexpr uint32_t kBlue = 0xFFFF0000;
inline constexpr uint32_t kWhite = 0xFFFFFFFF;

using Words = std::vector<uint32_t>;
using Linked = std::unique_ptr<glsl_linker_data, decltype(&__free_linker_data)>;

// `at` runs from 0 to 1 across the viewport.
inline const std::string kPassCorner =
    "attribute vec4 corner; varying vec2 at;"
    "void main() { at = corner.xy * 0.5 + 0.5; gl_Position = corner; }";

inline std::string painting(const std::string& color, const std::string& declarations = "") {
    return "precision highp float; varying vec2 at;" + declarations +
           "void main() { gl_FragColor = " + color + "; }";
}

class Backend : public testing::Test {
protected:
    Backend() {
        pvl_library_open(0);
        device = pvl_device_open(PVL_DEVICE_3D, 0);
        context = dw_context_create(device, &settings, &context_id);
    }

    ~Backend() override {
        for (dw_texture* texture : textures_) dw_texture_free(context, texture);
        for (dw_surface* surface : surfaces_) dw_surface_free(context, surface);
        for (dw_vbo* buffer : buffers_) dw_vbo_free(context, buffer);
        for (pvl_memdesc& block : memory_) pvl_memory_free(&block);
        dw_context_destroy(context);
        pvl_device_close(device);
        pvl_library_close();
    }

    // What these four make lives as long as the test.
    dw_surface* surface(int format, int width, int height) {
        return surfaces_.emplace_back(dw_surface_alloc(context, format, width, height, 1));
    }
    dw_texture* texture(int kind = DW_TEXTURE_2D) {
        return textures_.emplace_back(dw_texture_alloc(kind, 0));
    }
    pvl_memdesc& memory(uint32_t size) {
        EXPECT_EQ(dw_allocate_graphics_memory(context, size, &memory_.emplace_back()), DW_OK);
        return memory_.back();
    }
    template <class T>
    dw_vbo* buffer(const std::vector<T>& contents) {
        dw_vbo* vbo = buffers_.emplace_back(
            dw_vbo_alloc(context, DW_VBO_PERSISTENT, contents.size() * sizeof(T)));
        EXPECT_EQ(dw_vbo_cache_buffer(context, vbo, contents.data()), DW_OK);
        return vbo;
    }

    // Draws into `color` from now on, through a viewport of its size.
    void draw_into(dw_surface* color, int orientation = DW_ORIENTATION_OFFSCREEN,
                   dw_surface* depth = nullptr, dw_surface* multisample = nullptr) {
        target = color;
        EXPECT_EQ(dw_context_setrendertargets(context, color, depth, multisample), DW_OK);
        dw_viewport(context, orientation, 0, 0, color->width, color->height);
    }

    // The target as RGBA, with rows as they lie in memory.
    Words picture() const {
        Words words(target->width * target->height);
        EXPECT_EQ(dw_surface_read(context, DW_READ_PIXELS, target, words.data(), 0, 0, 0,
                                  target->width, target->height, 0, 0),
                  DW_OK);
        return words;
    }

    void clear(float red, float green, float blue, float alpha = 1) {
        dw_clear_color(context, std::array{red, green, blue, alpha}.data());
        dw_primitive_clear(context, DW_CLEAR_COLOR);
    }

    static Linked link(const std::string& vertex_source, const std::string& fragment_source) {
        char log[256];
        const auto compile = [&](int is_fragment, const std::string& source) {
            auto* shader = __compile_shader_source(is_fragment, source.c_str(), source.size() + 1,
                                                   log, sizeof log, nullptr);
            EXPECT_TRUE(shader) << log;
            return std::unique_ptr<glsl_shader_object, decltype(&__free_shader_object)>(
                shader, __free_shader_object);
        };
        glsl_linker_data* linked = nullptr;
        EXPECT_EQ(
            __link_shaders(&linked, log, sizeof log, 0, 0, 0, 0, compile(0, vertex_source).get(),
                           compile(1, fragment_source).get(), nullptr),
            0)
            << log;
        return {linked, __free_linker_data};
    }

    // The program object is gone again before anything is drawn.
    void use(const Linked& linked) {
        dw_gpuprogram* program = dw_gpuprogram_alloc(context);
        EXPECT_EQ(dw_gpuprogram_setshaderbinary_and_linkerdata(context, program, linked.get()),
                  DW_OK);
        EXPECT_EQ(dw_gpuprogram_loadexecutable(context, program, 1), DW_OK);
        dw_gpuprogram_free(context, program);
    }
    void paint(const std::string& color, const std::string& declarations = "") {
        use(link(kPassCorner, painting(color, declarations)));
    }

    static dw_vertex_attrib floats(dw_vbo* vbo, int components, int stride, uintptr_t offset = 0) {
        return {DW_VERTEX_FLOAT, 4, components, stride, 0, DW_SWIZZLE_XYZW, nullptr, offset, vbo};
    }

    void attach(const std::vector<dw_vertex_attrib>& records, const std::vector<int32_t>& inputs) {
        std::vector<const dw_vertex_attrib*> list;
        for (const dw_vertex_attrib& record : records) list.push_back(&record);
        EXPECT_EQ(dw_primitive_attachvbos(context, list.size(), list.data(), inputs.data()), DW_OK);
    }

    // A counter-clockwise strip of two triangles, in clip coordinates.
    void draw_box(float left = -1, float bottom = -1, float right = 1, float top = 1, float z = 0) {
        attach({floats(buffer(std::vector{left, bottom, z, right, bottom, z, left, top, z, right,
                                          top, z}),
                       3, 12)},
               {0});
        EXPECT_EQ(dw_primitive_drawarrays(context, DW_TRIANGLE_STRIP, 0, 4), DW_OK);
    }

    int32_t load(dw_texture* texture, dw_image* image, int level, int width, int height,
                 const Words& texels) {
        return dw_texture_loadimage(context, texture, image, level, DW_TEXEL_RGBA8888, width,
                                    height, texels.size() / (width * height), 4 * width,
                                    texels.data());
    }

    void bind(dw_texture* texture, int32_t slot = 0) {
        EXPECT_EQ(dw_gpuprogram_loadsamplers(context, 1, &slot, &texture), DW_OK);
    }

    panel_settings settings{};
    pvl_device_handle device;
    uint32_t context_id = 0;
    dw_context* context;
    dw_surface* target = nullptr;

private:
    std::vector<dw_texture*> textures_;
    std::vector<dw_surface*> surfaces_;
    std::vector<dw_vbo*> buffers_;
    std::deque<pvl_memdesc> memory_;
};

}  // namespace k17::test
