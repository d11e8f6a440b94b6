// OpenGL ES 2.0 calls of a sequence, on whatever context is current: the entries that take more
// than their declaration says, and steps that make working objects for the random calls to use.
#pragma once

#include "call_sequence.h"
#include "k17/es2_api.h"
#include "shader_pairs.h"

namespace es2_sequence {

using namespace call_sequence;

// What the application gets for an entry that es2core does not export by its own name: the
// lookup's answer, or es2core's export when the lookup does not know the name.
inline void* unexported(const char* name, void* export_of_es2core) {
    const auto found = reinterpret_cast<void*>(eglGetProcAddress(name));
    return found ? found : export_of_es2core;
}

inline std::vector<Entry>& entries() {
    static std::vector<Entry> all = checked_entries({
#define ES2_ENTRY(result, name, parameters, arguments)   \
    {#name, #parameters, reinterpret_cast<void*>(&name), \
     &Invoker<decltype(&ygl2DrvAPI_##name)>::invoke},
#define ES2_UNEXPORTED_ENTRY(result, name, parameters, arguments)                        \
    {#name, #parameters, unexported(#name, reinterpret_cast<void*>(&ygl2DrvAPI_##name)), \
     &Invoker<decltype(&ygl2DrvAPI_##name)>::invoke},
#include "k17/es2_entries.inc"
    });
    return all;
}

inline const Entry& entry(std::string_view name) { return entries()[entry_index(entries(), name)]; }

enum class Step : uint8_t {
    Program,
    BufferQuad,
    ClientQuad,
    Texture,
    Framebuffer,
    Draw,
    Respecify,
    Read,
    kCount
};

class Es2Sequence : public Sequence {
public:
    explicit Es2Sequence(std::string_view input, Objects* shared = nullptr)
        : Sequence(input, shared) {}

protected:
    GLint alignment(GLenum name) override {
        GLint value = 8;
        glGetIntegerv(name, &value);
        return value;
    }
    size_t getter_values() override {
        GLint most = 16;
        for (const GLenum count : {GL_NUM_COMPRESSED_TEXTURE_FORMATS, GL_NUM_SHADER_BINARY_FORMATS,
                                   GL_NUM_PROGRAM_BINARY_FORMATS_OES}) {
            GLint value = 0;
            glGetIntegerv(count, &value);
            most = std::max(most, value);
        }
        return static_cast<size_t>(most);
    }
    const void* array_pointer() override {
        GLint buffer = 0;
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
        const uint8_t choice = in_.take();
        if (buffer != 0 && choice < 200)
            return reinterpret_cast<const void*>(static_cast<uintptr_t>(size()));
        return arena() + in_.take<uint16_t>() % 4096 * 4;
    }

    bool special(const Entry& entry) override {
        const std::string_view name = entry.name;
        if (name == "glShaderSource") {
            shader_source();
        } else if (name == "glDrawArrays") {
            draw_checked_arrays([this](int64_t last) { return fits(last); }, glDrawArrays);
        } else if (name == "glDrawElements") {
            draw_elements();
        } else if (name == "glMapBufferOES") {
            map_buffer();
        } else if (name == "glGetProgramBinaryOES") {
            get_program_binary();
        } else if (name == "glProgramBinaryOES") {
            program_binary();
        } else {
            return false;
        }
        return true;
    }

    void step(uint8_t which) override {
        switch (static_cast<Step>(which % static_cast<uint8_t>(Step::kCount))) {
        case Step::Program: {
            const auto& pair = kShaderPairs[in_.take() % std::size(kShaderPairs)];
            const GLuint program = glCreateProgram();
            for (int stage = 0; stage < 2; ++stage) {
                const GLuint shader = k17::test::compile_shader(
                    stage ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER, pair[stage]);
                glAttachShader(program, shader);
                remember(shader);
            }
            glBindAttribLocation(program, 0, "position");
            glLinkProgram(program);
            glUseProgram(program);
            remember(program);
            break;
        }
        case Step::BufferQuad: {
            GLuint buffer = 0;
            glGenBuffers(1, &buffer);
            glBindBuffer(GL_ARRAY_BUFFER, buffer);
            glBufferData(GL_ARRAY_BUFFER, sizeof k17::test::kQuad, k17::test::kQuad,
                         GL_STATIC_DRAW);
            glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
            glEnableVertexAttribArray(0);
            remember(buffer);
            break;
        }
        case Step::ClientQuad:
            std::memcpy(arena(), k17::test::kQuad, sizeof k17::test::kQuad);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            glVertexAttribPointer(in_.take() % 2, 2, GL_FLOAT, GL_FALSE, 0, arena());
            glEnableVertexAttribArray(0);
            break;
        case Step::Texture: {
            GLuint texture = 0;
            glGenTextures(1, &texture);
            glBindTexture(GL_TEXTURE_2D, texture);
            const std::vector<uint8_t> pixels(4 * 4 * 4, 0x80);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         pixels.data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            remember(texture);
            break;
        }
        case Step::Framebuffer: {
            GLuint framebuffer = 0;
            glGenFramebuffers(1, &framebuffer);
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
            if (in_.take() & 1) {
                glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name(),
                                       0);
            } else {
                GLuint renderbuffer = 0;
                glGenRenderbuffers(1, &renderbuffer);
                glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
                glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB565, 8, 8);
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                          renderbuffer);
                remember(renderbuffer);
            }
            remember(framebuffer);
            break;
        }
        case Step::Draw:
            if (fits(3)) glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            break;
        case Step::Respecify:
            respecify(glPixelStorei, glTexImage2D, glBufferData);
            break;
        case Step::Read:
            read_corner(glPixelStorei, glReadPixels);
            break;
        case Step::kCount:
            break;
        }
    }

    // Whether the arrays that a draw reads from client memory hold vertex `last`.
    bool fits(int64_t last) {
        GLint count = 0;
        glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &count);
        std::vector<ClientArray> arrays;
        for (GLuint index = 0; index < static_cast<GLuint>(std::clamp(count, 0, 64)); ++index) {
            ClientArray array{true, 0, 4, GL_FLOAT, -1, nullptr};
            GLint enabled = 1, type = GL_FLOAT;
            void* pointer = nullptr;
            glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
            glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &array.buffer);
            glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_SIZE, &array.size);
            glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
            glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &array.stride);
            glGetVertexAttribPointerv(index, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
            array.read = enabled != 0;
            array.type = static_cast<GLenum>(type);
            array.pointer = pointer;
            arrays.push_back(array);
        }
        return arrays_fit(arrays, last);
    }

    void draw_elements() {
        const GLenum mode = mode_of();
        const GLsizei count = static_cast<GLsizei>(size());
        const uint8_t type_choice = in_.take();
        const GLenum type = type_choice < 100   ? GL_UNSIGNED_SHORT
                            : type_choice < 180 ? GL_UNSIGNED_BYTE
                            : type_choice < 220 ? GL_UNSIGNED_INT
                                                : enumerant();
        if (count > kMostVertices) return;
        GLint buffer = 0;
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &buffer);
        draw_checked_elements(
            mode, count, type, buffer, [this](int64_t last) { return fits(last); },
            [](GLenum mode, GLsizei count, GLenum type, const void* indices) {
                glDrawElements(mode, count, type, indices);
            });
    }

    void shader_source() {
        const GLuint shader = name();
        const uint8_t choice = in_.take();
        const int64_t count = choice < 220 ? 1 + choice % 3 : size();
        if (count > 8) return;
        const size_t n = static_cast<size_t>(std::max<int64_t>(count, 0));
        std::vector<std::string> texts(n);
        for (std::string& text : texts) {
            const uint8_t which = in_.take();
            if (which < 160) {
                text = kShaderPairs[which % std::size(kShaderPairs)][which / 2 % 2];
            } else if (which < 200) {
                text = "void main() { gl_Position = vec4(";
            } else {
                text = in_.take_bytes(which - 200 + 1);
            }
        }
        std::unique_ptr<const GLchar*[]> strings(new const GLchar*[n]);
        std::vector<std::unique_ptr<char[]>> copies;
        std::unique_ptr<GLint[]> lengths(new GLint[n]);
        for (size_t i = 0; i < n; ++i) {
            copies.emplace_back(new char[texts[i].size() + 1]);
            std::memcpy(copies.back().get(), texts[i].c_str(), texts[i].size() + 1);
            strings[i] = copies.back().get();
            const uint8_t length = in_.take();
            lengths[i] = length < 100   ? -1
                         : length < 200 ? static_cast<GLint>(texts[i].size())
                                        : static_cast<GLint>(texts[i].size() * (length - 200) / 56);
        }
        glShaderSource(shader, static_cast<GLsizei>(count), strings.get(),
                       in_.take() & 1 ? lengths.get() : nullptr);
    }

    void map_buffer() {
        const auto map = [this](GLenum target, GLenum access) {
            return call_returning<void*, decltype(&ygl2DrvAPI_glMapBufferOES)>("glMapBufferOES",
                                                                               target, access);
        };
        map_and_fill(map, glGetBufferParameteriv);
    }

    void get_program_binary() {
        const GLuint program = name();
        const GLsizei bytes = in_.take() < 200 ? 65536 : static_cast<GLsizei>(size());
        if (bytes > (1 << 20)) return;
        std::unique_ptr<uint8_t[]> binary(new uint8_t[std::max(bytes, 0)]);
        GLsizei length = -7;
        GLenum format = 0;
        glGetProgramBinaryOES(program, bytes, &length, &format, binary.get());
        if (length > 0 && length <= bytes) {
            binary_.assign(binary.get(), binary.get() + length);
            format_ = format;
        }
    }

    void program_binary() {
        const GLuint program = name();
        const GLenum format = in_.take() < 200 ? format_ : enumerant();
        std::vector<uint8_t> bytes = binary_;
        // Now and then a few bytes changed.
        for (uint8_t changes = in_.take() % 4; changes > 0 && !bytes.empty(); --changes)
            bytes[in_.take<uint16_t>() % bytes.size()] = in_.take();
        const uint8_t choice = in_.take();
        const int64_t length = choice < 200 ? static_cast<int64_t>(bytes.size())
                               : choice < 230
                                   ? static_cast<int64_t>(bytes.size()) * (choice - 200) / 30
                                   : size();
        if (length > static_cast<int64_t>(kMostBytes)) return;
        const size_t given = static_cast<size_t>(std::max<int64_t>(length, 0));
        std::unique_ptr<uint8_t[]> block(new uint8_t[given]);
        for (size_t i = 0; i < given; ++i) block[i] = i < bytes.size() ? bytes[i] : 0;
        glProgramBinaryOES(program, format, block.get(), static_cast<GLint>(length));
    }

    template <class R, class Function, class... A>
    R call_returning(std::string_view name, A... args) {
        const Entry& one = entry(name);
        if (!one.address) return R{};
        return reinterpret_cast<Function>(one.address)(args...);
    }

    std::vector<uint8_t> binary_;
    GLenum format_ = 0;
};

// Each seed is a script of entry numbers and the bytes their arguments take.
inline std::vector<std::string> seeds() {
    const auto at = [](std::string_view name) {
        return static_cast<uint8_t>(entry_index(entries(), name));
    };
    const auto step = [](Step which) { return step_byte(entries(), static_cast<uint8_t>(which)); };
    const std::string program = step(Step::Program) + std::string(1, '\0');
    const std::string quad = step(Step::BufferQuad);
    const std::string texture = step(Step::Texture);
    const std::string draw = step(Step::Draw);
    std::vector<std::string> all;
    all.push_back(program + quad + texture + draw + step(Step::Read));
    all.push_back(program + step(Step::ClientQuad) + std::string(1, '\0') + draw);
    // The texture respecified while bound and attached, the buffer while the array reads it.
    all.push_back(program + quad + texture + step(Step::Framebuffer) + std::string("\1\4") +
                  step(Step::Respecify) + std::string("\3\3\1\20\1") + draw + step(Step::Read));
    // The buffer deleted while the array points into it, then drawn from.
    all.push_back(program + quad + call(at("glDeleteBuffers"), {3, 0, 3}) + draw);
    // The program deleted while in use, its shaders deleted while attached.
    all.push_back(program + call(at("glDeleteProgram"), {2}) + call(at("glDeleteShader"), {0}) +
                  quad + draw + call(at("glLinkProgram"), {2}) + draw);
    // Sources replaced and compiled again, a binary taken and given back.
    all.push_back(program + call(at("glShaderSource"), {0, 0, 3, 150, 0}) +
                  call(at("glCompileShader"), {0}) + call(at("glGetProgramBinaryOES"), {2, 0}) +
                  call(at("glProgramBinaryOES"), {2, 0, 0, 0}) + quad + draw);
    return all;
}

}  // namespace es2_sequence
