// Surfaces of each colour format, and an ES 2.0 and an ES 1.1 context that texture calls of either
// API go to, through the same table of entries.
#pragma once

#include <GLES/gl.h>
#include <GLES/glext.h>

#include "fuzzer.h"
#include "gles2_helpers.h"
#include "os/loader.h"

namespace texture_scene {

// The calls that both APIs have, with the same parameters. ES 1.1 has no framebuffer objects of
// its own here, and no shaders.
struct Entries {
    decltype(&glBindTexture) bind_texture;
    decltype(&glPixelStorei) pixel_store;
    decltype(&glTexImage2D) tex_image;
    decltype(&glTexSubImage2D) tex_sub_image;
    decltype(&glCopyTexImage2D) copy_tex_image;
    decltype(&glCopyTexSubImage2D) copy_tex_sub_image;
    decltype(&glReadPixels) read_pixels;
    decltype(&glCompressedTexImage2D) compressed_tex_image;
    decltype(&glCompressedTexSubImage2D) compressed_tex_sub_image;
    decltype(&glGetTexSubImageKYX) get_tex_sub_image;
    decltype(&glTexParameteri) tex_parameter;
    decltype(&glGetIntegerv) get_integers;
    decltype(&glGetError) get_error;
};

#define TEXTURE_SCENE_ENTRIES(ENTRY)                                                             \
    {                                                                                            \
        ENTRY(glBindTexture), ENTRY(glPixelStorei), ENTRY(glTexImage2D), ENTRY(glTexSubImage2D), \
            ENTRY(glCopyTexImage2D), ENTRY(glCopyTexSubImage2D), ENTRY(glReadPixels),            \
            ENTRY(glCompressedTexImage2D), ENTRY(glCompressedTexSubImage2D),                     \
            ENTRY(glGetTexSubImageKYX), ENTRY(glTexParameteri), ENTRY(glGetIntegerv),            \
            ENTRY(glGetError)                                                                    \
    }

template <class Function>
Function* es1_entry(const char* name) {
    static const HMODULE module = LoadLibraryW(L"es1core.dll");
    return reinterpret_cast<Function*>(GetProcAddressA(module, name));
}

inline Entries es2_entries() {
#define ES2_ENTRY(name) &name
    return TEXTURE_SCENE_ENTRIES(ES2_ENTRY);
#undef ES2_ENTRY
}

inline Entries es1_entries() {
#define ES1_ENTRY(name) es1_entry<std::remove_pointer_t<decltype(&name)>>(#name)
    return TEXTURE_SCENE_ENTRIES(ES1_ENTRY);
#undef ES1_ENTRY
}

// One pbuffer of each colour format, sizes that are no power of two, and each API's context on
// each. Every context has a 2D texture and a cube map of its own, bound.
struct Scene {
    static constexpr k17::test::ColorFormat kFormats[] = {
        k17::test::ColorFormat::Rgba8888, k17::test::ColorFormat::Rgb565,
        k17::test::ColorFormat::Rgba4444, k17::test::ColorFormat::Rgba5551};

    k17::test::EglSession egl{{.width = 9, .height = 7}};
    EGLSurface surfaces[std::size(kFormats)];
    EGLContext contexts[std::size(kFormats)][2];
    Entries entries[2] = {es2_entries(), es1_entries()};
    GLuint textures[std::size(kFormats)][2][2] = {};
    GLuint framebuffer = 0;                     // of the ES 2.0 context on the first surface
    GLuint programs[std::size(kFormats)] = {};  // that sample unit 0, one per ES 2.0 context

    Scene() {
        const EGLint sizes[][2] = {{9, 7}, {5, 6}, {16, 3}, {1, 1}};
        for (size_t format = 0; format < std::size(kFormats); ++format) {
            const EGLConfig config = k17::test::config_for(kFormats[format]);
            const EGLint size[] = {EGL_WIDTH, sizes[format][0], EGL_HEIGHT, sizes[format][1],
                                   EGL_NONE};
            surfaces[format] = eglCreatePbufferSurface(egl.display, config, size);
            for (int api = 0; api < 2; ++api) {
                const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, 2 - api, EGL_NONE};
                contexts[format][api] =
                    eglCreateContext(egl.display, config, EGL_NO_CONTEXT, version);
                eglMakeCurrent(egl.display, surfaces[format], surfaces[format],
                               contexts[format][api]);
                GLuint* names = textures[format][api];
                gen_textures(api, 2, names);
                entries[api].bind_texture(GL_TEXTURE_2D, names[0]);
                entries[api].bind_texture(GL_TEXTURE_CUBE_MAP, names[1]);
                if (api == 0) programs[format] = k17::test::use_texture_program();
            }
        }
        make_current(0, 0);
        glGenFramebuffers(1, &framebuffer);
    }

    void make_current(size_t format, int api) const {
        eglMakeCurrent(egl.display, surfaces[format], surfaces[format], contexts[format][api]);
    }

    static void gen_textures(int api, GLsizei count, GLuint* names) {
        if (api == 0) {
            glGenTextures(count, names);
        } else {
            es1_entry<std::remove_pointer_t<decltype(&glGenTextures)>>("glGenTextures")(count,
                                                                                        names);
        }
    }
};

inline Scene& scene() {
    static Scene* const one = new Scene;
    return *one;
}

// Samples whatever the bound 2D texture holds now.
inline void draw(size_t format, int api) {
    static constexpr GLfloat kCorners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    if (api == 0) {
        glUseProgram(scene().programs[format]);
        k17::test::draw_quad();
        return;
    }
    using Enable = std::remove_pointer_t<decltype(&glEnable)>;
    using Pointer = void(GLint, GLenum, GLsizei, const void*);
    using Draw = std::remove_pointer_t<decltype(&glDrawArrays)>;
    es1_entry<Enable>("glEnable")(GL_TEXTURE_2D);
    es1_entry<Enable>("glEnableClientState")(GL_VERTEX_ARRAY);
    es1_entry<Enable>("glEnableClientState")(GL_TEXTURE_COORD_ARRAY);
    es1_entry<Pointer>("glVertexPointer")(2, GL_FLOAT, 0, kCorners);
    es1_entry<Pointer>("glTexCoordPointer")(2, GL_FLOAT, 0, kCorners);
    es1_entry<Draw>("glDrawArrays")(GL_TRIANGLE_STRIP, 0, 4);
}

// What both texture fuzzers' scripts keep: their input, and the surface format and API in use. Each
// byte of the input that a call does not take picks the next call.
template <class Derived, class Call>
class TextureScript {
public:
    explicit TextureScript(std::string_view input) : in_(input) { use(0, 0); }

    void run() {
        while (!in_.empty())
            static_cast<Derived&>(*this).step(
                static_cast<Call>(in_.take() % static_cast<uint8_t>(Call::kCount)));
    }

protected:
    const Entries& gl() const { return scene().entries[api_]; }

    // Leaves the scene as the next input expects it: in every format and API its own textures
    // bound and no error pending, after `undo(api)` has put back what else the script changes.
    template <class Undo>
    void restore_scene(Undo undo) {
        for (size_t format = 0; format < std::size(Scene::kFormats); ++format) {
            for (int api = 0; api < 2; ++api) {
                use(format, api);
                undo(api);
                gl().bind_texture(GL_TEXTURE_2D, scene().textures[format][api][0]);
                gl().bind_texture(GL_TEXTURE_CUBE_MAP, scene().textures[format][api][1]);
                while (gl().get_error() != GL_NO_ERROR) {
                }
            }
        }
    }

    void use(size_t format, int api) {
        format_ = format;
        api_ = api;
        scene().make_current(format, api);
    }

    InputReader in_;
    size_t format_ = 0;
    int api_ = 0;
};

}  // namespace texture_scene
