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
// register file and of the nesting limits. The memory edition makes what the wide one makes and
// also fetches from the vertex buffer, exports to memory, declares usages, defaults and arrays, and
// writes the point size, the depth and the other kinds of output. The quad edition makes what the
// wide one does and more: gradients, the queries of a texture, levels of detail and sampling by the
// loop counter, which need the pixels of a quad side by side; its textures tell the level they were
// read at. The unguarded edition makes what the memory one makes without the guards that kept it
// from faults since mended: it reads a temporary never written whatever its defaults, and fetches
// in pixel programs and subroutines, as often as its statements draw. The whole edition makes what
// the unguarded and the quad editions make, and converts literals to integers too.
enum class Edition { First, Wide, Memory, Quad, Whole, Unguarded };

// Whether the edition's pixels run as quads, with textures that tell their level.
constexpr bool TakesGradients(Edition edition) {
    return edition == Edition::Quad || edition == Edition::Whole;
}

// Whether the edition fetches, exports and declares what the memory edition does.
constexpr bool ReachesMemory(Edition edition) {
    return edition == Edition::Memory || edition == Edition::Whole || edition == Edition::Unguarded;
}

// Whether the edition goes without the memory edition's guards.
constexpr bool Unguarded(Edition edition) {
    return edition == Edition::Unguarded || edition == Edition::Whole;
}

// The seed also picks the stage, the length, and which features take part, so that some failing
// seed is usually a small program.
Program RandomProgram(std::uint64_t seed, Edition edition = Edition::First);

// Everything but the texture callback.
Environment RandomEnvironment(std::uint64_t seed, Edition edition = Edition::First);

}  // namespace k17::il
