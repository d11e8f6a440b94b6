// Which executor runs each ALU step: chosen once, when the program is made, from conditions that
// each name what the executor relies on. The executors check those conditions in the sanitizer
// builds, and the interpreter's judge counts each path and each condition by the names here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "decoder.h"

namespace gpu {
struct Bypass;
}

namespace k17::gpu::mc {

// One condition of the choice, met or not by a step whose operands are placed.
struct PathCondition {
    const char* name;
    bool (*holds)(const AluStep& step);
};

constexpr const char* path_name(AluPath path) {
    constexpr const char* kNames[] = {"plain executor", "plain scalar executor",
                                      "whole-batch executor", "general executor"};
    static_assert(std::size(kNames) == kAluPaths);
    return kNames[static_cast<std::size_t>(path)];
}

// What a step must meet to take `path`; the general path asks nothing.
std::span<const PathCondition> path_conditions(AluPath path);

// What a step must meet for the whole-batch executor to write its scalar result straight to its
// register. The other whole-batch shortcut, computing the vector result in place, is the decoder's
// vector_in_place.
std::span<const PathCondition> scalar_to_register_conditions();

// Sets step.path and step.scalar_to_register; the step's operands must already be placed.
void choose_path(AluStep& step, const ::gpu::Bypass& bypass);

}  // namespace k17::gpu::mc
