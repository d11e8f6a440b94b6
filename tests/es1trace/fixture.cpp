// Drawing and reading back for the ES 1.1 tracing tests.
#include "fixture.h"

namespace k17::test {

Pixels read_surface() {
    Pixels pixels(kSide * kSide);
    glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

void clear_and_draw() {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glVertexPointer(2, GL_FLOAT, 0, kWholeSurface);
    glEnableClientState(GL_VERTEX_ARRAY);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

}  // namespace k17::test
