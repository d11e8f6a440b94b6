// Random frames drawn twice: once by contexts that take every shortcut, once by contexts made while
// K17_BYPASS=all is set, which take the general path for the same work. Pixels, errors and query
// answers must agree bit for bit, and what the texture levels say must follow the mipmap rules of
// the standard; so must the errors of draws whose samplers of two types share a unit, the EGL
// images that EGL lists and the bits of the target drawn into. K17_FIRST_SEED and K17_SEED_COUNT
// choose other sequences than the few that always run; K17_FRAMES sets the frames of each. The
// coverage table says what the sequences reached.
#include <bit>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <iomanip>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bypass_variable.h"
#include "fixture.h"
#include "judge.h"

namespace k17::test {
namespace {

constexpr int kSurfaceSize = 16;
constexpr int kSamples = 4;     // of the sharing context's pbuffer
constexpr int kTargetSize = 8;  // of the framebuffer object
constexpr int kAttributes = 4;
constexpr int kUnits = 3;
constexpr int kTextures = 4;     // names 1 to 4; 3 starts as the framebuffer's colour
constexpr int kLevelsShown = 5;  // levels whose validity the frames compare
constexpr int kVertices = 64;    // that the draws address through arrays
constexpr int kFloatsPerVertex = 7;
constexpr int kVertexBytes = kFloatsPerVertex * 4;
// Element buffers hold 16-bit indices below kVertices; read from an odd offset, an index can reach
// 255 times that, so client arrays are this long.
constexpr int kClientVertices = 256 * kVertices;
constexpr int kElementBuffer = 3;
// A second buffer of indices, which only the sequences of the full reach bind and fill, so that the
// element buffer binding can change while no buffer's contents do.
constexpr int kSecondElementBuffer = 4;
constexpr int kBufferNames = 4;
bool holds_indices(int buffer) { return buffer >= kElementBuffer; }
constexpr int kElementBytes = 256;

// ---- What the sequences are made of ----

// Each kind of change sets one piece of state, a "knob", to one of a few values; the rest are work
// and draws.
enum class Kind {
    UseProgram,
    Relink,
    BindArray,
    BindElement,
    Pointer,
    Enable,
    Constant,
    Uniform,
    Sampler,
    BindTexture,
    TexParameter,
    BindFramebuffer,
    Attach,
    DepthRange,
    Viewport,
    Scissor,
    FrontFace,
    Cull,
    LineWidth,
    DepthTest,
    Blend,
    ColorMask,
    BufferData,
    ClientContents,
    SwitchContext,
    BindYuv,
    BindCube,
    Multisample,
    DeleteTexture,
    TexImage,
    YuvImage,
    CubeFace,
    TexSubImage,
    CopySubImage,
    GenerateMipmap,
    BufferSubData,
    Clear,
    DrawArrays,
    DrawElements,
    // Reached only by the sequences of the full reach (Reach::Full).
    BindVolume,
    VolumeImage,
    VolumeSubImage,
    ImageTexture,
    ImageRenderbuffer,
    ImageSource,
    CopyImage,
    CompressedImage,
};

bool is_draw(Kind kind) { return kind == Kind::DrawArrays || kind == Kind::DrawElements; }

struct Op {
    Kind kind;
    int index = 0;  // which knob of its kind: attribute, unit, uniform, buffer, level...
    int value = 0;
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<uint8_t> data;
    std::string row;  // the coverage row it counts for
    // The level rules' verdict, checked after the op: the error, and which levels are valid.
    std::optional<GLenum> expected_error;
    std::optional<std::array<bool, kLevelsShown>> expected_levels;
    GLuint texture = 0;      // whose levels
    bool detour = false;     // the texture is bound to unit 0 for the op, and unbound after it
    int unit = 0;            // the active unit for the op, where it is not unit 0
    int alignment = 4;       // GL_UNPACK_ALIGNMENT for the texels of an upload
    bool read_back = false;  // the texels that the upload wrote are read back after it
};

struct Frame {
    std::vector<Op> ops;
    bool unchanged = false;               // the draws of the frame before, and nothing else
    std::vector<std::string> conditions;  // of its draws, for the coverage table
    // The EGL images that textures and renderbuffers hold at its end, where the generator knows.
    std::optional<int> expected_images;
};

// How far a sequence reaches: the kept seeds replay the sequences that they failed on, which
// knew nothing of 3D textures, EGL images, whole copies, compressed images or mixed samplers.
enum class Reach { Kept, Full };

using Sequence = std::vector<Frame>;

// ---- The programs, layouts and values that knobs choose from ----

struct ProgramSource {
    const char* vertex;
    const char* fragment;
    std::vector<const char*> attributes;
    std::vector<const char*> uniforms;  // vectors first, then samplers
    int samplers;                       // the last ones of `uniforms`
};

const ProgramSource kPrograms[] = {
    {R"(attribute vec2 position; attribute vec4 color; attribute float extra;
        uniform vec2 scale; uniform vec4 offset;
        varying vec4 tone; varying vec2 uv;
        void main() {
            gl_Position = vec4(position * scale, extra * 0.5, 1.0) + offset;
            tone = color; uv = position * 0.5 + 0.5;
        })",
     R"(precision mediump float;
        uniform vec4 tint; uniform sampler2D first; uniform sampler2D second;
        varying vec4 tone; varying vec2 uv;
        void main() {
            gl_FragColor = tone * tint + texture2D(first, uv) * 0.5 + texture2D(second, uv.yx) * 0.5
                           + vec4(gl_DepthRange.diff * 0.25);
        })",
     {"position", "color", "extra"},
     {"scale", "offset", "tint", "first", "second"},
     2},
    {R"(attribute vec2 position;
        uniform mat2 turn;
        void main() { gl_Position = vec4((turn + mat2(1.0)) * position, 0.25, 1.0); })",
     R"(precision mediump float;
        uniform vec4 color;
        void main() { gl_FragColor = color * (0.25 + gl_FragCoord.z); })",
     {"position"},
     {"color", "turn"},
     0},
    {R"(attribute vec2 position; attribute vec4 color;
        varying vec4 tone; varying vec2 uv;
        void main() { gl_Position = vec4(position, 0.0, 1.0); tone = color; uv = position; })",
     R"(precision mediump float;
        uniform sampler2D pair[2];
        varying vec4 tone; varying vec2 uv;
        void main() { gl_FragColor = texture2D(pair[0], uv) * tone + texture2D(pair[1], uv * 2.0); })",
     {"position", "color"},
     {"pair[0]", "pair[1]"},
     2},
    // A YUV sampler type other than the one that the YUV target is listed with.
    {R"(attribute vec2 position; attribute vec4 color;
        varying vec4 tone; varying vec2 uv;
        void main() { gl_Position = vec4(position, 0.0, 1.0); tone = color; uv = position; })",
     R"(precision mediump float;
        uniform vec4 tint; uniform sampler2DUYVY video;
        varying vec4 tone; varying vec2 uv;
        void main() { gl_FragColor = texture2D(video, uv) * tint + tone * 0.25; })",
     {"position", "color"},
     {"tint", "video"},
     1},
    {R"(attribute vec2 position;
        varying vec3 direction;
        void main() { gl_Position = vec4(position, 0.0, 1.0); direction = vec3(position, 0.5); })",
     R"(precision mediump float;
        uniform vec4 tint; uniform samplerCube sky;
        varying vec3 direction;
        void main() { gl_FragColor = textureCube(sky, direction) * tint; })",
     {"position"},
     {"tint", "sky"},
     1},
    // Samplers of three types, whose units may meet: then no draw may run. The cube map's comes
    // first, so that a unit's type is not the first one's by chance.
    {R"(attribute vec2 position;
        varying vec2 uv;
        void main() { gl_Position = vec4(position, 0.0, 1.0); uv = position * 0.5 + 0.5; })",
     R"(#extension GL_OES_texture_3D : enable
        precision mediump float;
        uniform vec4 tint; uniform samplerCube sphere; uniform sampler2D plane;
        uniform sampler3D volume;
        varying vec2 uv;
        void main() {
            gl_FragColor = texture2D(plane, uv) * tint + textureCube(sphere, vec3(uv, 0.5)) * 0.5
                           + texture3D(volume, vec3(uv.yx, uv.x * 0.5 + 0.25)) * 0.5;
        })",
     {"position"},
     {"tint", "plane", "sphere", "volume"},
     3},
};
constexpr int kProgramCount = std::size(kPrograms);
constexpr int kKeptPrograms = 5;  // that the kept seeds choose from
constexpr int kMixedProgram = 5;
constexpr int kPermutations = 24;  // of four locations taken three at a time

std::array<int, 3> locations_of(int permutation) {
    std::array<int, 4> order = {0, 1, 2, 3};
    for (int i = 0; i < permutation; ++i) std::next_permutation(order.begin(), order.end());
    return {order[0], order[1], order[2]};
}

constexpr std::array<float, 4> kVectors[] = {
    {0, 0, 0, 0},    {1, 1, 1, 1},         {1, 0.5f, 0.25f, 1},     {0.2f, 0.8f, 0.4f, 0.6f},
    {0, 0, 1, 0.5f}, {0.5f, -0.25f, 0, 0}, {0.75f, 0.75f, 0.1f, 0},
};
constexpr int kVectorCount = std::size(kVectors);

struct Layout {
    int source;  // 0 a client array, -1 a client array at null, else the buffer's name
    GLenum type;
    int size;
    bool normalized;
    int stride;
    int offset;
};

constexpr Layout kLayouts[] = {
    {1, GL_FLOAT, 2, false, kVertexBytes, 0},
    {2, GL_FLOAT, 2, false, kVertexBytes, 0},
    {0, GL_FLOAT, 2, false, kVertexBytes, 0},
    {1, GL_FLOAT, 4, false, kVertexBytes, 8},
    {2, GL_FLOAT, 4, false, kVertexBytes, 8},
    {0, GL_FLOAT, 4, false, kVertexBytes, 8},
    {1, GL_FLOAT, 1, false, kVertexBytes, 24},
    {0, GL_FLOAT, 1, false, kVertexBytes, 24},
    {1, GL_FLOAT, 3, false, 0, 0},
    {1, GL_UNSIGNED_BYTE, 4, true, kVertexBytes, 8},
    {2, GL_SHORT, 2, true, kVertexBytes, 0},
    {0, GL_UNSIGNED_SHORT, 4, true, kVertexBytes, 4},
    {2, GL_FLOAT, 2, false, 16, 4},
    {-1, GL_FLOAT, 4, false, 0, 0},  // refuses the draws that read it
};
constexpr int kLayoutCount = std::size(kLayouts);

// Layouts that a random change never picks: each differs from one above only in its stride, and
// is reached from it alone (stride_twin). Numbered on from kLayoutCount.
constexpr Layout kStrideTwins[] = {
    {1, GL_FLOAT, 2, false, 16, 0},
    {2, GL_FLOAT, 2, false, kVertexBytes, 4},
};

const Layout& layout_at(int index) {
    return index < kLayoutCount ? kLayouts[index] : kStrideTwins[index - kLayoutCount];
}

// The layout that differs from this one only in its stride, or -1.
int stride_twin(int index) {
    const Layout& a = layout_at(index);
    for (int other = 0; other < kLayoutCount + static_cast<int>(std::size(kStrideTwins)); ++other) {
        const Layout& b = layout_at(other);
        if (other != index && a.source > 0 && b.source == a.source && b.type == a.type &&
            b.size == a.size && b.normalized == a.normalized && b.offset == a.offset)
            return other;
    }
    return -1;
}

constexpr int kBufferSizes[] = {kVertices * kVertexBytes, 1024, 2048};
constexpr int kBufferContents = 4;

struct TexParameter {
    GLenum pname;
    std::vector<GLint> values;
};
const TexParameter kTexParameters[] = {
    {GL_TEXTURE_MIN_FILTER,
     {GL_NEAREST, GL_LINEAR, GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST,
      GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR_MIPMAP_LINEAR}},
    {GL_TEXTURE_MAG_FILTER, {GL_NEAREST, GL_LINEAR}},
    {GL_TEXTURE_WRAP_S, {GL_REPEAT, GL_CLAMP_TO_EDGE, GL_MIRRORED_REPEAT}},
    {GL_TEXTURE_WRAP_T, {GL_REPEAT, GL_CLAMP_TO_EDGE, GL_MIRRORED_REPEAT}},
};

struct Attachment {
    GLuint texture;  // 0 detaches
    int level;
};
// The last, which the kept seeds never choose, is the renderbuffer that EGL images back.
constexpr Attachment kAttachments[] = {{3, 0}, {4, 0}, {3, 1}, {0, 0}, {0, -1}};
constexpr int kKeptAttachments = 4;
constexpr int kImageAttachment = 4;
constexpr GLuint kImageRenderbuffer = 2;

struct TexelFormat {
    GLenum format;
    GLenum type;
    int bytes;
};
// All of them can be mipmapped.
constexpr TexelFormat kTexelFormats[] = {
    {GL_RGBA, GL_UNSIGNED_BYTE, 4},          {GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2},
    {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 2}, {GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 2},
    {GL_RGB, GL_UNSIGNED_BYTE, 3},  // stored with a fourth byte, so converted strip by strip
};
constexpr int kTexelFormatCount = std::size(kTexelFormats);
// Textures of the YUV target, names 5 and 6; a knob value chooses the default, 5 or 6.
constexpr GLuint kYuvTextures[] = {0, kTextures + 1, kTextures + 2};
constexpr int kYuvSizes[] = {2, 4, 8};
// Cube maps, names 7 and 8, as kYuvTextures.
constexpr GLuint kCubeTextures[] = {0, kTextures + 3, kTextures + 4};
constexpr int kCubeSize(GLuint name) { return name == kCubeTextures[1] ? 2 : 4; }
constexpr int kConvertedFormat = 4;
// Stored formats that only EGL images and compressed images give a level.
constexpr int kBgraFormat = kTexelFormatCount;  // an A8R8G8B8 pixmap's
constexpr int kArgb4444Format = kTexelFormatCount + 1;
// 3D textures, names 9 and 10, as kYuvTextures.
constexpr GLuint kVolumeTextures[] = {0, kTextures + 5, kTextures + 6};
constexpr std::array<int, 3> kVolumeSize(GLuint name) {
    return name == kVolumeTextures[1] ? std::array{2, 2, 2} : std::array{4, 4, 2};
}
// The sides of the images over pixmaps, and of those in new memory that back the renderbuffer.
constexpr int kPixmapSize = 4;
constexpr int kPixmapRowBytes = 32 * 4;  // the display pads rows to 32 pixels
// The formats of the compressed images: paletted ones, one of which defines a chain, and ETC1.
struct CompressedFormat {
    GLenum format;
    int index_bits;   // 0 for ETC1
    int entry_bytes;  // of the palette
    int levels;       // that the image defines
    int stored;       // kTexelFormats, for the paletted ones
};
constexpr CompressedFormat kCompressedFormats[] = {
    {GL_PALETTE4_RGBA8_OES, 4, 4, 1, 2},
    {GL_PALETTE8_R5_G6_B5_OES, 8, 2, 1, 1},
    {GL_PALETTE4_RGB5_A1_OES, 4, 2, 3, 3},
    {GL_ETC1_RGB8_OES, 0, 0, 1, -1},
};

constexpr std::array<GLint, 4> kViewports[] = {
    {0, 0, kSurfaceSize, kSurfaceSize}, {2, 3, 10, 9}, {0, 0, 8, 8}, {4, 4, 12, 12}};
// The first is the scissor test off.
constexpr std::array<GLint, 4> kScissors[] = {
    {0, 0, 0, 0}, {0, 0, kSurfaceSize, kSurfaceSize}, {1, 2, 9, 7}, {5, 0, 6, 16}, {0, 4, 4, 3}};
constexpr std::array<GLfloat, 2> kDepthRanges[] = {{0, 1}, {0.25f, 0.75f}, {1, 0}, {0.5f, 0.5f}};
constexpr GLenum kCullModes[] = {GL_NONE, GL_BACK, GL_FRONT, GL_FRONT_AND_BACK};  // none: off
// Widths between whole pixels tell apart only on multisampled surfaces.
constexpr GLfloat kLineWidths[] = {1, 2, 3, 1.5f, 2.5f, 2.25f};
constexpr GLenum kDepthFunctions[] = {GL_NONE, GL_LESS, GL_ALWAYS, GL_GEQUAL};  // none: off
constexpr std::array<GLenum, 4> kBlends[] = {
    {GL_NONE, GL_NONE, GL_NONE, GL_NONE},  // blending off
    {GL_ONE, GL_ZERO, GL_ONE, GL_ZERO},
    {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
    {GL_ONE, GL_ONE, GL_ONE, GL_ONE},
};
constexpr std::array<GLboolean, 4> kColorMasks[] = {{1, 1, 1, 1}, {1, 0, 1, 1}, {0, 1, 0, 0}};
constexpr GLenum kModes[] = {GL_POINTS,    GL_LINES,          GL_LINE_STRIP,  GL_LINE_LOOP,
                             GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN};
constexpr GLenum kIndexTypes[] = {GL_UNSIGNED_BYTE, GL_UNSIGNED_SHORT, GL_UNSIGNED_INT};

// ---- The coverage table ----

// A row for every field of every cache key and change mark, and for every condition by which a
// shortcut is chosen: how often a frame changed it alone, changed it back, compared it, and drew
// an unchanged frame right after it.
class Coverage {
public:
    static constexpr const char* kKnobRows[] = {
        "program in use",
        "attribute locations",
        "array buffer binding",
        "element buffer binding",
        "attribute pointer",
        "attribute stride alone",
        "enabled arrays",
        "constant attribute",
        "uniform value",
        "sampler unit",
        "texture binding",
        "texture parameter",
        "framebuffer binding",
        "colour attachment",
        "depth range",
        "viewport",
        "scissor",
        "front face",
        "cull face",
        "line width",
        "depth test",
        "blending",
        "colour mask",
        "buffer storage",
        "buffer contents, same size",
        "client array contents",
        "sharing context",
        "YUV texture binding",
        "cube map binding",
        "multisampling",
        "3D texture binding",
        "renderbuffer from an EGL image attached",
        "sampler unit shared by another type",
    };
    // A value set again: nothing to change back.
    static constexpr const char* kSameRows[] = {
        "framebuffer bound after its texture changed",
        "deleted texture's name bound again",
        "same program again",
        "same texture again",
        "same framebuffer again",
        "same line width again",
    };
    static constexpr const char* kWorkRows[] = {
        "level defined alike again",
        "converted level defined alike again",
        "new converted level of unpadded rows",
        "new converted level of padded rows",
        "new converted level longer than a run",
        "sub-image converted from another format",
        "level defined without texels",
        "level defined empty with texels",
        "converted level defined empty with texels",
        "converted level defined without texels",
        "level defined anew",
        "level below the lowest",
        "level in another format",
        "level of another size",
        "sub-image of a valid level",
        "sub-image of a missing level",
        "sub-image of a level that does not follow",
        "sub-image outside the level",
        "mipmaps generated",
        "buffer sub-data",
        "clear",
        "attached texture redefined",
        "attachment changed by the sharing context",
        "texture deleted",
        "bound texture deleted",
        "uniform of a program that the sharing context uses",
        "uniform set, then the sharing context draws",
        "uniform set by the sharing context between draws here",
        "YUV image redefined",
        "copy into a level",
        "cube face redefined",
        "3D image defined",
        "3D image of another depth",
        "3D sub-image",
        "EGL image as a texture",
        "EGL image as the renderbuffer and a texture",
        "EGL image's pixmap written",
        "texture of an EGL image defined anew",
        "sub-image that the level rules do not foretell",
        "level copied from the framebuffer",
        "level copied from the multisampled surface",
        "compressed level defined",
        "paletted chain defined",
    };
    static constexpr const char* kConditionRows[] = {
        "all attributes from buffers",
        "an attribute from a client array",
        "an attribute from its constant",
        "indices from client memory",
        "indices from an element buffer",
        "indices from an element buffer, no buffer changed since the last such draw",
        "indices from another element buffer than the last such draw's, no buffer changed since",
        "indices at an odd offset",
        "indices rebased",
        "per-draw copy longer than the last",
        "per-draw copy shorter than the last",
        "per-draw copy far past the last",
        "lines into a multisampled surface",
        "drawing into the framebuffer object",
        "drawing into the window",
        "samplers of two types on one unit",
        "sampling a 3D texture",
        "sampling an EGL image",
        "drawing into an EGL image",
    };

    Coverage() {
        for (const char* name : kKnobRows) rows_[name].knob = true;
        for (const char* name : kSameRows) rows_[name];
        for (const char* name : kWorkRows) rows_[name];
        for (const char* name : kConditionRows) rows_[name];
    }

    // A condition counts as changed alone when a frame with one change brings it about.
    void add(const Sequence& frames, std::size_t compared) {
        constexpr std::string_view kBack = "back: ";
        std::vector<std::string> before;  // the conditions of the frame before
        for (std::size_t f = 0; f < frames.size(); ++f) {
            const Frame& frame = frames[f];
            const bool next_unchanged = f + 1 < frames.size() && frames[f + 1].unchanged;
            std::vector<std::string> touched;
            for (const Op& op : frame.ops)
                if (!op.row.empty()) touched.push_back(op.row);
            const bool alone = touched.size() == 1;
            for (const std::string& name : frame.conditions) {
                const bool arrived = std::ranges::find(before, name) == before.end();
                if (alone && arrived) ++rows_.at(name).alone;
                touched.push_back(name);
            }
            before = frame.conditions;
            std::ranges::sort(touched);
            touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
            for (const std::string& name : touched) {
                const bool back = name.starts_with(kBack);
                Row& row = rows_.at(back ? name.substr(kBack.size()) : name);
                if (alone && back) ++row.back;
                if (alone && !back &&
                    std::ranges::find(frame.conditions, name) == frame.conditions.end())
                    ++row.alone;
                row.compared += f < compared;
                row.then_unchanged += next_unchanged && f + 1 < compared;
            }
        }
    }

    // Rows that some column leaves at 0: changed alone, compared, an unchanged frame after it,
    // and for knobs, changed back.
    std::vector<std::string> holes() const {
        std::vector<std::string> names;
        for (const auto& [name, row] : rows_) {
            if (row.alone == 0 || row.compared == 0 || row.then_unchanged == 0 ||
                (row.knob && row.back == 0))
                names.push_back(name);
        }
        return names;
    }

    void print(std::ostream& out) const {
        std::vector<std::pair<std::string, Row>> rows(rows_.begin(), rows_.end());
        std::ranges::stable_sort(rows, {}, [](const auto& row) { return row.second.compared; });
        out << "    alone      back  compared  then unchanged  key field or condition\n";
        for (const auto& [name, row] : rows) {
            out << std::setw(9) << row.alone << ' ' << std::setw(9)
                << (row.knob ? std::to_string(row.back) : "-") << ' ' << std::setw(9)
                << row.compared << ' ' << std::setw(15) << row.then_unchanged << "  " << name
                << '\n';
        }
    }

private:
    struct Row {
        bool knob = false;
        std::uint64_t alone = 0;
        std::uint64_t back = 0;
        std::uint64_t compared = 0;
        std::uint64_t then_unchanged = 0;
    };
    std::map<std::string, Row> rows_;
};

// ---- The level rules, worked out from what the application defined ----

// The lowest defined level sets the size of level 0; a level counts when its format is the
// lowest's and its size follows from level 0's, halved per level, down to one texel.
class LevelModel {
public:
    struct Level {
        int width = 0;
        int height = 0;
        int format = -1;  // kTexelFormats, or -1 when not defined
    };

    void define(int level, int width, int height, int format) {
        levels_[level] = {width, height, format};
    }
    // An empty image leaves the level undefined.
    void remove(int level) { levels_[level] = {}; }

    std::optional<int> lowest() const {
        for (int level = 0; level < kLevels; ++level)
            if (levels_[level].format >= 0) return level;
        return std::nullopt;
    }

    int base_width() const { return base(&Level::width); }
    int base_height() const { return base(&Level::height); }

    int chain_length() const {
        const int largest = std::max({base_width(), base_height(), 1});
        return std::bit_width(static_cast<unsigned>(largest));
    }

    bool valid(int level) const {
        const std::optional<int> low = lowest();
        if (!low || level >= kLevels || levels_[level].format < 0) return false;
        const Level& here = levels_[level];
        return here.format == levels_[*low].format && level < chain_length() &&
               here.width == std::max(1, base_width() >> level) &&
               here.height == std::max(1, base_height() >> level);
    }

    // The stored format of the image: the lowest level's, or RGBA without any.
    int stored_format() const {
        const std::optional<int> low = lowest();
        return low ? levels_[*low].format : 0;
    }

    const Level& at(int level) const { return levels_[level]; }

    std::array<bool, kLevelsShown> shown() const {
        std::array<bool, kLevelsShown> valid_levels{};
        for (int level = 0; level < kLevelsShown; ++level) valid_levels[level] = valid(level);
        return valid_levels;
    }

    // After glGenerateMipmap with a valid level 0.
    void generate() {
        for (int level = 1; level < chain_length(); ++level)
            levels_[level] = {std::max(1, base_width() >> level),
                              std::max(1, base_height() >> level), levels_[0].format};
    }

private:
    static constexpr int kLevels = 11;

    int base(int Level::*size) const {
        const std::optional<int> low = lowest();
        return low ? levels_[*low].*size << *low : 0;
    }

    std::array<Level, kLevels> levels_{};
};

// ---- Making sequences ----

// The names that the units start with.
constexpr GLuint kStartTextures[kUnits] = {1, 2, 0};

// A texture as the generator knows it. A deleted one lives on while it is bound, under no name.
struct TextureObject {
    GLuint name;
    LevelModel levels;
    std::array<int, 4> parameters;  // kTexParameters
    // Whether `levels` speaks for it: copies and compressed images it does not follow.
    bool modelled = true;
    int image = 0;  // the EGL image that it holds, by the order of their making; 0 for none
};
// What a new texture starts with: the standard's filters and wrap modes.
constexpr std::array<int, 4> kNewTexture = {4, 1, 0, 0};

// What the generator knows of one context's state.
struct ContextKnobs {
    int program = 0;  // kPrograms, or -1 for none
    int array = 0;
    int element = 0;
    std::array<int, kAttributes> pointer = {0, 3, 6, 2};
    std::array<int, kAttributes> enabled = {1, 1, 1, 0};
    std::array<int, kAttributes> constant = {};
    std::array<int, kUnits> textures = {0, 1, -1};  // TextureObject indices, -1 the default
    int framebuffer = 0;
    int depth_range = 0, viewport = 0, scissor = 0, front_face = 0, cull = 0, line_width = 0;
    int depth_test = 0, blend = 0, color_mask = 0;
    std::array<int, kUnits> yuv = {1, 2, 0};   // kYuvTextures
    std::array<int, kUnits> cube = {1, 0, 2};  // kCubeTextures
    int multisample = 0;
    std::array<int, kUnits> volume = {2, 0, 1};  // kVolumeTextures
};

class Generator {
public:
    Generator(std::uint64_t seed, Reach reach)
        : random_(seed),
          widen_(seed ^ 0x5eed'0f'e5'2b'0d'e5),
          twin_random_(seed),
          full_(reach == Reach::Full),
          reach_(seed ^ 0x3d'7e'a5'1b'e6'00'27),
          upload_(seed ^ 0x7a'11'9e'4c'03'b5'29),
          elements_(seed ^ 0x2e'1e'e7'0b'4f'f3'91),
          away_(seed ^ 0x5b'c2'0d'96'e1'3a'47) {
        for (auto& program : uniforms_) program.fill(0);
        // As the sides set them up: the scale, the tint and the second sampler of the first
        // program, the colour of the second, the second sampler of the third.
        uniforms_[0][0] = uniforms_[0][2] = uniforms_[0][4] = 1;
        uniforms_[1][0] = 3;
        uniforms_[2][1] = 1;
        uniforms_[3][0] = 1;
        uniforms_[4][0] = 1;
        uniforms_[kMixedProgram] = {1, 0, 1, 2, 0};
        // The sides set every texture's parameters to their first values.
        for (GLuint name = 1; name <= kTextures; ++name) {
            live_[name] = static_cast<int>(objects_.size());
            objects_.push_back({name, {}, {}});
        }
        objects_[0].levels.define(0, 4, 4, 0);
        objects_[1].levels.define(1, 2, 2, 0);  // level 0 is yet to come
        objects_[2].levels.define(0, kTargetSize, kTargetSize, 0);
        objects_[2].levels.define(1, kTargetSize / 2, kTargetSize / 2, 0);
        objects_[3].levels.define(0, kTargetSize, kTargetSize, 0);
    }

    Sequence make(int frames) {
        Sequence sequence;
        while (static_cast<int>(sequence.size()) < frames) {
            sequence.push_back(next_frame());
            sequence.back().expected_images = images_held();
            std::vector<Op> draws;
            for (const Op& op : sequence.back().ops)
                if (is_draw(op.kind)) draws.push_back(op);
            // An unchanged frame after each kind of work: the same draws again.
            // Converted levels are the rarer work, so more of them are drawn again unchanged.
            const bool converted = std::ranges::any_of(sequence.back().ops, [](const Op& op) {
                return op.kind == Kind::TexImage && op.value == kConvertedFormat;
            });
            if ((chance(35) || (converted && widen(70))) &&
                static_cast<int>(sequence.size()) < frames) {
                Frame again;
                again.unchanged = true;
                for (const Op& op : sequence.back().ops)
                    if (is_draw(op.kind)) again.ops.push_back(op);
                again.conditions = draw_conditions(again.ops, false);
                again.expected_images = sequence.back().expected_images;
                sequence.push_back(std::move(again));
            }
            // After indexed draws from one element buffer, the other is bound and the same draws
            // are made from it. Its own numbers and the draws already made, so that the rest of
            // the sequence stays as it was.
            if (std::exchange(swap_elements_, false) &&
                static_cast<int>(sequence.size()) < frames) {
                Frame swap;
                Op op{Kind::BindElement};
                op.value = 3 - knobs().element;
                op.row = row_of(Kind::BindElement);
                apply_knob(op);
                swap.ops.push_back(std::move(op));
                swap.conditions = draw_conditions(draws, true);
                for (Op& draw : draws) swap.ops.push_back(std::move(draw));
                swap.expected_images = sequence.back().expected_images;
                sequence.push_back(std::move(swap));
            }
        }
        return sequence;
    }

private:
    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }
    int between(int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random_);
    }
    bool chance(int percent) { return pick(100) < percent; }
    // Choices that came after the seeds below were kept take numbers of their own, so that those
    // seeds still draw their sequences around them.
    bool widen(int percent) { return std::uniform_int_distribution<int>(0, 99)(widen_) < percent; }

    // A value other than `current`, of `count`.
    int other(int current, int count) { return (current + 1 + pick(count - 1)) % count; }

    // Which element buffer the full reach fills, also from a stream of its own.
    int element_pick(int count) {
        return std::uniform_int_distribution<int>(0, count - 1)(elements_);
    }
    // The choices of the full reach, drawn from a stream of their own.
    bool reach(int percent) { return reach_pick(100) < percent; }
    int reach_pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(reach_); }
    std::vector<uint8_t> reach_bytes(std::size_t count) {
        std::vector<uint8_t> bytes(count);
        for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(reach_());
        return bytes;
    }
    // The full reach gives an upload's rows an unpack alignment other than 4 now and then. The
    // texels then get the padding that their alignment asks for.
    void align_rows(Op& op, int texel_bytes) {
        constexpr int kAlignments[] = {1, 2, 8};
        if (op.data.empty()) return;
        if (full_ && upload_chance(50))
            op.alignment = kAlignments[upload_pick(std::size(kAlignments))];
        const std::size_t row = std::size_t{1} * texel_bytes * op.width;
        const std::size_t pitch = (row + op.alignment - 1) / op.alignment * op.alignment;
        const std::size_t bytes = pitch * op.height;
        if (bytes > op.data.size()) {
            const std::vector<uint8_t> more = upload_bytes(bytes - op.data.size());
            op.data.insert(op.data.end(), more.begin(), more.end());
        }
    }
    // The uploads' alignments, long levels and formats of the full reach, which came after the
    // rest of it, take numbers of their own too.
    bool upload_chance(int percent) { return upload_pick(100) < percent; }
    int upload_pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(upload_); }
    std::vector<uint8_t> upload_bytes(std::size_t count) {
        std::vector<uint8_t> bytes(count);
        for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(upload_());
        return bytes;
    }
    int program_count() const { return full_ ? kProgramCount : kKeptPrograms; }

    ContextKnobs& knobs() { return contexts_[partner_]; }

    std::vector<uint8_t> random_bytes(std::size_t count) {
        std::vector<uint8_t> bytes(count);
        for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(pick(256));
        return bytes;
    }

    Frame next_frame() {
        Frame frame;
        if (std::optional<std::vector<Op>> ops = uniform_from_partner()) {
            frame.ops = std::move(*ops);
        } else if (undo_ && (chance(30) || (undo_->row == "attribute stride alone" && widen(50)))) {
            Op back = *std::exchange(undo_, std::nullopt);
            apply_knob(back);
            back.row = "back: " + back.row;
            frame.ops.push_back(std::move(back));
        } else {
            const int changes = chance(55) ? 1 : between(2, 4);
            for (int i = 0; i < changes; ++i) frame.ops.push_back(next_change());
            // The element buffer that is not bound changes before this frame's draws, so that
            // binding it later finds no buffer changed since the last indexed draw, yet its
            // contents changed since it was last drawn from.
            if (full_ && knobs().element != 0 && element_pick(4) == 0) {
                Op op{Kind::BufferSubData};
                op.index = knobs().element == 1 ? kSecondElementBuffer : kElementBuffer;
                op.width = 4 * (1 + element_pick(16));
                op.x = 4 * element_pick((kElementBytes - op.width) / 4 + 1);
                for (int i = 0; i < op.width / 2; ++i) {
                    const auto index = static_cast<uint16_t>(element_pick(kVertices));
                    op.data.insert(op.data.end(), {static_cast<uint8_t>(index), 0});
                }
                op.row = "buffer sub-data";
                ++buffer_changes_;
                frame.ops.push_back(std::move(op));
            }
            // The sharing context draws before this one has drawn with the program again, so
            // only the uniform call itself can have claimed the program's upload marks.
            Op& last = frame.ops.back();
            if (last.row == "uniform of a program that the sharing context uses" && widen(70)) {
                last.row.clear();
                Op switched{Kind::SwitchContext};
                switched.value = 1 - partner_;
                switched.row = "uniform set, then the sharing context draws";
                apply_knob(switched);
                undo_.reset();
                frame.ops.push_back(std::move(switched));
            }
        }
        const int draws = between(1, 2);
        std::vector<Op> drawn;
        for (int i = 0; i < draws; ++i) drawn.push_back(next_draw());
        frame.conditions = draw_conditions(drawn, true);
        const bool from_element_buffer = std::ranges::any_of(
            drawn, [](const Op& op) { return op.kind == Kind::DrawElements && op.x >= 0; });
        swap_elements_ =
            full_ && from_element_buffer && knobs().element != 0 && element_pick(3) == 0;
        for (Op& op : drawn) frame.ops.push_back(std::move(op));
        return frame;
    }

    // The sharing context sets a uniform of the program that both use and this one drew with
    // last, so that only the uniform call can tell the program's upload marks that it has changed.
    std::optional<std::vector<Op>> uniform_from_partner() {
        const int program = knobs().program;
        if (program < 0 || contexts_[1 - partner_].program != program || !widen(12))
            return std::nullopt;
        const int vectors =
            static_cast<int>(kPrograms[program].uniforms.size()) - kPrograms[program].samplers;
        if (vectors == 0) return std::nullopt;
        std::vector<Op> ops;
        for (int side = 0; side < 2; ++side) {
            Op switched{Kind::SwitchContext};
            switched.value = 1 - partner_;
            apply_knob(switched);
            ops.push_back(std::move(switched));
            if (side == 1) break;
            Op set{Kind::Uniform};
            set.index = std::uniform_int_distribution<int>(0, vectors - 1)(widen_);
            const int value = uniforms_[program][set.index];
            set.value =
                (value + 1 + std::uniform_int_distribution<int>(0, kVectorCount - 2)(widen_)) %
                kVectorCount;
            set.row = "uniform set by the sharing context between draws here";
            apply_knob(set);
            ops.push_back(std::move(set));
        }
        undo_.reset();
        return ops;
    }

    Op next_change() {
        undo_.reset();
        for (;;) {
            std::optional<Op> op = full_ && reach(12) ? reach_work()
                                   : chance(70)       ? next_knob()
                                                      : next_work();
            if (op) return *op;
        }
    }

    // ---- Knobs ----

    // The knob's value as the generator holds it; null when the knob is not open now.
    int* slot_of(Kind kind, int index) {
        ContextKnobs& k = knobs();
        switch (kind) {
        case Kind::UseProgram:
            return &k.program;
        case Kind::Relink:
            return &permutations_[index];
        case Kind::BindArray:
            return &k.array;
        case Kind::BindElement:
            return &k.element;
        case Kind::Pointer:
            return &k.pointer[index];
        case Kind::Enable:
            return &k.enabled[index];
        case Kind::Constant:
            return &k.constant[index];
        case Kind::Uniform:
        case Kind::Sampler:
            return k.program >= 0 ? &uniforms_[k.program][index] : nullptr;
        case Kind::TexParameter:
            return k.textures[0] >= 0 ? &objects_[k.textures[0]].parameters[index] : nullptr;
        case Kind::BindFramebuffer:
            return &k.framebuffer;
        case Kind::Attach:
            return &attachment_;
        case Kind::DepthRange:
            return &k.depth_range;
        case Kind::Viewport:
            return &k.viewport;
        case Kind::Scissor:
            return &k.scissor;
        case Kind::FrontFace:
            return &k.front_face;
        case Kind::Cull:
            return &k.cull;
        case Kind::LineWidth:
            return &k.line_width;
        case Kind::DepthTest:
            return &k.depth_test;
        case Kind::Blend:
            return &k.blend;
        case Kind::ColorMask:
            return &k.color_mask;
        case Kind::BufferData:
            return &buffer_contents_[index];
        case Kind::ClientContents:
            return &client_contents_;
        case Kind::SwitchContext:
            return &partner_;
        case Kind::BindYuv:
            return &k.yuv[index];
        case Kind::Multisample:
            return &k.multisample;
        case Kind::BindCube:
            return &k.cube[index];
        case Kind::BindVolume:
            return &k.volume[index];
        default:
            return nullptr;
        }
    }

    static const char* row_of(Kind kind) {
        switch (kind) {
        case Kind::UseProgram:
            return "program in use";
        case Kind::Relink:
            return "attribute locations";
        case Kind::BindArray:
            return "array buffer binding";
        case Kind::BindElement:
            return "element buffer binding";
        case Kind::Pointer:
            return "attribute pointer";
        case Kind::Enable:
            return "enabled arrays";
        case Kind::Constant:
            return "constant attribute";
        case Kind::Uniform:
            return "uniform value";
        case Kind::Sampler:
            return "sampler unit";
        case Kind::BindTexture:
            return "texture binding";
        case Kind::TexParameter:
            return "texture parameter";
        case Kind::BindFramebuffer:
            return "framebuffer binding";
        case Kind::Attach:
            return "colour attachment";
        case Kind::DepthRange:
            return "depth range";
        case Kind::Viewport:
            return "viewport";
        case Kind::Scissor:
            return "scissor";
        case Kind::FrontFace:
            return "front face";
        case Kind::Cull:
            return "cull face";
        case Kind::LineWidth:
            return "line width";
        case Kind::DepthTest:
            return "depth test";
        case Kind::Blend:
            return "blending";
        case Kind::ColorMask:
            return "colour mask";
        case Kind::BufferData:
            return "buffer storage";
        case Kind::ClientContents:
            return "client array contents";
        case Kind::SwitchContext:
            return "sharing context";
        case Kind::BindYuv:
            return "YUV texture binding";
        case Kind::Multisample:
            return "multisampling";
        case Kind::BindCube:
            return "cube map binding";
        case Kind::BindVolume:
            return "3D texture binding";
        default:
            return "";
        }
    }

    // How many values the knob has.
    int values_of(Kind kind, int index) const {
        switch (kind) {
        case Kind::UseProgram:
            return program_count();
        case Kind::Relink:
            return kPermutations;
        case Kind::BindArray:
            return 3;
        case Kind::BindElement:
            return full_ ? 3 : 2;
        case Kind::Pointer:
            return kLayoutCount;
        case Kind::Enable:
            return 2;
        case Kind::Constant:
            return kVectorCount;
        case Kind::Uniform:
            return kVectorCount;
        case Kind::Sampler:
            return kUnits;
        case Kind::BindTexture:
            return kTextures + 1;
        case Kind::TexParameter:
            return static_cast<int>(kTexParameters[index].values.size());
        case Kind::BindFramebuffer:
            return 2;
        case Kind::Attach:
            return full_ ? std::size(kAttachments) : kKeptAttachments;
        case Kind::DepthRange:
            return std::size(kDepthRanges);
        case Kind::Viewport:
            return std::size(kViewports);
        case Kind::Scissor:
            return std::size(kScissors);
        case Kind::FrontFace:
            return 2;
        case Kind::Cull:
            return std::size(kCullModes);
        case Kind::LineWidth:
            return std::size(kLineWidths);
        case Kind::DepthTest:
            return std::size(kDepthFunctions);
        case Kind::Blend:
            return std::size(kBlends);
        case Kind::ColorMask:
            return std::size(kColorMasks);
        case Kind::BufferData:
            return kBufferContents * static_cast<int>(std::size(kBufferSizes));
        case Kind::ClientContents:
            return 4;
        case Kind::SwitchContext:
            return 2;
        case Kind::BindYuv:
            return std::size(kYuvTextures);
        case Kind::Multisample:
            return 2;
        case Kind::BindCube:
            return std::size(kCubeTextures);
        case Kind::BindVolume:
            return std::size(kVolumeTextures);
        default:
            return 1;
        }
    }

    std::optional<Op> next_knob() {
        constexpr Kind kKnobs[] = {
            Kind::UseProgram,    Kind::Relink,       Kind::BindArray,       Kind::BindElement,
            Kind::Pointer,       Kind::Pointer,      Kind::Enable,          Kind::Constant,
            Kind::Uniform,       Kind::Uniform,      Kind::Sampler,         Kind::BindTexture,
            Kind::BindTexture,   Kind::TexParameter, Kind::BindFramebuffer, Kind::Attach,
            Kind::DepthRange,    Kind::Viewport,     Kind::Scissor,         Kind::FrontFace,
            Kind::Cull,          Kind::LineWidth,    Kind::DepthTest,       Kind::Blend,
            Kind::ColorMask,     Kind::BufferData,   Kind::BufferData,      Kind::ClientContents,
            Kind::SwitchContext, Kind::BindYuv,      Kind::BindCube,        Kind::Multisample,
        };
        // A framebuffer whose texture changed while it was away is soon bound again.
        const bool back_to_it = changed_away_ && knobs().framebuffer == 0 && chance(40);
        Kind kind = back_to_it ? Kind::BindFramebuffer : kKnobs[pick(std::size(kKnobs))];
        // While a program samples a YUV texture or a cube map, its binding changes more often.
        if (knobs().program == 3 && widen(12)) kind = Kind::BindYuv;
        if (knobs().program == 4 && widen(12)) kind = Kind::BindCube;
        if (full_ && reach(5)) kind = Kind::BindVolume;
        // The mixed program's units move often, so that they meet and part.
        if (full_ && knobs().program == kMixedProgram && reach(15)) kind = Kind::Sampler;
        if (kind == Kind::BindTexture) return bind_texture();
        Op op{kind};
        switch (kind) {
        case Kind::Relink: {
            // Often the program that the other context draws with.
            const int theirs = contexts_[1 - partner_].program;
            op.index = theirs >= 0 && chance(50) ? theirs : pick(program_count());
            break;
        }
        case Kind::Pointer:
        case Kind::Enable:
        case Kind::Constant:
            op.index = pick(kAttributes);
            break;
        case Kind::Uniform:
        case Kind::Sampler: {
            if (knobs().program < 0) return std::nullopt;
            const ProgramSource& program = kPrograms[knobs().program];
            const int vectors = static_cast<int>(program.uniforms.size()) - program.samplers;
            const int count = kind == Kind::Uniform ? vectors : program.samplers;
            if (count == 0) return std::nullopt;
            op.index = (kind == Kind::Uniform ? 0 : vectors) + pick(count);
            break;
        }
        case Kind::BindTexture:
        case Kind::BindYuv:
        case Kind::BindCube: {
            op.index = pick(kUnits);
            // Mostly the unit that the program in use samples with its YUV or cube sampler,
            // the second uniform of programs 3 and 4.
            const int sampling = kind == Kind::BindYuv ? 3 : 4;
            if (knobs().program == sampling && widen(70)) op.index = uniforms_[sampling][1];
            break;
        }
        case Kind::BindVolume:
            op.index = pick(kUnits);
            if (knobs().program == kMixedProgram && reach(70))
                op.index = uniforms_[kMixedProgram][3];
            break;
        case Kind::TexParameter:
            op.index = pick(std::size(kTexParameters));
            break;
        case Kind::BufferData:
            op.index = 1 + pick(kElementBuffer);
            if (full_ && op.index == kElementBuffer && element_pick(5) < 2)
                op.index = kSecondElementBuffer;
            break;
        default:
            break;
        }
        const bool stride_alone = kind == Kind::Pointer && twin_random_() % 2 == 0 &&
                                  take_attribute_with_stride_twin(op.index);
        int* slot = slot_of(kind, op.index);
        if (!slot) return std::nullopt;
        const int values = values_of(kind, op.index);
        const bool same =
            chance(25) && (kind == Kind::UseProgram || kind == Kind::BindFramebuffer ||
                           kind == Kind::LineWidth || kind == Kind::BufferData);
        op.value = same ? *slot : other(*slot, values);
        // Often the program that the other context uses, whose upload marks then pass to and fro.
        const int theirs = contexts_[1 - partner_].program;
        if (kind == Kind::UseProgram && !same && theirs >= 0 && theirs != *slot && chance(50))
            op.value = theirs;
        op.row = row_of(kind);
        // Only the stride of a buffer's array changes: the buffer and the offset stay, and so does
        // the array buffer binding, since binding another buffer outdates the streams anyway.
        // Decided apart from the main stream, so that the sequences of the seeds stay as they were.
        if (stride_alone) {
            op.value = stride_twin(*slot);
            op.row = "attribute stride alone";
        }
        if (kind == Kind::Uniform && theirs == knobs().program)
            op.row = "uniform of a program that the sharing context uses";
        if (same && kind == Kind::UseProgram) op.row = "same program again";
        if (same && kind == Kind::BindFramebuffer) op.row = "same framebuffer again";
        if (kind == Kind::BindFramebuffer && op.value == 1 && std::exchange(changed_away_, false))
            op.row = "framebuffer bound after its texture changed";
        if (same && kind == Kind::LineWidth) op.row = "same line width again";
        if (kind == Kind::BufferData && op.value % 3 == *slot % 3)
            op.row = "buffer contents, same size";
        // The other context draws into the framebuffer whose attachment changes.
        if (kind == Kind::Attach && contexts_[1 - partner_].framebuffer)
            op.row = "attachment changed by the sharing context";
        if (kind == Kind::Attach && op.value == kImageAttachment)
            op.row = "renderbuffer from an EGL image attached";
        if (kind == Kind::Sampler && knobs().program == kMixedProgram &&
            std::ranges::count(mixed_units_after(op), op.value) > 1)
            op.row = "sampler unit shared by another type";
        Op back = op;
        back.value = *slot;
        apply_knob(op);
        if (!same) undo_ = std::move(back);
        return op;
    }

    // An enabled attribute whose layout has a stride twin in the bound array buffer, if any.
    bool take_attribute_with_stride_twin(int& attribute) {
        const ContextKnobs& k = knobs();
        for (int a = 0; a < kAttributes; ++a) {
            if (k.enabled[a] && stride_twin(k.pointer[a]) >= 0 &&
                layout_at(k.pointer[a]).source == k.array) {
                attribute = a;
                return true;
            }
        }
        return false;
    }

    // The object under a name, made by its first binding.
    int object_for(GLuint name) {
        if (name == 0) return -1;
        if (live_[name] < 0) {
            live_[name] = static_cast<int>(objects_.size());
            objects_.push_back({name, {}, kNewTexture});
        }
        return live_[name];
    }

    bool is_live(int object) const { return object >= 0 && live_[objects_[object].name] == object; }

    Op bind_texture() {
        Op op{Kind::BindTexture};
        op.index = pick(kUnits);
        // A unit that holds a deleted texture is the more interesting one.
        for (int unit = 0; unit < kUnits; ++unit) {
            const int object = knobs().textures[unit];
            if (object >= 0 && !is_live(object) && chance(50)) op.index = unit;
        }
        const int bound = knobs().textures[op.index];
        const GLuint current = bound < 0 ? 0 : objects_[bound].name;
        const bool same = chance(bound >= 0 && !is_live(bound) ? 50 : 15);
        op.value = same ? current : other(current, kTextures + 1);
        op.row = !same                         ? "texture binding"
                 : bound < 0 || is_live(bound) ? "same texture again"
                                               : "deleted texture's name bound again";
        Op back = op;
        back.value = current;
        if (!same && (bound < 0 || is_live(bound))) undo_ = std::move(back);
        apply_knob(op);
        return op;
    }

    void apply_knob(const Op& op) {
        if (op.kind == Kind::BindTexture) {
            knobs().textures[op.index] = object_for(op.value);
            return;
        }
        *slot_of(op.kind, op.index) = op.value;
        if (op.kind == Kind::Relink) uniforms_[op.index].fill(0);
        if (op.kind == Kind::BufferData) ++buffer_changes_;
    }

    // ---- Work ----

    std::optional<Op> next_work() {
        if (widen(12)) return yuv_image();
        if (widen(8)) return copy_sub_image();
        if (widen(8)) return cube_face();
        switch (pick(7)) {
        case 6: {
            Op op{Kind::DeleteTexture};
            op.value = between(1, kTextures);
            if (live_[op.value] < 0) return std::nullopt;
            const bool bound = std::ranges::any_of(contexts_, [&](const ContextKnobs& k) {
                return std::ranges::count(k.textures, live_[op.value]) > 0;
            });
            op.row = bound ? "bound texture deleted" : "texture deleted";
            // When its last binding goes, it lets its image go; that the generator does not
            // follow.
            if (objects_[live_[op.value]].image) images_unknown_ = true;
            live_[op.value] = -1;
            return op;
        }
        case 0:
        case 1:
            return tex_image();
        case 2:
            return tex_sub_image();
        case 3:
            return generate_mipmap();
        case 4: {
            Op op{Kind::BufferSubData};
            op.index = 1 + pick(kElementBuffer);
            op.x = 4 * pick(kVertices * kVertexBytes / 4);
            op.width = 4 * between(1, 16);
            // Most often the element buffer that is not bound, which a later binding then finds
            // with no change since.
            if (full_ && op.index == kElementBuffer &&
                element_pick(5) < (knobs().element == 1 ? 4 : 2)) {
                op.index = kSecondElementBuffer;
                op.x %= kElementBytes;  // within the indices that the draws read
            }
            op.data = random_floats(op.width / 4, holds_indices(op.index));
            op.row = "buffer sub-data";
            ++buffer_changes_;
            return op;
        }
        default: {
            Op op{Kind::Clear};
            op.value = pick(kVectorCount);
            op.index = between(1, 7);
            op.row = "clear";
            return op;
        }
        }
    }

    std::vector<uint8_t> random_floats(int count, bool as_indices) {
        std::vector<uint8_t> bytes(count * 4);
        for (int i = 0; i < count; ++i) {
            if (as_indices) {
                const uint16_t pair[2] = {static_cast<uint16_t>(pick(kVertices)),
                                          static_cast<uint16_t>(pick(kVertices))};
                std::memcpy(&bytes[i * 4], pair, 4);
            } else {
                const float value = std::uniform_real_distribution<float>(-1, 1)(random_);
                std::memcpy(&bytes[i * 4], &value, 4);
            }
        }
        return bytes;
    }

    // Null for the default texture.
    TextureObject* texture_on_unit0() {
        const int object = contexts_[partner_].textures[0];
        return object < 0 ? nullptr : &objects_[object];
    }

    // The name that finds the texture on unit 0, or 0 once it has lost it.
    GLuint name_on_unit0() const {
        const int object = contexts_[partner_].textures[0];
        return is_live(object) ? objects_[object].name : 0;
    }

    // The texture that work on images goes to: mostly the one on unit 0, sometimes the attached
    // one, bound for the op alone, so that its storage changes while the framebuffer is away.
    TextureObject* work_target(Op& op) {
        const GLuint attached = kAttachments[attachment_].texture;
        const int unit0 = contexts_[partner_].textures[0];
        // While only the sharing context draws into the framebuffer, often the texture that it
        // holds, whose new storage that context's next draw must then find. Decided from numbers
        // of its own, and only where the main stream passes it by, so that other sequences stay.
        const bool only_theirs = knobs().framebuffer == 0 && contexts_[1 - partner_].framebuffer;
        const auto away = [&] {
            return only_theirs && std::uniform_int_distribution<int>(0, 99)(away_) < 50;
        };
        if (attached && live_[attached] >= 0 && (unit0 < 0 || is_live(unit0)) &&
            (chance(30) || away())) {
            op.detour = true;
            op.texture = attached;
            return &objects_[live_[attached]];
        }
        op.texture = name_on_unit0();
        return texture_on_unit0();
    }

    std::optional<Op> tex_image() {
        Op op{Kind::TexImage};
        TextureObject* texture = work_target(op);
        if (!texture) return std::nullopt;
        LevelModel& model = texture->levels;
        const std::optional<int> low = model.lowest();
        // The level; one below the lowest defined moves level 0.
        op.index = low && *low > 0 && chance(50) ? pick(*low) : pick(4);
        // The full reach goes below the lowest more often, as its longer levels leave less room.
        if (full_ && low && *low > 0 && op.index >= *low && upload_chance(25))
            op.index = upload_pick(*low);
        if (op.detour && chance(70)) op.index = kAttachments[attachment_].level;
        const int base = low ? model.base_width() : (chance(50) ? 8 : 4);
        int width = std::max(1, base >> op.index);
        int height = std::max(1, (low ? model.base_height() : base) >> op.index);
        int format = low ? model.stored_format() : pick(kTexelFormatCount);
        // Images and palettes give levels formats that no upload here names: the upload then
        // brings a format of its own.
        if (format >= kTexelFormatCount) format = reach_pick(kTexelFormatCount);
        // The rarer path of conversion, which the full reach, with more work of other kinds to
        // do, takes more often.
        const bool more_converted = full_ && reach(30);
        if (!low && (widen(25) || more_converted)) format = kConvertedFormat;
        if (low && format == kConvertedFormat && !op.detour && (widen(40) || more_converted)) {
            op.index = *low;  // defined already, with this size
            width = std::max(1, model.base_width() >> op.index);
            height = std::max(1, model.base_height() >> op.index);
        }
        op.row = "level defined anew";
        if (op.detour && knobs().framebuffer == 0) changed_away_ = true;
        // Away from its framebuffer, a texture mostly changes size, which changes the status.
        const int variation = pick(op.detour ? 3 : 5);
        switch (format == kConvertedFormat && (widen(40) || more_converted) ? 2 : variation) {
        case 0:
            format = other(format, kTexelFormatCount);
            op.row = "level in another format";
            break;
        case 1:
            (chance(50) ? width : height) += 1;
            op.row = "level of another size";
            break;
        default:
            break;
        }
        // Now and then a new converted level of more texels than one run of conversion takes:
        // mostly a power of two, whose runs are whole, and some whose last run is short. RGBA
        // levels as long take sub-images of rows long enough for the widest loops.
        const bool long_level = (format == kConvertedFormat || format == 0) && op.index == 0 &&
                                full_ && upload_chance(15);
        if (long_level) {
            width = upload_chance(60) ? 256 : 200 + upload_pick(120);
            height = upload_chance(60) ? 512 : 65536 / width + 1 + upload_pick(40);
        } else if (format == kConvertedFormat && !low && full_ && upload_chance(30)) {
            width += 1;  // rows of another length, mostly odd, which pad differently
        }
        if (low && format != model.stored_format() && op.row == "level defined anew")
            op.row = "level in another format";
        const LevelModel::Level& before = model.at(op.index);
        if (before.format == format && before.width == width && before.height == height)
            op.row = "level defined alike again";
        else if (low && op.index < *low)
            op.row = "level below the lowest";
        const bool converted = format == kConvertedFormat;
        // Strips write every texel of a converted level, which the level's old memory must not
        // show through; without texels it reads as zeros.
        if (converted && op.row == "level defined alike again")
            op.row = "converted level defined alike again";
        op.width = width;
        op.height = height;
        op.value = format;
        op.data = long_level
                      ? upload_bytes(std::size_t{1} * kTexelFormats[format].bytes * width * height)
                      : random_bytes(std::size_t{4} * width * height);
        // One level in four comes without texels. The texels decide, so that the sequences of
        // the seeds kept below draw the same numbers as before.
        if (op.data[0] < 64) {
            op.data.clear();
            op.row = converted ? "converted level defined without texels"
                               : "level defined without texels";
        } else if (op.data[1] < (converted ? 64 : 16)) {
            // A size of 0 with texels given is no error; the texels, again, decide which size
            // it is. A converted upload chooses its path by whether there are rows to convert,
            // so it is given more of these.
            (op.data[2] % 3 == 0 ? op.width : op.height) = 0;
            op.row = converted ? "converted level defined empty with texels"
                               : "level defined empty with texels";
        }
        align_rows(op, kTexelFormats[format].bytes);
        // A converted level of rows without padding between them is converted in runs of whole
        // rows, up to a limit; one of padded rows, row by row.
        if (converted && op.width > 0 && op.height > 0 && !op.data.empty()) {
            const bool unpadded = 3 * op.width % op.alignment == 0;
            if (long_level && unpadded && op.row != "level below the lowest")
                op.row = "new converted level longer than a run";
            else if (op.row == "level defined anew" || op.row == "level in another format")
                op.row = unpadded ? "new converted level of unpadded rows"
                                  : "new converted level of padded rows";
        }
        if (op.texture && op.texture == kAttachments[attachment_].texture)
            op.row = "attached texture redefined";
        if (std::exchange(texture->image, 0)) op.row = "texture of an EGL image defined anew";
        // Rows of no bytes load nothing, so a width of 0 leaves the level as it was; rows of
        // some bytes but no rows at all define the level empty, which removes it.
        if (op.width == 0) {
        } else if (op.height == 0) {
            model.remove(op.index);
        } else {
            model.define(op.index, width, height, format);
        }
        op.expected_error = GL_NO_ERROR;
        if (texture->modelled) op.expected_levels = model.shown();
        op.read_back = full_;
        return op;
    }

    // Unit 0's YUV texture, the default one included, gets a new image.
    Op yuv_image() {
        Op op{Kind::YuvImage};
        op.width = kYuvSizes[widen(50) ? 0 : 1 + widen(50)];
        op.height = kYuvSizes[widen(50) ? 0 : 1 + widen(50)];
        op.data.resize(std::size_t{2} * op.width * op.height);
        for (uint8_t& byte : op.data) byte = static_cast<uint8_t>(widen_());
        op.row = "YUV image redefined";
        return op;
    }

    // A rectangle of what the current framebuffer shows goes into unit 0's texture, whose levels
    // stay as they are; the rest the sides must agree on.
    std::optional<Op> copy_sub_image() {
        TextureObject* texture = texture_on_unit0();
        if (!texture) return std::nullopt;
        const auto number = [&](int low, int high) {
            return std::uniform_int_distribution<int>(low, high)(widen_);
        };
        Op op{Kind::CopySubImage};
        op.texture = name_on_unit0();
        op.index = number(0, 3) == 0 ? number(1, 2) : 0;  // mostly level 0, which is the largest
        op.value = number(-2, kSurfaceSize - 2);          // the source's x; y in `op.y`
        op.y = number(-2, kSurfaceSize - 2);
        op.x = number(0, 1);  // the offset in the level, as is `op.height` below
        op.width = number(1, 3);
        op.height = number(0, 1);
        op.row = "copy into a level";
        if (texture->modelled) op.expected_levels = texture->levels.shown();
        return op;
    }

    // A face of unit 0's cube map gets new texels of its size, so that the map stays complete.
    std::optional<Op> cube_face() {
        const GLuint name = kCubeTextures[knobs().cube[0]];
        if (name == 0) return std::nullopt;
        Op op{Kind::CubeFace};
        op.index = std::uniform_int_distribution<int>(0, 5)(widen_);
        op.width = op.height = kCubeSize(name);
        op.data.resize(std::size_t{4} * op.width * op.height);
        for (uint8_t& byte : op.data) byte = static_cast<uint8_t>(widen_());
        op.row = "cube face redefined";
        return op;
    }

    std::optional<Op> tex_sub_image() {
        TextureObject* texture = texture_on_unit0();
        if (!texture) return std::nullopt;
        const LevelModel& model = texture->levels;
        Op op{Kind::TexSubImage};
        op.texture = name_on_unit0();
        op.index = pick(4);
        // The full reach has fewer textures that the rules follow, so it seeks out the levels
        // that are defined but do not follow.
        if (full_ && texture->modelled && reach(50)) {
            for (int level = 0; level < 4; ++level)
                if (model.at(level).format >= 0 && !model.valid(level)) op.index = level;
        }
        const int level_width =
            model.base_width() ? std::max(1, model.base_width() >> op.index) : 0;
        const int level_height =
            model.base_height() ? std::max(1, model.base_height() >> op.index) : 0;
        op.x = pick(std::max(level_width, 1));
        op.y = pick(std::max(level_height, 1));
        op.width = between(1, std::max(1, level_width - op.x));
        op.height = between(1, std::max(1, level_height - op.y));
        if (chance(15)) op.width += level_width;  // past the edge
        op.value = model.stored_format();
        if (op.value >= kTexelFormatCount) op.value = 0;  // converted to what the level stores
        // The full reach also brings texels of another format, which convert to the level's.
        // RGB texels, which the widest loops convert, half of the time.
        const bool other_format = full_ && upload_chance(25);
        if (other_format) {
            const int another =
                (op.value + 1 + upload_pick(kTexelFormatCount - 1)) % kTexelFormatCount;
            op.value =
                op.value != kConvertedFormat && upload_chance(50) ? kConvertedFormat : another;
        }
        op.data = random_bytes(std::size_t{4} * op.width * op.height);
        align_rows(op, kTexelFormats[op.value].bytes);
        const bool inside = op.x + op.width <= level_width && op.y + op.height <= level_height;
        if (!inside) {
            op.expected_error = GL_INVALID_VALUE;
            op.row = "sub-image outside the level";
        } else if (model.valid(op.index)) {
            op.expected_error = GL_NO_ERROR;
            op.row = other_format ? "sub-image converted from another format"
                                  : "sub-image of a valid level";
        } else {
            op.expected_error = GL_INVALID_OPERATION;
            op.row = model.at(op.index).format < 0 ? "sub-image of a missing level"
                                                   : "sub-image of a level that does not follow";
        }
        op.expected_levels = model.shown();
        op.read_back = full_;
        // Texels of an image's own format may not convert, which the rules do not say.
        if (!texture->modelled || model.stored_format() >= kTexelFormatCount) {
            op.expected_error.reset();
            op.expected_levels.reset();
            op.row = "sub-image that the level rules do not foretell";
        }
        return op;
    }

    std::optional<Op> generate_mipmap() {
        Op op{Kind::GenerateMipmap};
        TextureObject* texture = work_target(op);
        if (!texture) return std::nullopt;
        LevelModel& model = texture->levels;
        if (!texture->modelled || !model.valid(0) || model.chain_length() < 2) return std::nullopt;
        if (op.detour && knobs().framebuffer == 0) changed_away_ = true;
        op.row = "mipmaps generated";
        if (std::exchange(texture->image, 0)) op.row = "texture of an EGL image defined anew";
        model.generate();
        op.expected_error = GL_NO_ERROR;
        op.expected_levels = model.shown();
        return op;
    }

    // ---- The full reach's work ----

    std::optional<Op> reach_work() {
        switch (reach_pick(9)) {
        case 0:
            return volume_image();
        case 1:
            return volume_sub_image();
        case 2:
        case 3:
            return image_texture();
        case 4:
            return image_renderbuffer();
        case 5:
            return image_source();
        case 6:
            return copy_image();
        default:
            return compressed_image();
        }
    }

    // The level rules no longer speak for the texture. Its uploads choose their sizes and formats
    // as for a new texture from now on, and their results are compared but not foretold.
    static void unmodel(TextureObject& texture) {
        texture.modelled = false;
        texture.levels = {};
    }

    // The EGL image that unit 0's 2D texture holds, the default texture's included.
    int& image_on_unit0() {
        const int object = knobs().textures[0];
        // A deleted texture lets its image go with its last binding, which is not followed.
        if (object >= 0 && !is_live(object)) images_unknown_ = true;
        return object < 0 ? default_image_[partner_] : objects_[object].image;
    }

    // How many EGL images the objects hold, where the generator can tell.
    std::optional<int> images_held() const {
        if (images_unknown_) return std::nullopt;
        std::vector<int> held(default_image_.begin(), default_image_.end());
        held.push_back(renderbuffer_image_);
        for (const TextureObject& texture : objects_) held.push_back(texture.image);
        std::ranges::sort(held);
        held.erase(std::unique(held.begin(), held.end()), held.end());
        return static_cast<int>(std::ranges::count_if(held, [](int image) { return image != 0; }));
    }

    // The units of the mixed program's samplers once the op has set one.
    std::array<int, 3> mixed_units_after(const Op& op) const {
        const std::array<int, 5>& uniforms = uniforms_[kMixedProgram];
        std::array<int, 3> units = {uniforms[1], uniforms[2], uniforms[3]};
        if (op.kind == Kind::Sampler) units[op.index - 1] = op.value;
        return units;
    }

    bool mixed_units_meet() const {
        const std::array<int, 5>& u = uniforms_[kMixedProgram];
        return u[1] == u[2] || u[1] == u[3] || u[2] == u[3];
    }

    // Unit 0's 3D texture gets a new level 0 of one to four texels a side.
    // Mostly the unit that the mixed program samples its 3D texture with.
    int volume_unit() { return reach(70) ? uniforms_[kMixedProgram][3] : 0; }

    // A 3D texture gets a new level 0 of one to four texels a side; often only its depth changes,
    // so that the level's memory could be kept for the wrong number of slices.
    std::optional<Op> volume_image() {
        const int unit = volume_unit();
        const GLuint name = kVolumeTextures[knobs().volume[unit]];
        if (name == 0) return std::nullopt;
        Op op{Kind::VolumeImage};
        op.unit = unit;
        constexpr int kSides[] = {1, 2, 4};
        std::array<int, 3>& size = volume_sizes_[name];
        op.row = "3D image defined";
        if (reach(40)) {
            size[2] = kSides[(std::ranges::find(kSides, size[2]) - kSides + 1 + reach_pick(2)) % 3];
            op.row = "3D image of another depth";
        } else {
            for (int& side : size) side = kSides[reach_pick(3)];
        }
        op.width = size[0];
        op.height = size[1];
        op.y = size[2];
        op.data = reach_bytes(std::size_t{4} * size[0] * size[1] * size[2]);
        return op;
    }

    // A box inside level 0 of a 3D texture.
    std::optional<Op> volume_sub_image() {
        const int unit = volume_unit();
        const GLuint name = kVolumeTextures[knobs().volume[unit]];
        if (name == 0) return std::nullopt;
        const std::array<int, 3>& size = volume_sizes_[name];
        Op op{Kind::VolumeSubImage};
        op.unit = unit;
        op.x = reach_pick(size[0]);
        op.y = reach_pick(size[1]);
        op.value = reach_pick(size[2]);  // z
        op.width = 1 + reach_pick(size[0] - op.x);
        op.height = 1 + reach_pick(size[1] - op.y);
        op.index = 1 + reach_pick(size[2] - op.value);  // depth
        op.data = reach_bytes(std::size_t{4} * op.width * op.height * op.index);
        op.row = "3D sub-image";
        op.expected_error = GL_NO_ERROR;
        return op;
    }

    // An image over a new pixmap becomes unit 0's 2D texture; its handle is destroyed at once, so
    // that the texture holds the image's last reference.
    Op image_texture() {
        Op op{Kind::ImageTexture};
        op.index = pixmaps_made_++;
        op.value = reach_pick(3);  // kPixmapFormats
        op.data = reach_bytes(std::size_t{4} * kPixmapSize * kPixmapSize);
        op.texture = name_on_unit0();
        constexpr int kStored[] = {kBgraFormat, 1, kArgb4444Format};
        mapped(op, kPixmapSize, kStored[op.value]);
        image_on_unit0() = ++images_made_;
        op.row = "EGL image as a texture";
        return op;
    }

    // An image in new memory becomes the storage of the renderbuffer and of unit 0's 2D texture,
    // so that drawing into the one changes what the other samples.
    Op image_renderbuffer() {
        Op op{Kind::ImageRenderbuffer};
        op.value = reach_pick(2);  // RGBA 8888 or RGB 565
        op.texture = name_on_unit0();
        mapped(op, kTargetSize, op.value);
        renderbuffer_image_ = image_on_unit0() = ++images_made_;
        op.row = "EGL image as the renderbuffer and a texture";
        return op;
    }

    // Unit 0's texture now has the image as its level 0, and no other level.
    void mapped(Op& op, int size, int format) {
        op.expected_error = GL_NO_ERROR;
        TextureObject* texture = texture_on_unit0();
        if (!texture) return;
        texture->levels = {};
        texture->levels.define(0, size, size, format);
        if (texture->modelled) op.expected_levels = texture->levels.shown();
    }

    // The application writes into a pixmap that may still back a texture.
    std::optional<Op> image_source() {
        if (pixmaps_made_ == 0) return std::nullopt;
        Op op{Kind::ImageSource};
        op.index = reach(60) ? pixmaps_made_ - 1 : reach_pick(pixmaps_made_);
        op.data = reach_bytes(std::size_t{4} * kPixmapSize * kPixmapSize);
        op.row = "EGL image's pixmap written";
        return op;
    }

    // glCopyTexImage2D into a level of unit 0's texture, which the level rules then no longer
    // follow. A texture that holds an image is left alone: whether a copy lets the image go
    // depends on what the framebuffer holds.
    std::optional<Op> copy_image() {
        TextureObject* texture = texture_on_unit0();
        if (!texture || texture->image) return std::nullopt;
        Op op{Kind::CopyImage};
        op.texture = name_on_unit0();
        op.index = reach(60) ? 0 : reach_pick(3);
        op.value = reach(70) ? 0 : 1;  // GL_RGBA or GL_RGB
        op.x = reach_pick(kSurfaceSize + 2) - 2;
        op.y = reach_pick(kSurfaceSize + 2) - 2;
        op.width = 1 + reach_pick(8);
        op.height = reach(70) ? op.width : 1 + reach_pick(8);
        op.row = partner_ == 1 && knobs().framebuffer == 0
                     ? "level copied from the multisampled surface"
                     : "level copied from the framebuffer";
        // From the window, whose pixels have alpha, into a texture that no framebuffer holds, the
        // level rules foretell the copy: the level is defined, and its pixels go in only where it
        // follows from the others. A copy wholly off the surface does nothing. (An attach call
        // may have been refused, so textures that could be attached are left out.)
        const int object = knobs().textures[0];
        const bool attachable = std::ranges::any_of(
            kAttachments, [&](const Attachment& a) { return a.texture == op.texture; });
        const bool foretold =
            texture->modelled && is_live(object) && !attachable && knobs().framebuffer == 0;
        if (!foretold) {
            unmodel(*texture);
            return op;
        }
        const auto off = [](int start, int size) {
            return start + size <= 0 || start >= kSurfaceSize;
        };
        LevelModel& model = texture->levels;
        op.expected_error = GL_NO_ERROR;
        if (!off(op.x, op.width) && !off(op.y, op.height)) {
            model.define(op.index, op.width, op.height, op.value);  // RGB is stored 5:6:5
            if (!model.valid(op.index)) op.expected_error = GL_INVALID_OPERATION;
        }
        op.expected_levels = model.shown();
        return op;
    }

    // A compressed image, paletted or in blocks, as level 0 of unit 0's texture, or a paletted
    // chain from level 0 down.
    std::optional<Op> compressed_image() {
        TextureObject* texture = texture_on_unit0();
        if (!texture) return std::nullopt;
        Op op{Kind::CompressedImage};
        op.texture = name_on_unit0();
        op.value = reach_pick(std::size(kCompressedFormats));
        const CompressedFormat& format = kCompressedFormats[op.value];
        op.width = reach(50) ? 4 : 8;
        op.height = reach(70) ? op.width : op.width / 2;
        if (format.index_bits == 0) op.height = op.width;
        std::size_t bytes = 0;
        if (format.index_bits == 0) {
            bytes = std::size_t{8} * (op.width / 4) * (op.height / 4);
        } else {
            bytes = std::size_t(format.entry_bytes) << format.index_bits;
            int width = op.width, height = op.height;
            for (int level = 0; level < format.levels; ++level) {
                bytes += std::size_t((width * format.index_bits + 7) / 8) * height;
                width = std::max(1, width / 2);
                height = std::max(1, height / 2);
            }
        }
        op.index = 1 - format.levels;  // a level of -n announces a chain of n + 1
        op.data = reach_bytes(bytes);
        // Palettes expand to 16-bit texels, whose levels follow the rules as any others do;
        // blocks the rules do not follow.
        if (format.index_bits == 0) {
            unmodel(*texture);
        } else {
            int width = op.width, height = op.height;
            for (int level = 0; level < format.levels; ++level) {
                texture->levels.define(level, width, height, format.stored);
                width = std::max(1, width / 2);
                height = std::max(1, height / 2);
            }
            if (texture->modelled) op.expected_levels = texture->levels.shown();
        }
        op.row = format.levels > 1 ? "paletted chain defined" : "compressed level defined";
        if (std::exchange(texture->image, 0)) op.row = "texture of an EGL image defined anew";
        op.expected_error = GL_NO_ERROR;
        return op;
    }

    // ---- Draws ----

    // A texture unit cannot serve samplers of two types in one draw: a draw of the mixed program
    // whose units meet must fail, whatever the shortcuts remember of the draws before it.
    Op next_draw() {
        Op op = make_draw();
        const ContextKnobs& k = knobs();
        if (k.program == kMixedProgram && mixed_units_meet() && drawable(op.value, op.width))
            op.expected_error = GL_INVALID_OPERATION;
        return op;
    }

    // Whether a draw of this mode and count has whole primitives to draw.
    bool drawable(int mode_index, int count) {
        const GLenum mode = kModes[mode_index];
        switch (mode) {
        case GL_POINTS:
            return count > 0;
        case GL_LINES:
            return count >= 2;
        case GL_LINE_LOOP:
        case GL_LINE_STRIP:
            return count >= 2;
        default:
            if (kCullModes[knobs().cull] == GL_FRONT_AND_BACK) return false;
            return count >= 3;
        }
    }

    Op make_draw() {
        if (chance(50)) {
            Op op{Kind::DrawArrays};
            op.value = pick(std::size(kModes));
            op.x = pick(41);
            op.width = pick(25);
            // Now and then a long run, whose per-draw copies outgrow the blocks of short ones.
            if (chance(8)) {
                op.x = pick(kClientVertices - 1200);
                op.width = between(200, 1200);
            } else if (widen(10)) {
                // Longer still, so that a copy into a block kept from short ones runs far past it.
                op.x = std::uniform_int_distribution<int>(0, kClientVertices - 4000)(widen_);
                op.width = std::uniform_int_distribution<int>(1200, 4000)(widen_);
            }
            return op;
        }
        Op op{Kind::DrawElements};
        op.value = pick(std::size(kModes));
        op.width = between(1, 24);  // the count
        const bool from_buffer = knobs().element != 0 && chance(70);
        if (from_buffer) {
            op.index = pick(2);  // bytes or shorts, which the buffer holds below kVertices
            op.x = pick(kElementBytes - 2 * op.width);
            if (op.index == 1 && chance(60)) op.x &= ~1;
        } else {
            op.index = pick(3);
            op.x = -1;  // the indices follow in `data`
            const int low = chance(50) ? 0 : between(1, 30);
            std::vector<uint32_t> indices(op.width);
            for (uint32_t& index : indices) index = low + pick(kVertices - low);
            if (low == 0) indices[0] = 0;
            const int size = op.index == 0 ? 1 : op.index == 1 ? 2 : 4;
            op.data.resize(indices.size() * size);
            for (std::size_t i = 0; i < indices.size(); ++i)
                std::memcpy(&op.data[i * size], &indices[i], size);  // little end first
        }
        return op;
    }

    // The vertices that client indices span.
    static int index_range(const Op& op) {
        const int size = op.index == 0 ? 1 : op.index == 1 ? 2 : 4;
        uint32_t lowest = UINT32_MAX, highest = 0;
        for (std::size_t i = 0; i < op.data.size(); i += size) {
            uint32_t index = 0;
            std::memcpy(&index, &op.data[i], size);
            lowest = std::min(lowest, index);
            highest = std::max(highest, index);
        }
        return static_cast<int>(highest - lowest + 1);
    }

    // Which attributes the current program reads, by location.
    uint32_t read_mask() const {
        const ContextKnobs& k = contexts_[partner_];
        if (k.program < 0) return 0;
        const std::array<int, 3> locations = locations_of(permutations_[k.program]);
        uint32_t mask = 0;
        for (std::size_t a = 0; a < kPrograms[k.program].attributes.size(); ++a)
            mask |= 1u << locations[a];
        return mask;
    }

    std::vector<std::string> draw_conditions(const std::vector<Op>& draws, bool advance) {
        const ContextKnobs& k = contexts_[partner_];
        std::vector<std::string> names;
        const uint32_t read = read_mask();
        bool client = false, constant = false;
        for (int a = 0; a < kAttributes; ++a) {
            if (!(read >> a & 1)) continue;
            if (!k.enabled[a])
                constant = true;
            else if (layout_at(k.pointer[a]).source <= 0)
                client = true;
        }
        if (client) names.push_back("an attribute from a client array");
        if (constant) names.push_back("an attribute from its constant");
        if (!client && !constant) names.push_back("all attributes from buffers");
        names.push_back(k.framebuffer ? "drawing into the framebuffer object"
                                      : "drawing into the window");
        if (k.framebuffer && attachment_ == kImageAttachment && renderbuffer_image_)
            names.push_back("drawing into an EGL image");
        if (k.program == kMixedProgram) {
            if (mixed_units_meet()) names.push_back("samplers of two types on one unit");
            if (k.volume[uniforms_[kMixedProgram][3]] != 0)
                names.push_back("sampling a 3D texture");
        }
        // The 2D samplers of the programs that have them, by uniform.
        const std::vector<int> flat_samplers = k.program == 0               ? std::vector{3, 4}
                                               : k.program == 2             ? std::vector{0, 1}
                                               : k.program == kMixedProgram ? std::vector{1}
                                                                            : std::vector<int>{};
        for (const int uniform : flat_samplers) {
            const int object = k.textures[uniforms_[k.program][uniform]];
            const int image = object < 0 ? default_image_[partner_] : objects_[object].image;
            if (image) {
                names.push_back("sampling an EGL image");
                break;
            }
        }
        // The sharing context draws into a multisampled pbuffer.
        const bool multisampled = partner_ == 1 && !k.framebuffer && k.multisample;
        for (const Op& op : draws) {
            const GLenum mode = kModes[op.value];
            if (multisampled && (mode == GL_LINES || mode == GL_LINE_STRIP || mode == GL_LINE_LOOP))
                names.push_back("lines into a multisampled surface");
            int vertices = op.width;
            if (op.kind == Kind::DrawElements) {
                if (op.x < 0) {
                    names.push_back("indices from client memory");
                    if (op.data[0] != 0) names.push_back("indices rebased");
                    vertices = index_range(op);
                } else {
                    names.push_back("indices from an element buffer");
                    if (op.index == 1 && op.x % 2) {
                        names.push_back("indices at an odd offset");
                    } else {
                        int& checked = indices_checked_at_[partner_];
                        int& checked_buffer = indices_checked_buffer_[partner_];
                        if (checked == buffer_changes_)
                            names.push_back(
                                checked_buffer == knobs().element
                                    ? "indices from an element buffer, no buffer changed since "
                                      "the last such draw"
                                    : "indices from another element buffer than the last such "
                                      "draw's, no buffer changed since");
                        if (advance) {
                            checked = buffer_changes_;
                            checked_buffer = knobs().element;
                        }
                    }
                    continue;  // what the copy spans depends on the buffer's contents
                }
            }
            if ((client || constant) && advance) {
                if (vertices > last_copied_) names.push_back("per-draw copy longer than the last");
                if (vertices >= 1024 && vertices > 4 * last_copied_)
                    names.push_back("per-draw copy far past the last");
                if (vertices < last_copied_) names.push_back("per-draw copy shorter than the last");
                last_copied_ = vertices;
            }
        }
        return names;
    }

    std::mt19937_64 random_;
    std::mt19937_64 widen_;
    std::minstd_rand twin_random_;
    bool full_;
    std::mt19937_64 reach_;
    std::mt19937_64 upload_;
    std::mt19937_64 elements_;
    std::mt19937_64 away_;
    bool swap_elements_ = false;  // the next frame binds the other element buffer
    int images_made_ = 0;
    int pixmaps_made_ = 0;
    std::array<int, 2> default_image_ = {};  // held by each context's default 2D texture
    int renderbuffer_image_ = 0;
    bool images_unknown_ = false;  // a texture that held an image was deleted
    std::map<GLuint, std::array<int, 3>> volume_sizes_ = {
        {kVolumeTextures[1], kVolumeSize(kVolumeTextures[1])},
        {kVolumeTextures[2], kVolumeSize(kVolumeTextures[2])}};
    std::array<ContextKnobs, 2> contexts_ = {ContextKnobs{},
                                             ContextKnobs{.program = -1, .multisample = 1}};
    int partner_ = 0;  // the context that is current: 0 the first, 1 the one that shares with it
    std::array<int, kProgramCount> permutations_ = {};
    std::array<std::array<int, 5>, kProgramCount> uniforms_{};
    std::vector<TextureObject> objects_;
    std::array<int, kTextures + 1> live_ = {-1};  // the object under each name, or -1
    std::array<int, kBufferNames + 1> buffer_contents_ = {};
    int attachment_ = 0;
    int client_contents_ = 0;
    int last_copied_ = 0;
    // Buffer data specified or replaced in either context, and the count at each context's last
    // draw with indices from the element buffer.
    int buffer_changes_ = 0;
    std::array<int, 2> indices_checked_at_ = {-1, -1};
    std::array<int, 2> indices_checked_buffer_ = {};  // the element buffer binding then
    std::optional<Op> undo_;
    bool changed_away_ = false;  // an attached texture changed while its framebuffer was unbound
};

// ---- Drawing a sequence ----

std::vector<uint8_t> contents_of(int buffer, int contents) {
    std::mt19937 random(buffer * 131 + contents);
    const int size = kBufferSizes[contents % std::size(kBufferSizes)];
    std::vector<uint8_t> bytes(size);
    for (int i = 0; i + 4 <= size; i += 4) {
        if (holds_indices(buffer)) {
            const uint16_t pair[2] = {static_cast<uint16_t>(random() % kVertices),
                                      static_cast<uint16_t>(random() % kVertices)};
            std::memcpy(&bytes[i], pair, 4);
        } else {
            const float value = std::uniform_real_distribution<float>(-1, 1)(random);
            std::memcpy(&bytes[i], &value, 4);
        }
    }
    return bytes;
}

// One frame's evidence: every error, then the pixels and the query answers at its end, then the
// texels that its uploads wrote, read back from their levels.
using Record = std::vector<uint32_t>;

template <class T>
void put(Record& record, const T& value) {
    uint32_t word = 0;
    static_assert(sizeof(T) <= sizeof word);
    std::memcpy(&word, &value, sizeof value);
    record.push_back(word);
}

// Images that EGL lists: those whose handle lives, and those that an object still holds.
int live_images(const EglSession& egl) {
    EGLint count = 0;
    eglGetImagesKHR(egl.display, nullptr, 0, &count);
    return count;
}

// A thread of its own for the second context, which works only while the first waits, so that the
// sequence stays the same; neither context is ever made current again, which would send its
// state anew and hide what the shortcuts leave out.
class Worker {
public:
    Worker() : thread_([this] { serve(); }) {}

    ~Worker() {
        run([this] { stopping_ = true; });
        thread_.join();
    }

    void run(std::function<void()> task) {
        std::unique_lock lock(mutex_);
        task_ = std::move(task);
        changed_.notify_all();
        changed_.wait(lock, [this] { return !task_; });
    }

private:
    void serve() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            changed_.wait(lock, [this] { return bool(task_); });
            task_();
            task_ = nullptr;
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void()> task_;
    bool stopping_ = false;
    std::thread thread_;
};

std::string hex(uint32_t word);

// Two contexts that share their objects, each current on a thread and a pbuffer of its own, made
// with or without the shortcuts.
// Sets the unpack alignment for one upload, and puts back the 4 that every other upload assumes.
class UnpackAlignment {
public:
    explicit UnpackAlignment(int alignment) : changed_(alignment != 4) {
        if (changed_) glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    }
    ~UnpackAlignment() {
        if (changed_) glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    }
    UnpackAlignment(const UnpackAlignment&) = delete;
    UnpackAlignment& operator=(const UnpackAlignment&) = delete;

private:
    bool changed_;
};

class Side {
public:
    Side(const EglSession& egl, bool bypassed)
        : egl_(egl), bypass_(bypassed ? general_path() : nullptr) {
        // The sharing context's pbuffer is multisampled, where lines have widths between pixels.
        surfaces_[0] = egl.create_pbuffer(kSurfaceSize, kSurfaceSize);
        const EGLConfig multisampled =
            config_for(ColorFormat::Rgba8888, DepthFormat::Depth24Stencil8, kSamples);
        const EGLint size[] = {EGL_WIDTH, kSurfaceSize, EGL_HEIGHT, kSurfaceSize, EGL_NONE};
        surfaces_[1] = eglCreatePbufferSurface(egl.display, multisampled, size);
        contexts_[0] = egl.create_context(Api::Es2);
        const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        contexts_[1] = eglCreateContext(egl.display, multisampled, contexts_[0], version);
        EXPECT_NE(surfaces_[1], EGL_NO_SURFACE);
        EXPECT_NE(contexts_[1], EGL_NO_CONTEXT);
        egl.make_current(surfaces_[0], contexts_[0]);
        partner_.run([&] { egl.make_current(surfaces_[1], contexts_[1]); });
        images_at_start_ = live_images();
        set_up();
    }

    // The pixmaps outlive the contexts, whose textures may still hold images over them.
    ~Side() {
        egl_.release();
        partner_.run([] { eglReleaseThread(); });
        for (const EGLContext context : contexts_) eglDestroyContext(egl_.display, context);
        for (const EGLSurface surface : surfaces_) eglDestroySurface(egl_.display, surface);
        for (const Pixmap& pixmap : pixmaps_) DeleteObject(pixmap.bitmap);
    }

    // Stops at the first frame whose level rules fail, with `failure` saying how.
    std::vector<Record> run(const Sequence& frames, std::string& failure) {
        std::vector<Record> records;
        for (const Frame& frame : frames) {
            Record& record = records.emplace_back();
            Record texels;
            for (const Op& op : frame.ops) {
                if (op.kind == Kind::SwitchContext) {
                    current_ = op.value;
                    put(record, GL_NO_ERROR);
                    continue;
                }
                in_current([&] {
                    execute(op);
                    const GLenum error = glGetError();
                    put(record, error);
                    if (op.read_back && error == GL_NO_ERROR) read_back(op, texels);
                    if (op.expected_error && error != *op.expected_error && failure.empty())
                        failure = "the error is " + std::to_string(error) + ", not " +
                                  std::to_string(*op.expected_error);
                    if (op.expected_levels && op.texture) check_levels(op, failure);
                });
            }
            in_current([&] {
                observe(record);
                check_target_bits(failure);
            });
            record.insert(record.end(), texels.begin(), texels.end());
            const int images = live_images() - images_at_start_;
            if (frame.expected_images && images != *frame.expected_images && failure.empty())
                failure = std::to_string(images) + " EGL images live, not " +
                          std::to_string(*frame.expected_images);
            if (!failure.empty()) break;
        }
        return records;
    }

private:
    // Runs GL calls in the context that works now, on its own thread.
    template <class Work>
    void in_current(Work work) {
        if (current_ == 0) return work();
        partner_.run(work);
    }

    void set_up() {
        for (int p = 0; p < kProgramCount; ++p) {
            programs_[p] = glCreateProgram();
            for (const auto& [type, source] :
                 {std::pair{GL_VERTEX_SHADER, kPrograms[p].vertex},
                  std::pair{GL_FRAGMENT_SHADER, kPrograms[p].fragment}}) {
                const GLuint shader = compile_shader(type, source);
                glAttachShader(programs_[p], shader);
                glDeleteShader(shader);
            }
            relink(p, 0);
        }
        GLuint names[kTextures] = {};
        glGenTextures(kTextures, names);
        for (GLuint name : names) {
            glBindTexture(GL_TEXTURE_2D, name);
            for (const TexParameter& parameter : kTexParameters)
                glTexParameteri(GL_TEXTURE_2D, parameter.pname, parameter.values[0]);
        }
        const std::vector<uint8_t> texels(4 * kTargetSize * kTargetSize, 0x80);
        std::vector<uint8_t> pattern(4 * 4 * 4);
        for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = (i * 37 + 91) & 255;
        glBindTexture(GL_TEXTURE_2D, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, pattern.data());
        glBindTexture(GL_TEXTURE_2D, 2);
        glTexImage2D(GL_TEXTURE_2D, 1, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, pattern.data());
        // Level 0 of both and level 1 of the first can be drawn into.
        for (GLuint name : {3, 4}) {
            glBindTexture(GL_TEXTURE_2D, name);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kTargetSize, kTargetSize, 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, texels.data());
        }
        glBindTexture(GL_TEXTURE_2D, 3);
        glTexImage2D(GL_TEXTURE_2D, 1, GL_RGBA, kTargetSize / 2, kTargetSize / 2, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, texels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        for (const GLuint name : {kYuvTextures[1], kYuvTextures[2]}) {
            glBindTexture(GL_TEXTURE_YUV_TVX, name);
            const int size = name == kYuvTextures[1] ? 2 : 4;
            glTexImage2D(GL_TEXTURE_YUV_TVX, 0, GL_YUV_TVX, size, size, 0, GL_YUV_TVX, GL_UYVY_TVX,
                         pattern.data() + name);
        }
        glBindTexture(GL_TEXTURE_YUV_TVX, 0);
        for (const GLuint name : {kCubeTextures[1], kCubeTextures[2]}) {
            glBindTexture(GL_TEXTURE_CUBE_MAP, name);
            const int size = kCubeSize(name);
            std::vector<uint8_t> face_texels(std::size_t{4} * size * size);
            for (GLenum face = GL_TEXTURE_CUBE_MAP_POSITIVE_X;
                 face <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z; ++face) {
                for (std::size_t i = 0; i < face_texels.size(); ++i)
                    face_texels[i] = static_cast<uint8_t>(i * 29 + face * 53);
                glTexImage2D(face, 0, GL_RGBA, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                             face_texels.data());
            }
            glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        }
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
        for (const GLuint name : {kVolumeTextures[1], kVolumeTextures[2]}) {
            glBindTexture(GL_TEXTURE_3D_OES, name);
            const auto [width, height, depth] = kVolumeSize(name);
            std::vector<uint8_t> volume_texels(std::size_t{4} * width * height * depth);
            for (std::size_t i = 0; i < volume_texels.size(); ++i)
                volume_texels[i] = static_cast<uint8_t>(i * 41 + name * 7);
            glTexImage3DOES(GL_TEXTURE_3D_OES, 0, GL_RGBA, width, height, depth, 0, GL_RGBA,
                            GL_UNSIGNED_BYTE, volume_texels.data());
            glTexParameteri(GL_TEXTURE_3D_OES, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        }
        glBindTexture(GL_TEXTURE_3D_OES, 0);
        GLuint buffers[kBufferNames] = {};
        glGenBuffers(kBufferNames, buffers);
        for (int b = 1; b <= kBufferNames; ++b) {
            const GLenum target = holds_indices(b) ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER;
            glBindBuffer(target, b);
            const std::vector<uint8_t> bytes = contents_of(b, 0);
            glBufferData(target, bytes.size(), bytes.data(), GL_STATIC_DRAW);
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        GLuint framebuffer = 0, renderbuffer = 0, image_renderbuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glGenRenderbuffers(1, &renderbuffer);
        glGenRenderbuffers(1, &image_renderbuffer);
        // Until an EGL image backs it, the renderbuffer that can stand in for the colour texture.
        glBindRenderbuffer(GL_RENDERBUFFER, image_renderbuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB565, kTargetSize, kTargetSize);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, kTargetSize, kTargetSize);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 3, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                  renderbuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        fill_client(0);

        // The first context's knobs as the generator starts them.
        const ContextKnobs start;
        glUseProgram(programs_[0]);
        for (int a = 0; a < kAttributes; ++a) {
            set_pointer(a, start.pointer[a]);
            if (start.enabled[a]) glEnableVertexAttribArray(a);
        }
        for (const int uniform : {0, 2, 4}) set_uniform(0, uniform, 1);
        for (int unit = 0; unit < kUnits; ++unit) bind_texture(unit, kStartTextures[unit]);
        for (int unit = 0; unit < kUnits; ++unit) bind_yuv(unit, start.yuv[unit]);
        for (int unit = 0; unit < kUnits; ++unit) bind_cube(unit, start.cube[unit]);
        for (int unit = 0; unit < kUnits; ++unit) bind_volume(unit, start.volume[unit]);
        glUseProgram(programs_[1]);
        set_uniform(1, 0, 3);
        glUseProgram(programs_[2]);
        set_uniform(2, 1, 1);
        glUseProgram(programs_[3]);
        set_uniform(3, 0, 1);
        glUseProgram(programs_[4]);
        set_uniform(4, 0, 1);
        glUseProgram(programs_[kMixedProgram]);
        for (const int uniform : {0, 2}) set_uniform(kMixedProgram, uniform, 1);
        set_uniform(kMixedProgram, 3, 2);
        glUseProgram(programs_[0]);
        // The second's, apart from having no program.
        partner_.run([&] {
            for (int a = 0; a < kAttributes; ++a) {
                set_pointer(a, start.pointer[a]);
                if (start.enabled[a]) glEnableVertexAttribArray(a);
            }
            for (int unit = 0; unit < kUnits; ++unit) bind_texture(unit, kStartTextures[unit]);
            for (int unit = 0; unit < kUnits; ++unit) bind_yuv(unit, start.yuv[unit]);
            for (int unit = 0; unit < kUnits; ++unit) bind_cube(unit, start.cube[unit]);
            for (int unit = 0; unit < kUnits; ++unit) bind_volume(unit, start.volume[unit]);
            glEnable(GL_MULTISAMPLE);
            EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR}) << "setting up the second context";
        });
        EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR}) << "setting up";
    }

    int live_images() const { return test::live_images(egl_); }

    struct Pixmap {
        HBITMAP bitmap;
        uint8_t* bits;
        int pixel_bytes;
    };

    // Writes a pixmap's texels, row by row into its padded rows.
    static void write_pixmap(const Pixmap& pixmap, const std::vector<uint8_t>& texels) {
        const std::size_t row = std::size_t{kPixmapSize} * pixmap.pixel_bytes;
        const std::size_t pitch = std::size_t{kPixmapRowBytes} / 4 * pixmap.pixel_bytes;
        for (int y = 0; y < kPixmapSize; ++y)
            std::memcpy(pixmap.bits + y * pitch, texels.data() + y * row, row);
    }

    void image_texture(const Op& op) {
        static constexpr DisplayPixmapFormat kPixmapFormats[] = {DisplayPixmapFormat::A8R8G8B8,
                                                                 DisplayPixmapFormat::R5G6B5,
                                                                 DisplayPixmapFormat::A4R4G4B4};
        Pixmap& pixmap = pixmaps_.emplace_back();
        void* bits = nullptr;
        pixmap.bitmap =
            DisplayCreateVideoBitmap(kPixmapSize, kPixmapSize, kPixmapFormats[op.value], &bits);
        pixmap.bits = static_cast<uint8_t*>(bits);
        pixmap.pixel_bytes = op.value == 0 ? 4 : 2;
        write_pixmap(pixmap, op.data);
        const EGLImageKHR image = eglCreateImageKHR(egl_.display, EGL_NO_CONTEXT,
                                                    EGL_NATIVE_PIXMAP_KHR, pixmap.bitmap, nullptr);
        glEGLImageTargetTexture2DOES(GL_TEXTURE_2D, image);
        eglDestroyImageKHR(egl_.display, image);
    }

    void image_renderbuffer(const Op& op) {
        const EGLint attributes[] = {
            EGL_WIDTH,
            kTargetSize,
            EGL_HEIGHT,
            kTargetSize,
            EGL_IMAGE_FORMAT_BRENNIC,
            op.value ? EGL_FORMAT_RGB_565_BRENNIC : EGL_FORMAT_RGBA_8888_BRENNIC,
            EGL_NONE};
        const EGLImageKHR image = eglCreateImageKHR(egl_.display, EGL_NO_CONTEXT,
                                                    EGL_NEW_IMAGE_BRENNIC, nullptr, attributes);
        const GLint kept = get_integer(GL_RENDERBUFFER_BINDING);
        glBindRenderbuffer(GL_RENDERBUFFER, kImageRenderbuffer);
        glEGLImageTargetRenderbufferStorageOES(GL_RENDERBUFFER, image);
        glBindRenderbuffer(GL_RENDERBUFFER, kept);
        glEGLImageTargetTexture2DOES(GL_TEXTURE_2D, image);
        eglDestroyImageKHR(egl_.display, image);
    }

    void compressed_image(const Op& op) {
        const CompressedFormat& format = kCompressedFormats[op.value];
        glCompressedTexImage2D(GL_TEXTURE_2D, op.index, format.format, op.width, op.height, 0,
                               static_cast<GLsizei>(op.data.size()), op.data.data());
    }

    void relink(int p, int permutation) {
        const std::array<int, 3> locations = locations_of(permutation);
        for (std::size_t a = 0; a < kPrograms[p].attributes.size(); ++a)
            glBindAttribLocation(programs_[p], locations[a], kPrograms[p].attributes[a]);
        glLinkProgram(programs_[p]);
    }

    void fill_client(int contents) {
        client_.assign(std::size_t{kClientVertices} * kFloatsPerVertex, 0.0f);
        std::mt19937 random(contents + 7);
        // Every vertex, so that long runs draw what they copy and a copy that runs past its
        // block shows in what it overwrites.
        for (float& value : client_) value = std::uniform_real_distribution<float>(-1, 1)(random);
    }

    // Keeps the array buffer binding.
    template <class Work>
    void with_buffer(GLenum target, GLuint name, Work work) {
        const GLuint kept = get_integer(
            target == GL_ARRAY_BUFFER ? GL_ARRAY_BUFFER_BINDING : GL_ELEMENT_ARRAY_BUFFER_BINDING);
        if (kept != name) glBindBuffer(target, name);
        work();
        if (kept != name) glBindBuffer(target, kept);
    }

    void set_pointer(int attribute, int layout_index) {
        const Layout& layout = layout_at(layout_index);
        with_buffer(GL_ARRAY_BUFFER, std::max(layout.source, 0), [&] {
            const void* pointer =
                layout.source == 0
                    ? static_cast<const void*>(reinterpret_cast<const uint8_t*>(client_.data()) +
                                               layout.offset)
                    : at_offset(layout.offset);
            glVertexAttribPointer(attribute, layout.size, layout.type, layout.normalized,
                                  layout.stride, pointer);
        });
    }

    void set_uniform(int p, int uniform, int value) {
        const ProgramSource& source = kPrograms[p];
        const GLint location = glGetUniformLocation(programs_[p], source.uniforms[uniform]);
        const int vectors = static_cast<int>(source.uniforms.size()) - source.samplers;
        if (uniform >= vectors) {
            // The second element of a sampler array is set with the first, from the array's start.
            if (std::string_view(source.uniforms[uniform]).ends_with("[1]")) {
                const GLint start =
                    glGetUniformLocation(programs_[p], source.uniforms[uniform - 1]);
                GLint units[2] = {0, value};
                glGetUniformiv(programs_[p], start, &units[0]);
                return glUniform1iv(start, 2, units);
            }
            return glUniform1i(location, value);
        }
        const std::array<float, 4>& v = kVectors[value];
        if (std::string_view(source.uniforms[uniform]) == "turn")
            return glUniformMatrix2fv(location, 1, GL_FALSE, v.data());
        if (std::string_view(source.uniforms[uniform]) == "scale")
            return glUniform2f(location, v[0], v[1]);
        glUniform4fv(location, 1, v.data());
    }

    void bind_texture(int unit, GLuint name) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, name);
        glActiveTexture(GL_TEXTURE0);
    }

    void bind_cube(int unit, int choice) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_CUBE_MAP, kCubeTextures[choice]);
        glActiveTexture(GL_TEXTURE0);
    }

    void bind_volume(int unit, int choice) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_3D_OES, kVolumeTextures[choice]);
        glActiveTexture(GL_TEXTURE0);
    }

    void bind_yuv(int unit, int choice) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_YUV_TVX, kYuvTextures[choice]);
        glActiveTexture(GL_TEXTURE0);
    }

    int current_program() const {
        const GLint name = get_integer(GL_CURRENT_PROGRAM);
        for (int p = 0; p < kProgramCount; ++p)
            if (programs_[p] == static_cast<GLuint>(name)) return p;
        return -1;
    }

    // The texels of the region that an upload wrote, or of the level that it defined, as RGBA
    // bytes, and the error of reading them; a level defined without texels reads as zeros.
    void read_back(const Op& op, Record& texels) {
        if (op.width <= 0 || op.height <= 0) return;
        const bool sub_image = op.kind == Kind::TexSubImage;
        if (op.unit != 0) glActiveTexture(GL_TEXTURE0 + op.unit);
        const GLuint kept = get_integer(GL_TEXTURE_BINDING_2D);
        if (op.detour) glBindTexture(GL_TEXTURE_2D, op.texture);
        std::vector<uint32_t> words(std::size_t{1} * op.width * op.height, 0x5A5A'5A5A);
        glGetTexSubImageKYX(GL_TEXTURE_2D, op.index, sub_image ? op.x : 0, sub_image ? op.y : 0, 0,
                            op.width, op.height, 1, GL_RGBA, GL_UNSIGNED_BYTE, words.data());
        if (op.detour) glBindTexture(GL_TEXTURE_2D, kept);
        if (op.unit != 0) glActiveTexture(GL_TEXTURE0);
        texels.insert(texels.end(), words.begin(), words.end());
        put(texels, glGetError());
    }

    // The error of a detour's op stays recorded through the binding calls around it.
    void execute(const Op& op) {
        if (op.unit != 0) {
            glActiveTexture(GL_TEXTURE0 + op.unit);
            execute_here(op);
            return glActiveTexture(GL_TEXTURE0);
        }
        if (!op.detour) return execute_here(op);
        const GLuint kept = get_integer(GL_TEXTURE_BINDING_2D);
        glBindTexture(GL_TEXTURE_2D, op.texture);
        execute_here(op);
        glBindTexture(GL_TEXTURE_2D, kept);
    }

    void execute_here(const Op& op) {
        switch (op.kind) {
        case Kind::UseProgram:
            return glUseProgram(op.value < 0 ? 0 : programs_[op.value]);
        case Kind::Relink:
            return relink(op.index, op.value);
        case Kind::BindArray:
            return glBindBuffer(GL_ARRAY_BUFFER, op.value);
        case Kind::BindElement:
            return glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, op.value == 0   ? 0
                                                         : op.value == 1 ? kElementBuffer
                                                                         : kSecondElementBuffer);
        case Kind::Pointer:
            return set_pointer(op.index, op.value);
        case Kind::Enable:
            return op.value ? glEnableVertexAttribArray(op.index)
                            : glDisableVertexAttribArray(op.index);
        case Kind::Constant:
            return glVertexAttrib4fv(op.index, kVectors[op.value].data());
        case Kind::Uniform:
        case Kind::Sampler:
            return set_uniform(current_program(), op.index, op.value);
        case Kind::BindTexture:
            return bind_texture(op.index, op.value);
        case Kind::BindYuv:
            return bind_yuv(op.index, op.value);
        case Kind::Multisample:
            return op.value ? glEnable(GL_MULTISAMPLE) : glDisable(GL_MULTISAMPLE);
        case Kind::BindCube:
            return bind_cube(op.index, op.value);
        case Kind::CubeFace:
            return glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + op.index, 0, GL_RGBA, op.width,
                                op.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, op.data.data());
        case Kind::TexParameter:
            return glTexParameteri(GL_TEXTURE_2D, kTexParameters[op.index].pname,
                                   kTexParameters[op.index].values[op.value]);
        case Kind::BindFramebuffer:
            return glBindFramebuffer(GL_FRAMEBUFFER, op.value);
        case Kind::Attach: {
            const GLint kept = get_integer(GL_FRAMEBUFFER_BINDING);
            if (kept != 1) glBindFramebuffer(GL_FRAMEBUFFER, 1);
            const Attachment& attachment = kAttachments[op.value];
            if (op.value == kImageAttachment)
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                          kImageRenderbuffer);
            else
                glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                       attachment.texture, attachment.level);
            if (kept != 1) glBindFramebuffer(GL_FRAMEBUFFER, kept);
            return;
        }
        case Kind::DepthRange:
            return glDepthRangef(kDepthRanges[op.value][0], kDepthRanges[op.value][1]);
        case Kind::Viewport: {
            const auto& [x, y, width, height] = kViewports[op.value];
            return glViewport(x, y, width, height);
        }
        case Kind::Scissor: {
            if (op.value == 0) return glDisable(GL_SCISSOR_TEST);
            glEnable(GL_SCISSOR_TEST);
            const auto& [x, y, width, height] = kScissors[op.value];
            return glScissor(x, y, width, height);
        }
        case Kind::FrontFace:
            return glFrontFace(op.value ? GL_CW : GL_CCW);
        case Kind::Cull:
            if (op.value == 0) return glDisable(GL_CULL_FACE);
            glEnable(GL_CULL_FACE);
            return glCullFace(kCullModes[op.value]);
        case Kind::LineWidth:
            return glLineWidth(kLineWidths[op.value]);
        case Kind::DepthTest:
            if (op.value == 0) return glDisable(GL_DEPTH_TEST);
            glEnable(GL_DEPTH_TEST);
            return glDepthFunc(kDepthFunctions[op.value]);
        case Kind::Blend: {
            if (op.value == 0) return glDisable(GL_BLEND);
            glEnable(GL_BLEND);
            const auto& [source_rgb, destination_rgb, source_alpha, destination_alpha] =
                kBlends[op.value];
            return glBlendFuncSeparate(source_rgb, destination_rgb, source_alpha,
                                       destination_alpha);
        }
        case Kind::ColorMask: {
            const auto& [red, green, blue, alpha] = kColorMasks[op.value];
            return glColorMask(red, green, blue, alpha);
        }
        case Kind::BufferData: {
            const GLenum target =
                holds_indices(op.index) ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER;
            const std::vector<uint8_t> bytes = contents_of(op.index, op.value);
            return with_buffer(target, op.index, [&] {
                glBufferData(target, bytes.size(), bytes.data(), GL_DYNAMIC_DRAW);
            });
        }
        case Kind::BufferSubData: {
            const GLenum target =
                holds_indices(op.index) ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER;
            return with_buffer(target, op.index,
                               [&] { glBufferSubData(target, op.x, op.width, op.data.data()); });
        }
        case Kind::ClientContents:
            return fill_client(op.value);
        case Kind::SwitchContext:
            return;  // run() switches
        case Kind::TexImage: {
            const TexelFormat& format = kTexelFormats[op.value];
            const UnpackAlignment alignment(op.alignment);
            return glTexImage2D(GL_TEXTURE_2D, op.index, format.format, op.width, op.height, 0,
                                format.format, format.type,
                                op.data.empty() ? nullptr : op.data.data());
        }
        case Kind::YuvImage:
            return glTexImage2D(GL_TEXTURE_YUV_TVX, 0, GL_YUV_TVX, op.width, op.height, 0,
                                GL_YUV_TVX, GL_UYVY_TVX, op.data.data());
        case Kind::TexSubImage: {
            const TexelFormat& format = kTexelFormats[op.value];
            const UnpackAlignment alignment(op.alignment);
            return glTexSubImage2D(GL_TEXTURE_2D, op.index, op.x, op.y, op.width, op.height,
                                   format.format, format.type, op.data.data());
        }
        case Kind::GenerateMipmap:
            return glGenerateMipmap(GL_TEXTURE_2D);
        case Kind::CopySubImage:
            return glCopyTexSubImage2D(GL_TEXTURE_2D, op.index, op.x, op.height, op.value, op.y,
                                       op.width, op.width);
        case Kind::DeleteTexture: {
            const GLuint name = op.value;
            return glDeleteTextures(1, &name);
        }
        case Kind::Clear: {
            const std::array<float, 4>& color = kVectors[op.value];
            glClearColor(color[0], color[1], color[2], color[3]);
            return glClear((op.index & 1 ? GL_COLOR_BUFFER_BIT : 0) |
                           (op.index & 2 ? GL_DEPTH_BUFFER_BIT : 0) |
                           (op.index & 4 ? GL_STENCIL_BUFFER_BIT : 0));
        }
        case Kind::DrawArrays:
            return glDrawArrays(kModes[op.value], op.x, op.width);
        case Kind::DrawElements: {
            const void* indices =
                op.x < 0 ? static_cast<const void*>(op.data.data()) : at_offset(op.x);
            return glDrawElements(kModes[op.value], op.width, kIndexTypes[op.index], indices);
        }
        case Kind::BindVolume:
            return bind_volume(op.index, op.value);
        case Kind::VolumeImage:
            return glTexImage3DOES(GL_TEXTURE_3D_OES, 0, GL_RGBA, op.width, op.height, op.y, 0,
                                   GL_RGBA, GL_UNSIGNED_BYTE, op.data.data());
        case Kind::VolumeSubImage:
            return glTexSubImage3DOES(GL_TEXTURE_3D_OES, 0, op.x, op.y, op.value, op.width,
                                      op.height, op.index, GL_RGBA, GL_UNSIGNED_BYTE,
                                      op.data.data());
        case Kind::ImageTexture:
            return image_texture(op);
        case Kind::ImageRenderbuffer:
            return image_renderbuffer(op);
        case Kind::ImageSource:
            return write_pixmap(pixmaps_.at(op.index), op.data);
        case Kind::CopyImage:
            return glCopyTexImage2D(GL_TEXTURE_2D, op.index, op.value ? GL_RGB : GL_RGBA, op.x,
                                    op.y, op.width, op.height, 0);
        case Kind::CompressedImage:
            return compressed_image(op);
        }
    }

    // What the current target is made of: the framebuffer object draws single-sampled into a
    // 16-bit depth renderbuffer, the sharing context's window into four samples with 24 bits of
    // depth and 8 of stencil.
    void check_target_bits(std::string& failure) const {
        const bool offscreen = get_integer(GL_FRAMEBUFFER_BINDING) != 0;
        if (!offscreen && current_ == 0) return;  // the first context's window is the fixture's
        const GLint samples = offscreen ? 1 : kSamples;
        const GLint expected[][2] = {{GL_SAMPLES, samples},
                                     {GL_SAMPLE_BUFFERS, samples > 1},
                                     {GL_DEPTH_BITS, offscreen ? 16 : 24},
                                     {GL_STENCIL_BITS, offscreen ? 0 : 8}};
        for (const auto& [pname, value] : expected) {
            const GLint answer = get_integer(pname);
            if (answer != value && failure.empty())
                failure = "query " + hex(pname) + " answers " + std::to_string(answer) + ", not " +
                          std::to_string(value);
        }
    }

    void check_levels(const Op& op, std::string& failure) {
        for (int level = 0; level < kLevelsShown; ++level) {
            GLint valid = -1;
            glGetTexLevelParameterivTVX(op.texture, 0, level, GL_TEXTURE_IMAGE_VALID_TVX, &valid);
            if (valid != (*op.expected_levels)[level] && failure.empty())
                failure = "level " + std::to_string(level) + " of texture " +
                          std::to_string(op.texture) + (valid ? " is" : " is not") + " valid";
        }
    }

    void observe(Record& record) {
        std::vector<uint8_t> pixels(4 * kSurfaceSize * kSurfaceSize, 0x5A);
        glReadPixels(0, 0, kSurfaceSize, kSurfaceSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
            uint32_t word;
            std::memcpy(&word, &pixels[i], 4);
            record.push_back(word);
        }
        put(record, glGetError());
        for (const GLenum pname : {GL_CURRENT_PROGRAM,
                                   GL_ARRAY_BUFFER_BINDING,
                                   GL_ELEMENT_ARRAY_BUFFER_BINDING,
                                   GL_TEXTURE_BINDING_2D,
                                   GL_FRAMEBUFFER_BINDING,
                                   GL_FRONT_FACE,
                                   GL_CULL_FACE_MODE,
                                   GL_ACTIVE_TEXTURE,
                                   GL_BLEND_SRC_ALPHA,
                                   GL_DEPTH_FUNC,
                                   GL_TEXTURE_BINDING_CUBE_MAP,
                                   GL_TEXTURE_BINDING_3D_OES,
                                   GL_RENDERBUFFER_BINDING,
                                   GL_SAMPLES,
                                   GL_SAMPLE_BUFFERS,
                                   GL_RED_BITS,
                                   GL_GREEN_BITS,
                                   GL_BLUE_BITS,
                                   GL_ALPHA_BITS,
                                   GL_DEPTH_BITS,
                                   GL_STENCIL_BITS})
            put(record, get_integer(pname));
        for (const GLenum pname : {GL_VIEWPORT, GL_SCISSOR_BOX}) {
            GLint box[4] = {};
            glGetIntegerv(pname, box);
            for (const GLint value : box) put(record, value);
        }
        GLfloat floats[2] = {};
        glGetFloatv(GL_LINE_WIDTH, floats);
        put(record, floats[0]);
        glGetFloatv(GL_DEPTH_RANGE, floats);
        put(record, floats[0]);
        put(record, floats[1]);
        for (int a = 0; a < kAttributes; ++a) {
            for (const GLenum pname :
                 {GL_VERTEX_ATTRIB_ARRAY_ENABLED, GL_VERTEX_ATTRIB_ARRAY_SIZE,
                  GL_VERTEX_ATTRIB_ARRAY_STRIDE, GL_VERTEX_ATTRIB_ARRAY_TYPE,
                  GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING}) {
                GLint value = -1;
                glGetVertexAttribiv(a, pname, &value);
                put(record, value);
            }
            GLfloat current[4] = {};
            glGetVertexAttribfv(a, GL_CURRENT_VERTEX_ATTRIB, current);
            for (const GLfloat value : current) put(record, value);
        }
        if (const int p = current_program(); p >= 0) {
            for (const char* name : kPrograms[p].uniforms) {
                GLfloat values[4] = {};
                glGetUniformfv(programs_[p], glGetUniformLocation(programs_[p], name), values);
                for (const GLfloat value : values) put(record, value);
            }
        }
        for (GLuint texture = 1; texture <= kTextures; ++texture) {
            for (int level = 0; level < kLevelsShown; ++level) {
                GLint valid = -1;
                glGetTexLevelParameterivTVX(texture, 0, level, GL_TEXTURE_IMAGE_VALID_TVX, &valid);
                put(record, valid);
            }
        }
        for (const TexParameter& parameter : kTexParameters) {
            GLint value = -1;
            glGetTexParameteriv(GL_TEXTURE_2D, parameter.pname, &value);
            put(record, value);
        }
        put(record, glIsEnabled(GL_MULTISAMPLE));
        put(record, glCheckFramebufferStatus(GL_FRAMEBUFFER));
        put(record, glGetError());
        if (get_integer(GL_FRAMEBUFFER_BINDING) != 0) {
            for (const GLenum pname :
                 {GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME}) {
                GLint value = -1;
                glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, pname,
                                                      &value);
                put(record, value);
            }
        }
        put(record, live_images() - images_at_start_);
        put(record, glGetError());
    }

    // K17_JUDGE_BYPASS narrows the general path down to some shortcuts, to find the one at fault.
    static const char* general_path() {
        const char* general = std::getenv("K17_JUDGE_BYPASS");
        return general ? general : "all";
    }

    const EglSession& egl_;
    const BypassVariable bypass_;  // the environment's own comes back at the end
    std::array<EGLSurface, 2> surfaces_{};
    std::array<EGLContext, 2> contexts_{};
    Worker partner_;
    int current_ = 0;
    std::array<GLuint, kProgramCount> programs_{};
    std::vector<float> client_;
    std::vector<Pixmap> pixmaps_;  // in the order of their making
    int images_at_start_ = 0;
};

std::string describe(const Op& op) {
    static constexpr const char* kNames[] = {
        "UseProgram",    "Relink",          "BindArray",    "BindElement",       "Pointer",
        "Enable",        "Constant",        "Uniform",      "Sampler",           "BindTexture",
        "TexParameter",  "BindFramebuffer", "Attach",       "DepthRange",        "Viewport",
        "Scissor",       "FrontFace",       "Cull",         "LineWidth",         "DepthTest",
        "Blend",         "ColorMask",       "BufferData",   "ClientContents",    "SwitchContext",
        "BindYuv",       "BindCube",        "Multisample",  "DeleteTexture",     "TexImage",
        "YuvImage",      "CubeFace",        "TexSubImage",  "CopySubImage",      "GenerateMipmap",
        "BufferSubData", "Clear",           "DrawArrays",   "DrawElements",      "BindVolume",
        "VolumeImage",   "VolumeSubImage",  "ImageTexture", "ImageRenderbuffer", "ImageSource",
        "CopyImage",     "CompressedImage",
    };
    std::ostringstream text;
    text << kNames[static_cast<int>(op.kind)] << "(index " << op.index << ", value " << op.value
         << ", x " << op.x << ", y " << op.y << ", " << op.width << " x " << op.height << ")";
    if (op.alignment != 4) text << ", rows aligned to " << op.alignment;
    if (!op.row.empty()) text << " [" << op.row << "]";
    return text.str();
}

std::string hex(uint32_t word) {
    std::ostringstream text;
    text << "0x" << std::hex << word;
    return text.str();
}

// A frame's record holds the error after each op, the pixels from the bottom row up, then the
// answers of the queries.
std::string word_name(const Frame& frame, std::size_t word) {
    const std::size_t ops = frame.ops.size();
    constexpr std::size_t kPixels = kSurfaceSize * kSurfaceSize;
    if (word < ops) return "the error after op " + std::to_string(word);
    if (word < ops + kPixels) {
        const std::size_t pixel = word - ops;
        return "pixel (" + std::to_string(pixel % kSurfaceSize) + ", " +
               std::to_string(pixel / kSurfaceSize) + ")";
    }
    return "query answer " + std::to_string(word - ops - kPixels);
}

// What went wrong with a seed, or nothing. Counts its frames into the table.
std::optional<std::string> judge(const EglSession& egl, std::uint64_t seed, int frames,
                                 Coverage* coverage, Reach reach = Reach::Full) {
    const Sequence sequence = Generator(seed, reach).make(frames);
    std::string shortcut_failure, general_failure;
    std::vector<Record> shortcut, general;
    // Each side's objects let their EGL images go when its contexts are destroyed.
    const auto run_side = [&](bool bypassed, std::string& failure) {
        const EGLint before = live_images(egl);
        std::vector<Record> records;
        {
            Side side(egl, bypassed);
            records = side.run(sequence, failure);
        }
        if (const EGLint after = live_images(egl); after != before && failure.empty())
            failure = std::to_string(after - before) + " EGL images outlived the contexts";
        return records;
    };
    shortcut = run_side(false, shortcut_failure);
    general = run_side(true, general_failure);
    std::size_t compared = 0;
    if (std::getenv("K17_JUDGE_TRACE"))
        for (std::size_t f = 0; f < sequence.size(); ++f) {
            std::cerr << "frame " << f << (sequence[f].unchanged ? " (unchanged)" : "") << "\n";
            for (const Op& op : sequence[f].ops) std::cerr << "    " << describe(op) << "\n";
        }
    std::optional<std::string> verdict;
    const auto frame_text = [&](std::size_t f) {
        std::ostringstream text;
        text << "seed " << seed << ", frame " << f << (sequence[f].unchanged ? " (unchanged)" : "")
             << ":";
        for (const Op& op : sequence[f].ops) text << "\n    " << describe(op);
        return text.str();
    };
    for (; compared < std::min(shortcut.size(), general.size()); ++compared) {
        if (shortcut[compared] != general[compared]) {
            const Record& a = shortcut[compared];
            const Record& b = general[compared];
            std::size_t word = 0;
            while (word < std::min(a.size(), b.size()) && a[word] == b[word]) ++word;
            verdict = frame_text(compared) + "\n  " + word_name(sequence[compared], word) + " is " +
                      hex(word < a.size() ? a[word] : 0) + " with the shortcuts and " +
                      hex(word < b.size() ? b[word] : 0) + " on the general path";
            break;
        }
    }
    if (!verdict && !shortcut_failure.empty())
        verdict = frame_text(shortcut.size() - 1) + "\n  with the shortcuts, " + shortcut_failure;
    if (!verdict && !general_failure.empty())
        verdict = frame_text(general.size() - 1) + "\n  on the general path, " + general_failure;
    if (coverage) coverage->add(sequence, verdict ? compared : sequence.size());
    return verdict;
}

class ShortcutJudge : public Es2Test {};

// K17_SEED_COUNT widens this run; K17_FIRST_SEED moves it. It prints the coverage table.
TEST_F(ShortcutJudge, RandomFrames) {
    constexpr int kFailuresShown = 3;
    const SeedRange seeds(80);
    const int frames = static_cast<int>(Setting("K17_FRAMES", 80));
    Coverage coverage;
    int failures = 0;
    for (std::uint64_t seed = seeds.first; seed < seeds.end() && failures < kFailuresShown;
         ++seed) {
        if (const std::optional<std::string> verdict = judge(egl, seed, frames, &coverage)) {
            ADD_FAILURE() << *verdict;
            ++failures;
        }
    }
    egl.make_current();
    coverage.print(std::cout);
    if (seeds.first == 0 && failures == 0) {
        EXPECT_THAT(coverage.holes(), testing::IsEmpty());
    }
}

// Each found a fault that is mended now, and fails again where that fault is put back.
TEST_F(ShortcutJudge, SeedsThatOnceFailed) {
    const struct {
        std::uint64_t seed;
        int frames;
        const char* fault;
    } rows[] = {
        {91, 26,
         "a texture deleted in one context, attached to a framebuffer bound in the other, left "
         "the framebuffer's status as it was"},
        {159, 55, "the same, as an error of a draw"},
        {428, 54,
         "a texture given new images in one context kept its old mapping and status where its "
         "framebuffer was current in the other"},
        {604, 42, "the same, as the status that the other context asks for"},
    };
    for (const auto& row : rows) {
        if (const std::optional<std::string> verdict =
                judge(egl, row.seed, row.frames, nullptr, Reach::Kept))
            ADD_FAILURE() << row.fault << "\n" << *verdict;
    }
    egl.make_current();
}

}  // namespace
}  // namespace k17::test
