// Runs an image of microcode on the interpreter, with plain vectors for inputs and outputs.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <vector>

#include "gpu/microcode_program.h"

namespace k17::test {

using Float4 = std::array<float, 4>;

struct TextureLookup {
    int slot = 0;
    std::array<float, 3> coord{};
    gpu::LodSource lod_source = gpu::LodSource::Derivatives;
    float lod = 0;
    // The register gradients; or, where the sampler computes its level, the coordinates' steps
    // across the quad.
    std::array<float, 3> ddx{};
    std::array<float, 3> ddy{};
};

struct MicrocodeState {
    gpu::MicrocodeConstants program;
    std::array<Float4, gpu::kConstantRegisters> constants{};
    // Without one, a texture reads as (0, 0, 0, 1).
    std::function<Float4(const TextureLookup&)> texture;
};

// Of one vertex, by fetch slot; or of one pixel, by interpolator.
using MicrocodeInputs = std::map<int, Float4>;

// The fields of the stage that ran; what its program does not write reads as NaN, and the other
// stage's fields stay zero.
struct MicrocodeOutputs {
    Float4 position;
    float point_size;
    std::array<Float4, gpu::kMaxVaryings> varyings;
    std::map<int, Float4> memory;  // by element

    Float4 color;
    float depth;
    bool killed;
};

// Each runs up to gpu::kLanes invocations as one batch, and throws for a malformed image. Every
// four pixels form a quad.
std::vector<MicrocodeOutputs> run_vertices(std::span<const std::uint32_t> image,
                                           const MicrocodeState& state,
                                           const std::vector<MicrocodeInputs>& vertices);
std::vector<MicrocodeOutputs> run_pixels(std::span<const std::uint32_t> image,
                                         const MicrocodeState& state,
                                         const std::vector<MicrocodeInputs>& pixels);

}  // namespace k17::test
