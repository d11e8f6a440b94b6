// The set-up of the ES 1.1 tracing tests.
#include "fixture.h"

#include "k17/egl_trace_format.h"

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

Es1Trace::Es1Trace() {
    pc.accept_device();
    pc.send(hub::kConnect);
    pc.send(egl::kFrameSleep, {0});
    registration = switch_on({kConnect});
}

Records Es1Trace::records() {
    Records all = pc.read_all();
    std::erase_if(all, [](const Record& record) { return api_of(record.id) != Y3DToolsApi::Es1; });
    return all;
}

Records Es1Trace::swap() {
    pc.settle();
    app.swap();
    return records();
}

Records Es1Trace::switch_on(const Words& commands) {
    for (const uint32_t command : commands) pc.send(command, {1});
    return swap();
}

Records Es1Trace::capture(const Words& commands) {
    pc.send(hub::kCapture, {hub::kCaptureForever});
    return switch_on(commands);
}

}  // namespace k17::test
