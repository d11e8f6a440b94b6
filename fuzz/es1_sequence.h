// OpenGL ES 1.1 calls of a sequence, on whatever context is current: the draws, which must not
// reach past the client memory their arrays name, and steps that make working objects for the
// random calls to use.
#pragma once

#include "call_sequence.h"
#include "k17/es1_api.h"
#include "os/loader.h"

namespace es1_sequence {

using namespace call_sequence;

inline void* address(const char* name, bool exported) {
    static const HMODULE module = LoadLibraryW(L"es1core.dll");
    return GetProcAddressA(module, exported ? name : ("yglDrvAPI_" + std::string(name)).c_str());
}

inline std::vector<Entry>& entries() {
    static std::vector<Entry> all = checked_entries({
#define ES1_ENTRY(result, name, parameters, arguments) \
    {#name, #parameters, address(#name, true), &Invoker<decltype(&yglDrvAPI_##name)>::invoke},
#define ES1_UNEXPORTED_ENTRY(result, name, parameters, arguments) \
    {#name, #parameters, address(#name, false), &Invoker<decltype(&yglDrvAPI_##name)>::invoke},
#include "k17/es1_entries.inc"
    });
    return all;
}

inline const Entry& entry(std::string_view name) { return entries()[entry_index(entries(), name)]; }

#define ES1(name) reinterpret_cast<decltype(&yglDrvAPI_##name)>(es1_sequence::entry(#name).address)

enum class Step : uint8_t { BufferQuad, ClientQuad, Texture, Draw, Respecify, Read, kCount };

class Es1Sequence : public Sequence {
public:
    explicit Es1Sequence(std::string_view input, Objects* shared = nullptr)
        : Sequence(input, shared) {}

protected:
    GLint alignment(GLenum name) override {
        GLint value = 8;
        ES1(glGetIntegerv)(name, &value);
        return value;
    }
    size_t getter_values() override {
        GLint value = 0;
        ES1(glGetIntegerv)(GL_NUM_COMPRESSED_TEXTURE_FORMATS, &value);
        return static_cast<size_t>(std::max(value, 16));
    }
    const void* array_pointer() override {
        GLint buffer = 0;
        ES1(glGetIntegerv)(GL_ARRAY_BUFFER_BINDING, &buffer);
        const uint8_t choice = in_.take();
        if (buffer != 0 && choice < 200)
            return reinterpret_cast<const void*>(static_cast<uintptr_t>(size()));
        return arena() + in_.take<uint16_t>() % 4096 * 4;
    }

    bool special(const Entry& entry) override {
        const std::string_view name = entry.name;
        if (name == "glDrawArrays") {
            draw_checked_arrays([this](int64_t last) { return fits(last); }, ES1(glDrawArrays));
        } else if (name == "glDrawElements") {
            draw_elements();
        } else if (name == "glMapBufferOES") {
            map_and_fill(ES1(glMapBufferOES), ES1(glGetBufferParameteriv));
        } else {
            return false;
        }
        return true;
    }

    void step(uint8_t which) override {
        static constexpr GLfloat kQuad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        switch (static_cast<Step>(which % static_cast<uint8_t>(Step::kCount))) {
        case Step::BufferQuad: {
            GLuint buffer = 0;
            ES1(glGenBuffers)(1, &buffer);
            ES1(glBindBuffer)(GL_ARRAY_BUFFER, buffer);
            ES1(glBufferData)(GL_ARRAY_BUFFER, sizeof kQuad, kQuad, GL_STATIC_DRAW);
            ES1(glVertexPointer)(2, GL_FLOAT, 0, nullptr);
            ES1(glEnableClientState)(GL_VERTEX_ARRAY);
            remember(buffer);
            break;
        }
        case Step::ClientQuad:
            std::memcpy(arena(), kQuad, sizeof kQuad);
            ES1(glBindBuffer)(GL_ARRAY_BUFFER, 0);
            ES1(glVertexPointer)(2, GL_FLOAT, 0, arena());
            ES1(glTexCoordPointer)(2, GL_FLOAT, 0, arena());
            ES1(glEnableClientState)(GL_VERTEX_ARRAY);
            if (in_.take() & 1) ES1(glEnableClientState)(GL_TEXTURE_COORD_ARRAY);
            break;
        case Step::Texture: {
            GLuint texture = 0;
            ES1(glGenTextures)(1, &texture);
            ES1(glBindTexture)(GL_TEXTURE_2D, texture);
            const std::vector<uint8_t> pixels(4 * 4 * 4, 0x80);
            ES1(glTexParameteri)(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, in_.take() & 1);
            ES1(glTexImage2D)
            (GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            ES1(glEnable)(GL_TEXTURE_2D);
            remember(texture);
            break;
        }
        case Step::Draw:
            if (fits(3)) ES1(glDrawArrays)(GL_TRIANGLE_STRIP, 0, 4);
            break;
        case Step::Respecify:
            respecify(ES1(glPixelStorei), ES1(glTexImage2D), ES1(glBufferData));
            break;
        case Step::Read:
            read_corner(ES1(glPixelStorei), ES1(glReadPixels));
            break;
        case Step::kCount:
            break;
        }
    }

    // One of the arrays, by its enable and its queries; the vertex array is read even when it is
    // disabled.
    ClientArray array(GLenum enable, GLenum binding, GLenum size, GLint fixed_size, GLenum type,
                      GLenum stride, GLenum pointer) {
        ClientArray one{true, 0, fixed_size, GL_FLOAT, -1, nullptr};
        if (enable != GL_VERTEX_ARRAY) one.read = ES1(glIsEnabled)(enable) != GL_FALSE;
        GLint value = GL_FLOAT;
        ES1(glGetIntegerv)(binding, &one.buffer);
        if (size) ES1(glGetIntegerv)(size, &one.size);
        ES1(glGetIntegerv)(type, &value);
        one.type = static_cast<GLenum>(value);
        ES1(glGetIntegerv)(stride, &one.stride);
        void* where = nullptr;
        ES1(glGetPointerv)(pointer, &where);
        one.pointer = where;
        return one;
    }

    bool fits(int64_t last) {
        std::vector<ClientArray> arrays = {
            array(GL_VERTEX_ARRAY, GL_VERTEX_ARRAY_BUFFER_BINDING, GL_VERTEX_ARRAY_SIZE, 4,
                  GL_VERTEX_ARRAY_TYPE, GL_VERTEX_ARRAY_STRIDE, GL_VERTEX_ARRAY_POINTER),
            array(GL_COLOR_ARRAY, GL_COLOR_ARRAY_BUFFER_BINDING, GL_COLOR_ARRAY_SIZE, 4,
                  GL_COLOR_ARRAY_TYPE, GL_COLOR_ARRAY_STRIDE, GL_COLOR_ARRAY_POINTER),
            array(GL_NORMAL_ARRAY, GL_NORMAL_ARRAY_BUFFER_BINDING, 0, 3, GL_NORMAL_ARRAY_TYPE,
                  GL_NORMAL_ARRAY_STRIDE, GL_NORMAL_ARRAY_POINTER),
            array(GL_POINT_SIZE_ARRAY_OES, GL_POINT_SIZE_ARRAY_BUFFER_BINDING_OES, 0, 1,
                  GL_POINT_SIZE_ARRAY_TYPE_OES, GL_POINT_SIZE_ARRAY_STRIDE_OES,
                  GL_POINT_SIZE_ARRAY_POINTER_OES),
            array(GL_MATRIX_INDEX_ARRAY_OES, GL_MATRIX_INDEX_ARRAY_BUFFER_BINDING_OES,
                  GL_MATRIX_INDEX_ARRAY_SIZE_OES, 4, GL_MATRIX_INDEX_ARRAY_TYPE_OES,
                  GL_MATRIX_INDEX_ARRAY_STRIDE_OES, GL_MATRIX_INDEX_ARRAY_POINTER_OES),
            array(GL_WEIGHT_ARRAY_OES, GL_WEIGHT_ARRAY_BUFFER_BINDING_OES, GL_WEIGHT_ARRAY_SIZE_OES,
                  4, GL_WEIGHT_ARRAY_TYPE_OES, GL_WEIGHT_ARRAY_STRIDE_OES,
                  GL_WEIGHT_ARRAY_POINTER_OES)};
        GLint units = 0, active = GL_TEXTURE0;
        ES1(glGetIntegerv)(GL_MAX_TEXTURE_UNITS, &units);
        ES1(glGetIntegerv)(GL_CLIENT_ACTIVE_TEXTURE, &active);
        for (GLint unit = 0; unit < std::clamp(units, 0, 16); ++unit) {
            ES1(glClientActiveTexture)(GL_TEXTURE0 + unit);
            arrays.push_back(array(GL_TEXTURE_COORD_ARRAY, GL_TEXTURE_COORD_ARRAY_BUFFER_BINDING,
                                   GL_TEXTURE_COORD_ARRAY_SIZE, 4, GL_TEXTURE_COORD_ARRAY_TYPE,
                                   GL_TEXTURE_COORD_ARRAY_STRIDE, GL_TEXTURE_COORD_ARRAY_POINTER));
        }
        ES1(glClientActiveTexture)(static_cast<GLenum>(active));
        return arrays_fit(arrays, last);
    }

    void draw_elements() {
        const GLenum mode = mode_of();
        const GLsizei count = static_cast<GLsizei>(size());
        const uint8_t type_choice = in_.take();
        const GLenum type = type_choice < 120   ? GL_UNSIGNED_SHORT
                            : type_choice < 220 ? GL_UNSIGNED_BYTE
                                                : enumerant();
        if (count > kMostVertices) return;
        GLint buffer = 0;
        ES1(glGetIntegerv)(GL_ELEMENT_ARRAY_BUFFER_BINDING, &buffer);
        draw_checked_elements(
            mode, count, type, buffer, [this](int64_t last) { return fits(last); },
            [](GLenum mode, GLsizei count, GLenum type, const void* indices) {
                ES1(glDrawElements)(mode, count, type, indices);
            });
    }
};

inline std::vector<std::string> seeds() {
    const auto at = [](std::string_view name) {
        return static_cast<uint8_t>(entry_index(entries(), name));
    };
    const auto step = [](Step which) { return step_byte(entries(), static_cast<uint8_t>(which)); };
    const std::string quad = step(Step::BufferQuad);
    const std::string texture = step(Step::Texture) + std::string(1, '\1');
    const std::string draw = step(Step::Draw);
    std::vector<std::string> all;
    all.push_back(quad + texture + draw + step(Step::Read));
    all.push_back(step(Step::ClientQuad) + std::string(1, '\1') + texture + draw);
    // Respecified while bound, with mipmaps made from each upload.
    all.push_back(quad + texture + step(Step::Respecify) + std::string("\3\3\0\20\1") + draw);
    // The buffer deleted while the vertex array points into it.
    all.push_back(quad + call(at("glDeleteBuffers"), {3, 0, 0}) + draw);
    all.push_back(texture + call(at("glDeleteTextures"), {3, 0, 1}) + quad + draw);
    return all;
}

}  // namespace es1_sequence
