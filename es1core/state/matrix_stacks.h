// The matrix stacks and the matrix palette. All their matrices are in float form.
#pragma once

#include <GLES/gl.h>

#include <cstdint>

#include "core/sent_state.h"
#include "math/matrix.h"

namespace k17::es1 {

inline constexpr int kPaletteMatrices = 20;
inline constexpr int kVertexUnits = 4;

// What the matrix mode selects. The palette has no stack.
enum MatrixIndex : int { kModelview, kProjection, kTextureMatrix0, kTextureMatrix1, kPalette };

constexpr MatrixIndex texture_matrix(int unit) { return MatrixIndex{kTextureMatrix0 + unit}; }

inline constexpr int kStackCapacity[kPalette] = {16, 4, 2, 2};

// The stacks lie one after the other in one array.
constexpr int stack_start(MatrixIndex stack) {
    int start = 0;
    for (int below = 0; below < stack; ++below) start += kStackCapacity[below];
    return start;
}

// What the derived matrices depend on besides the modelview and projection tops. A saved copy, not
// stamps: most of these bits the draw derives itself, from lights and units, so no setter stamps
// them.
struct DerivedFrom {
    uint32_t transform_bits = 0;  // those of the state key that they depend on
    GLint vertex_size = 0;
    bool rescale = false;

    bool operator==(const DerivedFrom&) const = default;
};

struct MatrixStacks {
    es1_matrix records[stack_start(kPalette)];
    int depth[kPalette] = {};  // pushes not yet popped
    MatrixIndex index = kModelview;
    GLenum mode = GL_MODELVIEW;

    // Derived at a draw, and kept while what they derive from stays.
    Mat3 normal = kIdentity3;
    es1_matrix modelview_projection;
    // The change clock's time, 0 before the first draw and while the normal matrix is unsettled: a
    // singular modelview leaves it as it was, and rescaling may still move it at the next draw.
    uint64_t derived_at = 0;
    DerivedFrom derived_from;

    es1_matrix& top(MatrixIndex stack) { return records[stack_start(stack) + depth[stack]]; }
    const es1_matrix& top(MatrixIndex stack) const {
        return records[stack_start(stack) + depth[stack]];
    }
};

// A palette matrix's normal matrix and upload copy follow the matrix and the rescaling of normals.
// Every matrix counts as changed at the start, so that the first draw makes them all.
struct MatrixPalette {
    int current = 0;
    uint32_t not_orthonormal = 0;
    Stamp changed[kPaletteMatrices] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    Stamp latest = 1;           // of the matrices' stamps
    Stamp rescale_changed = 0;  // the rescale-normal enable
    Stamp derived_at = 0;
    es1_matrix matrices[kPaletteMatrices];

    // Contiguous, for one upload each.
    Mat4 upload_copies[kPaletteMatrices] = {};
    Mat3 normal_matrices[kPaletteMatrices] = {};
};

}  // namespace k17::es1
