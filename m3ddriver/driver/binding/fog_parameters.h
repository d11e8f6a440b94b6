// The numbers of a fog formula: the factor is A + B d, e ^ (B d) or e ^ (B d d).
#pragma once

#include "d3dm_commands.h"

namespace k17::d3dm {

struct FogParameters {
    float start = 0, end = 0, a = 0, b = 0;

    Vector as_constant() const { return {start, a, b, end}; }
};

inline FogParameters exponential_fog(FogMode mode, float density) {
    return {.b = mode == FogMode::ExponentialSquared ? -(density * density) : -density};
}

}  // namespace k17::d3dm
