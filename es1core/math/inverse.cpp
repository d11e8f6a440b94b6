// Inverses and normal matrices. Both come from the inverse's rows, found as the kind allows.
#include <optional>

#include "math/matrix.h"

namespace k17::es1 {
namespace {

constexpr float kSmallestDeterminant = 1.0e-9f;
constexpr float kSmallestSquaredScale = 1.0e-37f;

using Rows = std::array<Vec3, 3>;

bool is_singular(float determinant) { return std::abs(determinant) < kSmallestDeterminant; }

Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

Rows divided(Rows rows, float divisor) {
    for (Vec3& row : rows)
        for (float& element : row) element /= divisor;
    return rows;
}

// The inverse of the upper left 3x3 part.
std::optional<Rows> invert_linear_part(const es1_matrix& m, MatrixKind kind) {
    const Rows columns = {m.column3(0), m.column3(1), m.column3(2)};
    switch (kind) {
    case MatrixKind::Rigid:
        return columns;
    case MatrixKind::UniformScale: {
        const float squared_scale = dot(m.row3(0), m.row3(0));
        if (squared_scale < kSmallestSquaredScale) return std::nullopt;
        return divided(columns, squared_scale);
    }
    case MatrixKind::Affine: {
        const Rows adjugate = {cross(columns[1], columns[2]), cross(columns[2], columns[0]),
                               cross(columns[0], columns[1])};
        const float determinant = dot(adjugate[0], columns[0]);
        if (is_singular(determinant)) return std::nullopt;
        return divided(adjugate, determinant);
    }
    default:
        return std::nullopt;
    }
}

// Expands each cofactor along one row, into the 2x2 minors of the other pair of rows.
float cofactor(const Mat4& m, int row, int column) {
    constexpr int kOtherColumns[4][3] = {{1, 2, 3}, {0, 2, 3}, {0, 1, 3}, {0, 1, 2}};
    const auto [a, b, c] = kOtherColumns[column];
    const int pair = row < 2 ? 2 : 0;
    const auto minor = [&](int left, int right) {
        return m[4 * left + pair] * m[4 * right + pair + 1] -
               m[4 * right + pair] * m[4 * left + pair + 1];
    };
    const int partner = row ^ 1;
    const float value = m[4 * a + partner] * minor(b, c) - m[4 * b + partner] * minor(a, c) +
                        m[4 * c + partner] * minor(a, b);
    return (row + column) % 2 ? -value : value;
}

std::optional<Mat4> invert_general(const Mat4& m) {
    Mat4 inverse;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) inverse[4 * c + r] = cofactor(m, c, r);
    const float determinant =
        es1_row_dot4(m.data(), {inverse[0], inverse[1], inverse[2], inverse[3]});
    if (is_singular(determinant)) return std::nullopt;
    for (float& element : inverse) element /= determinant;
    return inverse;
}

std::optional<Mat4> invert_affine(const es1_matrix& m, MatrixKind kind) {
    const std::optional<Rows> rows = invert_linear_part(m, kind);
    if (!rows) return std::nullopt;
    Mat4 inverse = m.m;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) inverse[4 * c + r] = (*rows)[r][c];
        inverse[12 + r] = -dot((*rows)[r], m.column3(3));
    }
    return inverse;
}

}  // namespace

bool es1_matrix_invert(es1_matrix& dst, const es1_matrix& src, MatrixKind kind) {
    if (kind == MatrixKind::Identity) return true;
    const std::optional<Mat4> inverse =
        kind == MatrixKind::General ? invert_general(src.m) : invert_affine(src, kind);
    if (inverse) dst.m = *inverse;
    return inverse.has_value();
}

void es1_normal_matrix_by_kind(Mat3& out3, const es1_matrix& m, MatrixKind kind) {
    if (kind == MatrixKind::Identity) return es1_mat3_identity(out3);
    std::optional<Rows> rows = invert_linear_part(m, kind);
    if (es1_matrix inverse; kind == MatrixKind::General && es1_matrix_invert(inverse, m, kind))
        rows = Rows{inverse.row3(0), inverse.row3(1), inverse.row3(2)};
    if (!rows) return;
    for (int c = 0; c < 3; ++c) std::ranges::copy((*rows)[c], &out3[3 * c]);
}

void es1_matrix_inverse_transpose(const es1_matrix& m, es1_matrix& out) {
    es1_matrix inverse = m;
    es1_matrix_invert(inverse, inverse, inverse.kind());
    es1_matrix_transpose(inverse, out);
    out.set_float_kind(MatrixKind::General);
}

}  // namespace k17::es1
