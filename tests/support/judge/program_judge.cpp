// The textures, inputs and batches of the programs' judges.
#include "program_judge.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace k17::test {

float HashedInput(std::uint32_t seed, std::uint32_t input, std::uint32_t element,
                  std::uint32_t component) {
    std::uint64_t hash = (std::uint64_t{seed} << 32) ^ (std::uint64_t{input} << 24) ^
                         (std::uint64_t{element} << 4) ^ std::uint64_t{component};
    hash = (hash ^ (hash >> 30)) * 0xBF58476D1CE4E5B9u;
    hash = (hash ^ (hash >> 27)) * 0x94D049BB133111EBu;
    hash ^= hash >> 31;
    constexpr float kOdd[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 2.0f, 1e30f, -1e-30f};
    if (hash % 8 == 0) return kOdd[(hash >> 8) % std::size(kOdd)];
    return static_cast<float>(hash >> 40) / static_cast<float>(1 << 22) - 2.0f;
}

void FillBytes(std::mt19937& random, std::vector<std::byte>& bytes) {
    for (std::size_t at = 0; at < bytes.size(); at += sizeof(std::uint32_t)) {
        const auto word = static_cast<std::uint32_t>(random());
        std::memcpy(&bytes[at], &word, std::min(sizeof word, bytes.size() - at));
    }
}

std::vector<int> RandomBatches(std::mt19937& random) {
    std::vector<int> counts(random() % 3 + 1);
    for (int& count : counts) {
        switch (random() % 4) {
        case 0:
            count = gpu::kLanes;
            break;
        case 1:
            count = static_cast<int>(random() % gpu::kQuadLanes) + 1;
            break;
        default:
            count = static_cast<int>(random() % gpu::kLanes) + 1;
        }
    }
    return counts;
}

gpu::SamplerState RandomSampler(std::mt19937& random) {
    gpu::SamplerState sampler;
    sampler.mag_filter = static_cast<gpu::Filter>(random() % 2);
    sampler.min_filter = static_cast<gpu::Filter>(random() % 2);
    sampler.mip_filter = static_cast<gpu::MipFilter>(random() % 3);
    sampler.wrap = {static_cast<gpu::Wrap>(random() % 3), static_cast<gpu::Wrap>(random() % 3),
                    static_cast<gpu::Wrap>(random() % 3)};
    return sampler;
}

void ProgramTextures::Build(std::uint32_t seed,
                            const std::array<gpu::SamplerState, kSlots>& samplers) {
    std::mt19937 random(seed);
    constexpr gpu::Format kFormats[] = {gpu::Format::Rgba8888, gpu::Format::Rgb565,
                                        gpu::Format::Rgba4444, gpu::Format::L8,
                                        gpu::Format::Rgba5551};
    bytes_.clear();
    for (int slot = 0; slot < kSlots; ++slot) {
        gpu::Texture& texture = textures_[slot];
        texture = {};
        const gpu::Format format = kFormats[random() % std::size(kFormats)];
        int size = 1 << (random() % 5);
        texture.level_count = random() % 2 ? 1 : std::bit_width(unsigned(size));
        texture.sampler = samplers[slot];
        for (int level = 0; level < texture.level_count; ++level, size = std::max(size / 2, 1)) {
            const auto row = static_cast<int>(gpu::row_bytes(format, size));
            std::vector<std::byte>& bytes = bytes_.emplace_back(row * size);
            FillBytes(random, bytes);
            texture.images[0][level] = {bytes.data(), format, size, size, 1, row, row * size};
        }
        slots_.bind(slot, &texture);
    }
}

}  // namespace k17::test
