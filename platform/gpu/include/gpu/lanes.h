// The GPU works on batches: one value for each of up to kLanes vertices or pixels, side by side in
// memory, so that an instruction is decoded once and applied by a loop the compiler vectorises.
#pragma once

#include <cstdint>

namespace k17::gpu {

inline constexpr int kLanes = 64;

// Pixels come in quads of four consecutive lanes: (x, y), (x + 1, y), (x, y + 1), (x + 1, y + 1) in
// the client's window coordinates. So d/dx is lane 1 minus lane 0, and d/dy lane 2 minus lane 0.
inline constexpr int kQuadLanes = 4;
inline constexpr int kQuadRight = 1;  // how far the lane at x + 1 lies from the quad's first
inline constexpr int kQuadBelow = 2;  // and the lane at y + 1

// Bit n stands for lane n.
using LaneMask = std::uint64_t;

constexpr LaneMask lane_bit(int lane) { return LaneMask{1} << lane; }

constexpr LaneMask first_lanes(int count) {
    return count >= kLanes ? ~LaneMask{0} : lane_bit(count) - 1;
}

struct alignas(16) Lanes {
    float v[kLanes];

    float& operator[](int lane) { return v[lane]; }
    const float& operator[](int lane) const { return v[lane]; }
};

// Four components, indexed [component][lane].
struct Vec4Lanes {
    Lanes c[4];

    Lanes& operator[](int component) { return c[component]; }
    const Lanes& operator[](int component) const { return c[component]; }
};

}  // namespace k17::gpu
