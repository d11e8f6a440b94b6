// Rotation matrices, from a sine table of 256 steps to the turn.
#include <numbers>

#include "math/matrix.h"

namespace k17::es1 {
namespace {

constexpr int kStepsPerTurn = 256;
constexpr int kStepsPerQuadrant = kStepsPerTurn / 4;
constexpr float kStepsPerDegree = 0.71111113f;
constexpr float kRadiansPerStep = 0.024543693f;

// By its power series, since std::sin is no constant expression.
constexpr double series_sine(double x) {
    double sum = 0;
    double term = x;
    for (int n = 1; n < 30; n += 2) {
        sum += term;
        term *= -x * x / ((n + 1) * (n + 2));
    }
    return sum;
}

constexpr auto kQuarterSine = [] {
    std::array<float, kStepsPerQuadrant + 1> table = {};
    for (int step = 0; step <= kStepsPerQuadrant; ++step)
        table[step] = static_cast<float>(series_sine(step * 2 * std::numbers::pi / kStepsPerTurn));
    return table;
}();

float table_sine(int step) {
    const int quadrant = (step & (kStepsPerTurn - 1)) / kStepsPerQuadrant;
    const int k = step & (kStepsPerQuadrant - 1);
    const float magnitude = kQuarterSine[quadrant % 2 ? kStepsPerQuadrant - k : k];
    return quadrant < 2 ? magnitude : -magnitude;
}

}  // namespace

void es1_sincos_deg(float angle, float& cosine, float& sine) {
    const float steps = angle * kStepsPerDegree;
    const double whole = std::floor(static_cast<double>(steps));
    const int step = truncate_to_int(std::fmod(whole, kStepsPerTurn));
    const float s = table_sine(step);
    const float c = table_sine(step + kStepsPerQuadrant);

    // A second-order series covers the rest of the angle.
    const float d = static_cast<float>(steps - whole) * kRadiansPerStep;
    const float h = d * d * 0.5f;
    sine = (d * c + s) - h * s;
    cosine = (c - d * s) - h * c;
}

void es1_matrix_rotate(es1_matrix& m, float angle, float x, float y, float z) {
    Vec3 axis;
    es1_normalize3(axis, x, y, z);
    x = axis[0], y = axis[1], z = axis[2];
    float c, s;
    es1_sincos_deg(angle, c, s);
    const float e = 1.0f - c;
    // clang-format off
    m.m = Mat4{x * x + (1 - x * x) * c, e * x * y + s * z,       e * x * z - s * y,       0,
               e * x * y - s * z,       y * y + (1 - y * y) * c, e * y * z + s * x,       0,
               e * x * z + s * y,       e * y * z - s * x,       z * z + (1 - z * z) * c, 0,
               0,                       0,                       0,                       1};
    // clang-format on
}

}  // namespace k17::es1
