// Everything that the display keeps: the screen's pixels and the objects behind the handles.
#pragma once

#include <array>
#include <map>
#include <mutex>
#include <optional>
#include <variant>

#include "display.h"

namespace k17::display {

// Keeps every size, pitch and offset far from overflowing.
inline constexpr int kMaxExtent = 16384;

struct PixelLayout {
    int bytes;
    std::array<uint32_t, 3> masks;  // red, green, blue; zero for pixels that blits cannot convert

    bool operator==(const PixelLayout&) const = default;
};

// The masks of the RGB layouts. 5:5:5 is also what a 16-bit BI_RGB bitmap holds.
inline constexpr std::array<uint32_t, 3> kMasks565{0xF800, 0x07E0, 0x001F};
inline constexpr std::array<uint32_t, 3> kMasks555{0x7C00, 0x03E0, 0x001F};
inline constexpr std::array<uint32_t, 3> kMasks444{0x0F00, 0x00F0, 0x000F};
inline constexpr std::array<uint32_t, 3> kMasks888{0xFF0000, 0xFF00, 0xFF};

// Null for a header that describes no bitmap.
std::optional<PixelLayout> layout_of(const BITMAPINFO& info);
// The bytes from one row of a device-independent bitmap to the next.
int dib_pitch(const BITMAPINFOHEADER& header);

struct Window {
    int x, y, width, height;
};

struct Bitmap {
    BITMAPINFOHEADER header;
    PixelLayout layout;
    int pitch;
    void* bits;
    std::optional<DisplayPixmapFormat> format;
    uint32_t gpu_address;  // of video memory only
};

struct DeviceContext {
    bool in_memory;
    HWND window;     // null for the screen
    HBITMAP bitmap;  // of a memory context
};

// Holds the display's one lock for as long as it lives.
class Desktop {
public:
    using Object = std::variant<Window, Bitmap, DeviceContext>;

    Desktop();

    void* add(const Object& object);

    template <typename Kind>
    Kind* find(void* handle) {
        const auto found = objects().find(handle);
        return found == objects().end() ? nullptr : std::get_if<Kind>(&found->second);
    }

    template <typename Kind>
    bool remove(void* handle) {
        return find<Kind>(handle) && objects().erase(handle);
    }

    // Words of 0x00RRGGBB, top row first.
    uint32_t* screen();

private:
    std::map<void*, Object>& objects();

    std::scoped_lock<std::mutex> lock_;
};

}  // namespace k17::display
