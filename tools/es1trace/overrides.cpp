// Moves state between the driver, the shadow and the profiler's overrides.
#include "overrides.h"

#include <algorithm>

#include "instance.h"

namespace k17::trace::es1 {
namespace {

using Overrides = YglToolsOverrideSettings;
using Shadow = YglToolsShadowState;

struct Capability {
    // Forcing a test on wins over switching it off.
    bool in_effect(bool wanted, const Overrides& overrides) const {
        return (forced_on && overrides.*forced_on) || (wanted && !(off && overrides.*off));
    }

    GLenum name;
    Live<bool> Shadow::*shadow;
    OverrideSwitch off;
    OverrideSwitch forced_on;
};

constexpr Capability kCapabilities[] = {
    {GL_LIGHTING, &Shadow::lighting, &Overrides::lighting_off, nullptr},
    {GL_FOG, &Shadow::fog, &Overrides::fog_off, nullptr},
    {GL_CULL_FACE, &Shadow::cull_face, &Overrides::cull_off, &Overrides::cull_everything},
    {GL_SCISSOR_TEST, &Shadow::scissor_test, nullptr, &Overrides::one_pixel_scissor},
    {GL_ALPHA_TEST, &Shadow::alpha_test, &Overrides::alpha_test_off, &Overrides::alpha_reject},
    {GL_BLEND, &Shadow::blend, &Overrides::blend_off, nullptr},
    {GL_STENCIL_TEST, &Shadow::stencil_test, &Overrides::stencil_off, &Overrides::stencil_reject},
    {GL_DEPTH_TEST, &Shadow::depth_test, &Overrides::depth_off, &Overrides::depth_reject},
};

template <typename Stored, size_t kCount>
void read_integers(GLenum pname, std::array<Live<Stored>, kCount>& shadow) {
    GLint values[kCount] = {};
    driver().glGetIntegerv(pname, values);
    for (size_t i = 0; i < kCount; ++i) shadow[i] = static_cast<Stored>(values[i]);
}

void read_alpha_function(Shadow& shadow) {
    GLfloat reference = 0;
    GLfixed fixed_reference = 0;
    driver().glGetFloatv(GL_ALPHA_TEST_REF, &reference);
    driver().glGetFixedv(GL_ALPHA_TEST_REF, &fixed_reference);
    shadow.alpha_function = queries().integer(GL_ALPHA_TEST_FUNC);
    shadow.alpha_reference = reference;
    shadow.alpha_reference_fixed = fixed_reference;
    shadow.alpha_reference_is_fixed = false;
}

void yglToolsSetCapability(GLenum capability, bool enabled) {
    (enabled ? driver().glEnable : driver().glDisable)(capability);
}

void write_capabilities(const Shadow& shadow, const Overrides& overrides) {
    for (uint32_t unit = 0, units = texture_units(); unit < units; ++unit) {
        driver().glActiveTexture(GL_TEXTURE0 + unit);
        yglToolsSetCapability(GL_TEXTURE_2D,
                              shadow.texture_2d[unit] && !overrides.texture_off[unit]);
    }
    driver().glActiveTexture(GL_TEXTURE0 + shadow.active_unit);
    for (const Capability& row : kCapabilities)
        yglToolsSetCapability(row.name, row.in_effect(shadow.*row.shadow, overrides));
}

void write_state(const Shadow& shadow, const Overrides& overrides, bool fixed_alpha_reference) {
    const HiddenErrors hidden;  // the shadow also holds what the driver has refused before
    const DriverTable& gl = driver();
    const auto never_if = [](bool reject, GLenum function) { return reject ? GL_NEVER : function; };

    write_capabilities(shadow, overrides);
    gl.glCullFace(overrides.cull_everything ? GL_FRONT_AND_BACK : GLenum{shadow.cull_mode});

    const auto& [x, y, width, height] = shadow.scissor_box;
    if (overrides.one_pixel_scissor)
        gl.glScissor(0, 0, 1, 1);
    else
        gl.glScissor(x, y, width, height);

    const GLenum alpha_function = never_if(overrides.alpha_reject, shadow.alpha_function);
    if (fixed_alpha_reference)
        gl.glAlphaFuncx(alpha_function, shadow.alpha_reference_fixed);
    else
        gl.glAlphaFunc(alpha_function, shadow.alpha_reference);

    gl.glStencilFunc(never_if(overrides.stencil_reject, shadow.stencil_function),
                     shadow.stencil_reference, shadow.stencil_mask);
    gl.glDepthFunc(never_if(overrides.depth_reject, shadow.depth_function));

    const auto& [red, green, blue, alpha] = shadow.color_mask;
    if (overrides.color_writes_off)
        gl.glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    else
        gl.glColorMask(red, green, blue, alpha);
}

}  // namespace

void yglToolsReadInitialState(YglToolsInstance& tools) {
    Shadow& shadow = tools.shadow;
    const gl::DriverQueries& get = queries();

    const uint32_t active = get.integer(GL_ACTIVE_TEXTURE) - GL_TEXTURE0;
    if (active < kTextureUnits) shadow.active_unit = active;
    for (uint32_t unit = 0, units = texture_units(); unit < units; ++unit) {
        const auto selected = ScopedUnit::active(unit);
        shadow.texture_2d[unit] = driver().glIsEnabled(GL_TEXTURE_2D);
    }
    for (const Capability& row : kCapabilities) shadow.*row.shadow = driver().glIsEnabled(row.name);

    shadow.cull_mode = get.integer(GL_CULL_FACE_MODE);
    read_integers(GL_SCISSOR_BOX, shadow.scissor_box);
    read_alpha_function(shadow);
    shadow.stencil_function = get.integer(GL_STENCIL_FUNC);
    shadow.stencil_reference = get.integer(GL_STENCIL_REF);
    shadow.stencil_mask = get.integer(GL_STENCIL_VALUE_MASK);
    shadow.depth_function = get.integer(GL_DEPTH_FUNC);
    read_integers(GL_COLOR_WRITEMASK, shadow.color_mask);
}

void yglToolsApplyStateOverrides(YglToolsInstance& tools, ApplyMode mode) {
    if (mode == ApplyMode::RestoreApplication) return write_state(tools.shadow, {}, false);
    if (!tools.overrides.dirty) return;
    // Cleared first, so that a frame boundary on another thread can raise it again meanwhile.
    tools.overrides.dirty = false;
    write_state(tools.shadow, tools.overrides, tools.shadow.alpha_reference_is_fixed);
}

void yglToolsPushTextureOverrides(YglToolsInstance& tools) {
    const FilterOverride filter =
        tools.overrides.filter.on ? tools.overrides.filter : FilterOverride{};
    const SizeOverride size = tools.overrides.size.on ? tools.overrides.size : SizeOverride{};

    const HiddenErrors hidden;
    Y3DToolsBuffer scratch;
    const GLuint bound = queries().bound_texture(GL_TEXTURE_2D);
    for (const GLuint name : gl::list_objects(driver().glGetTexturesTVX, scratch)) {
        const gl::ScopedBinding binding(driver().glBindTexture, GL_TEXTURE_2D, bound, name);
        tools.texture_overrider.apply(
            queries(), GL_TEXTURE_2D, name,
            {filter.minification, filter.magnification, size.width, size.height});
    }
}

bool shadow_capability(YglToolsInstance& tools, GLenum capability, bool on) {
    if (capability == GL_TEXTURE_2D) {
        const uint32_t unit = tools.shadow.active_unit;
        tools.shadow.texture_2d[unit] = on;
        return !(on && tools.overrides.texture_off[unit]);
    }
    const auto* row = std::ranges::find(kCapabilities, capability, &Capability::name);
    if (row == std::end(kCapabilities)) return true;
    tools.shadow.*row->shadow = on;
    return row->in_effect(on, tools.overrides) == on;
}

}  // namespace k17::trace::es1
