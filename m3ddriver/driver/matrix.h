// Matrix arithmetic over the runtime's two number formats. Vectors are rows, and multiply from the
// left.
#pragma once

#include <span>

#include "d3dm_commands.h"
#include "k17/api_numbers.h"

namespace k17::d3dm {

using FixedMatrix = std::array<int32_t, 16>;

// For fields that hold the bits of fixed-point numbers.
void convert_fixed_fields(std::span<float> fields);

void matrix_to_float(d3dm_transform& record);
Matrix matrix_multiply(const d3dm_transform& a, const d3dm_transform& b);  // b x a
Matrix matrix_multiply_rows(const d3dm_transform& p, const Matrix& q);     // q x p
// Reads the values as floats whatever the record's format.
Vector matrix_transform_vector(const d3dm_transform& record, const Vector& v);
// Bit for bit: -0 is not 0.
bool matrix_is_identity(const Matrix& matrix);
// The fourth column is (0, 0, 0, 1).
bool matrix_is_affine(const d3dm_transform& record);

// The transpose of the inverse, good to about 13 bits. Leaves `out` alone for a singular matrix.
void matrix_inverse(const FixedMatrix& in, FixedMatrix& out);

}  // namespace k17::d3dm
