// Describes textures, and reads their levels back.
#include "k17/find_row.h"
#include "object_dumps.h"

namespace k17::trace::es1 {
namespace {

constexpr size_t kTextureWords = 21;
constexpr size_t kCropRectWords = 4;
constexpr size_t kTrailingReservedWords = 2;

struct Readback {
    GLenum format;
    GLenum type;
};

struct CompressedFormat {
    GLenum internal_format;
    Readback decoded;
};

constexpr CompressedFormat kCompressedFormats[] = {
    {GL_KTC_RGBA_INTERPOLATED_ALPHA_TVX, {GL_RGBA, GL_UNSIGNED_BYTE}},
    {GL_KTC_RGBA_EXPLICIT_ALPHA_TVX, {GL_RGBA, GL_UNSIGNED_BYTE}},
    {GL_NRX_X_TVX, {GL_LUMINANCE, GL_UNSIGNED_BYTE}},
    {GL_NRX_XY_TVX, {GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE}},
    {GL_KTC_RGB_TVX, {GL_RGB, GL_UNSIGNED_SHORT_5_6_5}},
    {GL_ETC1_RGB8_OES, {GL_RGB, GL_UNSIGNED_SHORT_5_6_5}},
};

const CompressedFormat* find_compressed(GLenum internal_format) {
    return find_row(kCompressedFormats, &CompressedFormat::internal_format, internal_format);
}

// The profiler knows bytes and the three packed types; whatever else is read as bytes.
Readback uncompressed_readback(const gl::TextureLevel& level) {
    switch (level.format) {
    case GL_ALPHA:
    case GL_LUMINANCE:
    case GL_LUMINANCE_ALPHA:
        return {level.format, GL_UNSIGNED_BYTE};
    case GL_RGB:
        return {GL_RGB, level.type == GL_UNSIGNED_SHORT_5_6_5 ? level.type : GL_UNSIGNED_BYTE};
    default:
        const bool packed =
            level.type == GL_UNSIGNED_SHORT_4_4_4_4 || level.type == GL_UNSIGNED_SHORT_5_5_5_1;
        return {GL_RGBA, packed ? level.type : GL_UNSIGNED_BYTE};
    }
}

// `target` is GL_TEXTURE_2D or a cube face.
void write_image(const YglToolsInstance& tools, GLuint name, GLenum target, GLint level,
                 const gl::TextureLevel& image) {
    const CompressedFormat* compressed = find_compressed(image.internal_format);
    const auto [format, type] = compressed ? compressed->decoded : uncompressed_readback(image);
    const gl::PixelDescription& pixels = *gl::describe_pixels(format, type);
    const gl::ZeroedBytes texels(
        gl::image_bytes(pixels.bytes_per_pixel(), image.width, image.height, image.depth));
    if (!texels) return;

    const HiddenErrors hidden;
    driver().glGetTexSubImageKYX(target, level, 0, 0, 0, image.width, image.height, image.depth,
                                 format, type, texels.data());
    // A level that the driver cannot decode, or a face that a cube map lacks, goes out blank.
    const bool exists = queries().level_parameter(name, target, level, GL_TEXTURE_IMAGE_VALID_TVX);
    if (hidden.take_refusal() && exists && !compressed) return;

    const gl::Ygl2ToolsImageHeader header = {
        .texture = name,
        .target = target,
        .level = to_word(level),
        .pixels = pixels,
        .width = to_word(image.width),
        .height = to_word(image.height),
        .depth = to_word(image.depth),
        .row_bytes = pixels.bytes_per_pixel() * image.width,
        .image_bytes = texels.size(),
    };
    tools.write(kTextureImage, bytes_of(header), texels.bytes());
}

void dump_listed_texture(const YglToolsInstance& tools, GLuint name) {
    const auto get = [name](GLenum pname) { return queries().level_parameter(name, 0, 0, pname); };
    if (get(GL_TEXTURE_OBJECT_VALID_TVX) != GL_TRUE) return;
    // ES 1.1 cannot bind a 3D texture, though a sharing context may have made one.
    const GLenum target = get(GL_TEXTURE_TARGET_TVX);
    if (target != GL_TEXTURE_2D && target != GL_TEXTURE_CUBE_MAP) return;

    const gl::ScopedBinding binding(driver().glBindTexture, target, queries().bound_texture(target),
                                    name);
    if (tools.logging.textures) yglToolsDumpTexture(tools, target);
    if (!tools.logging.texture_images) return;
    for (GLint level = 0, levels = get(GL_TEXTURE_NUM_LEVELS_TVX); level < levels; ++level)
        yglToolsDumpTextureImage(tools, target, level);
}

}  // namespace

void yglToolsDumpTexture(const YglToolsInstance& tools, GLenum target) {
    const HiddenErrors hidden;
    const GLuint name = queries().bound_texture(target);
    const gl::TextureLevel base = queries().texture_level(name, 0, 0);

    gl::Payload words;
    const auto add_parameter = [&](GLenum pname, size_t count = 1) {
        words.query<GLint>(count, driver().glGetTexParameteriv, gl::binding_target(target), pname);
    };
    words.add(name, target, base.width, base.height, base.depth, base.internal_format, base.format,
              base.type);
    add_parameter(GL_TEXTURE_WRAP_S);
    add_parameter(GL_TEXTURE_WRAP_T);
    words.add_zeros(1);  // reserved
    add_parameter(GL_TEXTURE_MIN_FILTER);
    add_parameter(GL_TEXTURE_MAG_FILTER);
    add_parameter(GL_GENERATE_MIPMAP);
    add_parameter(GL_TEXTURE_CROP_RECT_OES, kCropRectWords);
    words.add(queries().level_parameter(name, 0, 0, GL_TEXTURE_NUM_LEVELS_TVX))
        .add_zeros(kTrailingReservedWords);
    tools.write(kTexture, words.bytes());
}

void yglToolsDumpTextureImage(const YglToolsInstance& tools, GLenum target, GLint level) {
    const HiddenErrors hidden;
    const GLuint name = queries().bound_texture(target);
    const GLenum sized_by = gl::is_cube_face(target) ? target : 0;
    const gl::TextureLevel image = queries().texture_level(name, sized_by, level);
    if (target != GL_TEXTURE_CUBE_MAP) return write_image(tools, name, target, level, image);
    for (GLenum face = GL_TEXTURE_CUBE_MAP_POSITIVE_X; gl::is_cube_face(face); ++face)
        write_image(tools, name, face, level, image);
}

// Its target is not known yet, so the profiler gets both.
void dump_new_texture(const YglToolsInstance& tools, GLuint name) {
    for (const GLenum target : {GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP})
        tools.write(kTexture, gl::Payload().add(name, target).add_zeros(kTextureWords - 2).bytes());
}

void yglToolsDumpTextureDeleted(const YglToolsInstance& tools, GLuint name) {
    tools.write(kTextureDeleted, name);
}

void yglToolsDumpAllTextures(const YglToolsInstance& tools) {
    const HiddenErrors hidden;
    Y3DToolsBuffer scratch;
    const std::span<const GLuint> names = gl::list_objects(driver().glGetTexturesTVX, scratch);
    for (const GLuint name : names) dump_listed_texture(tools, name);
    if (!names.empty()) flush_log();
}

}  // namespace k17::trace::es1
