// The built-in functions: their overloads, and what each computes.
#pragma once

#include <optional>

#include "code/emitter.h"
#include "language/types.h"

namespace k17::glsl {

struct Builtin {
    std::string_view name;
    // Overloads separated by blanks, each "result:parameters" with one letter for a type:
    //   G float or vec   V vec   I ivec   B bvec   M mat   (all of one size within a call)
    //   f float   b bool   2 3 4 that vec   s 2D or YUV sampler   c cube sampler   t 3D sampler
    std::string_view overloads;
    Values (*expand)(Emitter&, std::span<const Values> arguments);
    std::optional<Stage> only_in = std::nullopt;
    Extension extension = Extension::None;
};

struct BuiltinMatch {
    const Builtin* builtin;
    Type result;
};

// The overload that a shader of this dialect can call with exactly these argument types.
std::optional<BuiltinMatch> find_builtin(std::string_view name, std::span<const Type> arguments,
                                         const Dialect& dialect);

}  // namespace k17::glsl
