// A home screen drawn with the 2D library: a gradient sky, a tiled floor, a fan of lines, and one
// sprite copied, stretched, turned, keyed and blended.
#include <cmath>
#include <vector>

#include "n2d.h"
#include "sample_support.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 480;
constexpr uint32_t kMagenta = 0x00FF00FF;

n2d_context* context;

void check(int32_t status) { sample::require(status == N2D_STATUS_OK, "a 2D call"); }

template <class Visit>
void for_each_pixel(n2d_surface* surface, const n2d_surface_desc& desc, Visit visit) {
    void* pixels;
    check(n2dSurfLock(context, surface, &pixels));
    for (int y = 0; y < desc.height; ++y) {
        for (int x = 0; x < desc.width; ++x)
            visit(x, y, static_cast<uint32_t*>(pixels)[y * desc.pitch / 4 + x]);
    }
    n2dSurfUnlock(context, surface);
}

n2d_surface* paint(int size, uint32_t (*color)(int x, int y)) {
    n2d_surface_desc desc = {.format = N2D_FORMAT_ARGB8888, .width = size, .height = size};
    n2d_surface* surface;
    check(n2dSurfAlloc(context, &surface, &desc));
    for_each_pixel(surface, desc, [&](int x, int y, uint32_t& pixel) { pixel = color(x, y); });
    return surface;
}

// A white arrow on an orange disc, in transparent magenta.
uint32_t badge(int x, int y) {
    const int across = std::abs(2 * x - 63);
    if (std::hypot(x - 31.5, y - 31.5) > 30) return kMagenta;
    const bool arrow = y > 10 && y < 52 && across < (y < 30 ? 2 * (y - 10) : 12);
    return arrow ? 0xFFFFFFFF : 0xFFF06000 + (y * 2 << 8);
}

uint32_t tile(int x, int y) {
    return x == 0 || y == 0 ? 0xFF203830 : (x < 20) == (y < 20) ? 0xFF3F8060 : 0xFF58A078;
}

void fill(n2d_rect rect, int mode) {
    check(n2dSetDstRectangle(context, &rect));
    check(n2dDrawRect(context, mode));
}

void blit(n2d_rect rect) {
    check(n2dSetDstRectangle(context, &rect));
    check(n2dDrawBlit(context));
}

void draw_background() {
    n2dSetFgColor(context, 0xFF102860);
    n2dSetBgColor(context, 0xFFF0B080);
    n2dSetGradientDirection(context, N2D_GRADIENT_DOWN);
    fill({0, 0, kWidth, 360}, N2D_FILL_GRADIENT);
    n2dSetBrushSurface(context, paint(40, tile), nullptr);
    fill({0, 360, kWidth, 120}, N2D_FILL_PATTERN);

    n2dSetFgColor(context, 0xFFFFF0B0);
    const n2d_point sun = {600, 359};
    for (int ray = 1; ray < 24; ++ray) {
        const double angle = ray * M_PI / 24;
        const n2d_point tip = {sun.x + static_cast<int>(190 * std::cos(angle)),
                               sun.y - static_cast<int>(190 * std::sin(angle))};
        check(n2dDrawLine(context, &sun, &tip, 0));
    }
    n2dSetFgColor(context, 0xFF282038);
    for (int house = 0; house < 10; ++house) {
        const int height = 40 + house * 47 % 90;
        fill({16 + house * 38, 360 - height, 32, height}, N2D_FILL_SOLID);
    }
}

void draw_badges() {
    n2dSetSrcSurface(context, paint(64, badge));
    blit({30, 30, 64, 64});
    n2dSetSrcColorkey(context, kMagenta, 1);
    for (int turn = 0; turn < 4; ++turn) {
        n2dSetSrcRotate(context, turn * 90);
        blit({120 + turn * 80, 30, 64, 64});
    }
    n2dSetSrcRotate(context, 0);
    n2dSetSrcColorkey(context, 0, 0);
    n2dSetBlendMode(context, N2D_BLEND_SOURCE_OVER);
    for (int step = 0; step < 4; ++step) {
        n2dSetGlobalAlpha(context, 255 - step * 55);
        blit({60 + step * 120, 300, 128, 128});
    }
}

}  // namespace

int main(int argc, char** argv) {
    check(n2dCreateContext(&context));
    n2d_surface_desc desc = {.format = N2D_FORMAT_ARGB8888, .width = kWidth, .height = kHeight};
    n2d_surface* screen;
    check(n2dSurfAlloc(context, &screen, &desc));
    n2dSetDstSurface(context, screen);
    draw_background();
    draw_badges();
    check(n2dFinish(context, 0));

    std::vector<uint32_t> frame;
    for_each_pixel(screen, desc, [&](int, int, uint32_t pixel) { frame.push_back(pixel); });
    sample::write_png(sample::output_folder(argc, argv), "blit_scene", kWidth, kHeight, frame);
    check(n2dDestroyContext(context, 0));
}
