// Pixel transfers of both OpenGL ES versions: texture images and sub-images, reads and copies, over
// every format, type, alignment and size. Client memory is exactly as large as the standard says
// the call may touch, so that the sanitizer sees any byte beyond it.
#include <vector>

#include "texture_scene.h"

using namespace texture_scene;

namespace {

constexpr GLenum kFormats[] = {GL_ALPHA,
                               GL_RGB,
                               GL_RGBA,
                               GL_LUMINANCE,
                               GL_LUMINANCE_ALPHA,
                               GL_BGRA_EXT,
                               GL_DEPTH_COMPONENT,
                               GL_DEPTH_STENCIL_OES,
                               GL_DEPTH_COMPONENT16,
                               GL_DEPTH_COMPONENT24_OES,
                               GL_DEPTH24_STENCIL8_OES,
                               0x80E0,  // GL_BGR
                               0x8BC7,  // YUV
                               GL_RGBA8_OES,
                               GL_RGB565,
                               0};

constexpr GLenum kTypes[] = {GL_UNSIGNED_BYTE,
                             GL_UNSIGNED_SHORT_5_6_5,
                             GL_UNSIGNED_SHORT_4_4_4_4,
                             GL_UNSIGNED_SHORT_5_5_5_1,
                             GL_FLOAT,
                             GL_HALF_FLOAT_OES,
                             GL_UNSIGNED_SHORT,
                             GL_UNSIGNED_INT,
                             GL_UNSIGNED_INT_24_8_OES,
                             GL_UNSIGNED_INT_2_10_10_10_REV_EXT,
                             0x8BC8,  // YUV
                             0x8BC9,
                             0x8BCA,
                             0x8BCB,
                             0x8BCC,
                             GL_BYTE,
                             0};

constexpr GLenum kTargets[] = {GL_TEXTURE_2D,
                               GL_TEXTURE_CUBE_MAP_POSITIVE_X,
                               GL_TEXTURE_CUBE_MAP_NEGATIVE_Z,
                               GL_TEXTURE_CUBE_MAP,
                               0x8820,  // YUV
                               GL_TEXTURE_3D_OES,
                               0};

constexpr GLint kAlignments[] = {1, 2, 4, 8, 0, 3, 16, -1};

// Beyond this, a call gets no client memory: the sizes that matter here are the small ones.
constexpr size_t kLargestBuffer = 1 << 22;

int components(GLenum format) {
    switch (format) {
    case GL_LUMINANCE_ALPHA:
        return 2;
    case GL_RGB:
    case 0x80E0:
        return 3;
    case GL_ALPHA:
    case GL_LUMINANCE:
    case GL_DEPTH_COMPONENT:
    case GL_DEPTH_COMPONENT16:
    case GL_DEPTH_COMPONENT24_OES:
    case GL_DEPTH_STENCIL_OES:
        return 1;
    default:
        return 4;
    }
}

// The YUV types: two packed ones, and planar ones whose luma plane comes first.
constexpr GLenum kPackedYuvA = 0x8BC8, kPackedYuvB = 0x8BC9, kThreePlanes420 = 0x8BCA,
                 kTwoPlanes420 = 0x8BCB, kTwoPlanes422 = 0x8BCC;

bool is_planar(GLenum type) {
    return type == kThreePlanes420 || type == kTwoPlanes420 || type == kTwoPlanes422;
}

// Bytes of one pixel in client memory; of the luma plane for planar YUV.
size_t pixel_bytes(GLenum format, GLenum type) {
    switch (type) {
    case kThreePlanes420:
    case kTwoPlanes420:
    case kTwoPlanes422:
        return 1;
    case GL_UNSIGNED_SHORT_5_6_5:
    case GL_UNSIGNED_SHORT_4_4_4_4:
    case GL_UNSIGNED_SHORT_5_5_5_1:
    case kPackedYuvA:
    case kPackedYuvB:
        return 2;
    case GL_UNSIGNED_INT_24_8_OES:
    case GL_UNSIGNED_INT_2_10_10_10_REV_EXT:
        return 4;
    case GL_UNSIGNED_BYTE:
    case GL_BYTE:
        return components(format);
    case GL_UNSIGNED_SHORT:
    case GL_HALF_FLOAT_OES:
        return 2 * components(format);
    default:
        return 4 * components(format);
    }
}

// Rows are `alignment` apart; the last one ends with its last pixel. Planar YUV keeps the luma
// plane's rows apart by the alignment too, and its chroma planes follow that whole plane, tight.
size_t image_bytes(GLsizei width, GLsizei height, GLenum format, GLenum type, GLint alignment) {
    if (width <= 0 || height <= 0) return 0;
    const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    const size_t row = pixel_bytes(format, type) * w;
    const size_t step = (row + alignment - 1) / alignment * alignment;
    if (!is_planar(type)) return step * (h - 1) + row;
    const size_t chroma = type == kThreePlanes420 ? 2 * (w / 2) * (h / 2)
                          : type == kTwoPlanes420 ? (w / 2) * 2 * (h / 2)
                                                  : (w / 2) * 2 * h;
    return step * h + chroma;
}

enum class Call : uint8_t {
    Use,
    Bind,
    PixelStore,
    TexImage,
    TexSubImage,
    ReadPixels,
    CopyTexImage,
    CopyTexSubImage,
    Parameter,
    AttachTexture,
    Draw,
    kCount
};

class Script : public TextureScript<Script, Call> {
public:
    explicit Script(std::string_view input) : TextureScript(input) {}
    ~Script() {
        restore_scene([this](int api) {
            gl().pixel_store(GL_UNPACK_ALIGNMENT, 4);
            gl().pixel_store(GL_PACK_ALIGNMENT, 4);
            if (api == 0) glBindFramebuffer(GL_FRAMEBUFFER, 0);
        });
    }

private:
    friend TextureScript;

    GLint alignment(GLenum name) const {
        GLint value = 4;
        gl().get_integers(name, &value);
        return value;
    }

    // Mostly small, now and then anything.
    GLint size() {
        const uint8_t choice = in_.take();
        if (choice >= 0xF0) return in_.take<int16_t>();
        return choice % 40 - 2;
    }
    GLint level() {
        const uint8_t choice = in_.take();
        return choice >= 0xF0 ? in_.take<int16_t>() : choice % 8 - 1;
    }
    template <size_t kCount>
    GLenum one_of(const GLenum (&values)[kCount]) {
        const uint8_t choice = in_.take();
        return choice >= 0xF8 ? in_.take<uint32_t>() : values[choice % kCount];
    }
    GLenum format() { return one_of(kFormats); }
    GLenum type() { return one_of(kTypes); }

    // Filled with a pattern, so that what reaches a texture is not all zero.
    static std::vector<uint8_t> pixels(size_t bytes) {
        std::vector<uint8_t> buffer(bytes);
        for (size_t i = 0; i < bytes; ++i) buffer[i] = static_cast<uint8_t>(i * 37 + 11);
        return buffer;
    }

    void step(Call call) {
        switch (call) {
        case Call::Use:
            use(in_.take() % std::size(Scene::kFormats), in_.take() & 1);
            break;
        case Call::Bind: {
            const GLenum target = in_.take() & 1 ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
            const uint8_t choice = in_.take();
            const GLuint name = choice == 0xFF ? 0 : scene().textures[format_][api_][choice & 1];
            gl().bind_texture(target, name);
            break;
        }
        case Call::PixelStore:
            gl().pixel_store(in_.take() & 1 ? GL_PACK_ALIGNMENT : GL_UNPACK_ALIGNMENT,
                             in_.pick(kAlignments));
            break;
        case Call::TexImage: {
            const GLenum target = in_.pick(kTargets);
            const GLint level_number = level();
            const GLenum internal = format();
            const GLsizei width = size(), height = size();
            const GLint border = in_.take() == 0xFF ? 1 : 0;
            const GLenum client_format = in_.take() & 1 ? internal : format();
            const GLenum client_type = type();
            const size_t bytes = image_bytes(width, height, client_format, client_type,
                                             alignment(GL_UNPACK_ALIGNMENT));
            const bool with_pixels = in_.take() & 1 && bytes <= kLargestBuffer;
            const std::vector<uint8_t> data = pixels(with_pixels ? bytes : 0);
            gl().tex_image(target, level_number, static_cast<GLint>(internal), width, height,
                           border, client_format, client_type, with_pixels ? data.data() : nullptr);
            break;
        }
        case Call::TexSubImage: {
            const GLenum target = in_.pick(kTargets);
            const GLint level_number = level();
            const GLint x = size(), y = size();
            const GLsizei width = size(), height = size();
            const GLenum client_format = format();
            const GLenum client_type = type();
            const size_t bytes = image_bytes(width, height, client_format, client_type,
                                             alignment(GL_UNPACK_ALIGNMENT));
            if (bytes > kLargestBuffer) break;
            const std::vector<uint8_t> data = pixels(bytes);
            gl().tex_sub_image(target, level_number, x, y, width, height, client_format,
                               client_type, data.data());
            break;
        }
        case Call::ReadPixels: {
            const GLint x = size(), y = size();
            const GLsizei width = size(), height = size();
            const GLenum client_format = format();
            const GLenum client_type = type();
            const size_t bytes = image_bytes(width, height, client_format, client_type,
                                             alignment(GL_PACK_ALIGNMENT));
            if (bytes > kLargestBuffer) break;
            std::vector<uint8_t> data(bytes);
            gl().read_pixels(x, y, width, height, client_format, client_type, data.data());
            break;
        }
        case Call::CopyTexImage: {
            const GLenum target = in_.pick(kTargets);
            const GLint level_number = level();
            const GLenum internal = format();
            const GLint x = size(), y = size();
            const GLsizei width = size(), height = size();
            gl().copy_tex_image(target, level_number, internal, x, y, width, height,
                                in_.take() == 0xFF ? 1 : 0);
            break;
        }
        case Call::CopyTexSubImage: {
            const GLenum target = in_.pick(kTargets);
            const GLint level_number = level();
            const GLint x_offset = size(), y_offset = size(), x = size(), y = size();
            const GLsizei width = size(), height = size();
            gl().copy_tex_sub_image(target, level_number, x_offset, y_offset, x, y, width, height);
            break;
        }
        case Call::Parameter: {
            // Mipmap generation follows uploads in ES 1.1.
            const GLenum target = in_.take() & 1 ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
            const bool generate = in_.take() & 1;
            gl().tex_parameter(target, api_ ? GL_GENERATE_MIPMAP : GL_TEXTURE_MIN_FILTER,
                               api_       ? generate
                               : generate ? GL_LINEAR_MIPMAP_LINEAR
                                          : GL_NEAREST);
            break;
        }
        case Call::AttachTexture: {
            // Reads and copies from a texture, and uploads into one that is being drawn to.
            if (api_ != 0) break;
            const uint8_t choice = in_.take();
            if (choice == 0xFF) {
                glBindFramebuffer(GL_FRAMEBUFFER, 0);
                break;
            }
            glBindFramebuffer(GL_FRAMEBUFFER, scene().framebuffer);
            const GLenum target =
                choice & 1 ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP_POSITIVE_X + choice % 6;
            const GLuint name = scene().textures[format_][0][choice & 1];
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, name,
                                   (choice >> 4) % 3);
            break;
        }
        case Call::Draw:
            draw(format_, api_);
            break;
        case Call::kCount:
            break;
        }
    }
};

}  // namespace

std::vector<std::string> seeds() {
    // Bytes index the tables above; sizes are the byte minus 2.
    std::vector<std::string> all;
    for (const uint8_t api : {0, 1}) {
        const std::string use = call(Call::Use, {0, api});
        all.push_back(use + call(Call::PixelStore, {0, 0}) +
                      call(Call::TexImage, {0, 1, 0, 2, 7, 5, 0, 1, 0, 0, 1}) +
                      call(Call::Draw, {}));
        all.push_back(use + call(Call::TexImage, {0, 1, 0, 1, 10, 6, 0, 1, 0, 0, 1}) +
                      call(Call::TexSubImage, {0, 1, 0, 3, 3, 5, 4, 0, 2, 0, 0}));
        all.push_back(use + call(Call::PixelStore, {1, 1}) +
                      call(Call::ReadPixels, {0, 2, 3, 2, 11, 9, 0, 2, 0, 0}));
        all.push_back(call(Call::Use, {1, api}) +
                      call(Call::CopyTexImage, {0, 1, 0, 1, 0, 0, 7, 8, 0}) +
                      call(Call::CopyTexSubImage, {0, 1, 2, 2, 0, 0, 5, 4}) + call(Call::Draw, {}));
    }
    all.push_back(call(Call::Use, {2, 0}) + call(Call::AttachTexture, {1}) +
                  call(Call::TexImage, {0, 1, 0, 2, 6, 6, 0, 1, 0, 0, 1}) +
                  call(Call::ReadPixels, {0, 2, 2, 2, 6, 6, 0, 2, 0, 0}));
    return all;
}

void try_input(std::string_view input) { Script(input).run(); }
