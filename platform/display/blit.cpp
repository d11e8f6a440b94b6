// Copies between the screen, windows and bitmaps, converting pixels on the way.
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "desktop.h"

namespace k17::display {
namespace {

constexpr PixelLayout kScreenLayout{4, kMasks888};
constexpr PixelLayout kRgbaLayout{4, {0xFF, 0xFF00, 0xFF0000}};
constexpr int kRgbaAlphaByte = 3;

// The highest level of a channel that blits convert: its mask, shifted down to bit 0, is at most
// this.
constexpr uint32_t kTopLevel = 0xFF;

struct Area {
    int x, y, width, height;
};

// Pixels with the coordinate system of one device context.
struct Canvas {
    bool contains(int64_t x, int64_t y) const {
        return x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
    }
    uint8_t* at(int x, int y) const {
        return top_left + ptrdiff_t{y + origin_y} * pitch + ptrdiff_t{x + origin_x} * layout.bytes;
    }

    uint8_t* top_left;
    int pitch;  // negative when the bottom row comes first
    PixelLayout layout;
    RECT clip;
    int origin_x = 0;
    int origin_y = 0;
};

Canvas bitmap_canvas(void* bits, const BITMAPINFOHEADER& header, int pitch, PixelLayout layout) {
    const int height = std::abs(header.biHeight);
    auto* first_row = static_cast<uint8_t*>(bits);
    const RECT all{0, 0, header.biWidth, height};
    if (header.biHeight < 0) return {first_row, pitch, layout, all};
    return {first_row + ptrdiff_t{height - 1} * pitch, -pitch, layout, all};
}

std::optional<Canvas> window_canvas(Desktop& desktop, HWND handle) {
    static constexpr Window kWholeScreen{0, 0, kScreenWidth, kScreenHeight};
    const Window* window = handle ? desktop.find<Window>(handle) : &kWholeScreen;
    if (!window) return std::nullopt;
    const RECT visible{std::max(0, -window->x), std::max(0, -window->y),
                       std::min(window->width, kScreenWidth - window->x),
                       std::min(window->height, kScreenHeight - window->y)};
    return Canvas{reinterpret_cast<uint8_t*>(desktop.screen()),
                  kScreenWidth * kScreenLayout.bytes,
                  kScreenLayout,
                  visible,
                  window->x,
                  window->y};
}

std::optional<Canvas> context_canvas(Desktop& desktop, HDC dc) {
    const DeviceContext* context = desktop.find<DeviceContext>(dc);
    if (!context) return std::nullopt;
    if (!context->in_memory) return window_canvas(desktop, context->window);
    const Bitmap* bitmap = desktop.find<Bitmap>(context->bitmap);
    if (!bitmap) return std::nullopt;
    return bitmap_canvas(bitmap->bits, bitmap->header, bitmap->pitch, bitmap->layout);
}

bool is_convertible(const PixelLayout& layout) {
    return std::ranges::all_of(layout.masks, [](uint32_t mask) {
        return mask != 0 && mask >> std::countr_zero(mask) <= kTopLevel;
    });
}

// Moves each channel to its place in another layout, rounding to the nearest level.
class Converter {
public:
    Converter(const PixelLayout& from, const PixelLayout& to) {
        for (size_t i = 0; i < channels_.size(); ++i) {
            Channel& channel = channels_[i];
            channel.shift = std::countr_zero(from.masks[i]);
            channel.top = from.masks[i] >> channel.shift;
            const int target_shift = std::countr_zero(to.masks[i]);
            const uint32_t target_top = to.masks[i] >> target_shift;
            for (uint32_t level = 0; level <= channel.top; ++level)
                channel.placed[level] = (level * target_top + channel.top / 2) / channel.top
                                        << target_shift;
        }
    }

    uint32_t operator()(uint32_t pixel) const {
        const auto place = [pixel](const Channel& c) { return c.placed[pixel >> c.shift & c.top]; };
        return place(channels_[0]) | place(channels_[1]) | place(channels_[2]);
    }

private:
    struct Channel {
        int shift;
        uint32_t top;
        uint32_t placed[kTopLevel + 1];
    };
    std::array<Channel, 3> channels_;
};

// Copies of a constant size become single loads and stores.
void copy_pixel(void* to, const void* from, int bytes) {
    if (bytes == 4)
        std::memcpy(to, from, 4);
    else if (bytes == 2)
        std::memcpy(to, from, 2);
    else
        std::memcpy(to, from, 3);
}

// The source coordinate under the centre of a target pixel.
int64_t nearest(int64_t offset, int target_extent, int source_start, int source_extent) {
    return source_start + (2 * offset + 1) * source_extent / (2 * int64_t{target_extent});
}

bool blit(const Canvas& target, Area to, const Canvas& source, Area from) {
    if (!is_convertible(target.layout) || !is_convertible(source.layout)) return false;
    if (std::min({to.width, to.height, from.width, from.height}) < 0) return false;
    if (from.width == 0 || from.height == 0) return true;

    struct Column {
        int target, source;
    };
    std::vector<Column> columns;
    for (int x = std::max(to.x, target.clip.left);
         x < target.clip.right && int64_t{x} - to.x < to.width; ++x) {
        const int64_t source_x = nearest(int64_t{x} - to.x, to.width, from.x, from.width);
        if (source.contains(source_x, source.clip.top))
            columns.push_back({x, static_cast<int>(source_x)});
    }

    const Converter convert(source.layout, target.layout);
    for (int y = std::max(to.y, target.clip.top);
         y < target.clip.bottom && int64_t{y} - to.y < to.height; ++y) {
        const int64_t source_y = nearest(int64_t{y} - to.y, to.height, from.y, from.height);
        if (!source.contains(source.clip.left, source_y)) continue;
        for (const Column column : columns) {
            uint32_t pixel = 0;
            copy_pixel(&pixel, source.at(column.source, static_cast<int>(source_y)),
                       source.layout.bytes);
            pixel = convert(pixel);
            copy_pixel(target.at(column.target, y), &pixel, target.layout.bytes);
        }
    }
    return true;
}

}  // namespace
}  // namespace k17::display

using namespace k17::display;

BOOL BitBlt(HDC target_dc, int x, int y, int width, int height, HDC source_dc, int source_x,
            int source_y, DWORD operation) {
    Desktop desktop;
    const std::optional<Canvas> target = context_canvas(desktop, target_dc);
    const std::optional<Canvas> source = context_canvas(desktop, source_dc);
    return target && source && operation == SRCCOPY &&
           blit(*target, {x, y, width, height}, *source, {source_x, source_y, width, height});
}

int StretchDIBits(HDC dc, int x, int y, int width, int height, int source_x, int source_y,
                  int source_width, int source_height, const void* bits, const BITMAPINFO* info,
                  DWORD usage, DWORD operation) {
    const std::optional<PixelLayout> layout = info ? layout_of(*info) : std::nullopt;
    if (!layout || !bits || usage != DIB_RGB_COLORS || operation != SRCCOPY) return 0;
    const BITMAPINFOHEADER& header = info->bmiHeader;
    const Canvas source =
        bitmap_canvas(const_cast<void*>(bits), header, dib_pitch(header), *layout);
    if (header.biHeight > 0)
        source_y = static_cast<int>(int64_t{header.biHeight} - source_y - source_height);

    Desktop desktop;
    const std::optional<Canvas> target = context_canvas(desktop, dc);
    const bool done = target && blit(*target, {x, y, width, height}, source,
                                     {source_x, source_y, source_width, source_height});
    return done ? source_height : 0;
}

BOOL DisplayReadPixels(HWND window, int x, int y, int width, int height, void* rgba) {
    Desktop desktop;
    const std::optional<Canvas> source = window_canvas(desktop, window);
    if (!source || !rgba || width < 1 || height < 1 || !source->contains(x, y) ||
        !source->contains(int64_t{x} + width - 1, int64_t{y} + height - 1))
        return FALSE;
    auto* bytes = static_cast<uint8_t*>(rgba);
    const int bytes_per_pixel = kRgbaLayout.bytes;
    const Canvas target{bytes, width * bytes_per_pixel, kRgbaLayout, {0, 0, width, height}};
    blit(target, {0, 0, width, height}, *source, {x, y, width, height});
    for (int pixel = 0; pixel < width * height; ++pixel)
        bytes[bytes_per_pixel * pixel + kRgbaAlphaByte] = 0xFF;  // the screen is opaque
    return TRUE;
}
