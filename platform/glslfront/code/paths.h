// Which way the code went wherever a shortcut could be taken. The paths that are chosen as the code
// is made are counted once an operation there; those chosen as it runs, once an instruction or a
// run of kernels, never once a lane. A draw keeps both in the record at the start of its scratch
// memory, where the judge of the shortcuts reads them: a bypassed shortcut must never have run, and
// each must run somewhere where it is not bypassed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "code/bypass.h"

namespace k17::glsl {

enum class Path : uint8_t {
    // As the code is made.
    Simplified,      // an operation that comes down to an operand left out
    PerDraw,         // an operation on literals and uniforms put in the code run once a draw
    SharedConstant,  // a literal or uniform given the register of its first use
    StoredValue,     // a variable read as the value last stored in it, without a load
    MultiplyAdd,     // a sum that adds to a product made one multiply-add
    // As it runs.
    KernelStep,      // an instruction of a full batch run by its kernel
    SlotChosenOnce,  // a sample whose slot the per-draw code chose, the lanes not looked at
    SlotAgreed,      // a sample whose lanes all named one slot, no other looked for
    SlotSearched,    // a sample that looked for other slots lane by lane: the general code
};

struct PathInfo {
    const char* name;
    bool Bypass::*shortcut;  // the flag that turns the path off; null for the general code
};

// In the order of Path.
inline constexpr PathInfo kPathInfo[] = {
    {"an operation left out for an operand", &Bypass::simplify},
    {"an operation put in the per-draw code", &Bypass::per_draw},
    {"a literal or uniform in the register of its first use", &Bypass::constant_registers},
    {"a variable read as its stored value", &Bypass::stored_values},
    {"a sum and a product made one multiply-add", &Bypass::multiply_add},
    {"an instruction of a full batch run by its kernel", &Bypass::full_batch},
    {"a sample's slot taken from the per-draw code", &Bypass::one_sampler_slot},
    {"a sample's slot taken from lanes that agree", &Bypass::one_sampler_slot},
    {"a sample's lanes searched for other slots", nullptr},
};
inline constexpr size_t kPaths = std::size(kPathInfo);
static_assert(static_cast<size_t>(Path::SlotSearched) + 1 == kPaths);

// How often each path was taken, by Path. Counts wrap rather than overflow.
using PathCounts = std::array<uint32_t, kPaths>;

inline void count(PathCounts& counts, Path path, uint32_t times = 1) {
    counts[static_cast<size_t>(path)] += times;
}

// The start of a draw's scratch memory, which prepare() fills.
struct DrawRecord {
    int32_t step_limit;  // for each batch of the draw
    PathCounts paths;    // those of the code as it was made, and those of the draw so far
};

// The record of the draw whose scratch memory starts at `scratch`, after prepare().
inline const PathCounts& paths_taken(const std::byte* scratch) {
    return reinterpret_cast<const DrawRecord*>(scratch)->paths;
}

}  // namespace k17::glsl
