// The matrix entries.
#include <cmath>
#include <numbers>
#include <utility>

#include "context.h"

using namespace k17::vg;

namespace {

// w0, w1 and w2: the row that makes a matrix projective.
constexpr int kProjectiveRow[] = {2, 5, 8};

// Only the image matrix may be projective; the others ignore a last row.
Matrix accept(const Context& context, const VGfloat* values) {
    require_array(values, sizeof *values);
    Matrix matrix;
    std::copy_n(values, matrix.size(), matrix.begin());
    if (context.matrix_mode != VG_MATRIX_IMAGE_USER_TO_SURFACE) {
        for (const int i : kProjectiveRow) matrix[i] = kIdentity[i];
    }
    return matrix;
}

void multiply(const Matrix& by) { vgMultMatrix(by.data()); }

}  // namespace

void vgLoadIdentity() { vgLoadMatrix(kIdentity.data()); }

void vgLoadMatrix(const VGfloat* m) {
    entry([&](Context& context) { context.matrix(context.matrix_mode) = accept(context, m); });
}

void vgGetMatrix(VGfloat* m) {
    entry([&](Context& context) {
        require_array(m, sizeof *m);
        std::ranges::copy(context.matrix(context.matrix_mode), m);
    });
}

void vgMultMatrix(const VGfloat* m) {
    entry([&](Context& context) {
        const Matrix right = accept(context, m);
        Matrix& product = context.matrix(context.matrix_mode);
        const Matrix left = std::exchange(product, {});
        for (int i = 0; i < std::ssize(product); ++i) {
            for (int k = 0; k < 3; ++k) product[i] += left[3 * k + i % 3] * right[i / 3 * 3 + k];
        }
    });
}

void vgTranslate(VGfloat tx, VGfloat ty) { multiply({1, 0, 0, 0, 1, 0, tx, ty, 1}); }

void vgScale(VGfloat sx, VGfloat sy) { multiply({sx, 0, 0, 0, sy, 0, 0, 0, 1}); }

void vgShear(VGfloat shx, VGfloat shy) { multiply({1, shy, 0, shx, 1, 0, 0, 0, 1}); }

void vgRotate(VGfloat angle) {
    const double radians = angle * std::numbers::pi / 180;
    const auto sine = static_cast<float>(std::sin(radians));
    const auto cosine = static_cast<float>(std::cos(radians));
    multiply({cosine, sine, 0, -sine, cosine, 0, 0, 0, 1});
}
