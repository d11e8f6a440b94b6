// Fits uniforms or varyings into rows of kRowComponents floats.
#pragma once

#include <optional>

#include "code/instructions.h"
#include "glslfront.h"
#include "language/types.h"

namespace k17::glsl {

struct Packing {
    std::vector<glsl_constant_place> places;  // one for each type
    int rows = 0;
};

// Uses as few rows as the standard's packing rules find, and fails when those need more than
// `max_rows`. No type is a structure or a sampler.
std::optional<Packing> pack(std::span<const Type> types, int max_rows);

// Where each component of a value at `place` lies, as row * kRowComponents + column.
std::vector<int> component_addresses(const Type& type, glsl_constant_place place);

}  // namespace k17::glsl
