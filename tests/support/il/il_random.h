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

// The seed also picks the stage, the length, and which features take part, so that some failing
// seed is usually a small program.
Program RandomProgram(std::uint64_t seed);

// Everything but the texture callback.
Environment RandomEnvironment(std::uint64_t seed);

}  // namespace k17::il
