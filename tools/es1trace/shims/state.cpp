// The calls that set state which the profiler can force. The shadow always learns of them; the
// driver only while that would not undo an override.
#include "shims/shims.h"

#include "k17/api_numbers.h"

namespace k17::trace::es1 {
namespace {

using Overrides = YglToolsOverrideSettings;
using Shadow = YglToolsShadowState;

template <typename Remember, typename... Arguments>
void set_state(Es1Slot slot, void (*entry)(Arguments...), OverrideSwitch held_back_by,
               Remember remember, Arguments... arguments) {
    const TracedCall call(slot);
    call.record(arguments...);
    if (call.tools()) remember(call.tools()->shadow);
    if (!call.is_on(held_back_by)) entry(arguments...);
}

void set_capability(Es1Slot slot, void (*entry)(GLenum), GLenum capability, bool on) {
    const TracedCall call(slot);
    call.record(capability);
    if (!call.tools() || shadow_capability(*call.tools(), capability, on)) entry(capability);
}

}  // namespace

void shim::glEnable(GLenum capability) { set_capability(ENTRY(glEnable), capability, true); }

void shim::glDisable(GLenum capability) { set_capability(ENTRY(glDisable), capability, false); }

void shim::glActiveTexture(GLenum texture) {
    const TracedCall call(Es1Slot::glActiveTexture);
    call.record(texture);
    const uint32_t unit = texture - GL_TEXTURE0;
    if (call.tools() && unit < texture_units()) call.tools()->shadow.active_unit = unit;
    driver().glActiveTexture(texture);
}

void shim::glAlphaFunc(GLenum function, GLclampf reference) {
    const auto remember = [&](Shadow& shadow) {
        shadow.alpha_function = function;
        shadow.alpha_reference = reference;
        shadow.alpha_reference_is_fixed = false;
    };
    set_state(ENTRY(glAlphaFunc), &Overrides::alpha_reject, remember, function, reference);
}

void shim::glAlphaFuncx(GLenum function, GLclampx reference) {
    const auto remember = [&](Shadow& shadow) {
        shadow.alpha_function = function;
        shadow.alpha_reference_fixed = reference;
        shadow.alpha_reference = from_fixed(reference);  // for the restore
        shadow.alpha_reference_is_fixed = true;
    };
    set_state(ENTRY(glAlphaFuncx), &Overrides::alpha_reject, remember, function, reference);
}

void shim::glColorMask(GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha) {
    const auto remember = [&](Shadow& shadow) { shadow.color_mask = {red, green, blue, alpha}; };
    set_state(ENTRY(glColorMask), &Overrides::color_writes_off, remember, red, green, blue, alpha);
}

void shim::glCullFace(GLenum mode) {
    const auto remember = [&](Shadow& shadow) { shadow.cull_mode = mode; };
    set_state(ENTRY(glCullFace), &Overrides::cull_everything, remember, mode);
}

void shim::glDepthFunc(GLenum function) {
    const auto remember = [&](Shadow& shadow) { shadow.depth_function = function; };
    set_state(ENTRY(glDepthFunc), &Overrides::depth_reject, remember, function);
}

void shim::glScissor(GLint x, GLint y, GLsizei width, GLsizei height) {
    const auto remember = [&](Shadow& shadow) { shadow.scissor_box = {x, y, width, height}; };
    set_state(ENTRY(glScissor), &Overrides::one_pixel_scissor, remember, x, y, width, height);
}

void shim::glStencilFunc(GLenum function, GLint reference, GLuint mask) {
    const auto remember = [&](Shadow& shadow) {
        shadow.stencil_function = function;
        shadow.stencil_reference = reference;
        shadow.stencil_mask = mask;
    };
    set_state(ENTRY(glStencilFunc), &Overrides::stencil_reject, remember, function, reference,
              mask);
}

}  // namespace k17::trace::es1
