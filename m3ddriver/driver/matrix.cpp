// Matrix products, and an inverse that needs no floating point.
#include "matrix.h"

#include <bit>

namespace k17::d3dm {
namespace {

float element(const d3dm_transform& record, int row, int column) {
    const float value = record.values[4 * row + column];
    return record.format == Format::Float ? value : from_fixed(std::bit_cast<int32_t>(value));
}

template <class Left>
Matrix product(Left left, const d3dm_transform& right) {
    Matrix out{};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            for (int k = 0; k < 4; ++k)
                out[4 * row + column] += left(row, k) * element(right, k, column);
        }
    }
    return out;
}

// Sums are kept unsigned so that absurd inputs wrap round instead of overflowing.
using Wide = uint64_t;

Wide times(int64_t a, int64_t b) { return static_cast<Wide>(a) * static_cast<Wide>(b); }
int64_t signed_of(Wide value) { return static_cast<int64_t>(value); }
Wide magnitude(Wide value) { return signed_of(value) < 0 ? -value : value; }

// The smallest multiple of `step` that shifts the value below 2 ^ bits.
int shift_to_fit(Wide value, int bits, int step) {
    int shift = 0;
    while (value >> shift >> bits) shift += step;
    return shift;
}

// One shift for the whole block: the scale cancels between cofactors and determinant.
template <size_t Count>
std::array<int64_t, Count> normalized(const std::array<Wide, Count>& block) {
    Wide all = 0;
    for (const Wide value : block) all |= magnitude(value);
    const int shift = shift_to_fit(all, 31, 2);
    std::array<int64_t, Count> out;
    for (size_t i = 0; i < Count; ++i) out[i] = signed_of(block[i]) >> shift;
    return out;
}

// The 2 x 2 minors of rows 0 and 1 (half 0) and of rows 2 and 3, for the columns a < b.
constexpr int kMinorCount = 12;
constexpr int minor_index(int half, int a, int b) { return 6 * half + (a == 0 ? b - 1 : a + b); }

std::array<int64_t, kMinorCount> minors_of(const FixedMatrix& in) {
    std::array<Wide, kMinorCount> minors;
    for (int half = 0; half < 2; ++half) {
        const int32_t *upper = &in[8 * half], *lower = upper + 4;
        for (int a = 0; a < 4; ++a) {
            for (int b = a + 1; b < 4; ++b) {
                minors[minor_index(half, a, b)] =
                    times(upper[a], lower[b]) - times(upper[b], lower[a]);
            }
        }
    }
    return normalized(minors);
}

// Each is expanded along the other row of its half, over the minors of the other half.
std::array<int64_t, 16> cofactors_of(const FixedMatrix& in) {
    constexpr int kOtherColumns[4][3] = {{1, 2, 3}, {0, 2, 3}, {0, 1, 3}, {0, 1, 2}};
    const auto minors = minors_of(in);
    std::array<Wide, 16> cofactors;
    for (int row = 0; row < 4; ++row) {
        const int32_t* partner = &in[4 * (row ^ 1)];
        const int half = 1 - row / 2;
        for (int column = 0; column < 4; ++column) {
            const auto [a, b, c] = kOtherColumns[column];
            const Wide sum = times(partner[a], minors[minor_index(half, b, c)]) -
                             times(partner[b], minors[minor_index(half, a, c)]) +
                             times(partner[c], minors[minor_index(half, a, b)]);
            cofactors[4 * row + column] = (row + column) % 2 ? -sum : sum;
        }
    }
    return normalized(cofactors);
}

}  // namespace

void convert_fixed_fields(std::span<float> fields) {
    for (float& field : fields) field = from_fixed(std::bit_cast<int32_t>(field));
}

void matrix_to_float(d3dm_transform& record) {
    if (record.format == Format::Float) return;
    record.format = Format::Float;
    convert_fixed_fields(record.values);
}

Matrix matrix_multiply(const d3dm_transform& a, const d3dm_transform& b) {
    return product([&](int row, int k) { return element(b, row, k); }, a);
}

Matrix matrix_multiply_rows(const d3dm_transform& p, const Matrix& q) {
    return product([&](int row, int k) { return q[4 * row + k]; }, p);
}

Vector matrix_transform_vector(const d3dm_transform& record, const Vector& v) {
    Vector out{};
    for (int column = 0; column < 4; ++column) {
        for (int k = 0; k < 4; ++k) out[column] += v[k] * record.values[4 * k + column];
    }
    return out;
}

bool matrix_is_identity(const Matrix& matrix) {
    return std::bit_cast<FixedMatrix>(matrix) == std::bit_cast<FixedMatrix>(kIdentity);
}

bool matrix_is_affine(const d3dm_transform& record) {
    return element(record, 0, 3) == 0 && element(record, 1, 3) == 0 && element(record, 2, 3) == 0 &&
           element(record, 3, 3) == 1;
}

void matrix_inverse(const FixedMatrix& in, FixedMatrix& out) {
    const auto cofactors = cofactors_of(in);
    Wide determinant = 0;
    for (int row = 0; row < 4; ++row) determinant += times(in[4 * row], cofactors[4 * row]);
    if (determinant == 0) return;

    const int shift = shift_to_fit(magnitude(determinant), 19, 3);
    const auto reciprocal =
        static_cast<int32_t>((int64_t{1} << 32) / (signed_of(determinant) >> shift));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<int32_t>(signed_of(times(cofactors[i], reciprocal)) >> shift);
}

}  // namespace k17::d3dm
