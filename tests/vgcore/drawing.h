// Shorthand for OpenVG drawing in tests. Colours are 0xRRGGBBAA.
#pragma once

#include <VG/openvg.h>
#include <gtest/gtest.h>

#include <vector>

#include "egl_session.h"

inline constexpr VGuint kRed = 0xFF0000FF, kBlue = 0x0000FFFF, kWhite = 0xFFFFFFFF;

// The same colours as a window shows them.
inline constexpr k17::test::Rgba kShownRed = {255, 0, 0, 255}, kShownBlue = {0, 0, 255, 255},
                                 kShownWhite = {255, 255, 255, 255}, kShownBlack = {0, 0, 0, 255};

inline void fill(VGuint color, const std::vector<VGubyte>& segments,
                 const std::vector<float>& coordinates) {
    const VGPath path = vgCreatePath(VG_PATH_FORMAT_STANDARD, VG_PATH_DATATYPE_F, 1, 0, 0, 0,
                                     VG_PATH_CAPABILITY_ALL);
    const VGPaint paint = vgCreatePaint();
    vgAppendPathData(path, static_cast<VGint>(segments.size()), segments.data(),
                     coordinates.data());
    vgSetColor(paint, color);
    vgSetPaint(paint, VG_FILL_PATH);
    vgDestroyPaint(paint);
    vgDrawPath(path, VG_FILL_PATH);
    vgDestroyPath(path);
    EXPECT_EQ(vgGetError(), VG_NO_ERROR);
}

inline void fill_box(VGuint color, float x, float y, float width, float height) {
    fill(color, {VG_MOVE_TO_ABS, VG_HLINE_TO_REL, VG_VLINE_TO_REL, VG_HLINE_TO_ABS},
         {x, y, width, height, x});
}

inline VGuint pixel(int x, int y) {
    VGuint color = 0x12345678;
    vgReadPixels(&color, 4, VG_sRGBA_8888, x, y, 1, 1);
    return color;
}
