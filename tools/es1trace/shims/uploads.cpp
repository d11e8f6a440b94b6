// The calls that fill textures and buffers. The dumps after them do not wait for a capture.
#include "glshim/client_arrays.h"
#include "object_dumps.h"
#include "shims/shims.h"

namespace k17::trace::es1 {
namespace {

using Logging = YglToolsLoggingSettings;

// ES 1.1's own format for video frames, and its types.
constexpr GLenum kYuvFormat = 0x6000;
enum YuvType : GLenum { kYuyv = 0x6001, kUyvy, kYv12, kNv21 };

uint32_t bytes_per_pixel(GLenum format, GLenum type) {
    if (format == kYuvFormat) return type >= kYuyv && type <= kNv21 ? 2 : 0;
    const gl::PixelDescription* pixels = gl::describe_pixels(format, type);
    return pixels ? pixels->bytes_per_pixel() : 0;
}

// The profiler takes the rows as tight, whatever the unpack alignment.
uint32_t yglToolsImageSize(GLsizei width, GLsizei height, GLenum format, GLenum type) {
    return gl::image_bytes(bytes_per_pixel(format, type), width, height);
}

// A 4:2:0 frame counts two bytes a pixel like the other video frames, but has only one and a half.
uint32_t bytes_in_memory(uint32_t image_size, GLenum format, GLenum type) {
    const bool is_420 = format == kYuvFormat && (type == kYv12 || type == kNv21);
    return is_420 ? image_size / 2 + image_size / 4 : image_size;
}

// Starts with the snapshot.
class Upload : public TracedCall {
public:
    explicit Upload(Es1Slot slot) : TracedCall(slot) { take_snapshot(); }

    Bytes image_data(const void* data, int64_t size) const {
        return is_on(&Logging::image_data) ? gl::array_bytes(data, size, 1) : Bytes{};
    }
    Bytes buffer_data(const void* data, int64_t size) const {
        return is_on(&Logging::array_data) ? gl::array_bytes(data, size, 1) : Bytes{};
    }

    // `arguments` are those before the format.
    template <typename... Arguments>
    void record_pixels(const void* pixels, GLsizei width, GLsizei height, GLenum format,
                       GLenum type, Arguments... arguments) const {
        if (!is_recorded()) return;
        const uint32_t size = yglToolsImageSize(width, height, format, type);
        const Bytes data = image_data(pixels, bytes_in_memory(size, format, type));
        const gl::ZeroedBytes padding(data.data ? size - data.size : 0);
        record_with_padded_data(data, padding.bytes(), arguments..., format, type, size);
    }

    void dump_texture(GLenum target, GLint level) const {
        if (is_on(&Logging::textures)) yglToolsDumpTexture(*tools(), target);
        if (is_on(&Logging::texture_images)) yglToolsDumpTextureImage(*tools(), target, level);
    }
    void dump_buffer(GLenum target) const {
        if (is_on(&Logging::buffers)) yglToolsDumpBuffer(*tools(), target);
        if (is_on(&Logging::buffer_data)) yglToolsDumpBufferData(*tools(), target);
    }
};

}  // namespace

void shim::glTexImage2D(GLenum target, GLint level, GLint internal_format, GLsizei width,
                        GLsizei height, GLint border, GLenum format, GLenum type,
                        const void* pixels) {
    const Upload call(Es1Slot::glTexImage2D);
    call.record_pixels(pixels, width, height, format, type, target, level, internal_format, width,
                       height, border);
    driver().glTexImage2D(target, level, internal_format, width, height, border, format, type,
                          pixels);
    call.dump_texture(target, level);
}

void shim::glTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width,
                           GLsizei height, GLenum format, GLenum type, const void* pixels) {
    const Upload call(Es1Slot::glTexSubImage2D);
    call.record_pixels(pixels, width, height, format, type, target, level, x, y, width, height);
    driver().glTexSubImage2D(target, level, x, y, width, height, format, type, pixels);
    call.dump_texture(target, level);
}

void shim::glCompressedTexImage2D(GLenum target, GLint level, GLenum format, GLsizei width,
                                  GLsizei height, GLint border, GLsizei size, const void* data) {
    const Upload call(Es1Slot::glCompressedTexImage2D);
    call.record_with_data(call.image_data(data, size), target, level, format, width, height, border,
                          size);
    driver().glCompressedTexImage2D(target, level, format, width, height, border, size, data);
    call.dump_texture(target, level);
}

void shim::glCompressedTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width,
                                     GLsizei height, GLenum format, GLsizei size,
                                     const void* data) {
    const Upload call(Es1Slot::glCompressedTexSubImage2D);
    call.record_with_data(call.image_data(data, size), target, level, x, y, width, height, format,
                          size);
    driver().glCompressedTexSubImage2D(target, level, x, y, width, height, format, size, data);
    call.dump_texture(target, level);
}

void shim::glCopyTexImage2D(GLenum target, GLint level, GLenum format, GLint x, GLint y,
                            GLsizei width, GLsizei height, GLint border) {
    const Upload call(Es1Slot::glCopyTexImage2D);
    call.record(target, level, format, x, y, width, height, border);
    driver().glCopyTexImage2D(target, level, format, x, y, width, height, border);
    call.dump_texture(target, level);
}

void shim::glCopyTexSubImage2D(GLenum target, GLint level, GLint x_offset, GLint y_offset, GLint x,
                               GLint y, GLsizei width, GLsizei height) {
    const Upload call(Es1Slot::glCopyTexSubImage2D);
    call.record(target, level, x_offset, y_offset, x, y, width, height);
    driver().glCopyTexSubImage2D(target, level, x_offset, y_offset, x, y, width, height);
    call.dump_texture(target, level);
}

void shim::glBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
    const Upload call(Es1Slot::glBufferData);
    call.record_with_data(call.buffer_data(data, size), target, size, usage);
    driver().glBufferData(target, size, data, usage);
    call.dump_buffer(target);
}

void shim::glBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data) {
    const Upload call(Es1Slot::glBufferSubData);
    call.record_with_data(call.buffer_data(data, size), target, offset, size);
    driver().glBufferSubData(target, offset, size, data);
    call.dump_buffer(target);
}

}  // namespace k17::trace::es1
