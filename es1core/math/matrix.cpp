// Loading and classifying matrices, their products, and the vector transforms.
#include "math/matrix.h"

namespace k17::es1 {
namespace {

// Fixed-point terms round towards minus infinity, and are unsigned so that their sums wrap.
float term(float a, float b) { return a * b; }
uint32_t term(int32_t a, int32_t b) {
    return static_cast<uint32_t>(int64_t{a} * b >> kFixedFractionBits);
}

// The first `count` elements of a matrix row times those of a vector.
template <class T>
auto row_times(const T* row, const T* v, int count) {
    auto sum = term(row[0], v[0]);
    for (int k = 1; k < count; ++k) sum += term(row[4 * k], v[k]);
    return sum;
}

template <class T>
std::array<T, 16> product(const std::array<T, 16>& a, const std::array<T, 16>& b, MatrixKind kind,
                          T one) {
    std::array<T, 16> out = {};
    const int size = kind == MatrixKind::General ? 4 : 3;
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < size; ++r) {
            auto sum = row_times(&a[r], &b[4 * c], size);
            if (size == 3 && c == 3) sum += a[12 + r];
            out[4 * c + r] = static_cast<T>(sum);
        }
    }
    if (size == 3) out[15] = one;
    return out;
}

template <int Size>
void transform_fixed(const es1_matrix& m, const int32_t* v, int32_t* out) {
    std::array<int32_t, Size> result;
    for (int r = 0; r < Size; ++r)
        result[r] = static_cast<int32_t>(row_times(&m.fixed[r], v, Size));
    std::ranges::copy(result, out);
}

// A shear can have an equal diagonal too, and its inverse is not its scaled transpose.
template <class T>
bool is_scaled_rotation(const T* m) {
    const auto column_dot = [m](int a, int b) {
        double sum = 0;
        for (int r = 0; r < 3; ++r) sum += static_cast<double>(m[4 * a + r]) * m[4 * b + r];
        return sum;
    };
    const double squared_length = column_dot(0, 0);
    const double errors[] = {column_dot(0, 1), column_dot(1, 2), column_dot(2, 0),
                             column_dot(1, 1) - squared_length, column_dot(2, 2) - squared_length};
    const double tolerance = squared_length * 1.0e-6;
    return std::ranges::all_of(errors, [=](double error) { return std::abs(error) <= tolerance; });
}

template <class T>
MatrixKind classify(const T* m, T one) {
    if (m[3] != 0 || m[7] != 0 || m[11] != 0 || m[15] != one) return MatrixKind::General;
    return m[0] == m[5] && m[0] == m[10] && is_scaled_rotation(m) ? MatrixKind::UniformScale
                                                                  : MatrixKind::Affine;
}

int rows_in_use(MatrixKind kind) { return kind == MatrixKind::General ? 4 : 3; }

es1_matrix in_float_form(es1_matrix m) {
    if (!m.is_float()) es1_matrix_to_float(m, m);
    return m;
}

}  // namespace

void es1_matrix_init(es1_matrix& m) { m = {}; }

void es1_matrix_load(const float* values, es1_matrix& m) {
    Mat4 elements;
    std::copy_n(values, elements.size(), elements.begin());
    m.m = elements;
    m.set_float_kind(classify(values, 1.0f));
}

void es1_matrix_load_fixed(const int32_t* values, es1_matrix& m) {
    FixedMat4 elements;
    std::copy_n(values, elements.size(), elements.begin());
    m.fixed = elements;
    m.flags = static_cast<uint32_t>(classify(values, kFixedOne));
}

void es1_matrix_to_float(const es1_matrix& src, es1_matrix& dst) {
    Mat4 elements;
    std::ranges::transform(src.fixed, elements.begin(), from_fixed);
    dst.m = elements;
    dst.flags = src.flags | es1_matrix::kFloatFlag;
}

void es1_matrix_transpose(const es1_matrix& src, es1_matrix& dst) {
    Mat4 elements;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) elements[4 * c + r] = src.m[4 * r + c];
    dst.m = elements;
}

MatrixKind es1_matrix_multiply(es1_matrix& m, const es1_matrix& n, MatrixKind m_kind,
                               MatrixKind n_kind) {
    const MatrixKind kind = std::min(m_kind, n_kind);
    m.m = product(m.m, n.m, kind, 1.0f);
    return kind;
}

MatrixKind es1_matrix_scale(es1_matrix& m, float x, float y, float z, MatrixKind kind) {
    for (int r = 0; r < rows_in_use(kind); ++r) {
        m.m[r] *= x;
        m.m[4 + r] *= y;
        m.m[8 + r] *= z;
    }
    return std::min(kind, x == y && x == z ? MatrixKind::UniformScale : MatrixKind::Affine);
}

MatrixKind es1_matrix_translate(es1_matrix& m, float x, float y, float z, MatrixKind kind) {
    for (int r = 0; r < rows_in_use(kind); ++r) m.m[12 + r] += dot(m.row3(r), {x, y, z});
    return std::min(kind, MatrixKind::Rigid);
}

void es1_matrix_product(const es1_matrix& a, const es1_matrix& b, es1_matrix& out) {
    const MatrixKind kind = std::min(a.kind(), b.kind());
    if (a.is_identity()) {
        out = b;
    } else if (b.is_identity()) {
        out = a;
    } else if (a.is_float() || b.is_float()) {
        out.m = product(in_float_form(a).m, in_float_form(b).m, kind, 1.0f);
        out.set_float_kind(kind);
    } else {
        out.fixed = product(a.fixed, b.fixed, kind, kFixedOne);
        out.flags = static_cast<uint32_t>(kind);
    }
}

uint32_t es1_matrix_entry_mask(const es1_matrix& m) {
    uint32_t mask = 0;
    for (int i = 0; i < 16; ++i) {
        if (m.m[i] == 0.0f) mask |= 1u << i;
        if (m.m[i] == 1.0f) mask |= 1u << (16 + i);
    }
    return mask;
}

int es1_matrix_kind_from_mask(uint32_t mask) {
    constexpr uint32_t kFirstRow = 0x11111111;
    for (int r = 3; r >= 0; --r)
        if ((mask ^ kIdentityEntries) & (kFirstRow << r)) return r + 1;
    return 0;
}

bool es1_matrix_is_rigid(const es1_matrix& m) {
    const Vec3 x = m.row3(0), y = m.row3(1), z = m.row3(2);
    const float errors[] = {dot(x, x) - 1, dot(y, y) - 1, dot(z, z) - 1, dot(x, y), dot(y, z),
                            dot(z, x),     m.m[3],        m.m[7],        m.m[11],   m.m[15] - 1};
    return std::ranges::all_of(errors, [](float error) { return error * error <= 1.0e-6f; });
}

void es1_axpy4(const float* v, float s, Vec4& acc) {
    for (int i = 0; i < 4; ++i) acc[i] += v[i] * s;
}

float es1_row_dot4(const float* row, const Vec4& v) { return row_times(row, v.data(), 4); }

void es1_transform_dir3(const es1_matrix& m, const Vec3& v, Vec3& out) {
    out = {dot(m.row3(0), v), dot(m.row3(1), v), dot(m.row3(2), v)};
}

void es1_transform_point3(const es1_matrix& m, const Vec3& v, Vec3& out) {
    const Vec4 point = {v[0], v[1], v[2], 1.0f};
    for (int r = 0; r < 3; ++r) out[r] = es1_row_dot4(&m.m[r], point);
}

void es1_transform_vec4(const es1_matrix& m, const Vec4& v, Vec4& out) {
    Vec4 sum = {};
    for (int c = 0; c < 4; ++c) es1_axpy4(&m.m[4 * c], v[c], sum);
    out = sum;
}

void es1_transform_dir3_fixed(const es1_matrix& m, const int32_t v[3], int32_t out[3]) {
    transform_fixed<3>(m, v, out);
}

void es1_transform_vec4_fixed(const es1_matrix& m, const int32_t v[4], int32_t out[4]) {
    transform_fixed<4>(m, v, out);
}

}  // namespace k17::es1
