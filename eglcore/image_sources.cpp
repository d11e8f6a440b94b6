// Making images: over a pixmap, over a VGImage, or in new GPU memory.
#include <span>

#include "api_lists.h"
#include "client_libraries.h"
#include "images.h"
#include "k17/find_row.h"
#include "object_list.h"
#include "os/memory.h"
#include "surface_memory.h"

namespace k17::egl {
namespace {

using Layout = egl_pixel_layout;

struct Channel {
    int32_t size, position;
};

constexpr Channel kNoAlpha = {0, kNoAlphaPosition};

struct PixelFormat {
    EGLint code;
    Layout layout;
    int bytes_per_pixel;  // of the first plane
    Channel red, green, blue, alpha;
};

constexpr PixelFormat kNewImageFormats[] = {
    {EGL_FORMAT_RGB_565_BRENNIC, Layout::Rgb, 2, {5, 11}, {6, 5}, {5, 0}, kNoAlpha},
    {EGL_FORMAT_RGBA_8888_BRENNIC, Layout::Rgb, 4, {8, 0}, {8, 8}, {8, 16}, {8, 24}},
    {EGL_FORMAT_YUV_PACKED_A_BRENNIC, Layout::PackedYuvA, 2},
    {EGL_FORMAT_YUV_PACKED_B_BRENNIC, Layout::PackedYuvB, 2},
    {EGL_FORMAT_YUV_THREE_PLANES_BRENNIC, Layout::ThreePlanes, 1},
    {EGL_FORMAT_YUV_TWO_PLANES_420_BRENNIC, Layout::TwoPlanesHalfHeight, 1},
    {EGL_FORMAT_YUV_TWO_PLANES_422_BRENNIC, Layout::TwoPlanesFullHeight, 1},
};

constexpr PixelFormat kSharedImageFormats[] = {
    {EGL_SHARED_RGB_565_BRENNIC, Layout::Rgb, 2, {5, 11}, {6, 5}, {5, 0}, kNoAlpha},
    {EGL_SHARED_RGB_888_BRENNIC, Layout::Rgb, 3, {8, 0}, {8, 8}, {8, 16}, kNoAlpha},
    {EGL_SHARED_RGBA_8888_BRENNIC, Layout::Rgb, 4, {8, 0}, {8, 8}, {8, 16}, {8, 24}},
};

constexpr EGLint code(DisplayPixmapFormat format) { return static_cast<EGLint>(format); }

constexpr PixelFormat kPixmapFormats[] = {
    {code(DisplayPixmapFormat::R5G6B5), Layout::Rgb, 2, {5, 11}, {6, 5}, {5, 0}, kNoAlpha},
    {code(DisplayPixmapFormat::A1R5G5B5), Layout::Rgb, 2, {5, 10}, {5, 5}, {5, 0}, {1, 15}},
    {code(DisplayPixmapFormat::A4R4G4B4), Layout::Rgb, 2, {4, 8}, {4, 4}, {4, 0}, {4, 12}},
    {code(DisplayPixmapFormat::X1R5G5B5), Layout::Rgb, 2, {5, 10}, {5, 5}, {5, 0}, kNoAlpha},
    {code(DisplayPixmapFormat::X8R8G8B8), Layout::Rgb, 4, {8, 16}, {8, 8}, {8, 0}, kNoAlpha},
    {code(DisplayPixmapFormat::A8R8G8B8), Layout::Rgb, 4, {8, 16}, {8, 8}, {8, 0}, {8, 24}},
    {code(DisplayPixmapFormat::PackedYuvA), Layout::PackedYuvA, 2},
    {code(DisplayPixmapFormat::PackedYuvB), Layout::PackedYuvB, 2},
    {code(DisplayPixmapFormat::ThreePlaneYuv), Layout::ThreePlanes, 1},
    {code(DisplayPixmapFormat::TwoPlaneYuv), Layout::TwoPlanesHalfHeight, 1},
};

void set_format(Image& image, const PixelFormat& format) {
    image.layout = format.layout;
    image.red_size = format.red.size;
    image.green_size = format.green.size;
    image.blue_size = format.blue.size;
    image.alpha_size = format.alpha.size;
    image.red_position = format.red.position;
    image.green_position = format.green.position;
    image.blue_position = format.blue.position;
    image.alpha_position = format.alpha.position;
    if (format.layout == Layout::Rgb) {
        image.color = &image.color_memory;
        return;
    }
    for (size_t i = 0; i < std::size(image.planes); ++i) image.planes[i] = &image.plane_memory[i];
}

constexpr uint64_t whole_pages(uint64_t bytes) { return round_up(bytes, kPageSize); }

// The sizes of the second and third plane; 0 where the layout has none.
std::array<uint64_t, 2> chroma_bytes(Layout layout, uint64_t width, uint64_t height) {
    const uint64_t row = align_to_tile(width / 2);
    const uint64_t quarter = row * align_to_tile(height / 2);
    switch (layout) {
    case Layout::ThreePlanes:
        return {quarter, quarter};
    case Layout::TwoPlanesHalfHeight:
        return {2 * quarter, 0};
    case Layout::TwoPlanesFullHeight:
        return {2 * row * align_to_tile(height), 0};
    default:
        return {};
    }
}

// Whether padded memory for an image of this size can be described at all.
bool fits(EGLint width, EGLint height, const PixelFormat& format) {
    const uint64_t pitch = align_to_tile(width) * format.bytes_per_pixel;
    const uint64_t rows = align_to_tile(height);
    return pitch <= kMaxBlockBytes && rows <= kMaxBlockBytes &&
           whole_pages(pitch * rows) <= kMaxBlockBytes;
}

// Some failures make no image and yet are no error.
struct Outcome {
    bool made;
    EGLint error;
};

constexpr Outcome kMade = {true, EGL_SUCCESS};
constexpr Outcome kUnsupported = {false, EGL_SUCCESS};
constexpr Outcome failed(EGLint error) { return {false, error}; }

Outcome make_in_new_memory(Image& image, const EGLint* attributes) {
    EGLint format_code = EGL_NONE;
    for_each_attribute(attributes, [&](EGLint name, EGLint value) {
        if (name == EGL_WIDTH) image.width = value;
        if (name == EGL_HEIGHT) image.height = value;
        if (name == EGL_IMAGE_FORMAT_BRENNIC) format_code = value;
        return true;
    });
    if (image.width < 0 || image.height < 0) return failed(EGL_BAD_PARAMETER);
    const PixelFormat* format = find_row(kNewImageFormats, &PixelFormat::code, format_code);
    if (!format) return kUnsupported;
    if (!fits(image.width, image.height, *format)) return failed(EGL_BAD_ALLOC);

    set_format(image, *format);
    image.pitch = static_cast<int32_t>(align_to_tile(image.width) * format->bytes_per_pixel);
    image.owns_memory = true;
    const uint64_t rows = align_to_tile(image.height);
    if (!allocate_gpu_memory(image.color ? *image.color : *image.planes[0],
                             whole_pages(image.pitch * rows)))
        return kUnsupported;
    pvl_memdesc* plane = &image.plane_memory[1];
    for (const uint64_t size : chroma_bytes(image.layout, image.width, rows))
        if (size > 0 && !allocate_gpu_memory(*plane++, whole_pages(size))) return kUnsupported;
    return kMade;
}

std::optional<DisplayPixmapInfo> describe_pixmap(HBITMAP pixmap) {
    DisplayPixmapInfo info = {};
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    const bool described =
        SelectObject(memory, pixmap) &&
        ExtEscape(memory, kEscapeDescribePixmap, 0, nullptr, sizeof info, &info) > 0;
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    if (!described) return std::nullopt;

    if (info.gpu_address == 0) {
        if (pvl_translate_physaddr(info.cpu_address, &info.gpu_address) != PVL_SUCCESS)
            return std::nullopt;
        info.gpu_address += static_cast<uint32_t>(handle_value(info.cpu_address) % kPageSize);
    }
    return info;
}

Outcome make_over_pixmap(Image& image) {
    const std::optional<DisplayPixmapInfo> info = describe_pixmap(image.buffer);
    if (!info) return failed(EGL_BAD_PARAMETER);
    const PixelFormat* format = find_row(kPixmapFormats, &PixelFormat::code, code(info->format));
    if (!format) return kUnsupported;

    set_format(image, *format);
    image.width = info->width;
    image.height = info->height;
    image.pitch = info->pitch;

    // The planes follow one another, each starting on a page.
    uint32_t offset = 0;
    const auto next_plane = [&](uint64_t bytes) {
        const pvl_memdesc plane{static_cast<uint8_t*>(info->cpu_address) + offset,
                                info->gpu_address + offset, static_cast<uint32_t>(bytes)};
        offset += static_cast<uint32_t>(whole_pages(bytes));
        return plane;
    };
    image.color = &image.color_memory;
    image.color_memory = next_plane(image.pitch * align_to_tile(image.height));
    image.plane_memory[0] = image.color_memory;
    pvl_memdesc* plane = &image.plane_memory[1];
    for (const uint64_t size : chroma_bytes(image.layout, image.width, image.height))
        if (size > 0) *plane++ = next_plane(size);
    return kMade;
}

Outcome make_over_vg_image(Image& image, const egl_context* context) {
    if (!context || !context->is_vg()) return failed(EGL_BAD_CONTEXT);
    const uint32_t handle = vg_image_handle(image.buffer);
    if (!context->vg->is_image(context->client, handle)) return failed(EGL_BAD_PARAMETER);
    egl_surface_desc desc = {};
    if (!context->vg->describe_image(context->client, handle, &desc)) return kUnsupported;

    set_format(image, {.layout = desc.layout,
                       .red = {desc.red_size, desc.red_position},
                       .green = {desc.green_size, desc.green_position},
                       .blue = {desc.blue_size, desc.blue_position},
                       .alpha = {desc.alpha_size, desc.alpha_position}});
    image.width = desc.width;
    image.height = desc.height;
    image.pitch = desc.pitch;
    image.color = desc.color_buffers[0];
    image.owns_descriptors = false;
    image.vg_surface = desc.vg_surface;
    return kMade;
}

Outcome make_image(Image& image, const egl_context* context, const EGLint* attributes) {
    const ObjectLock share_group(context);
    switch (image.target) {
    case EGL_NEW_IMAGE_BRENNIC:
        return make_in_new_memory(image, attributes);
    case EGL_NATIVE_PIXMAP_KHR:
        return make_over_pixmap(image);
    case EGL_VG_PARENT_IMAGE_KHR:
        return make_over_vg_image(image, context);
    default:
        return kUnsupported;
    }
}

bool is_valid_source(EGLContext context, EGLenum target, EGLClientBuffer buffer) {
    if (target == EGL_NEW_IMAGE_BRENNIC) return !context && !buffer;
    // Early drafts of the extension gave 3D textures the value that now names their z offset.
    constexpr EGLenum kDraftTexture3D = 0x30BD;
    return buffer && ((target >= EGL_NATIVE_PIXMAP_KHR && target <= EGL_VG_PARENT_IMAGE_KHR) ||
                      target == kDraftTexture3D);
}

// The uses to which a shared image will be put; they make no difference to it.
bool is_valid_usage_list(const EGLint* usages) {
    constexpr EGLint kFirstUsage = 1;
    constexpr EGLint kLastUsage = 6;
    for (; usages && *usages != EGL_NONE; ++usages)
        if (*usages < kFirstUsage || *usages > kLastUsage) return false;
    return true;
}

struct SharedImageRequest {
    bool set(EGLint name, EGLint value) {
        switch (name) {
        case EGL_SHARED_IMAGE_SAMPLES_BRENNIC:
            return is_one_of(value, 1, 2, 4, 8);
        case EGL_SHARED_IMAGE_FORMAT_BRENNIC:
            format = find_row(kSharedImageFormats, &PixelFormat::code, value);
            return format != nullptr;
        case EGL_WIDTH:
            width = value;
            return value >= 0;
        case EGL_HEIGHT:
            height = value;
            return value >= 0;
        case EGL_VG_COLORSPACE:
            return is_one_of(value, EGL_VG_COLORSPACE_sRGB, EGL_VG_COLORSPACE_LINEAR);
        default:
            return name == EGL_VG_ALPHA_FORMAT;
        }
    }

    const PixelFormat* format = &kSharedImageFormats[0];
    EGLint width = 0;
    EGLint height = 0;
};

// A shared image reports its padded size as its own.
bool make_shared_image(Image& image, const SharedImageRequest& request) {
    if (!fits(request.width, request.height, *request.format)) return false;
    set_format(image, *request.format);
    image.width = static_cast<int32_t>(align_to_tile(request.width));
    image.height = static_cast<int32_t>(align_to_tile(request.height));
    image.pitch = image.width * request.format->bytes_per_pixel;
    image.owns_memory = true;
    const uint32_t size = image.pitch * image.height;
    return size == 0 || allocate_gpu_memory(image.color_memory, size);
}

}  // namespace
}  // namespace k17::egl

using namespace k17::egl;

EGLImageKHR yeglDrvAPI_eglCreateImageKHR(EGLDisplay dpy, EGLContext ctx, EGLenum target,
                                         EGLClientBuffer buffer, const EGLint* attrib_list) {
    Call call;
    const egl_display* display = call.initialized_display(dpy);
    if (!display) return EGL_NO_IMAGE_KHR;
    if (!is_valid_source(ctx, target, buffer)) return call.fail(EGL_BAD_PARAMETER);
    const Ref<egl_context> context = find_object(display->contexts, handle_value(ctx));

    k17::OsPtr<Image> image = k17::os_make<Image>();
    if (!image) return call.fail(EGL_BAD_ALLOC);
    image->target = target;
    image->buffer = buffer;
    const Outcome outcome = make_image(*image, context.get(), attrib_list);
    if (!outcome.made) return call.fail(outcome.error);
    return publish_image(std::move(image));
}

EGLImageKHR yeglDrvAPI_eglCreateSharedImageBRENNIC(EGLDisplay dpy, EGLContext /*ctx*/,
                                                   const EGLint* usage_list,
                                                   const EGLint* attrib_list) {
    Call call;
    if (!call.initialized_display(dpy)) return EGL_NO_IMAGE_KHR;
    if (!is_valid_usage_list(usage_list)) return call.fail(EGL_BAD_PARAMETER);
    SharedImageRequest request;
    const auto accept = [&](EGLint name, EGLint value) { return request.set(name, value); };
    if (!for_each_attribute(attrib_list, accept)) return call.fail(EGL_BAD_ATTRIBUTE);

    k17::OsPtr<Image> image = k17::os_make<Image>();
    if (!image || !make_shared_image(*image, request)) return call.fail(EGL_BAD_ALLOC);
    return publish_image(std::move(image));
}
