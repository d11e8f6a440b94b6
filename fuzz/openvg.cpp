// OpenVG paths and images: segments with their coordinates, image data in every format and stride,
// pixel copies, and images drawn to through EGL. Client memory is exactly as large as the
// standard says the call may touch.
#include <VG/openvg.h>

#include <cmath>
#include <vector>

#include "egl_session.h"
#include "fuzzer.h"

namespace {

constexpr VGint kSegmentCoordinates[] = {0, 2, 2, 1, 1, 4, 6, 2, 4, 5, 5, 5, 5};

constexpr VGImageFormat kBaseFormats[] = {
    VG_sRGBX_8888, VG_sRGBA_8888, VG_sRGBA_8888_PRE, VG_sRGB_565,   VG_sRGBA_5551,
    VG_sRGBA_4444, VG_sL_8,       VG_lRGBX_8888,     VG_lRGBA_8888, VG_lRGBA_8888_PRE,
    VG_lL_8,       VG_A_8,        VG_BW_1,           VG_A_1,        VG_A_4};

constexpr VGParamType kParameters[] = {
    VG_MATRIX_MODE, VG_FILL_RULE,  VG_RENDERING_QUALITY, VG_BLEND_MODE,      VG_SCISSOR_RECTS,
    VG_CLEAR_COLOR, VG_SCISSORING, VG_MAX_IMAGE_WIDTH,   VG_MAX_IMAGE_BYTES, VGParamType(0x1110)};

constexpr VGint kParameterValues[] = {0,      1,      2,      4,      -1,     0x1400,
                                      0x1401, 0x1402, 0x1403, 0x1900, 0x1901, 0x1200,
                                      0x1202, 0x2000, 0x2001, 0x2003, 0x2007, 0x2008};

constexpr size_t kLargestBuffer = 1 << 22;

// The segment's command without its absolute-or-relative bit.
VGint coordinates_of(VGubyte segment) {
    const size_t command = (segment & 0x1E) >> 1;
    return command < std::size(kSegmentCoordinates) ? kSegmentCoordinates[command] : 0;
}

size_t datatype_bytes(VGint datatype) {
    constexpr size_t kBytes[] = {1, 2, 4, 4};
    return datatype >= 0 && datatype < 4 ? kBytes[datatype] : 4;
}

// A format of the table in any of its four channel orders, or anything at all.
int pixel_bits(VGImageFormat format) {
    switch (format & 0x3F) {
    case VG_sRGB_565:
    case VG_sRGBA_5551:
    case VG_sRGBA_4444:
        return 16;
    case VG_sL_8:
    case VG_lL_8:
    case VG_A_8:
        return 8;
    case VG_BW_1:
    case VG_A_1:
        return 1;
    case VG_A_4:
        return 4;
    default:
        return 32;
    }
}

// Rows `stride` bytes apart, the first at the start for a positive stride and at the end for a
// negative one; the last row ends with its last pixel.
struct ClientImage {
    std::vector<uint8_t> bytes;
    uint8_t* first_row = nullptr;

    ClientImage(VGImageFormat format, VGint stride, VGint width, VGint height) {
        if (width <= 0 || height <= 0) {
            bytes.resize(1);
            first_row = bytes.data();
            return;
        }
        const size_t row = (static_cast<size_t>(width) * pixel_bits(format) + 7) / 8;
        const size_t step = static_cast<size_t>(std::abs(static_cast<int64_t>(stride)));
        const size_t total = step * (height - 1) + row;
        if (total > kLargestBuffer) return;
        bytes.resize(total);
        for (size_t i = 0; i < total; ++i) bytes[i] = static_cast<uint8_t>(i * 29 + 3);
        first_row = bytes.data() + (stride < 0 ? step * (height - 1) : 0);
    }
};

enum class Call : uint8_t {
    CreatePath,
    AppendPath,
    DrawPath,
    ClearPath,
    DestroyPath,
    CreateImage,
    ImageSubData,
    GetImageSubData,
    ClearImage,
    SetPixels,
    GetPixels,
    WritePixels,
    ReadPixels,
    DestroyImage,
    Paint,
    Parameter,
    Matrix,
    Clear,
    DrawToImage,
    kCount
};

struct Session {
    k17::test::EglSession egl{{.api = k17::test::Api::OpenVg, .width = 11, .height = 9}};
};

Session& session() {
    static Session* const one = new Session;
    return *one;
}

class Script {
public:
    explicit Script(std::string_view input) : in_(input) { session(); }
    ~Script() {
        const k17::test::EglSession& egl = session().egl;
        egl.make_current();
        for (const VGPath path : paths_) vgDestroyPath(path);
        for (const VGImage image : images_) vgDestroyImage(image);
        for (const VGPaint paint : paints_) vgDestroyPaint(paint);
        vgLoadIdentity();
        vgSeti(VG_SCISSORING, VG_FALSE);
        while (vgGetError() != VG_NO_ERROR) {
        }
    }

    void run() {
        while (!in_.empty())
            step(static_cast<Call>(in_.take() % static_cast<uint8_t>(Call::kCount)));
    }

private:
    VGint number() {
        const uint8_t choice = in_.take();
        if (choice >= 0xF0) return in_.take<int32_t>();
        return choice % 40 - 4;
    }
    VGfloat real() {
        const uint8_t choice = in_.take();
        if (choice >= 0xF8) return in_.take<float>();
        return (choice - 64) / 4.0f;
    }
    VGImageFormat format() {
        const uint8_t choice = in_.take();
        // Any value that the enumeration can hold.
        if (choice == 0xFF) return static_cast<VGImageFormat>(in_.take<int32_t>() & 0x7FFFFFFF);
        return static_cast<VGImageFormat>(kBaseFormats[choice % std::size(kBaseFormats)] |
                                          (choice >> 4 & 3) << 6);
    }
    template <class Handle>
    Handle one_of(const std::vector<Handle>& made) {
        const uint8_t choice = in_.take();
        if (made.empty() || choice == 0xFF) return choice == 0xFF ? Handle(in_.take()) : Handle{};
        return made[choice % made.size()];
    }

    void append_path() {
        const VGPath path = one_of(paths_);
        const VGint datatype = vgGetParameteri(path, VG_PATH_DATATYPE);
        std::vector<VGubyte> segments(in_.take() % 12);
        for (VGubyte& segment : segments) segment = in_.take();
        // Now and then a count that does not match the segments: a negative one, or fewer.
        VGint claimed = static_cast<VGint>(segments.size());
        if (in_.take() == 0xFF) claimed = std::min(number(), claimed);
        size_t count = 0;
        for (VGint i = 0; i < claimed; ++i) count += coordinates_of(segments[i]);
        std::vector<uint8_t> data(count * datatype_bytes(datatype));
        for (size_t i = 0; i < count; ++i) {
            const float value = real();
            // Integer coordinates wrap as the application's own conversion would.
            const float bounded = std::isfinite(value) ? std::clamp(value, -1e9f, 1e9f) : 0;
            uint8_t* at = data.data() + i * datatype_bytes(datatype);
            switch (datatype) {
            case VG_PATH_DATATYPE_S_8:
                *at = static_cast<uint8_t>(static_cast<int>(bounded));
                break;
            case VG_PATH_DATATYPE_S_16: {
                const auto word = static_cast<int16_t>(static_cast<int>(bounded));
                std::memcpy(at, &word, sizeof word);
                break;
            }
            case VG_PATH_DATATYPE_S_32: {
                const auto word = static_cast<int32_t>(bounded);
                std::memcpy(at, &word, sizeof word);
                break;
            }
            default:
                std::memcpy(at, &value, sizeof value);
                break;
            }
        }
        vgAppendPathData(path, claimed, segments.data(), data.data());
    }

    void step(Call call) {
        switch (call) {
        case Call::CreatePath: {
            const VGint datatype = in_.take() % 5;
            const VGfloat scale = real(), bias = real();
            const VGint capabilities = in_.take<uint16_t>();
            const VGPath path = vgCreatePath(in_.take() == 0xFF ? 1 : VG_PATH_FORMAT_STANDARD,
                                             static_cast<VGPathDatatype>(datatype), scale, bias,
                                             number(), number(), capabilities);
            if (path != VG_INVALID_HANDLE) paths_.push_back(path);
            break;
        }
        case Call::AppendPath:
            append_path();
            break;
        case Call::DrawPath: {
            const VGPath path = one_of(paths_);
            vgDrawPath(path, in_.take() % 4);
            break;
        }
        case Call::ClearPath: {
            const VGPath path = one_of(paths_);
            vgClearPath(path, in_.take<uint16_t>());
            break;
        }
        case Call::DestroyPath:
            vgDestroyPath(one_of(paths_));
            break;
        case Call::CreateImage: {
            const VGImageFormat image_format = format();
            const VGint width = number(), height = number();
            const VGImage image = vgCreateImage(image_format, width, height, in_.take() % 8);
            if (image != VG_INVALID_HANDLE) images_.push_back(image);
            break;
        }
        case Call::ImageSubData:
        case Call::GetImageSubData:
        case Call::WritePixels:
        case Call::ReadPixels: {
            const VGImage image = one_of(images_);
            const VGImageFormat data_format = format();
            const VGint stride = in_.take() & 1 ? number() : 4 * (in_.take() % 32 - 8);
            const VGint x = number(), y = number(), width = number(), height = number();
            ClientImage data(data_format, stride, width, height);
            if (!data.first_row) break;
            if (call == Call::ImageSubData) {
                vgImageSubData(image, data.first_row, stride, data_format, x, y, width, height);
            } else if (call == Call::GetImageSubData) {
                vgGetImageSubData(image, data.first_row, stride, data_format, x, y, width, height);
            } else if (call == Call::WritePixels) {
                vgWritePixels(data.first_row, stride, data_format, x, y, width, height);
            } else {
                vgReadPixels(data.first_row, stride, data_format, x, y, width, height);
            }
            break;
        }
        case Call::ClearImage: {
            const VGImage image = one_of(images_);
            const VGint x = number(), y = number(), width = number(), height = number();
            vgClearImage(image, x, y, width, height);
            break;
        }
        case Call::SetPixels:
        case Call::GetPixels: {
            const VGImage image = one_of(images_);
            const VGint dx = number(), dy = number(), sx = number(), sy = number();
            const VGint width = number(), height = number();
            if (call == Call::SetPixels) {
                vgSetPixels(dx, dy, image, sx, sy, width, height);
            } else {
                vgGetPixels(image, dx, dy, sx, sy, width, height);
            }
            break;
        }
        case Call::DestroyImage:
            vgDestroyImage(one_of(images_));
            break;
        case Call::Paint: {
            if (in_.take() & 1) paints_.push_back(vgCreatePaint());
            const VGPaint paint = one_of(paints_);
            vgSetColor(paint, in_.take<uint32_t>());
            vgSetPaint(paint, in_.take() % 4);
            break;
        }
        case Call::Parameter: {
            const VGParamType name = in_.pick(kParameters);
            std::vector<VGint> values(in_.take() % 10);
            for (VGint& value : values)
                value = in_.take() & 1 ? number() : in_.pick(kParameterValues);
            if (values.size() == 1) {
                vgSeti(name, values[0]);
            } else {
                vgSetiv(name, static_cast<VGint>(values.size()), values.data());
            }
            std::vector<VGint> read(std::max(vgGetVectorSize(name), 0));
            if (read.size() < kLargestBuffer)
                vgGetiv(name, static_cast<VGint>(read.size()), read.data());
            break;
        }
        case Call::Matrix: {
            VGfloat matrix[9];
            for (VGfloat& value : matrix) value = real();
            switch (in_.take() % 4) {
            case 0:
                vgLoadMatrix(matrix);
                break;
            case 1:
                vgMultMatrix(matrix);
                break;
            case 2:
                vgRotate(matrix[0] * 10);
                break;
            default:
                vgScale(matrix[0], matrix[1]);
                break;
            }
            break;
        }
        case Call::Clear: {
            const VGint x = number(), y = number(), width = number(), height = number();
            vgClear(x, y, width, height);
            break;
        }
        case Call::DrawToImage: {
            // The image becomes a surface for a while; meanwhile it is in use.
            const k17::test::EglSession& egl = session().egl;
            const auto image = reinterpret_cast<EGLClientBuffer>(uintptr_t{one_of(images_)});
            const EGLSurface surface = eglCreatePbufferFromClientBuffer(
                egl.display, EGL_OPENVG_IMAGE, image, egl.config, nullptr);
            if (surface == EGL_NO_SURFACE) break;
            if (eglMakeCurrent(egl.display, surface, surface, egl.context)) {
                const VGint x = number(), y = number(), width = number(), height = number();
                vgClear(x, y, width, height);
                if (!paths_.empty()) vgDrawPath(paths_[in_.take() % paths_.size()], VG_FILL_PATH);
            }
            egl.make_current();
            eglDestroySurface(egl.display, surface);
            break;
        }
        case Call::kCount:
            break;
        }
    }

    InputReader in_;
    // What the script made, destroyed ones included, so that stale handles get used too.
    std::vector<VGPath> paths_;
    std::vector<VGImage> images_;
    std::vector<VGPaint> paints_;
};

}  // namespace

std::vector<std::string> seeds() {
    // A filled triangle of each datatype; an image written, drawn to and read back.
    std::vector<std::string> all;
    for (uint8_t datatype = 0; datatype < 4; ++datatype) {
        all.push_back(call(Call::CreatePath, {datatype, 68, 64, 0xFF, 0x0F, 0, 4, 4}) +
                      call(Call::AppendPath, {0, 4, VG_MOVE_TO_ABS, VG_LINE_TO_ABS, VG_LINE_TO_REL,
                                              VG_CLOSE_PATH, 68, 68, 96, 68, 70, 90, 0}) +
                      call(Call::Paint, {1, 0, 0xFF, 0, 0, 0xFF, 2}) +
                      call(Call::DrawPath, {0, 3}));
    }
    all.push_back(call(Call::CreateImage, {1, 12, 10, 1}) +
                  call(Call::ImageSubData, {0, 1, 36, 1, 4, 4, 12, 10}) +
                  call(Call::DrawToImage, {0, 4, 4, 8, 8}) +
                  call(Call::SetPixels, {0, 4, 4, 4, 4, 8, 8}) +
                  call(Call::ReadPixels, {0, 12, 48, 0, 4, 4, 15, 13}));
    all.push_back(call(Call::CreateImage, {12, 37, 7, 1}) +
                  call(Call::GetImageSubData, {0, 12, 9, 0, 4, 4, 37, 7}));
    return all;
}

void try_input(std::string_view input) { Script(input).run(); }
