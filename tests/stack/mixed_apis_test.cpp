// An application that uses ES 1.1 and ES 2.0 side by side.
#include <gtest/gtest.h>

#include "gles2_helpers.h"

namespace {

using namespace k17::test;

// es2core's entries keep finding an ES 1.1 context's own ES 2.0 context after EGL has released it,
// but that context no longer draws into the surface that went with the release. Its memory is
// free then, and most likely the next surface of that size takes it.
TEST(MixedApis, Es2CallsDrawNowhereOnceTheEs1SurfaceIsGone) {
    const EglSession egl({.api = Api::Es1, .width = 8, .height = 8});
    ASSERT_TRUE(eglDestroySurface(egl.display, egl.surface));
    egl.release();
    const EGLSurface next = egl.create_pbuffer(8, 8);

    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    egl.make_current(next, egl.create_context(Api::Es2));
    EXPECT_NE(pixel_at(4, 4), kRed);
}

}  // namespace
