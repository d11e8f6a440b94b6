// Driver controls: the profiling switches that glEnable reaches too.
#pragma once

#include "core/context.h"

namespace k17::es2 {

// False when the capability is not one of the driver controls.
bool set_driver_capability(es2_context& ctx, GLenum capability, bool on);

}  // namespace k17::es2
