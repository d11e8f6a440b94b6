// The GLSL code's shortcuts, each of which can be turned off so that the same shader takes the
// general code that it stands for. They are read from K17_BYPASS when a program's code is made, and
// kept with it; random judges make each program both ways and compare the bits of every batch.
#pragma once

#include "k17/bypass.h"

namespace k17::glsl {

// One flag per shortcut, all false in the product.
struct Bypass {
    // Operations that come down to one of their operands left out.
    bool simplify = false;
    // Work that depends only on literals and uniforms run once a draw rather than in each batch.
    bool per_draw = false;
    // One register for each literal and uniform, loaded once, rather than one for each use.
    bool constant_registers = false;
    // A variable's last stored value used in place of loading it again.
    bool stored_values = false;
    // A sample whose lanes all name one texture slot taken once, without the search for others.
    bool one_sampler_slot = false;
    // The arithmetic of a batch of every lane run by kernels with the count fixed.
    bool full_batch = false;
    // A sum that adds to a product computed by one multiply-add.
    bool multiply_add = false;

    static Bypass from_environment();
};

// The names in K17_BYPASS, one for each flag above, in its order.
inline constexpr const char* kSimplify = "glsl-simplify";
inline constexpr const char* kPerDraw = "glsl-per-draw";
inline constexpr const char* kConstantRegisters = "glsl-constant-registers";
inline constexpr const char* kStoredValues = "glsl-stored-values";
inline constexpr const char* kOneSamplerSlot = "glsl-one-sampler-slot";
inline constexpr const char* kFullBatch = "glsl-full-batch";
inline constexpr const char* kMultiplyAdd = "glsl-multiply-add";

inline Bypass Bypass::from_environment() {
    return {.simplify = bypass_requested(kSimplify),
            .per_draw = bypass_requested(kPerDraw),
            .constant_registers = bypass_requested(kConstantRegisters),
            .stored_values = bypass_requested(kStoredValues),
            .one_sampler_slot = bypass_requested(kOneSamplerSlot),
            .full_batch = bypass_requested(kFullBatch),
            .multiply_add = bypass_requested(kMultiplyAdd)};
}

}  // namespace k17::glsl
