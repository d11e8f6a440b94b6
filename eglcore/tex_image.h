// Pbuffers bound as textures.
#pragma once

#include "records.h"

namespace k17::egl {

// Ends the binding of a surface that is being destroyed, if it has one.
void release_texture(egl_surface& surface);
// Ends the binding, whichever context it is of. Only `dying` is told, and only about its own.
void forget_texture(egl_surface& surface, const egl_context& dying);
// Whether a texture still holds the surface; a binding that it has given up ends here.
bool is_held_by_texture(egl_surface& surface);

}  // namespace k17::egl
