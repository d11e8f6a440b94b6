// 4x4 matrices that know their kind, so that the common cases skip the general arithmetic.
#pragma once

#include "math/values.h"

namespace k17::es1 {

// The smaller value is the more general kind. Every kind but General has the last row (0, 0, 0, 1).
enum class MatrixKind : uint32_t {
    General = 0,
    Affine = 1,
    UniformScale = 2,  // a rotation times one factor, and a translation
    Rigid = 4,         // a rotation and a translation
    Identity = 8,
};

// All are column-major: row r of column c is element 4c + r, or 3c + r.
using Mat3 = std::array<float, 9>;
using Mat4 = std::array<float, 16>;
using FixedMat4 = std::array<int32_t, 16>;

inline constexpr Mat3 kIdentity3 = {1, 0, 0, 0, 1, 0, 0, 0, 1};
inline constexpr Mat4 kIdentity4 = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

struct es1_matrix {
    static constexpr uint32_t kKindBits = 0xF;
    static constexpr uint32_t kFloatFlag = 1u << 4;

    union {
        Mat4 m = kIdentity4;
        FixedMat4 fixed;  // 16.16, while the float flag is clear
    };
    uint32_t flags = kFloatFlag | static_cast<uint32_t>(MatrixKind::Identity);

    MatrixKind kind() const { return static_cast<MatrixKind>(flags & kKindBits); }
    bool is_float() const { return flags & kFloatFlag; }
    bool is_identity() const { return kind() == MatrixKind::Identity; }
    void set_float_kind(MatrixKind kind) { flags = kFloatFlag | static_cast<uint32_t>(kind); }

    Vec3 row3(int r) const { return {m[r], m[4 + r], m[8 + r]}; }
    Vec3 column3(int c) const { return {m[4 * c], m[4 * c + 1], m[4 * c + 2]}; }
};

constexpr float dot(const Vec3& a, const Vec3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Only es1_matrix_init gives the kind Identity: a loaded identity is a uniform scale.
void es1_matrix_init(es1_matrix& m);
void es1_matrix_load(const float* values, es1_matrix& m);
void es1_matrix_load_fixed(const int32_t* values, es1_matrix& m);
void es1_matrix_to_float(const es1_matrix& src, es1_matrix& dst);
// Leaves the flags of `dst` alone.
void es1_matrix_transpose(const es1_matrix& src, es1_matrix& dst);
inline void es1_mat3_identity(Mat3& m3) { m3 = kIdentity3; }

// These change the elements of a float matrix and return its new kind, for the caller to store.
MatrixKind es1_matrix_multiply(es1_matrix& m, const es1_matrix& n, MatrixKind m_kind,
                               MatrixKind n_kind);
MatrixKind es1_matrix_scale(es1_matrix& m, float x, float y, float z, MatrixKind kind);
MatrixKind es1_matrix_translate(es1_matrix& m, float x, float y, float z, MatrixKind kind);

// Replaces the elements by a rotation of `angle` degrees.
void es1_matrix_rotate(es1_matrix& m, float angle, float x, float y, float z);
void es1_sincos_deg(float angle, float& cosine, float& sine);

// out = a x b with its flags. The result is fixed point only when both operands are.
void es1_matrix_product(const es1_matrix& a, const es1_matrix& b, es1_matrix& out);

// For a singular matrix these two write nothing. `dst` may be `src`.
bool es1_matrix_invert(es1_matrix& dst, const es1_matrix& src, MatrixKind kind);
void es1_normal_matrix_by_kind(Mat3& out3, const es1_matrix& m, MatrixKind kind);
// A singular matrix is only transposed.
void es1_matrix_inverse_transpose(const es1_matrix& m, es1_matrix& out);

// Bit i: element i is 0. Bit 16 + i: element i is 1.
uint32_t es1_matrix_entry_mask(const es1_matrix& m);
inline constexpr uint32_t kIdentityEntries = 0x84217BDE;
inline constexpr uint32_t kAffineEntries = 0x80000888;          // the last row is (0, 0, 0, 1)
inline constexpr uint32_t kScaleTranslateEntries = 0x00000BDE;  // columns 0-2 are diagonal
inline constexpr uint32_t kNoTranslationEntries = 0x00007000;
constexpr bool has_entries(uint32_t mask, uint32_t entries) { return (mask & entries) == entries; }

// How many leading rows differ from the identity's: 0 to 4.
int es1_matrix_kind_from_mask(uint32_t mask);
bool es1_matrix_is_rigid(const es1_matrix& m);

void es1_axpy4(const float* v, float s, Vec4& acc);
// `row` points at the first element of a row of a 4x4 matrix.
float es1_row_dot4(const float* row, const Vec4& v);
void es1_transform_dir3(const es1_matrix& m, const Vec3& v, Vec3& out);
void es1_transform_point3(const es1_matrix& m, const Vec3& v, Vec3& out);
void es1_transform_vec4(const es1_matrix& m, const Vec4& v, Vec4& out);
void es1_transform_dir3_fixed(const es1_matrix& m, const int32_t v[3], int32_t out[3]);
void es1_transform_vec4_fixed(const es1_matrix& m, const int32_t v[4], int32_t out[4]);

}  // namespace k17::es1
