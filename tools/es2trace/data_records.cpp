// The contents of textures, renderbuffers and buffers.
#include "k17/find_row.h"
#include "records.h"

namespace k17::trace::es2 {
namespace {

using gl::PixelDescription;
using gl::Ygl2ToolsImageHeader;
using gl::Ygl2ToolsPixelFormat;
using enum Ygl2ToolsPixelFormat;

// It stays in the driver, with nothing attached.
constexpr GLuint kReadBackFramebuffer = 0x0FFFCCCC;

struct ReadPair {
    GLenum format;
    GLenum type;
};

// What the palettes are read back as, in the order of their formats: the 4-bit ones, then the
// 8-bit ones likewise.
constexpr ReadPair kExpandedPalettes[] = {
    {GL_RGB, GL_UNSIGNED_BYTE},           {GL_RGBA, GL_UNSIGNED_BYTE},
    {GL_RGB, GL_UNSIGNED_SHORT_5_6_5},    {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
    {GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
};

constexpr uint32_t kBlockSide = 4;  // texels along each side of a compressed block
constexpr GLint kTightRows = 1;

struct BlockFormat {
    GLenum key;  // the internal format
    Ygl2ToolsPixelFormat code;
    uint32_t block_bytes;
};

constexpr BlockFormat kBlockFormats[] = {
    {GL_KTC_RGB_TVX, KtcRgb, 8},
    {GL_KTC_RGBA_EXPLICIT_ALPHA_TVX, KtcExplicitAlpha, 16},
    {GL_KTC_RGBA_INTERPOLATED_ALPHA_TVX, KtcInterpolatedAlpha, 16},
    {GL_NRX_X_TVX, NrxOneChannel, 8},
    {GL_NRX_XY_TVX, NrxTwoChannels, 16},
    {GL_ETC1_RGB8_OES, Etc1, 8},
};

struct YuvFormat {
    GLenum key;  // the type
    Ygl2ToolsPixelFormat code;
    uint32_t first_plane_bytes;  // per pixel
    uint32_t bytes_per_two_pixels;
};

constexpr YuvFormat kYuvFormats[] = {
    {GL_YUYV_TVX, Yuyv, 2, 4},
    {GL_UYVY_TVX, Uyvy, 2, 4},
    {GL_YUV_420_3PLANE_TVX, Yuv420ThreePlanes, 1, 3},
    {GL_YUV_420_2PLANE_TVX, Yuv420TwoPlanes, 1, 3},
    {GL_YUV_422_2PLANE_TVX, Yuv422TwoPlanes, 1, 4},
};

struct RenderbufferFormat {
    GLenum key;  // the internal format
    PixelDescription pixels;
    ReadPair read;
    GLenum attachment = GL_COLOR_ATTACHMENT0;
};

// clang-format off
constexpr RenderbufferFormat kRenderbufferFormats[] = {
    {GL_RGB8_OES, {Rgb, 3, {8, 8, 8}}, {GL_RGB, GL_UNSIGNED_BYTE}},
    {GL_RGB565, {Rgb, 3, {5, 6, 5}}, {GL_RGB, GL_UNSIGNED_SHORT_5_6_5}},
    {GL_RGBA4, {Rgba, 4, {4, 4, 4, 4}}, {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4}},
    {GL_RGB5_A1, {Rgba, 4, {5, 5, 5, 1}}, {GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1}},
    {GL_RGBA8_OES, {Rgba, 4, {8, 8, 8, 8}}, {GL_RGBA, GL_UNSIGNED_BYTE}},
    {GL_DEPTH_COMPONENT16, {Depth, 1, {16}},
     {GL_DEPTH_COMPONENT16, GL_UNSIGNED_SHORT}, GL_DEPTH_ATTACHMENT},
    {GL_DEPTH_COMPONENT24_OES, {Depth, 1, {24}},
     {GL_DEPTH_COMPONENT24_OES, GL_UNSIGNED_BYTE}, GL_DEPTH_ATTACHMENT},
    {GL_DEPTH24_STENCIL8_OES, {DepthStencil, 2, {24, 8}},
     {GL_DEPTH24_STENCIL8_OES, GL_UNSIGNED_INT_24_8_OES}, GL_DEPTH_ATTACHMENT},
};
// clang-format on

ReadPair read_pair(const gl::TextureLevel& image) {
    const GLenum internal = image.internal_format;
    if (find_row(kBlockFormats, &BlockFormat::key, internal)) return {internal, 0};
    if (internal >= GL_PALETTE4_RGB8_OES && internal <= GL_PALETTE8_RGB5_A1_OES)
        return kExpandedPalettes[(internal - GL_PALETTE4_RGB8_OES) % std::size(kExpandedPalettes)];
    return {image.format, image.type};
}

// Describes the pixels and the rows of an image whose sides are in the header. 0 for an unknown
// pair.
uint32_t ygl2ToolsImageBytes(Ygl2ToolsImageHeader& header, const ReadPair& pair) {
    const uint32_t width = header.width, height = header.height, depth = header.depth;
    if (const BlockFormat* blocks = find_row(kBlockFormats, &BlockFormat::key, pair.format)) {
        header.pixels.code = blocks->code;
        const auto blocks_of = [](uint32_t side) { return (side + kBlockSide - 1) / kBlockSide; };
        return gl::image_bytes(blocks->block_bytes, blocks_of(width), blocks_of(height),
                               blocks_of(depth));
    }
    if (const YuvFormat* yuv = find_row(kYuvFormats, &YuvFormat::key, pair.type);
        yuv && pair.format == GL_YUV_TVX) {
        header.pixels.code = yuv->code;
        header.row_bytes = yuv->first_plane_bytes * width;
        return gl::image_bytes(yuv->bytes_per_two_pixels, width, height, depth) / 2;
    }
    const PixelDescription* pixels = gl::describe_pixels(pair.format, pair.type);
    if (!pixels) return 0;
    header.pixels = *pixels;
    header.row_bytes = pixels->bytes_per_pixel() * width;
    return gl::image_bytes(pixels->bytes_per_pixel(), width, height, depth);
}

// Completes a header that names a texture, an image target and a level.
gl::ZeroedBytes ygl2ToolsReadTextureImage(Ygl2ToolsImageHeader& header) {
    const gl::TextureLevel image =
        kDriver.texture_level(header.texture, header.target, header.level);
    const ReadPair pair = read_pair(image);
    header.width = image.width;
    header.height = image.height;
    header.depth = std::max(image.depth, 1);
    header.image_bytes = ygl2ToolsImageBytes(header, pair);

    gl::ZeroedBytes texels(header.image_bytes);
    if (!texels) return texels;
    const gl::ScopedBinding binding =
        bind_texture(gl::binding_target(header.target), header.texture);
    ygl2DrvAPI_glFinish();
    ygl2DrvAPI_glGetTexSubImageKYX(header.target, header.level, 0, 0, 0, header.width,
                                   header.height, header.depth, pair.format, pair.type,
                                   texels.data());
    return texels;
}

void log_image(Ygl2ToolsInstance& tools, GLuint texture, GLint level, GLenum target) {
    Ygl2ToolsImageHeader header{texture, target, static_cast<uint32_t>(level)};
    if (const gl::ZeroedBytes texels = ygl2ToolsReadTextureImage(header))
        tools.write(kTextureImage, bytes_of(header), texels.bytes());
}

// In tight rows, bottom row first.
void ygl2ToolsReadRenderbufferImage(GLuint renderbuffer, const RenderbufferFormat& format,
                                    GLsizei width, GLsizei height, void* pixels) {
    const gl::ScopedBinding binding = bind_framebuffer(kReadBackFramebuffer);
    const GLint alignment = kDriver.integer(GL_PACK_ALIGNMENT);
    ygl2DrvAPI_glPixelStorei(GL_PACK_ALIGNMENT, kTightRows);
    ygl2DrvAPI_glFramebufferRenderbuffer(GL_FRAMEBUFFER, format.attachment, GL_RENDERBUFFER,
                                         renderbuffer);
    ygl2DrvAPI_glReadPixels(0, 0, width, height, format.read.format, format.read.type, pixels);
    ygl2DrvAPI_glFramebufferRenderbuffer(GL_FRAMEBUFFER, format.attachment, GL_RENDERBUFFER, 0);
    ygl2DrvAPI_glPixelStorei(GL_PACK_ALIGNMENT, alignment);
}

}  // namespace

void ygl2ToolsLogTextureImages(Ygl2ToolsInstance& tools, GLuint texture) {
    const auto [target, levels] = ygl2ToolsTextureInfo(texture);
    for (GLint level = 0; level < levels; ++level)
        ygl2ToolsLogTextureImage(tools, texture, level, target);
}

void ygl2ToolsLogTextureImage(Ygl2ToolsInstance& tools, GLuint texture, GLint level,
                              GLenum target) {
    if (!ygl2ToolsObjectIsValid(kTextureState, texture)) return;
    if (target == GL_TEXTURE_CUBE_MAP) {
        for (GLenum face = GL_TEXTURE_CUBE_MAP_POSITIVE_X; gl::is_cube_face(face); ++face)
            log_image(tools, texture, level, face);
    } else if (target == GL_TEXTURE_2D || gl::is_cube_face(target)) {
        log_image(tools, texture, level, target);
    }
}

void ygl2ToolsLogRenderbufferImage(Ygl2ToolsInstance& tools, GLuint renderbuffer) {
    if (!ygl2ToolsObjectIsValid(kRenderbufferState, renderbuffer)) return;
    const gl::ScopedBinding binding = bind_renderbuffer(renderbuffer);
    const auto get = [](GLenum pname) {
        return parameter(ygl2DrvAPI_glGetRenderbufferParameteriv, GL_RENDERBUFFER, pname);
    };
    const auto* format = find_row(kRenderbufferFormats, &RenderbufferFormat::key,
                                  get(GL_RENDERBUFFER_INTERNAL_FORMAT));
    if (!format) return;
    const GLsizei width = get(GL_RENDERBUFFER_WIDTH), height = get(GL_RENDERBUFFER_HEIGHT);
    const uint32_t pixel_bytes = format->pixels.bytes_per_pixel();
    const gl::ZeroedBytes pixels(gl::image_bytes(pixel_bytes, width, height));
    if (!pixels) return;
    ygl2ToolsReadRenderbufferImage(renderbuffer, *format, width, height, pixels.data());
    tools.write(kRenderbufferImage, renderbuffer, bytes_of(format->pixels), width, height,
                pixel_bytes * width, pixels.size(), pixels.bytes());
}

// Straight from the buffer's storage.
void ygl2ToolsLogBufferData(Ygl2ToolsInstance& tools, GLuint buffer) {
    if (!ygl2ToolsObjectIsValid(kBufferState, buffer)) return;
    const gl::ScopedBinding binding = bind_array_buffer(buffer);
    const Bytes data = kDriver.buffer_data(GL_ARRAY_BUFFER);
    tools.write(kBufferData, buffer, GL_ARRAY_BUFFER,
                kDriver.buffer_parameter(GL_ARRAY_BUFFER, GL_BUFFER_USAGE), data.size, data);
}

}  // namespace k17::trace::es2
