// What the engine draws, judged by areas and pixel values.
#include <gmock/gmock.h>

#include <cmath>

#include "drawing.h"

namespace {

using namespace k17::test;

class Engine : public testing::Test {
protected:
    // In pixels, by alpha.
    static double covered_area() {
        std::vector<VGubyte> alphas(64 * 64);
        vgReadPixels(alphas.data(), 64, VG_A_8, 0, 0, 64, 64);
        vgClear(0, 0, 64, 64);
        double area = 0;
        for (const VGubyte alpha : alphas) area += alpha / 255.0;
        return area;
    }

    EglSession session{{.api = Api::OpenVg}};
};

TEST_F(Engine, SegmentsEncloseTheirArea) {
    const struct {
        std::vector<VGubyte> segments;
        std::vector<float> coordinates;
        double area;
    } cases[] = {
        {{VG_LINE_TO_REL, VG_LINE_TO_REL, VG_CLOSE_PATH}, {20, 0, -5, 11}, 110},
        // A parabola encloses two thirds of its control triangle, this cubic three fifths of its
        // box.
        {{VG_QUAD_TO_REL}, {10, 30, 20, 0}, 200},
        {{VG_QUAD_TO_REL, VG_SQUAD_TO_REL}, {5, 30, 10, 0, 10, 0}, 200},
        {{VG_CUBIC_TO_REL, VG_SCUBIC_TO_REL}, {0, 20, 10, 20, 10, 0, 10, -20, 10, 0}, 240},
        {{VG_SCCWARC_TO_REL}, {10, 10, 0, 10, 10}, 25 * M_PI - 50},
        {{VG_LCWARC_TO_REL}, {10, 10, 0, 10, 10}, 75 * M_PI + 50},
        // Too small a radius grows; the first radius of an ellipse turned by 90 degrees is its
        // height.
        {{VG_SCWARC_TO_REL}, {2, 1, 90, 20, 0}, 100 * M_PI},
    };
    vgTranslate(30, 30);
    for (const auto& row : cases) {
        fill(kRed, row.segments, row.coordinates);
        EXPECT_NEAR(covered_area(), row.area, row.area * 0.015) << int{row.segments[0]};
    }
    fill(kRed, {VG_SCCWARC_TO_REL}, {10, 10, 0, 20, 0});
    EXPECT_EQ(pixel(40, 25), kRed) << "counterclockwise from left to right passes below";
}

TEST_F(Engine, FillRulesMatricesAndScissors) {
    const auto nested = [] {
        fill(kRed,
             {VG_HLINE_TO_ABS, VG_VLINE_TO_ABS, VG_HLINE_TO_ABS, VG_MOVE_TO_ABS, VG_HLINE_TO_ABS,
              VG_VLINE_TO_ABS, VG_HLINE_TO_ABS},
             {10, 10, 0, 2, 2, 6, 6, 2});
    };
    nested();
    EXPECT_EQ(covered_area(), 100 - 16);
    vgSeti(VG_FILL_RULE, VG_NON_ZERO);
    vgTranslate(40, 8);
    vgRotate(90);
    vgScale(2, 1);
    nested();
    EXPECT_THAT((std::array{pixel(30, 8), pixel(39, 27), pixel(40, 8), pixel(30, 28)}),
                testing::ElementsAre(kRed, kRed, 0, 0));
    EXPECT_EQ(covered_area(), 200);

    const VGint rects[] = {0, 0, 33, 10, 38, 20, 9, 1};
    vgSetiv(VG_SCISSOR_RECTS, 8, rects);
    vgSeti(VG_SCISSORING, VG_TRUE);
    nested();
    EXPECT_EQ(covered_area(), 3 * 2 + 2);
    fill_box(kRed, NAN, -1e30f, INFINITY, 3e38f);
}

TEST_F(Engine, BlendsByAlphaAndCoverage) {
    fill_box(kBlue, 0, 0, 8, 1);
    fill_box(0xFF000033, 0, 0, 1, 1);
    fill_box(kRed, 1, 0, 1.2f, 1);
    vgSeti(VG_RENDERING_QUALITY, VG_RENDERING_QUALITY_NONANTIALIASED);
    vgSeti(VG_BLEND_MODE, VG_BLEND_SRC);
    fill_box(0xFF000033, 3.4f, 0, 1, 1);
    EXPECT_THAT((std::array{pixel(0, 0), pixel(1, 0), pixel(2, 0), pixel(3, 0), pixel(4, 0)}),
                testing::ElementsAre(0x3300CCFFu, kRed, 0x3300CCFFu, 0xFF000033u, kBlue));
}

TEST_F(Engine, ConvertsBetweenImageFormats) {
    const std::pair<VGImageFormat, VGuint> cases[] = {{VG_sRGBA_8888, 0xFF660033},
                                                      {VG_sARGB_8888, 0x33FF6600},
                                                      {VG_sBGRA_8888, 0x0066FF33},
                                                      {VG_sABGR_8888_PRE, 0x33001433},
                                                      {VG_sXBGR_8888, 0x0066FF},
                                                      {VG_sRGB_565, 0xFB20},
                                                      {VG_sARGB_1555, 0x7D80},
                                                      {VG_sABGR_4444, 0x306F},
                                                      {VG_lRGBA_8888, 0xFF220033},
                                                      {VG_lL_8, 78},
                                                      {VG_A_8, 0x33}};
    const VGuint orange = 0xFF660033;
    for (const auto& [format, expected] : cases) {
        const VGImage image = vgCreateImage(format, 2, 2, VG_IMAGE_QUALITY_BETTER);
        vgImageSubData(image, &orange, 4, VG_sRGBA_8888, 1, 1, 1, 1);
        VGuint stored = 0;
        vgGetImageSubData(image, &stored, 4, format, 1, 1, 1, 1);
        EXPECT_EQ(stored, expected) << format;
        EXPECT_EQ(vgGetParameteri(image, VG_IMAGE_FORMAT), format);
    }
}

TEST_F(Engine, TransfersAreClippedToBothSides) {
    const VGuint colors[] = {1, 2, 3, 4};
    vgWritePixels(colors + 2, -8, VG_sRGBA_8888, 63, 0, 2, 2);
    const VGImage image = vgCreateImage(VG_sRGBA_8888, 2, 2, VG_IMAGE_QUALITY_BETTER);
    vgGetPixels(image, 0, 0, 63, 0, INT32_MAX, INT32_MAX);
    vgSetPixels(4, 5, image, -1, 1, 9, 9);
    VGuint row[] = {9, 9, 9};
    vgReadPixels(row, 12, VG_sRGBA_8888, 62, 0, 3, 1);
    EXPECT_THAT(row, testing::ElementsAre(0, 3, 9));
    EXPECT_EQ(pixel(5, 5), 1u);
}

TEST_F(Engine, KeepsTheFirstErrorAndChangesNothing) {
    const VGPath path = vgCreatePath(VG_PATH_FORMAT_STANDARD, VG_PATH_DATATYPE_S_8, 1, 0, 0, 0, 0);
    const VGubyte close = VG_CLOSE_PATH;
    const std::pair<std::function<void()>, VGErrorCode> cases[] = {
        {[] { vgSeti(VG_FILL_RULE, 7); }, VG_ILLEGAL_ARGUMENT_ERROR},
        {[] { vgGeti(VG_CLEAR_COLOR); }, VG_ILLEGAL_ARGUMENT_ERROR},
        {[] { vgClear(0, 0, 0, 1); }, VG_ILLEGAL_ARGUMENT_ERROR},
        {[] { vgCreateImage(VG_BW_1, 1, 1, VG_IMAGE_QUALITY_NONANTIALIASED); },
         VG_UNSUPPORTED_IMAGE_FORMAT_ERROR},
        {[&] { vgDestroyImage(path); }, VG_BAD_HANDLE_ERROR},
        {[&] { vgAppendPathData(path, 1, &close, &close); }, VG_PATH_CAPABILITY_ERROR},
        {[&] { vgDrawPath(path, VG_STROKE_PATH); }, VG_ILLEGAL_ARGUMENT_ERROR}};
    // Only the standard path format exists; a second error must not replace the first.
    constexpr VGint kUnknownPathFormat = VG_PATH_FORMAT_STANDARD + 1;
    for (const auto& [call, error] : cases) {
        call();
        vgCreatePath(kUnknownPathFormat, VG_PATH_DATATYPE_F, 1, 0, 0, 0, 0);
        EXPECT_EQ(vgGetError(), error);
    }
    EXPECT_EQ(vgGeti(VG_FILL_RULE), VG_EVEN_ODD);
    EXPECT_EQ(vgGetParameteri(path, VG_PATH_NUM_SEGMENTS), 0);
    EXPECT_EQ(vgGetError(), VG_NO_ERROR);
}

}  // namespace
