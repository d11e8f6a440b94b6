// Programs that run an image of shader microcode. docs/microcode.md describes the interpreter.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "gpu/program.h"
#include "microcode.h"

namespace k17::gpu {

struct LoopConstant {
    std::int32_t count = 0;
    std::int32_t start = 0;
    std::int32_t step = 0;
};

// The constants that belong to a program. The driver's float constants come with each draw.
struct MicrocodeConstants {
    std::array<std::array<float, 4>, microcode::kLiteralCount> literals{};
    std::array<LoopConstant, microcode::kLoopConstantCount> loops{};
    std::bitset<microcode::kBoolConstantCount> bools;
};

// Both copy what they need, and give null for a malformed image. A fetch's constant index is the
// slot of the vertex input or texture that it reads.
std::unique_ptr<VertexProgram> make_microcode_vertex_program(std::span<const std::uint32_t> image,
                                                             const MicrocodeConstants& constants);
std::unique_ptr<FragmentProgram> make_microcode_fragment_program(
    std::span<const std::uint32_t> image, const MicrocodeConstants& constants);

// The fetch instructions of an image in the order that its clauses hold them, for binding what they
// read; none for a malformed image.
std::vector<microcode::FetchInstruction> microcode_fetches(std::span<const std::uint32_t> image);

}  // namespace k17::gpu
