// Whole call sequences of OpenGL ES 2.0 on a context of their own: every entry, with shaders and
// programs in every state, textures respecified while attached and bound, buffers deleted or
// respecified while arrays point into them, and draws, reads and copies after all of that.
#include "call_sequence.h"
#include "es2_sequence.h"

std::vector<std::string> seeds() { return es2_sequence::seeds(); }

void try_input(std::string_view input) {
    static const k17::test::EglSession* const session =
        new k17::test::EglSession({.width = 16, .height = 16});
    const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    const EGLContext context =
        eglCreateContext(session->display, session->config, EGL_NO_CONTEXT, version);
    eglMakeCurrent(session->display, session->surface, session->surface, context);
    es2_sequence::Es2Sequence(input).run(es2_sequence::entries());
    session->make_current();
    eglDestroyContext(session->display, context);
}
