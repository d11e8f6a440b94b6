// Compressed texture data of both OpenGL ES versions: blocks, palettes and their mipmap chains,
// drawn with and read back. The data is exactly as long as its imageSize says.
#include <vector>

#include "texture_scene.h"

using namespace texture_scene;

namespace {

constexpr GLenum kInternalFormats[] = {
    GL_KTC_RGBA_INTERPOLATED_ALPHA_TVX,
    GL_NRX_X_TVX,
    GL_NRX_XY_TVX,
    GL_KTC_RGB_TVX,
    GL_KTC_RGBA_EXPLICIT_ALPHA_TVX,
    GL_ETC1_RGB8_OES,
    GL_PALETTE4_RGB8_OES,
    GL_PALETTE4_RGBA8_OES,
    GL_PALETTE4_R5_G6_B5_OES,
    GL_PALETTE4_RGBA4_OES,
    GL_PALETTE4_RGB5_A1_OES,
    GL_PALETTE8_RGB8_OES,
    GL_PALETTE8_RGBA8_OES,
    GL_PALETTE8_R5_G6_B5_OES,
    GL_PALETTE8_RGBA4_OES,
    GL_PALETTE8_RGB5_A1_OES,
    GL_RGBA,
    0,
};

constexpr GLenum kTargets[] = {GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP,
                               GL_TEXTURE_3D_OES, 0};

// What the read-back may ask for: the conversions, the compressed forms and those copied whole.
constexpr std::pair<GLenum, GLenum> kReadForms[] = {
    {GL_RGBA, GL_UNSIGNED_BYTE},
    {GL_RGB, GL_UNSIGNED_BYTE},
    {GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
    {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
    {GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
    {GL_RGBA, GL_FLOAT},
    {GL_RGB, GL_HALF_FLOAT_OES},
    {GL_ALPHA, GL_UNSIGNED_BYTE},
    {GL_LUMINANCE, GL_UNSIGNED_BYTE},
    {GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE},
    {GL_KTC_RGB_TVX, 0},
    {GL_KTC_RGBA_EXPLICIT_ALPHA_TVX, 0},
    {GL_KTC_RGBA_INTERPOLATED_ALPHA_TVX, 0},
    {GL_NRX_X_TVX, 0},
    {GL_NRX_XY_TVX, 0},
    {GL_ETC1_RGB8_OES, 0},
    {GL_LUMINANCE, GL_FLOAT},
    {GL_BGRA_EXT, GL_UNSIGNED_BYTE},
};

constexpr size_t kLargestData = 1 << 22;

bool is_paletted(GLenum format) {
    return format >= GL_PALETTE4_RGB8_OES && format <= GL_PALETTE8_RGB5_A1_OES;
}

// Whole 4x4 blocks of 8 or 16 bytes, as the formats' own definitions count them.
size_t block_bytes(GLenum format, GLsizei width, GLsizei height, GLsizei depth) {
    const bool small =
        format == GL_NRX_X_TVX || format == GL_KTC_RGB_TVX || format == GL_ETC1_RGB8_OES;
    const size_t blocks =
        static_cast<size_t>((std::max(width, 0) + 3) / 4) * ((std::max(height, 0) + 3) / 4);
    return blocks * (small ? 8 : 16) * std::max(depth, 1);
}

// The palette, then the indices of every level of the chain.
size_t paletted_bytes(GLenum format, GLint level, GLsizei width, GLsizei height) {
    const bool four_bits = format <= GL_PALETTE4_RGB5_A1_OES;
    constexpr size_t kEntryBytes[] = {3, 4, 2, 2, 2};
    size_t bytes = (four_bits ? 16 : 256) * kEntryBytes[(format - GL_PALETTE4_RGB8_OES) % 5];
    for (GLint i = 0; i <= std::min(-level, 30); ++i) {
        const size_t w = std::max(std::max(width, 0) >> i, 1);
        const size_t h = std::max(std::max(height, 0) >> i, 1);
        bytes += (four_bits ? (w + 1) / 2 : w) * h;
    }
    return bytes;
}

// Bytes of one texel as the read-back delivers it.
size_t read_texel_bytes(GLenum format, GLenum type) {
    if (type == GL_UNSIGNED_SHORT_5_6_5 || type == GL_UNSIGNED_SHORT_4_4_4_4 ||
        type == GL_UNSIGNED_SHORT_5_5_5_1)
        return 2;
    const size_t channels = format == GL_RGB                               ? 3
                            : format == GL_LUMINANCE_ALPHA                 ? 2
                            : format == GL_ALPHA || format == GL_LUMINANCE ? 1
                                                                           : 4;
    const size_t channel = type == GL_FLOAT ? 4 : type == GL_HALF_FLOAT_OES ? 2 : 1;
    return channels * channel;
}

enum class Call : uint8_t { Use, Bind, Compressed, CompressedSub, ReadBack, Draw, kCount };

class Script : public TextureScript<Script, Call> {
public:
    explicit Script(std::string_view input) : TextureScript(input) {}
    ~Script() {
        restore_scene([](int) {});
    }

private:
    friend TextureScript;

    GLint size() {
        const uint8_t choice = in_.take();
        if (choice >= 0xF0) return in_.take<int16_t>();
        return choice % 36 - 2;
    }
    GLint level() {
        const uint8_t choice = in_.take();
        return choice >= 0xF0 ? in_.take<int16_t>() : choice % 10 - 5;
    }

    // The size that the format needs, one less or more, or anything.
    GLsizei image_size(GLenum format, GLint level_number, GLsizei width, GLsizei height) {
        const size_t needed = is_paletted(format)
                                  ? paletted_bytes(format, std::min(level_number, 0), width, height)
                                  : block_bytes(format, width, height, 1);
        const uint8_t choice = in_.take();
        if (choice >= 0xF0) return in_.take<int32_t>();
        return static_cast<GLsizei>(needed) + choice % 5 - 2;
    }

    // The input's bytes first, then a pattern.
    std::vector<uint8_t> data(size_t bytes) {
        std::vector<uint8_t> buffer(bytes);
        const std::string_view given = in_.take_bytes(std::min<size_t>(bytes, in_.take()));
        std::copy(given.begin(), given.end(), buffer.begin());
        for (size_t i = given.size(); i < bytes; ++i) buffer[i] = static_cast<uint8_t>(i * 73 + 5);
        return buffer;
    }

    void step(Call call) {
        switch (call) {
        case Call::Use:
            use(in_.take() % std::size(Scene::kFormats), in_.take() & 1);
            break;
        case Call::Bind: {
            const GLenum target = in_.take() & 1 ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
            gl().bind_texture(target, scene().textures[format_][api_][in_.take() & 1]);
            break;
        }
        case Call::Compressed: {
            const GLenum target = in_.pick(kTargets);
            const GLint level_number = level();
            const GLenum internal = in_.pick(kInternalFormats);
            const GLsizei width = size(), height = size();
            const GLint border = in_.take() == 0xFF ? 1 : 0;
            const GLsizei bytes = image_size(internal, level_number, width, height);
            const bool with_data =
                bytes >= 0 && size_t(bytes) <= kLargestData && in_.take() != 0xFF;
            const std::vector<uint8_t> pixels = data(with_data ? bytes : 0);
            gl().compressed_tex_image(target, level_number, internal, width, height, border, bytes,
                                      with_data ? pixels.data() : nullptr);
            break;
        }
        case Call::CompressedSub: {
            const GLenum target = in_.pick(kTargets);
            const GLint level_number = level();
            const GLint x = size(), y = size();
            const GLsizei width = size(), height = size();
            const GLenum internal = in_.pick(kInternalFormats);
            const GLsizei bytes = image_size(internal, 0, width, height);
            if (bytes < 0 || size_t(bytes) > kLargestData) break;
            const std::vector<uint8_t> pixels = data(bytes);
            gl().compressed_tex_sub_image(target, level_number, x, y, width, height, internal,
                                          bytes, pixels.data());
            break;
        }
        case Call::ReadBack: {
            const GLenum target = in_.pick(kTargets);
            const GLint level_number = level();
            const GLint x = size(), y = size(), z = in_.take() % 3 - 1;
            const GLsizei width = size(), height = size(), depth = in_.take() % 3;
            const auto [format, type] = in_.pick(kReadForms);
            if (width < 0 || height < 0) break;
            // Converted texels come in tight rows; compressed forms as whole blocks.
            const size_t bytes =
                type == 0 ? block_bytes(format, width, height, depth)
                          : read_texel_bytes(format, type) * width * height * std::max(depth, 1);
            if (bytes > kLargestData) break;
            std::vector<uint8_t> pixels(bytes);
            gl().get_tex_sub_image(target, level_number, x, y, z, width, height, depth, format,
                                   type, pixels.data());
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
    // An 8x6 level of each format, drawn and read back as RGBA bytes; a paletted chain.
    std::vector<std::string> all;
    for (uint8_t api : {0, 1}) {
        for (uint8_t format = 0; format < std::size(kInternalFormats); ++format) {
            all.push_back(call(Call::Use, {0, api}) +
                          call(Call::Compressed, {0, 5, format, 10, 8, 0, 2, 0, 0}) +
                          call(Call::Draw, {}) +
                          call(Call::ReadBack, {0, 5, 2, 2, 1, 10, 8, 1, 0}));
        }
        all.push_back(call(Call::Use, {1, api}) +
                      call(Call::Compressed, {0, 2, 6, 6, 6, 0, 2, 0, 0}) + call(Call::Draw, {}));
    }
    return all;
}

void try_input(std::string_view input) { Script(input).run(); }
