// Finished code as programs for the GPU.
#pragma once

#include <memory>

#include "code/instructions.h"
#include "gpu/program.h"

namespace k17::glsl {

std::shared_ptr<const gpu::VertexProgram> make_vertex_program(Code code);
std::shared_ptr<const gpu::FragmentProgram> make_fragment_program(Code code);

}  // namespace k17::glsl
