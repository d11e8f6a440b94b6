// Forces fixed-function state on the driver, and keeps the application's own values to go back to.
#pragma once

#include <array>

#include "settings.h"

namespace k17::trace::es1 {

struct YglToolsInstance;

// What the application asked for last. One record serves all its contexts and threads.
struct YglToolsShadowState {
    Live<uint32_t> active_unit;  // always below kTextureUnits
    Live<bool> texture_2d[kTextureUnits];
    Live<bool> lighting;
    Live<bool> fog;
    Live<bool> cull_face;
    Live<GLenum> cull_mode{GL_BACK};
    Live<bool> scissor_test;
    std::array<Live<GLint>, 4> scissor_box;
    Live<bool> alpha_test;
    Live<GLenum> alpha_function{GL_ALWAYS};
    Live<GLfixed> alpha_reference_fixed;
    Live<GLfloat> alpha_reference;
    Live<bool> alpha_reference_is_fixed{true};
    Live<bool> blend;
    Live<bool> stencil_test;
    Live<GLenum> stencil_function{GL_ALWAYS};
    Live<GLint> stencil_reference;
    Live<GLuint> stencil_mask{~0u};
    Live<bool> depth_test;
    Live<GLenum> depth_function{GL_LESS};
    std::array<Live<GLboolean>, 4> color_mask{GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
};

enum class ApplyMode { PushOverrides, RestoreApplication };

void yglToolsReadInitialState(YglToolsInstance& tools);

// A push does nothing unless the live overrides are dirty.
void yglToolsApplyStateOverrides(YglToolsInstance& tools, ApplyMode mode);

// Applies the live size and filter overrides to the textures that exist now.
void yglToolsPushTextureOverrides(YglToolsInstance& tools);

// Notes a glEnable or glDisable. False when an override keeps it from the driver.
bool shadow_capability(YglToolsInstance& tools, GLenum capability, bool on);

}  // namespace k17::trace::es1
