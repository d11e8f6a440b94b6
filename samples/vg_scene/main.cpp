// A flower and some stars, filled with OpenVG paths under changing matrices.
#include <VG/openvg.h>

#include <cmath>
#include <vector>

#include "sample_support.h"
#include "sample_window.h"

namespace {

VGPath make_path(const std::vector<VGubyte>& segments, const std::vector<VGfloat>& coordinates) {
    const VGPath path = vgCreatePath(VG_PATH_FORMAT_STANDARD, VG_PATH_DATATYPE_F, 1, 0, 0, 0,
                                     VG_PATH_CAPABILITY_ALL);
    vgAppendPathData(path, static_cast<VGint>(segments.size()), segments.data(),
                     coordinates.data());
    return path;
}

// Drawn in one stroke, so that the fill rule decides its middle.
VGPath make_star() {
    std::vector<VGfloat> corners;
    for (int i = 0; i < 5; ++i) {
        const float angle = 0.8f * static_cast<float>(M_PI * i);
        corners.insert(corners.end(), {std::sin(angle), std::cos(angle)});
    }
    return make_path(
        {VG_MOVE_TO_ABS, VG_LINE_TO_ABS, VG_LINE_TO_ABS, VG_LINE_TO_ABS, VG_LINE_TO_ABS}, corners);
}

void draw(VGPath path, VGuint color, float x, float y, float size, float degrees = 0) {
    const VGPaint paint = vgCreatePaint();
    vgSetColor(paint, color);
    vgSetPaint(paint, VG_FILL_PATH);
    vgLoadIdentity();
    vgTranslate(x, y);
    vgRotate(degrees);
    vgScale(size, size);
    vgDrawPath(path, VG_FILL_PATH);
    vgDestroyPaint(paint);
}

}  // namespace

int main(int argc, char** argv) {
    sample::Window window(sample::Api::OpenVg);
    const VGfloat night[] = {0.08f, 0.10f, 0.22f, 1};
    vgSetfv(VG_CLEAR_COLOR, 4, night);
    vgClear(0, 0, window.width(), window.height());

    const VGPath hills =
        make_path({VG_VLINE_TO_ABS, VG_QUAD_TO_ABS, VG_SQUAD_TO_ABS, VG_VLINE_TO_ABS},
                  {90, 200, 190, 400, 100, 800, 130, 0});
    const VGPath petal = make_path({VG_CUBIC_TO_ABS, VG_SCUBIC_TO_ABS},
                                   {0.4f, 0.3f, 1, 0.3f, 1, 0, 0.4f, -0.3f, 0, 0});
    const VGPath disc = make_path({VG_MOVE_TO_ABS, VG_SCCWARC_TO_ABS, VG_SCCWARC_TO_ABS},
                                  {1, 0, 1, 1, 0, -1, 0, 1, 1, 0, 1, 0});
    const VGPath star = make_star();

    draw(hills, 0x2E7D4FFF, 0, 0, 1);
    for (int i = 0; i < 12; ++i)
        draw(petal, i % 2 ? 0xFF5C8AB0 : 0xFFB347B0, 250, 270, 170, 30.0f * i);
    draw(disc, 0xFFF3B0FF, 250, 270, 36);
    draw(star, 0xFFE066FF, 570, 350, 80, 12);
    vgSeti(VG_FILL_RULE, VG_NON_ZERO);
    draw(star, 0x8FD3FFFF, 690, 230, 60, -20);

    sample::require(vgGetError() == VG_NO_ERROR, "drawing");
    window.swap();
    window.save(sample::output_folder(argc, argv), "vg_scene");
}
