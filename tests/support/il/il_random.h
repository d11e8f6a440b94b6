// Seeded random IL programs, and inputs to run them with. A seed gives the same program on every
// host.
#pragma once

#include <cstdint>

#include "il_evaluator.h"

namespace k17::il {

// The registers that RandomEnvironment fills; hand-written programs may use them too.
constexpr unsigned kRandomInputs = 3;  // vertex elements, or interpolants
constexpr unsigned kRandomFloatConstants = 16;
constexpr unsigned kRandomLoopConstants = 2;
constexpr unsigned kRandomBooleans = 2;

// The first edition keeps to values in [-2, 2], six temporaries and three levels of nesting, and
// its seeds stay what they were; the wide edition reaches the edges of the format, of the
// register file and of the nesting limits. The quad edition makes what the wide one does and
// more: gradients, the queries of a texture, levels of detail and sampling by the loop counter,
// which need the pixels of a quad side by side; its textures tell the level they were read at.
enum class Edition { First, Wide, Quad };

// The seed also picks the stage, the length, and which features take part, so that some failing
// seed is usually a small program.
Program RandomProgram(std::uint64_t seed, Edition edition = Edition::First);

// Everything but the texture callback.
Environment RandomEnvironment(std::uint64_t seed, Edition edition = Edition::First);

}  // namespace k17::il
