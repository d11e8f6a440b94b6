// What follows from which function calls which.
#pragma once

#include "language/ast.h"

namespace k17::glsl {

// Refuses recursion, even among functions that never run, and marks the globals that main reaches.
void analyse_calls(Shader& shader);

// Refuses a shader that lacks main, or the body of a function that main reaches.
void check_definitions(const Shader& shader);

}  // namespace k17::glsl
