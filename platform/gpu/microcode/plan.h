// The plan of a program, made once when the program is made: the register lanes that a draw
// clears, which steps compute straight into their destination, where each ALU operand lies
// (placement.h), and which executor runs each ALU step. Each executor's conditions are named here
// with the reason that it needs them; the executors check what they rely on in the sanitizer
// builds, and the interpreter's judge counts each path and each condition by these names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "decoder.h"
#include "gpu/microcode_program.h"

namespace k17::gpu::mc {

// Fills in the plan's part of each step, and of the code; the code is fresh from decode().
void plan_program(Code& code, const MicrocodeConstants& constants);

// One condition of the choice, met or not by a step whose operands are placed.
struct PathCondition {
    const char* name;
    bool (*holds)(const AluStep& step);
};

constexpr const char* path_name(AluPath path) {
    constexpr const char* kNames[] = {"plain executor", "plain scalar executor",
                                      "direct-write executor", "general executor"};
    static_assert(std::size(kNames) == kAluPaths);
    return kNames[static_cast<std::size_t>(path)];
}

// What a step must meet to take `path`; the general path asks nothing.
std::span<const PathCondition> path_conditions(AluPath path);

// What a step must meet for the direct-write executor to write its scalar result straight to its
// register. Its other direct write, the vector result computed in place, is vector_in_place.
std::span<const PathCondition> scalar_to_register_conditions();

}  // namespace k17::gpu::mc
