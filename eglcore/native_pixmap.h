// A device-independent bitmap, as far as EGL cares.
#pragma once

#include "config.h"

namespace k17::egl {

class NativePixmap {
public:
    static std::optional<NativePixmap> find(HBITMAP handle);

    int32_t width() const { return section_.dsBm.bmWidth; }
    int32_t height() const { return section_.dsBm.bmHeight; }
    int32_t pitch() const { return section_.dsBm.bmWidthBytes; }
    bool has_pixels() const { return section_.dsBm.bmBits != nullptr; }
    // Counted from the top, whichever way the rows are stored.
    uint8_t* row(int32_t y) const;

    bool matches(const egl_config& config) const;
    // Of a pixmap that matches the config. Alpha takes the bits that the masks leave.
    ChannelPositions positions(const egl_config& config) const;

private:
    std::array<uint32_t, 3> masks() const;

    DIBSECTION section_ = {};
};

}  // namespace k17::egl
