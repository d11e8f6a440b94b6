// What the judges of the program interpreters share: the textures that programs sample, the
// inputs of their vertices and pixels, and the sizes of a draw's batches, all from seeds.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <random>
#include <vector>

#include "gpu/texture.h"

namespace k17::test {

// A value for each input, element and component, found again from the same four numbers: mostly
// within [-2, 2], and now and then one of the values that arithmetic treats apart.
float HashedInput(std::uint32_t seed, std::uint32_t input, std::uint32_t element,
                  std::uint32_t component);

// Fills a run of bytes from a seed's stream.
void FillBytes(std::mt19937& random, std::vector<std::byte>& bytes);

// One to three batches, of 1 to 64 live lanes, full ones and lone quads often.
std::vector<int> RandomBatches(std::mt19937& random);

// Any filters and wraps, U, V and W apart.
gpu::SamplerState RandomSampler(std::mt19937& random);

// Small square textures of common formats in the first slots, some mipmapped, each with its
// sampler state; the images follow from the seed.
class ProgramTextures {
public:
    static constexpr int kSlots = 16;

    void Build(std::uint32_t seed, const std::array<gpu::SamplerState, kSlots>& samplers);
    const gpu::TextureSlots& slots() const { return slots_; }

private:
    std::array<gpu::Texture, kSlots> textures_{};
    std::deque<std::vector<std::byte>> bytes_;
    gpu::TextureSlots slots_;
};

}  // namespace k17::test
