// What both profiler fuzzers drive: a traced process with an OpenGL ES 2.0 and an ES 1.1 context on
// one surface, connected to a test profiler that asks for call records. A frame of each version
// lets the commands that came in take effect.
#pragma once

#include <GLES/gl.h>

#include "os/loader.h"
#include "shader_pairs.h"
#include "trace_session.h"

namespace k17::test {

template <class Function>
Function* entry_of(const wchar_t* library, const char* name) {
    const HMODULE module = LoadLibraryW(library);
    auto* entry = reinterpret_cast<Function*>(GetProcAddressA(module, name));
    FreeLibrary(module);
    return entry;
}

#define ES1(name) entry_of<decltype(name)>(L"es1core.dll", #name)

struct Scene {
    TraceSession profiler;
    EglSession egl{{.width = 4, .height = 4}};
    EGLContext es1 = egl.create_context(Api::Es1);

    Scene() {
        make_rgba_texture(1, 1, &kWhite);
        use_texture_program();
        egl.make_current(egl.surface, es1);
        ES1(glEnableClientState)(GL_VERTEX_ARRAY);
        ES1(glVertexPointer)(2, GL_FLOAT, 0, kQuad);
        profiler.accept_device();
        profiler.request_call_records();
    }

    void draw_frames() {
        egl.make_current();
        draw_quad();
        egl.swap();
        egl.make_current(egl.surface, es1);
        ES1(glDrawArrays)(GL_TRIANGLE_STRIP, 0, 4);
        egl.swap();
        while (profiler.next({})) {
        }
    }
};

}  // namespace k17::test
