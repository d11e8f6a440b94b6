// The calls that render or wait for rendering. They are recorded even when they are then skipped.
#include "arrays.h"
#include "shims/shims.h"

namespace k17::trace::es1 {
namespace {

using Overrides = YglToolsOverrideSettings;

bool logs_array_data(const TracedCall& call) {
    return call.is_recorded() && call.is_on(&YglToolsLoggingSettings::array_data);
}

bool is_skipped(const TracedCall& call, OverrideSwitch own_switch) {
    return call.is_on(&Overrides::skip_rendering) || call.is_on(own_switch);
}

bool is_source_skipped(const TracedCall& call, bool with_indices) {
    const bool skip_buffers = call.is_on(&Overrides::skip_buffer_draws);
    const bool skip_clients = call.is_on(&Overrides::skip_client_draws);
    if (skip_buffers == skip_clients) return skip_buffers;
    return yglToolsDrawUsesBuffers(with_indices) ? skip_buffers : skip_clients;
}

void push_overrides(const TracedCall& call) {
    if (call.tools()) yglToolsApplyStateOverrides(*call.tools(), ApplyMode::PushOverrides);
}

template <typename... Arguments>
void draw_texture(Es1Slot slot, void (*entry)(Arguments...), Arguments... arguments) {
    const TracedCall call(slot);
    call.take_snapshot();
    call.record(arguments...);
    if (is_skipped(call, &Overrides::skip_draw_texture)) return;
    push_overrides(call);
    entry(arguments...);
}

// For the calls on which the forced state has no effect.
template <typename... Arguments>
void unless_skipped(Es1Slot slot, void (*entry)(Arguments...), OverrideSwitch own_switch,
                    Arguments... arguments) {
    const TracedCall call(slot);
    call.take_snapshot();
    call.record(arguments...);
    if (!is_skipped(call, own_switch)) entry(arguments...);
}

}  // namespace

void shim::glClear(GLbitfield mask) {
    const TracedCall call(Es1Slot::glClear);
    call.take_snapshot();
    call.record(mask);
    if (call.is_on(&Overrides::skip_rendering)) return;
    if (call.is_on(&Overrides::strip_color)) mask &= ~GL_COLOR_BUFFER_BIT;
    if (call.is_on(&Overrides::strip_depth)) mask &= ~GL_DEPTH_BUFFER_BIT;
    if (call.is_on(&Overrides::strip_stencil)) mask &= ~GL_STENCIL_BUFFER_BIT;
    push_overrides(call);
    driver().glClear(mask);  // even with nothing left to clear: it may still end a frame
}

void shim::glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    const TracedCall call(Es1Slot::glDrawArrays);
    call.take_snapshot();
    if (logs_array_data(call)) log_array_data(*call.tools(), first, count);
    call.record(mode, first, count);
    if (is_skipped(call, &Overrides::skip_draw_arrays) || is_source_skipped(call, false)) return;
    push_overrides(call);
    driver().glDrawArrays(mode, first, count);
}

void shim::glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    const TracedCall call(Es1Slot::glDrawElements);
    call.take_snapshot();
    if (logs_array_data(call)) log_indexed_data(*call.tools(), count, type, indices);
    call.record(mode, count, type, indices);
    if (is_skipped(call, &Overrides::skip_draw_elements) || is_source_skipped(call, true)) return;
    push_overrides(call);
    driver().glDrawElements(mode, count, type, indices);
}

void shim::glDrawTexfOES(GLfloat x, GLfloat y, GLfloat z, GLfloat width, GLfloat height) {
    draw_texture(ENTRY(glDrawTexfOES), x, y, z, width, height);
}

void shim::glDrawTexfvOES(const GLfloat* coords) { draw_texture(ENTRY(glDrawTexfvOES), coords); }

void shim::glDrawTexiOES(GLint x, GLint y, GLint z, GLint width, GLint height) {
    draw_texture(ENTRY(glDrawTexiOES), x, y, z, width, height);
}

void shim::glDrawTexivOES(const GLint* coords) { draw_texture(ENTRY(glDrawTexivOES), coords); }

void shim::glDrawTexsOES(GLshort x, GLshort y, GLshort z, GLshort width, GLshort height) {
    draw_texture(ENTRY(glDrawTexsOES), x, y, z, width, height);
}

void shim::glDrawTexsvOES(const GLshort* coords) { draw_texture(ENTRY(glDrawTexsvOES), coords); }

void shim::glDrawTexxOES(GLfixed x, GLfixed y, GLfixed z, GLfixed width, GLfixed height) {
    draw_texture(ENTRY(glDrawTexxOES), x, y, z, width, height);
}

void shim::glDrawTexxvOES(const GLfixed* coords) { draw_texture(ENTRY(glDrawTexxvOES), coords); }

void shim::glFinish() { unless_skipped(ENTRY(glFinish), &Overrides::skip_finish); }

void shim::glFlush() { unless_skipped(ENTRY(glFlush), &Overrides::skip_flush); }

void shim::glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                        void* pixels) {
    unless_skipped(ENTRY(glReadPixels), &Overrides::skip_read_pixels, x, y, width, height, format,
                   type, pixels);
}

}  // namespace k17::trace::es1
