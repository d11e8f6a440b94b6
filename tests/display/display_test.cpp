// Blits between bitmaps, windows and the screen.
#include "display.h"

#include <gmock/gmock.h>

#include <vector>

namespace {

using testing::ElementsAre;

// As DisplayReadPixels stores them.
constexpr uint32_t kBlack = 0xFF000000, kRed = 0xFF0000FF, kGreen = 0xFF00FF00, kBlue = 0xFFFF0000;

BITMAPINFO rgb565(int width, int height) {
    return {{sizeof(BITMAPINFOHEADER), width, height, 1, 16, BI_BITFIELDS}, {0xF800, 0x07E0, 0x1F}};
}

// Red and green first in memory, then blue and black.
constexpr uint16_t kPixels[] = {0xF800, 0x07E0, 0x001F, 0};

int draw(HWND window, RECT to, const BITMAPINFO& info) {
    const HDC dc = GetDC(window);
    const int rows = StretchDIBits(dc, to.left, to.top, to.right - to.left, to.bottom - to.top, 0,
                                   0, 2, 2, kPixels, &info, DIB_RGB_COLORS, SRCCOPY);
    ReleaseDC(window, dc);
    return rows;
}

std::vector<uint32_t> screen(int x, int y, int width, int height) {
    std::vector<uint32_t> pixels(width * height);
    EXPECT_TRUE(DisplayReadPixels(nullptr, x, y, width, height, pixels.data()));
    return pixels;
}

TEST(Display, BlitsHonourRowOrderAndStretch) {
    EXPECT_EQ(draw(nullptr, {0, 0, 2, 2}, rgb565(2, -2)), 2);
    EXPECT_THAT(screen(0, 0, 2, 2), ElementsAre(kRed, kGreen, kBlue, kBlack));
    draw(nullptr, {0, 0, 4, 2}, rgb565(2, 2));
    EXPECT_THAT(screen(0, 0, 4, 2),
                ElementsAre(kBlue, kBlue, kBlack, kBlack, kRed, kRed, kGreen, kGreen));
}

TEST(Display, WindowsOffsetAndClip) {
    const HWND window = DisplayCreateWindow(10, 20, 1, 2);
    draw(window, {0, 0, 2, 2}, rgb565(2, -2));
    EXPECT_THAT(screen(10, 20, 2, 2), ElementsAre(kRed, kBlack, kBlue, kBlack));

    ASSERT_TRUE(MoveWindow(window, -1, kScreenHeight - 1, 2, 2, FALSE));
    draw(window, {0, 0, 2, 2}, rgb565(2, -2));
    EXPECT_THAT(screen(0, kScreenHeight - 1, 2, 1), ElementsAre(kGreen, kBlack));

    ASSERT_TRUE(DestroyWindow(window));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(draw(window, {0, 0, 2, 2}, rgb565(2, -2)), 0);
}

TEST(Display, ScreenCanBeReadIntoABitmap) {
    draw(nullptr, {2, 0, 4, 2}, rgb565(2, -2));
    const BITMAPINFO info = rgb565(4, -1);
    void* bits = nullptr;
    const HDC dc = GetDC(nullptr), memory = CreateCompatibleDC(dc);
    const HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ previous = SelectObject(memory, bitmap);
    EXPECT_TRUE(BitBlt(memory, 1, 0, 99, 99, dc, 1, 0, SRCCOPY));
    const auto* pixels = static_cast<uint16_t*>(bits);
    EXPECT_THAT(std::vector(pixels, pixels + 4), ElementsAre(0, 0, 0xF800, 0x07E0));

    // Its rows are too short for the GPU.
    DisplayPixmapInfo pixmap;
    EXPECT_EQ(ExtEscape(memory, kEscapeDescribePixmap, 0, nullptr, sizeof pixmap, &pixmap), -1);
    EXPECT_EQ(SelectObject(memory, previous), bitmap);
    EXPECT_FALSE(DeleteDC(bitmap));
    EXPECT_TRUE(DeleteObject(bitmap) && DeleteDC(memory) && ReleaseDC(nullptr, dc));
}

}  // namespace
