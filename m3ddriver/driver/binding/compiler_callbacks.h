// The services that the shader compiler asks of its client.
#pragma once

#include "core/client.h"

namespace k17::d3dm {

sc::ClientCallbacks compiler_callbacks(void* user);

}  // namespace k17::d3dm
