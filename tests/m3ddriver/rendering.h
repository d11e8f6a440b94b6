// A device with one vertex bound, and short forms for setting up texture stages.
#pragma once

#include "rig.h"

namespace k17::d3dm {

using Op = StageOperation;
using Triple = std::array<float, 3>;

constexpr uint32_t kVertexColor = 0xC0604020, kVertexSpecular = 0x50102838, kTexel = 0x70A0D090,
                   kFactor = 0x30E08050;

struct Vertex {
    Triple position{0, 0, 0.5f};
    Triple normal{0, 0, -1};
    uint32_t diffuse = kVertexColor, specular = kVertexSpecular;
    float u = 0, v = 0;
};
constexpr uint32_t kFlags = kNormalFloat | kDiffuse | kSpecular | coordinate_sets(1);

// Sends every position to the middle of the target, with z in tenths.
constexpr Matrix kToMiddle{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.1f, 0, 0, 0, 0, 1};

struct Corner {
    float x, y, z, inverse_w;
    uint32_t color;
    float u = 0, v = 0;
};
constexpr uint32_t kCornerFlags = kWindowPositionFloat | kDiffuse | coordinate_sets(1);

inline std::vector<Corner> band(float left, float right, float z, uint32_t color) {
    return {{left, 0, z, 1, color, 0, 0},
            {right, 0, z, 1, color, 1, 0},
            {left, 8, z, 1, color, 0, 1},
            {right, 8, z, 1, color, 1, 1}};
}

struct Rendering : Rig {
    Rendering() { bind<Vertex>(kFlags, {{}}); }

    void combine(uint16_t stage, Op operation, uint32_t first, uint32_t second) {
        using enum StageState;
        device.set(stage, ColorOperation, operation).set(stage, AlphaOperation, operation);
        device.set(stage, ColorArgument1, first).set(stage, AlphaArgument1, first);
        device.set(stage, ColorArgument2, second).set(stage, AlphaArgument2, second);
    }
    d3dm_handle quadrants() { return device.make_texture(2, 2, {kRed, kGreen, kBlue, kWhite}); }
};

}  // namespace k17::d3dm
