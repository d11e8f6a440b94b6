// Joins a vertex and a fragment shader into a program.
#pragma once

#include "code/generator.h"
#include "glslfront.h"
#include "language/ast.h"

namespace k17::glsl {

struct LinkedStage {
    const Shader& shader;
    Layout layout;
};

// The stage's globals of one storage class that the source declares, by name.
using GlobalsByName = std::unordered_map<std::string_view, const Variable*>;
GlobalsByName globals_by_name(const Shader& shader, Storage storage);

// Each checks that the stages agree, fills its lists in `output`, and tells the stages' layouts.
void link_varyings(LinkedStage& vertex, LinkedStage& fragment, glsl_linker_data& output);
void link_uniforms(LinkedStage& vertex, LinkedStage& fragment, glsl_linker_data& output);

void link(const Shader& vertex, const Shader& fragment, glsl_linker_data& output);

}  // namespace k17::glsl
