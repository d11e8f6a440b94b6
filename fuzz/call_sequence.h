// Whole call sequences through a client API's table of entries. Each entry's arguments come from
// the input by their declared type and name: enumerants that exist, their neighbours and garbage;
// sizes 0, 1, -1, large and INT_MAX; names made, deleted and never made. Memory that a call reads
// or writes belongs to the sequence and is exactly as large as the call's arguments say it may
// touch, so that the sanitizer sees any byte beyond it.
#pragma once

#include <GLES/gl.h>
#include <GLES/glext.h>

#include "gles2_helpers.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "fuzzer.h"

namespace call_sequence {

// Every value that the client API headers define, read from them at build time.
inline constexpr uint32_t kEnumerants[] = {
#include "gl_enumerants.inc"
};

struct Param {
    std::string type;  // without const and stars
    std::string name;
    int stars = 0;
    bool is_const = false;
};

// "(GLenum target, const GLchar* const* string)" into its parameters.
inline std::vector<Param> parse_parameters(std::string_view declaration) {
    std::vector<Param> params;
    declaration.remove_prefix(1);
    declaration.remove_suffix(1);
    while (!declaration.empty()) {
        const size_t comma = declaration.find(',');
        std::string_view one = declaration.substr(0, comma);
        declaration =
            comma == std::string_view::npos ? std::string_view{} : declaration.substr(comma + 1);
        Param param;
        std::vector<std::string> words;
        std::string word;
        for (const char c : one) {
            if (c == '*') ++param.stars;
            if (c == ' ' || c == '*') {
                if (!word.empty()) words.push_back(std::move(word));
                word.clear();
            } else {
                word += c;
            }
        }
        if (!word.empty()) words.push_back(std::move(word));
        if (words.empty()) continue;
        param.name = words.back();
        words.pop_back();
        for (const std::string& each : words) {
            if (each == "const")
                param.is_const = true;
            else
                param.type = each;
        }
        // A lone "const" before the first star makes the pointee constant.
        params.push_back(std::move(param));
    }
    return params;
}

class Sequence;

struct Entry {
    const char* name;
    const char* declaration;
    void* address;
    void (*invoke)(Sequence&, const Entry&);
    std::vector<Param> params = {};
};

// Memory that one call gets, freed after it.
class Storage {
public:
    uint8_t* get(size_t bytes) {
        blocks_.emplace_back(new uint8_t[bytes]);
        return blocks_.back().get();
    }

private:
    std::vector<std::unique_ptr<uint8_t[]>> blocks_;
};

// Beyond this a call gets no memory: it is left out, or gets null where the standard allows it.
inline constexpr size_t kMostBytes = size_t{1} << 24;
inline constexpr size_t kTooMany = SIZE_MAX;
// Draws of more vertices only take longer.
inline constexpr int64_t kMostVertices = 1 << 16;

inline int components(GLenum format) {
    switch (format) {
    case GL_ALPHA:
    case GL_LUMINANCE:
    case GL_DEPTH_COMPONENT:
        return 1;
    case GL_LUMINANCE_ALPHA:
    case GL_DEPTH_STENCIL_OES:
        return 2;
    case GL_RGB:
        return 3;
    default:
        return 4;
    }
}

// Bytes of one pixel in client memory; 16 for whatever is not known here, which is at least as
// much as any format the calls take.
inline size_t pixel_bytes(GLenum format, GLenum type) {
    switch (type) {
    case GL_UNSIGNED_BYTE:
    case GL_BYTE:
        return components(format);
    case GL_UNSIGNED_SHORT_5_6_5:
    case GL_UNSIGNED_SHORT_4_4_4_4:
    case GL_UNSIGNED_SHORT_5_5_5_1:
        return 2;
    case GL_UNSIGNED_SHORT:
    case GL_SHORT:
    case GL_HALF_FLOAT_OES:
        return 2 * components(format);
    case GL_UNSIGNED_INT_24_8_OES:
        return 4;
    case GL_FLOAT:
    case GL_UNSIGNED_INT:
    case GL_INT:
        return 4 * components(format);
    default:
        return 16;
    }
}

// Rows `alignment` apart, the last one ending with its last pixel; the images of a 3D block one
// after another. kTooMany when the sizes make no block that a call could be given.
inline size_t image_bytes(int64_t width, int64_t height, int64_t depth, GLenum format, GLenum type,
                          GLint alignment) {
    if (width <= 0 || height <= 0 || depth <= 0) return 0;
    if (width > 65536 || height > 65536 || depth > 65536) return kTooMany;
    if (alignment != 1 && alignment != 2 && alignment != 4) alignment = 8;
    const size_t row = pixel_bytes(format, type) * static_cast<size_t>(width);
    const size_t step = (row + alignment - 1) / alignment * alignment;
    const size_t image = step * static_cast<size_t>(height);
    const size_t all = image * static_cast<size_t>(depth - 1) + step * (height - 1) + row;
    return all > kMostBytes ? kTooMany : all;
}

// Bytes of one component of an array. The trace shim has a table of its own for this, which the
// fuzzers check and so do not use.
inline size_t type_bytes(GLenum type) {
    switch (type) {
    case GL_BYTE:
    case GL_UNSIGNED_BYTE:
        return 1;
    case GL_SHORT:
    case GL_UNSIGNED_SHORT:
    case GL_HALF_FLOAT_OES:
        return 2;
    default:
        return 4;
    }
}

// Client arrays point into one block that lives as long as the process, so that an array the
// sequence set and forgot never points at freed memory.
inline constexpr size_t kArenaBytes = size_t{1} << 22;
inline uint8_t* arena() {
    static uint8_t* const block = [] {
        auto* bytes = new uint8_t[kArenaBytes];
        for (size_t i = 0; i < kArenaBytes; ++i) bytes[i] = static_cast<uint8_t>(i * 29 + 3);
        return bytes;
    }();
    return block;
}

// One array that a draw reads: where it starts and how it steps.
struct ClientArray {
    bool read;     // enabled, or read anyway
    GLint buffer;  // its buffer, or 0 for client memory
    GLint size;    // components
    GLenum type;
    GLint stride;
    const void* pointer;
};

// Whether every client array that a draw reads holds vertex `last` inside the arena.
inline bool arrays_fit(std::span<const ClientArray> arrays, int64_t last) {
    for (const ClientArray& array : arrays) {
        if (!array.read || array.buffer != 0) continue;
        const auto* start = static_cast<const uint8_t*>(array.pointer);
        if (start < arena() || start >= arena() + kArenaBytes) return false;
        const int64_t element =
            static_cast<int64_t>(std::clamp(array.size, 1, 4)) * type_bytes(array.type);
        const int64_t step = array.stride > 0 ? array.stride : element;
        if (array.stride < 0 || last < 0 || last > (1 << 24)) return false;
        if (start - arena() + last * step + element > static_cast<int64_t>(kArenaBytes))
            return false;
    }
    return true;
}

inline constexpr const char* kStrings[] = {
    "position",           "uv",          "color", "t",   "bones[1]", "bones",
    "lights[1].power[1]", "gl_Position", "",      "a b", "turn",     "which"};

// The values an input chooses, and the objects made so far. A target derives from it and
// supplies the entries it cannot call from their declaration alone.
class Sequence {
public:
    // The names and images that sequences on one display share.
    struct Objects {
        std::vector<GLuint> names;
        std::vector<void*> images;  // made, and some of them destroyed
    };

    explicit Sequence(std::string_view input, Objects* shared = nullptr)
        : in_(input), objects_(shared ? *shared : own_) {}
    virtual ~Sequence() = default;

    // Calls entries until the input is used up; a byte past the last entry picks a step of the
    // target's own.
    void run(std::span<const Entry> entries, size_t most = SIZE_MAX) {
        for (; most > 0 && !in_.empty(); --most) {
            const uint8_t choice = in_.take();
            if (choice < entries.size()) {
                const Entry& entry = entries[choice];
                if (!special(entry)) entry.invoke(*this, entry);
            } else {
                step(choice - entries.size());
            }
        }
    }

    InputReader& in() { return in_; }

    GLenum enumerant() {
        const uint8_t choice = in_.take();
        if (choice < 100) return in_.take<uint16_t>();
        const uint32_t known = kEnumerants[in_.take<uint16_t>() % std::size(kEnumerants)];
        if (choice < 200) return known;
        if (choice < 220) return known + (choice & 1 ? 1 : -1);
        if (choice < 230) return 0;
        return in_.take<uint32_t>();
    }
    GLbitfield mask() {
        static constexpr GLbitfield kMasks[] = {
            0, GL_COLOR_BUFFER_BIT, GL_DEPTH_BUFFER_BIT, GL_STENCIL_BUFFER_BIT, 0x4500, 0xFFFFFFFF,
            1, 0x80000000};
        const uint8_t choice = in_.take();
        return choice < 200 ? kMasks[choice % std::size(kMasks)] : in_.take<uint32_t>();
    }
    // Mostly small, then the edges, now and then anything.
    int64_t size() {
        static constexpr int64_t kEdges[] = {
            0,    1,    -1,   2,     3,       4,       16,      64,     255,         256,
            1024, 2048, 4096, 65536, INT_MAX, INT_MIN, 1 << 30, -65536, INT_MAX - 3, 1 << 16 | 1};
        const uint8_t choice = in_.take();
        if (choice < 160) return static_cast<int64_t>(choice % 40) - 2;
        if (choice < 230) return kEdges[choice % std::size(kEdges)];
        return in_.take<int32_t>();
    }
    GLuint name() {
        const uint8_t choice = in_.take();
        if (choice < 160 && !names_.empty()) return names_[choice % names_.size()];
        if (choice < 200) return choice % 16;
        if (choice < 220) return 0;
        return in_.take<uint32_t>();
    }
    GLfloat number() {
        static constexpr GLfloat kEdges[] = {0,      1,  -1,   0.5f, 2,        1e30f,     -1e30f,
                                             1e-30f, 64, -0.f, 4096, INFINITY, -INFINITY, NAN};
        const uint8_t choice = in_.take();
        if (choice < 120) return static_cast<GLfloat>(choice % 16) / 4 - 1;
        if (choice < 200) return kEdges[choice % std::size(kEdges)];
        if (choice < 230) return static_cast<GLfloat>(enumerant());
        return std::bit_cast<GLfloat>(in_.take<uint32_t>());
    }

    // A value for parameter `param`, by its type and name.
    template <class T>
    T scalar(const Param& param) {
        if constexpr (std::is_floating_point_v<T>) {
            return number();
        } else {
            const std::string& type = param.type;
            const std::string& named = param.name;
            if (type == "GLenum") return static_cast<T>(enumerant());
            if (type == "GLbitfield") return static_cast<T>(mask());
            if (type == "GLboolean") {
                const uint8_t choice = in_.take();
                return static_cast<T>(choice < 200 ? choice & 1 : choice);
            }
            if (type == "GLuint") {
                if (named == "index" || named == "group" || named == "counter" ||
                    named == "driverControl" || named == "mask")
                    return static_cast<T>(size());
                return static_cast<T>(name());
            }
            if (named == "internalformat" || named == "param" || named == "format" ||
                named == "type") {
                return static_cast<T>(in_.take() & 1 ? enumerant() : size());
            }
            if (type == "GLfixed" || type == "GLclampx") {
                const uint8_t choice = in_.take();
                if (choice < 128) return static_cast<T>((choice % 16 - 4) * 0x10000);
                if (choice < 160) return static_cast<T>(enumerant());
                return static_cast<T>(in_.take<int32_t>());
            }
            if (named == "level") {
                const uint8_t choice = in_.take();
                return static_cast<T>(choice < 240 ? choice % 10 - 1 : size());
            }
            if (named == "location") {
                const uint8_t choice = in_.take();
                return static_cast<T>(choice < 240 ? choice % 20 - 1 : size());
            }
            if (type == "GLintptr" || type == "GLsizeiptr") {
                const uint8_t choice = in_.take();
                if (choice == 0xFF) return static_cast<T>(int64_t{1} << 40);
                if (choice == 0xFE) return static_cast<T>(INT64_MIN);
                return static_cast<T>(size());
            }
            return static_cast<T>(size());
        }
    }

    // Memory for pointer parameter `which`: null, or as much as the call may touch.
    template <class T>
    T pointer(const Entry& entry, size_t which, std::span<const int64_t> numbers, Storage& storage,
              bool& skip) {
        using Pointee = std::remove_cv_t<std::remove_pointer_t<T>>;
        using Element =
            std::conditional_t<std::is_void_v<Pointee>, uint32_t,
                               std::conditional_t<std::is_pointer_v<Pointee>, void*, Pointee>>;
        const auto as = [](const void* where) {
            return reinterpret_cast<T>(const_cast<void*>(where));
        };
        const Param& param = entry.params[which];
        const std::string_view name = entry.name;
        auto number = [&](std::string_view named) -> int64_t {
            for (size_t i = 0; i < entry.params.size(); ++i)
                if (entry.params[i].name == named) return numbers[i];
            return 0;
        };
        auto has = [&](std::string_view named) {
            for (const Param& each : entry.params)
                if (each.name == named) return true;
            return false;
        };
        if constexpr (std::is_same_v<Pointee, char>) {
            if (param.is_const) {
                // A name to look up: one that the shaders use, or bytes of the input.
                const uint8_t choice = in_.take();
                std::string text = choice < 200 ? kStrings[choice % std::size(kStrings)]
                                                : std::string(in_.take_bytes(choice % 24));
                uint8_t* copy = storage.get(text.size() + 1);
                std::memcpy(copy, text.c_str(), text.size() + 1);
                return as(copy);
            }
        }
        if (param.name == "pointer" && read) return as(array_pointer());
        if (param.type == "GLeglImageOES") {
            const uint8_t choice = in_.take();
            if (choice < 120 && !images_.empty()) return as(images_[choice % images_.size()]);
            if (choice < 200) return nullptr;
            return as(reinterpret_cast<const void*>(static_cast<uintptr_t>(in_.take<uint16_t>())));
        }
        bool nullable = param.name == "length" && !param.is_const;
        size_t bytes = 16 * sizeof(Element);
        auto count = [](int64_t value, size_t each) {
            if (value <= 0) return size_t{0};
            const size_t all = static_cast<size_t>(value) * each;
            return all > kMostBytes ? kTooMany : all;
        };
        const bool read = param.is_const;
        const bool images = name.starts_with("glTex") || name.starts_with("glReadPixels") ||
                            name.starts_with("glGetTexSubImage");
        if (images && param.name == "pixels") {
            const bool packing = !read;
            nullable = name.starts_with("glTexImage");
            bytes = image_bytes(
                number("width"), number("height"), has("depth") ? number("depth") : 1,
                static_cast<GLenum>(number("format")), static_cast<GLenum>(number("type")),
                alignment(packing ? GL_PACK_ALIGNMENT : GL_UNPACK_ALIGNMENT));
        } else if (has("imageSize") && param.name == "data") {
            bytes = count(number("imageSize"), 1);
        } else if (name == "glBufferData" || name == "glBufferSubData") {
            nullable = name == "glBufferData";
            bytes = count(number("size"), 1);
        } else if (name == "glGetIntegerv" || name == "glGetFloatv" || name == "glGetBooleanv" ||
                   name == "glGetFixedv" || name == "glGetFixedvTVX") {
            bytes = getter_values() * sizeof(Element);
        } else if (name.starts_with("glUniform")) {
            // glUniform2fv: 2 a value, glUniformMatrix3fv: 9.
            const bool matrix = name.starts_with("glUniformMatrix");
            const int n = name[matrix ? 15 : 9] - '0';
            bytes = count(number("count"), sizeof(GLfloat) * (matrix ? n * n : n));
        } else if (has("bufSize") && (std::is_same_v<Pointee, char> || std::is_void_v<Pointee>)) {
            bytes = count(number("bufSize"), 1);
        } else if (has("n") && std::is_same_v<Pointee, GLuint>) {
            // Names are made one by one: more than this only takes time.
            bytes = number("n") > 4096 ? kTooMany : count(number("n"), sizeof(GLuint));
        } else if (std::is_same_v<Pointee, GLuint> && !read && counted(entry, param)) {
            bytes = count(number(counted(entry, param)), param.name == "data" ? 1 : sizeof(GLuint));
        } else if (param.name == "counterList") {
            bytes = count(number("numCounters"), sizeof(GLuint));
        } else if (name == "glShaderBinary" && param.name == "binary") {
            bytes = count(number("length"), 1);
        } else if (name == "glGetProgramBinarySourceTVX" && param.name == "source") {
            // The whole source that the program keeps; the sources here are shorter.
            nullable = true;
            bytes = kLongestSource + 1;
        } else if (std::is_void_v<Pointee> && !read) {
            bytes = 64;
        }
        const uint8_t choice = in_.take();
        if (nullable && (choice < 40 || bytes == kTooMany)) return nullptr;
        if (bytes == kTooMany) {
            skip = true;
            return nullptr;
        }
        uint8_t* block = storage.get(bytes);
        if (read) {
            if constexpr (std::is_same_v<Pointee, GLuint>) {
                for (size_t i = 0; i < bytes / sizeof(GLuint); ++i) {
                    const GLuint one = name_or_index(param);
                    std::memcpy(block + i * sizeof one, &one, sizeof one);
                }
            } else {
                const std::string_view given = in_.take_bytes(std::min<size_t>(bytes, choice));
                std::memcpy(block, given.data(), given.size());
                for (size_t i = given.size(); i < bytes; ++i)
                    block[i] = static_cast<uint8_t>(i * 37 + 11);
            }
        } else {
            std::memset(block, 0, bytes);
        }
        return as(block);
    }

    // After a call: the names that it made join those the sequence uses.
    void made(const Entry& entry, std::span<const int64_t> numbers, std::span<void* const> blocks) {
        const std::string_view name = entry.name;
        if (!name.starts_with("glGen") || name == "glGenerateMipmap") return;
        for (size_t i = 0; i < entry.params.size(); ++i) {
            if (entry.params[i].stars != 1 || entry.params[i].is_const || !blocks[i]) continue;
            const int64_t n = numbers[0];
            for (int64_t k = 0; k < std::min<int64_t>(n, 64); ++k)
                remember(static_cast<const GLuint*>(blocks[i])[k]);
        }
    }
    template <class R>
    void returned(const Entry&, R value) {
        if constexpr (std::is_same_v<R, GLuint>) remember(value);
    }

    void remember(GLuint name) {
        if (name == 0) return;
        if (names_.size() < 64)
            names_.push_back(name);
        else
            names_[name % names_.size()] = name;
    }

    static constexpr size_t kLongestSource = 4096;

protected:
    // A target's own steps, and the entries that it calls itself.
    virtual void step(uint8_t) {}
    virtual bool special(const Entry&) { return false; }
    virtual GLint alignment(GLenum) { return 8; }
    virtual size_t getter_values() { return 16; }
    // The offset into the bound array buffer, or a place in the arena.
    virtual const void* array_pointer() = 0;

    // A primitive mode: mostly one of the seven or the value past them, now and then any enumerant.
    GLenum mode_of() {
        const uint8_t choice = in_.take();
        return choice < 200 ? choice % 8 : enumerant();
    }

    // A glDrawArrays from the input through `draw`, left out where it draws too many vertices or
    // where the arrays that it reads from client memory do not hold its last one, as
    // `fits(last)` tells.
    template <class Fits, class Draw>
    void draw_checked_arrays(Fits fits, Draw draw) {
        const GLenum mode = mode_of();
        const GLint first = static_cast<GLint>(size());
        const GLsizei count = static_cast<GLsizei>(size());
        if (count > kMostVertices) return;
        if (count > 0 && first >= 0 && !fits(int64_t{first} + count - 1)) return;
        draw(mode, first, count);
    }

    // Maps a buffer through `map` and writes every byte that `get_parameter` says it holds.
    template <class Map, class GetParameter>
    void map_and_fill(Map map, GetParameter get_parameter) {
        const GLenum target = in_.take() < 200 ? GL_ARRAY_BUFFER + in_.take() % 2 : enumerant();
        const GLenum access = in_.take() < 200 ? GL_WRITE_ONLY_OES : enumerant();
        auto* mapped = static_cast<uint8_t*>(map(target, access));
        if (!mapped) return;
        GLint bytes = 0;
        get_parameter(target, GL_BUFFER_SIZE, &bytes);
        std::memset(mapped, 0x5A, static_cast<size_t>(std::max(bytes, 0)));
    }

    // Gives the bound texture a new image at one of its first levels and a bound buffer new
    // contents, while whatever draws from them stays as it was.
    template <class PixelStore, class TexImage, class BufferData>
    void respecify(PixelStore pixel_store, TexImage tex_image, BufferData buffer_data) {
        const GLsizei width = 1 + in_.take() % 9, height = 1 + in_.take() % 9;
        const std::vector<uint8_t> pixels(static_cast<size_t>(width * height) * 4, 0x40);
        pixel_store(GL_UNPACK_ALIGNMENT, 4);
        tex_image(GL_TEXTURE_2D, in_.take() % 3, GL_RGBA, width, height, 0, GL_RGBA,
                  GL_UNSIGNED_BYTE, pixels.data());
        const std::vector<uint8_t> data(in_.take() % 64);
        buffer_data(in_.take() & 1 ? GL_ARRAY_BUFFER : GL_ELEMENT_ARRAY_BUFFER, data.size(),
                    data.data(), GL_DYNAMIC_DRAW);
    }

    // Reads back the corner that the steps' quads cover, as an application reads its frame.
    template <class PixelStore, class ReadPixels>
    static void read_corner(PixelStore pixel_store, ReadPixels read_pixels) {
        pixel_store(GL_PACK_ALIGNMENT, 4);
        std::vector<uint8_t> pixels(16 * 16 * 4);
        read_pixels(0, 0, 16, 16, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }

    // Draws `count` elements through `draw` where every index that they read lies within the
    // arrays, as `fits(last)` tells: an offset into the bound element buffer, whose indices may be
    // anything that the type holds, or indices that the input gives.
    template <class Fits, class Draw>
    void draw_checked_elements(GLenum mode, GLsizei count, GLenum type, GLint element_buffer,
                               Fits fits, Draw draw) {
        if (element_buffer != 0) {
            const auto offset = reinterpret_cast<const void*>(static_cast<uintptr_t>(size()));
            const int64_t last = type == GL_UNSIGNED_BYTE    ? 255
                                 : type == GL_UNSIGNED_SHORT ? 65535
                                                             : -1;
            if (count > 0 && !fits(last)) return;
            draw(mode, count, type, offset);
            return;
        }
        const size_t each = type_bytes(type);
        const size_t bytes = count > 0 ? static_cast<size_t>(count) * each : 0;
        std::unique_ptr<uint8_t[]> indices(new uint8_t[bytes]);
        int64_t last = 0;
        for (size_t i = 0; i < static_cast<size_t>(std::max(count, 0)); ++i) {
            const uint8_t choice = in_.take();
            const uint32_t index = choice < 250 ? choice % 64 : in_.take<uint16_t>();
            std::memcpy(indices.get() + i * each, &index, each);
            last = std::max<int64_t>(last, each == 1   ? index & 0xFF
                                           : each == 2 ? index & 0xFFFF
                                                       : index);
        }
        if (count > 0 && !fits(last)) return;
        draw(mode, count, type, static_cast<const void*>(indices.get()));
    }

    // The parameter that counts the names an array receives, if it is one.
    static const char* counted(const Entry& entry, const Param& array) {
        static constexpr const char* kCounts[][2] = {
            {"maxCount", "shaders"},     {"groupsSize", "groups"},
            {"counterSize", "counters"}, {"size", "driverControls"},
            {"maxBuffers", "buffers"},   {"maxFramebuffers", "framebuffers"},
            {"maxPrograms", "programs"}, {"maxRenderbuffers", "renderbuffers"},
            {"maxShaders", "shaders"},   {"maxTextures", "textures"},
            {"dataSize", "data"}};
        for (const auto& [count, named] : kCounts) {
            if (array.name != named) continue;
            for (const Param& each : entry.params)
                if (each.name == count) return count;
        }
        return nullptr;
    }

    GLuint name_or_index(const Param& param) {
        return param.name == "counterList" ? static_cast<GLuint>(size()) : name();
    }

    InputReader in_;
    Objects own_;
    Objects& objects_;
    std::vector<GLuint>& names_ = objects_.names;
    std::vector<void*>& images_ = objects_.images;
};

template <class Function>
struct Invoker;

template <class R, class... A>
struct Invoker<R (*)(A...)> {
    static void invoke(Sequence& sequence, const Entry& entry) {
        const auto function = reinterpret_cast<R (*)(A...)>(entry.address);
        std::tuple<A...> args{};
        std::array<int64_t, sizeof...(A) + 1> numbers{};
        std::array<void*, sizeof...(A) + 1> blocks{};
        Storage storage;
        bool skip = false;
        [&]<size_t... I>(std::index_sequence<I...>) {
            (
                [&] {
                    using T = std::tuple_element_t<I, std::tuple<A...>>;
                    if constexpr (!std::is_pointer_v<T>) {
                        std::get<I>(args) = sequence.scalar<T>(entry.params[I]);
                        if constexpr (std::is_floating_point_v<T>)
                            numbers[I] = 0;
                        else
                            numbers[I] = static_cast<int64_t>(std::get<I>(args));
                    }
                }(),
                ...);
            (
                [&] {
                    using T = std::tuple_element_t<I, std::tuple<A...>>;
                    if constexpr (std::is_pointer_v<T>) {
                        std::get<I>(args) = sequence.pointer<T>(entry, I, numbers, storage, skip);
                        blocks[I] =
                            const_cast<void*>(reinterpret_cast<const void*>(std::get<I>(args)));
                    }
                }(),
                ...);
        }
        (std::index_sequence_for<A...>{});
        if (skip) return;
        if constexpr (std::is_void_v<R>) {
            std::apply(function, args);
        } else {
            sequence.returned(entry, std::apply(function, args));
        }
        sequence.made(entry, numbers, blocks);
    }
};

inline void parse_all(std::span<Entry> entries) {
    for (Entry& entry : entries) entry.params = parse_parameters(entry.declaration);
}

// An API's entries made ready for sequences: their parameters parsed, and every one with an
// address, since a script may name any of them.
inline std::vector<Entry> checked_entries(std::vector<Entry> list) {
    parse_all(list);
    for (const Entry& each : list) {
        if (each.address) continue;
        std::fprintf(stderr, "no entry %s\n", each.name);
        std::abort();
    }
    return list;
}

// The place of the named entry in the list, by which a script calls it.
inline size_t entry_index(std::span<const Entry> all, std::string_view name) {
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].name == name) return i;
    std::abort();
}

// The byte by which a script takes one of a sequence's own steps, numbered after the entries.
inline std::string step_byte(std::span<const Entry> all, uint8_t step) {
    return std::string(1, static_cast<char>(all.size() + step));
}

}  // namespace call_sequence
