// From a direction to a place on a cube map's face.
#pragma once

#include "sampler/image_filter.h"

namespace k17::gpu {

class CubeProjection {
public:
    explicit CubeProjection(const Coordinates& direction) {
        const Float4 x = abs(direction[0]);
        const Float4 y = abs(direction[1]);
        const Float4 z = abs(direction[2]);
        along_x_ = (x >= y) & (x >= z);
        along_y_ = ~along_x_ & (y >= z);
        negative_ = major(direction) < 0.0f;
        on_face_ = to_face_axes(direction);
    }

    // `negative_` is -1 where true, which moves to the negative face.
    Int4 face() const {
        return (along_x_   ? splat(kPositiveX)
                : along_y_ ? splat(kPositiveY)
                           : splat(kPositiveZ)) -
               negative_;
    }

    Coordinates position() const {
        const auto [s, t, distance] = on_face_;
        return {s / distance * 0.5f + 0.5f, t / distance * 0.5f + 0.5f};
    }

    // How position() changes as the direction changes by `step`.
    Coordinates gradient(const Coordinates& step) const {
        const auto [s, t, distance] = on_face_;
        const auto [ds, dt, d_distance] = to_face_axes(step);
        const Float4 scale = 0.5f / (distance * distance);
        return {(ds * distance - s * d_distance) * scale, (dt * distance - t * d_distance) * scale};
    }

private:
    Float4 major(const Coordinates& v) const { return along_x_ ? v[0] : along_y_ ? v[1] : v[2]; }
    Float4 outwards(Float4 value) const { return negative_ ? -value : value; }

    // To the right on the face, down on it, and out through it.
    Coordinates to_face_axes(const Coordinates& v) const {
        return {along_x_   ? outwards(-v[2])
                : along_y_ ? v[0]
                           : outwards(v[0]),
                along_y_ ? outwards(v[2]) : -v[1], outwards(major(v))};
    }

    Int4 along_x_;
    Int4 along_y_;
    Int4 negative_;
    Coordinates on_face_;
};

}  // namespace k17::gpu
