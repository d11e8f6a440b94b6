// Images, clearing, and the transfers between images, the surface and the application's memory.
#include <cstring>

#include "context.h"

using namespace k17::vg;

namespace {

constexpr VGbitfield kAllQualities =
    VG_IMAGE_QUALITY_NONANTIALIASED | VG_IMAGE_QUALITY_FASTER | VG_IMAGE_QUALITY_BETTER;

// An image that a call reads or writes by its handle.
class UsedImage {
public:
    UsedImage(const Context& context, VGImage handle) : image_(object_as<Image>(context, handle)) {
        require(!vg_port_image_is_target(image_.get()), VG_IMAGE_IN_USE_ERROR);
        make_resident(image_, Residency::Host);
        ++image_->in_use;
    }
    ~UsedImage() { --image_->in_use; }

    Image& operator*() const { return *image_; }

private:
    std::shared_ptr<Image> image_;
};

class WrittenImage : public UsedImage {
public:
    using UsedImage::UsedImage;
    ~WrittenImage() { vg_port_image_changed(**this); }
};

// Pixels of the application. The first lies at the corner of `area`.
struct Memory {
    Memory(const void* start, VGint row_stride, VGImageFormat code, Area covered)
        : data(static_cast<std::byte*>(const_cast<void*>(start))),
          stride(row_stride),
          area(covered) {
        const auto described = describe_format(code);
        require(described.has_value(), VG_UNSUPPORTED_IMAGE_FORMAT_ERROR);
        format = *described;
        bytes = format.bits_per_pixel / 8;
        require_array(start, bytes);
    }

    std::byte* at(int x, int y) const {
        return data + (y - area.y0) * stride + (x - area.x0) * bytes;
    }

    std::byte* data;
    int64_t stride;
    Area area;
    PixelFormat format;
    int bytes;
};

Area area_at(VGint x, VGint y, VGint width, VGint height) {
    require(width > 0 && height > 0);
    return Area::at(x, y, width, height);
}

// Writes to the surface obey the scissor of `drawing`; writes to an image have none.
void write_area(Image& image, const Area& area, const Context* drawing, auto pixel_for) {
    (area & Area::of(image)).for_each([&](int x, int y) {
        if (!drawing || drawing->passes_scissor(x, y)) pixel_at(image, x, y) = pixel_for(x, y);
    });
}

void clear(Image& image, const Area& area, const Color& color, const Context* drawing) {
    write_area(image, area, drawing,
               [pixel = encode(image.format, color)](int, int) { return pixel; });
}

void write_pixels(const Memory& from, Image& to, const Context* drawing) {
    write_area(to, from.area, drawing, [&](int x, int y) {
        uint32_t pixel = 0;
        std::memcpy(&pixel, from.at(x, y), from.bytes);
        return convert(pixel, from.format, to.format);
    });
}

void read_pixels(Image& from, const Memory& to) {
    (to.area & Area::of(from)).for_each([&](int x, int y) {
        const uint32_t pixel = convert(pixel_at(from, x, y), from.format, to.format);
        std::memcpy(to.at(x, y), &pixel, to.bytes);
    });
}

void copy_pixels(const Image& from, VGint sx, VGint sy, Image& to, const Area& area,
                 const Context* drawing) {
    // The two are one image when it is drawn into as a pbuffer.
    const std::vector<uint32_t> snapshot = &from == &to ? from.pixels : std::vector<uint32_t>();
    const std::vector<uint32_t>& pixels = &from == &to ? snapshot : from.pixels;
    const Area source = Area::at(area.x0 - sx, area.y0 - sy, from.width, from.height);
    write_area(to, area & source, drawing, [&](int x, int y) {
        return convert(pixels[static_cast<size_t>((y - source.y0) * from.width + x - source.x0)],
                       from.format, to.format);
    });
}

}  // namespace

VGImage vgCreateImage(VGImageFormat code, VGint width, VGint height, VGbitfield qualities) {
    return entry([&](Context& context) {
        const auto format = describe_format(code);
        require(format.has_value(), VG_UNSUPPORTED_IMAGE_FORMAT_ERROR);
        require(width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide);
        require(qualities != 0 && (qualities & ~kAllQualities) == 0);
        return add_object(context, std::make_shared<Image>(*format, width, height));
    });
}

void vgDestroyImage(VGImage image) { destroy_object<Image>(image); }

void vgClear(VGint x, VGint y, VGint width, VGint height) {
    entry([&](Context& context) {
        clear(context.target(), area_at(x, y, width, height), context.clear_color, &context);
    });
}

void vgClearImage(VGImage handle, VGint x, VGint y, VGint width, VGint height) {
    entry([&](Context& context) {
        const WrittenImage image(context, handle);
        clear(*image, area_at(x, y, width, height), context.clear_color, nullptr);
    });
}

void vgImageSubData(VGImage handle, const void* data, VGint stride, VGImageFormat format, VGint x,
                    VGint y, VGint width, VGint height) {
    entry([&](Context& context) {
        const WrittenImage image(context, handle);
        write_pixels(Memory(data, stride, format, area_at(x, y, width, height)), *image, nullptr);
    });
}

void vgGetImageSubData(VGImage handle, void* data, VGint stride, VGImageFormat format, VGint x,
                       VGint y, VGint width, VGint height) {
    entry([&](Context& context) {
        const UsedImage image(context, handle);
        read_pixels(*image, Memory(data, stride, format, area_at(x, y, width, height)));
    });
}

void vgSetPixels(VGint dx, VGint dy, VGImage handle, VGint sx, VGint sy, VGint width,
                 VGint height) {
    entry([&](Context& context) {
        const UsedImage image(context, handle);
        copy_pixels(*image, sx, sy, context.target(), area_at(dx, dy, width, height), &context);
    });
}

void vgGetPixels(VGImage handle, VGint dx, VGint dy, VGint sx, VGint sy, VGint width,
                 VGint height) {
    entry([&](Context& context) {
        const WrittenImage image(context, handle);
        copy_pixels(context.target(), sx, sy, *image, area_at(dx, dy, width, height), nullptr);
    });
}

void vgWritePixels(const void* data, VGint stride, VGImageFormat format, VGint dx, VGint dy,
                   VGint width, VGint height) {
    entry([&](Context& context) {
        write_pixels(Memory(data, stride, format, area_at(dx, dy, width, height)), context.target(),
                     &context);
    });
}

void vgReadPixels(void* data, VGint stride, VGImageFormat format, VGint sx, VGint sy, VGint width,
                  VGint height) {
    entry([&](Context& context) {
        read_pixels(context.target(), Memory(data, stride, format, area_at(sx, sy, width, height)));
    });
}
