// The calls that fill textures and buffers. The dumps after them do not wait for a capture.
#include "glshim/client_arrays.h"
#include "object_dumps.h"
#include "shims/shims.h"

namespace k17::trace::es1 {
namespace {

using Logging = YglToolsLoggingSettings;

// ES 1.1's own format for video frames, and the range of its types.
constexpr GLenum kYuvFormat = 0x6000;
constexpr GLenum kFirstYuvType = 0x6001;
constexpr GLenum kLastYuvType = 0x6004;

uint32_t bytes_per_pixel(GLenum format, GLenum type) {
    if (format == kYuvFormat) return type >= kFirstYuvType && type <= kLastYuvType ? 2 : 0;
    const gl::PixelDescription* pixels = gl::describe_pixels(format, type);
    return pixels ? pixels->bytes_per_pixel() : 0;
}

// The profiler takes the rows as tight, whatever the unpack alignment.
uint32_t yglToolsImageSize(GLsizei width, GLsizei height, GLenum format, GLenum type) {
    return gl::image_bytes(bytes_per_pixel(format, type), width, height);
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
    const uint32_t size = yglToolsImageSize(width, height, format, type);
    call.record_with_data(call.image_data(pixels, size), target, level, internal_format, width,
                          height, border, format, type, size);
    driver().glTexImage2D(target, level, internal_format, width, height, border, format, type,
                          pixels);
    call.dump_texture(target, level);
}

void shim::glTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width,
                           GLsizei height, GLenum format, GLenum type, const void* pixels) {
    const Upload call(Es1Slot::glTexSubImage2D);
    const uint32_t size = yglToolsImageSize(width, height, format, type);
    call.record_with_data(call.image_data(pixels, size), target, level, x, y, width, height, format,
                          type, size);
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
