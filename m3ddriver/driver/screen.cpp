// Blits between a surface's memory and the screen.
#include "screen.h"

#include <cstring>

#include "display.h"
#include "formats.h"

namespace k17::d3dm {
namespace {

constexpr uint32_t kBitmapRowAlignment = 4;

bool is_screen_format(Format format) {
    return format == Format::A8R8G8B8 || format == Format::R5G6B5 || format == Format::A1R5G5B5 ||
           format == Format::A4R4G4B4;
}

BITMAPINFO top_down_bitmap(Format format, int32_t width, int32_t height) {
    const d3dm_format_info& info = format_info(format);
    return {.bmiHeader = {.biSize = sizeof(BITMAPINFOHEADER),
                          .biWidth = width,
                          .biHeight = -height,
                          .biPlanes = 1,
                          .biBitCount = static_cast<uint16_t>(info.bits),
                          .biCompression = BI_BITFIELDS,
                          .biClrUsed = 3},
            .bmiColors = {info.masks[0], info.masks[1], info.masks[2], 0}};
}

class ScreenContext {
public:
    ScreenContext() = default;
    ScreenContext(const ScreenContext&) = delete;
    ~ScreenContext() { ReleaseDC(nullptr, dc); }

    const HDC dc = GetDC(nullptr);
};

// A bitmap, selected into a memory context of its own.
class MemoryBitmap {
public:
    MemoryBitmap(HDC screen, const BITMAPINFO& info) : dc(CreateCompatibleDC(screen)) {
        bitmap_ = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (bitmap_) previous_ = SelectObject(dc, bitmap_);
    }
    MemoryBitmap(const MemoryBitmap&) = delete;
    ~MemoryBitmap() {
        if (previous_) SelectObject(dc, previous_);
        if (bitmap_) DeleteObject(bitmap_);
        DeleteDC(dc);
    }

    explicit operator bool() const { return previous_ != nullptr; }

    const HDC dc;
    void* bits = nullptr;

private:
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

}  // namespace

d3dm_result blit_to_screen(const d3dm_surface& source, const d3dm_rect& rect, int32_t x,
                           int32_t y) {
    if (!is_screen_format(source.format)) return E_FAIL;
    const ScreenContext screen;
    const auto blit = [&](const std::byte* bits, int32_t top, int32_t rows, int32_t screen_y) {
        const auto width = static_cast<int32_t>(source.pitch / bytes_per_pixel(source.format));
        const BITMAPINFO info = top_down_bitmap(source.format, width, top + rows);
        return StretchDIBits(screen.dc, x, screen_y, rect.width(), rows, rect.left, top,
                             rect.width(), rows, bits, &info, DIB_RGB_COLORS, SRCCOPY) != 0;
    };
    if (source.pitch % kBitmapRowAlignment == 0)
        return blit(source.memory, rect.top, rect.height(), y) ? S_OK : E_FAIL;

    // A bitmap cannot describe these rows, except one at a time.
    for (int32_t row = 0; row < rect.height(); ++row) {
        if (!blit(source.memory + source.offset_of(0, rect.top + row), 0, 1, y + row))
            return E_FAIL;
    }
    return S_OK;
}

d3dm_result read_screen(d3dm_surface& primary, const d3dm_rect& rect) {
    if (!is_screen_format(primary.format) || rect.empty()) return S_OK;
    const ScreenContext screen;
    const int width = GetDeviceCaps(screen.dc, HORZRES);
    const MemoryBitmap copy(screen.dc, top_down_bitmap(primary.format, width, rect.bottom));
    if (!copy || !BitBlt(copy.dc, rect.left, rect.top, rect.width(), rect.height(), screen.dc,
                         rect.left, rect.top, SRCCOPY)) {
        return E_FAIL;
    }

    const size_t pixel = bytes_per_pixel(primary.format);
    const auto* bits = static_cast<const std::byte*>(copy.bits);
    for (int32_t row = rect.top; row < rect.bottom; ++row) {
        std::memcpy(primary.memory + primary.offset_of(rect.left, row),
                    bits + (row * width + rect.left) * pixel, rect.width() * pixel);
    }
    return S_OK;
}

}  // namespace k17::d3dm
