// The settings file, found where panelcfg looks for it at start-up and applied to the process's own
// record, which every library keeps a pointer to. Then each library works with what it says: a
// frame of each OpenGL ES version on a window, a 2D fill and blit, and a Direct3D Mobile draw.
#include <GLES/gl.h>

#include <cstdio>
#include <fstream>

#include "d3dmruntime.h"
#include "fuzzer.h"
#include "gles2_helpers.h"
#include "n2d.h"
#include "os/loader.h"
#include "settings_file.h"

namespace {

constexpr char kFileName[] = "varnel_panel.txt";

template <class Function>
Function* es1_entry(const char* name) {
    static const HMODULE module = LoadLibraryW(L"es1core.dll");
    return reinterpret_cast<Function*>(GetProcAddressA(module, name));
}
#define ES1(name) es1_entry<std::remove_pointer_t<decltype(&name)>>(#name)

struct Scene {
    // Taken before any file exists: the record as the libraries start with it.
    panel_settings defaults = (std::remove(kFileName), *get_panel_settings());
    k17::d3dm::Runtime runtime;
    k17::d3dm::Device device{runtime, {8, 8}};
    k17::d3dm::d3dm_handle vertices = device.make_vertices<float>(0, {0, 0, 0, 0, 1, 0, 1, 0, 0});
};

Scene& scene() {
    static Scene* const one = new Scene;
    return *one;
}

void draw_es2(const k17::test::EglSession& egl) {
    k17::test::clear_to({10, 20, 30, 40});
    k17::test::use_color_program({200, 100, 0, 255});
    k17::test::draw_quad();
    glDeleteProgram(k17::test::get_integer(GL_CURRENT_PROGRAM));
    egl.swap();
}

void draw_es1(const k17::test::EglSession& egl) {
    static constexpr GLfloat kCorners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    egl.make_current(egl.surface, egl.create_context(k17::test::Api::Es1));
    ES1(glClear)(GL_COLOR_BUFFER_BIT);
    ES1(glEnableClientState)(GL_VERTEX_ARRAY);
    ES1(glVertexPointer)(2, GL_FLOAT, 0, kCorners);
    ES1(glDrawArrays)(GL_TRIANGLE_STRIP, 0, 4);
    egl.swap();
}

void draw_2d() {
    n2d_context* context = nullptr;
    if (n2dCreateContext(&context) != N2D_STATUS_OK) return;
    n2d_surface* surfaces[2] = {};
    for (n2d_surface*& surface : surfaces) {
        n2d_surface_desc desc = {.format = N2D_FORMAT_RGB565, .width = 12, .height = 9};
        n2dSurfAlloc(context, &surface, &desc);
    }
    const n2d_rect area = {1, 1, 8, 6};
    n2dSetDstSurface(context, surfaces[0]);
    n2dSetDstRectangle(context, &area);
    n2dSetFgColor(context, 0xF800);
    n2dDrawRect(context, N2D_FILL_SOLID);
    n2dSetSrcSurface(context, surfaces[1]);
    n2dSetSrcRectangle(context, &area);
    n2dDrawBlit(context);
    n2dFinish(context, 0);
    for (n2d_surface* surface : surfaces) {
        if (surface) n2dSurfFree(context, surface);
    }
    n2dDestroyContext(context, 0);
}

void draw_d3dm() {
    using namespace k17::d3dm;
    Scene& s = scene();
    s.device.clear(0xFF102030)
        .add(VertexStreamRecord{0, s.vertices})
        .begin_scene()
        .add(DrawRecord{Primitive::Triangles, 0, 1})
        .end_scene();
    s.device.present().submit();
}

}  // namespace

std::vector<std::string> seeds() {
    return {
        "performance = ifh\nlog.pm4 1\r\ngmemSize=262144\nlog.sc_dev_shader_name sky\ntriJuice "
        "2\n2D.eglSwapMode idle\nuseSafeMode 0\n",
        "2D.eglSwapMode noidle\nenableFastClears 0\nbinning sw\nconvertTristrips on\n"
        "msaaSmoothing High\nvboDataAlignment dword\nnumBins_weight 0\nnumGroups_weight -1\n",
        "performance es11ifd\n2D.HwBlt 0\n2D.WaitTimestamp idle\nforceGmemSize 1\n"
        "gmemSize 0\nveboSetting 2147483647\nwaitForIdleAfterDraw 1\nfacenessCulling off\n",
    };
}

void try_input(std::string_view input) {
    Scene& s = scene();
    panel_settings& settings = *get_panel_settings();
    settings = s.defaults;
    std::ofstream(kFileName, std::ios::binary | std::ios::trunc) << input;
    // What get_panel_settings does once, at the first call of the process.
    panel_parse_file(&settings);
    std::remove(kFileName);

    {
        const k17::test::EglSession egl({.width = 8, .height = 6, .window = true});
        draw_es2(egl);
        draw_es1(egl);
    }
    draw_2d();
    draw_d3dm();
}
