// The code that a context draws with.
#pragma once

#include <memory>

#include "gpu/program.h"

namespace k17::drawmill {

// Shared with the program object that it came from, and outlives it.
struct Executable {
    std::shared_ptr<const gpu::VertexProgram> vertex;
    std::shared_ptr<const gpu::FragmentProgram> fragment;
};

}  // namespace k17::drawmill
