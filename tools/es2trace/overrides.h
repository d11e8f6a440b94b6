// What the live settings do to the GL state, and how the application's own state is put back.
#pragma once

#include "instance.h"

namespace k17::trace::es2 {

void ygl2ToolsSaveRenderState(Ygl2ToolsInstance& tools);

// Imposes the render overrides, or with `restore` the saved state alone. Does nothing unless the
// overrides are marked dirty.
void ygl2ToolsApplyRenderOverrides(Ygl2ToolsInstance& tools, bool restore);

// Notes the application's wish, and answers whether the driver may hear of it.
bool ygl2ToolsTrackCapability(Ygl2ToolsInstance& tools, GLenum cap, bool state);

// Pushes the texture overrides and driver controls in which `next` differs from the live settings.
void push_driver_settings(Ygl2ToolsInstance& tools, const Ygl2ToolsSettings& next);

}  // namespace k17::trace::es2
