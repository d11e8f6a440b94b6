// Where a pixel's samples lie, and how their coverage is written down.
#pragma once

#include <span>

#include "geometry/window.h"
#include "quad.h"

namespace k17::gpu {

inline constexpr int kMaxSamples = 4;

// A QuadMask for each sample, four bits apart.
using Coverage = unsigned;

constexpr QuadMask lanes_of_sample(Coverage coverage, int sample) {
    return coverage >> (kQuadLanes * sample) & kWholeQuad;
}

constexpr QuadMask covered_lanes(Coverage coverage) {
    static_assert(kMaxSamples == 4);
    return (coverage | coverage >> kQuadLanes | coverage >> 2 * kQuadLanes |
            coverage >> 3 * kQuadLanes) &
           kWholeQuad;
}

constexpr Coverage in_every_sample(QuadMask lanes) {
    Coverage coverage = 0;
    for (int sample = 0; sample < kMaxSamples; ++sample) {
        coverage |= Coverage{lanes} << (kQuadLanes * sample);
    }
    return coverage;
}

// The first `count` samples of every lane.
constexpr Coverage first_samples(int count) { return (1u << (kQuadLanes * count)) - 1; }

// In subpixels from the pixel's corner.
inline std::span<const WindowPoint> sample_positions(int samples) {
    constexpr int kEighth = kSubpixels / 8;
    static constexpr WindowPoint kCenter[] = {{4 * kEighth, 4 * kEighth}};
    static constexpr WindowPoint kDiagonal[] = {{2 * kEighth, 2 * kEighth},
                                                {6 * kEighth, 6 * kEighth}};
    static constexpr WindowPoint kRotatedGrid[] = {{3 * kEighth, kEighth},
                                                   {7 * kEighth, 3 * kEighth},
                                                   {kEighth, 5 * kEighth},
                                                   {5 * kEighth, 7 * kEighth}};
    if (samples == 4) return kRotatedGrid;
    if (samples == 2) return kDiagonal;
    return kCenter;
}

}  // namespace k17::gpu
