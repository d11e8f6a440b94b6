// The matrix library: each kind's short cut against the general arithmetic.
#include "math/matrix.h"

#include <gmock/gmock.h>

#include <numbers>

namespace k17::es1 {
namespace {

using testing::ElementsAre;
using testing::FloatNear;
using testing::Pointwise;
using enum MatrixKind;

es1_matrix loaded(const Mat4& elements) {
    es1_matrix m;
    es1_matrix_load(elements.data(), m);
    return m;
}

es1_matrix of_kind(MatrixKind kind) {
    es1_matrix m;
    if (kind == Identity) return m;
    es1_matrix_rotate(m, 40, 1, 2, 3);
    m.set_float_kind(es1_matrix_translate(m, 3, -1, 2, Identity));
    if (kind != Rigid)
        m.set_float_kind(es1_matrix_scale(m, 2, 2, kind == UniformScale ? 2 : 3, m.kind()));
    if (kind != General) return m;
    m.m[3] = 0.25f;
    m.m[11] = -1;
    return loaded(m.m);
}

Mat4 plain_product(const Mat4& a, const Mat4& b) {
    Mat4 out = {};
    for (int i = 0; i < 16; ++i)
        for (int k = 0; k < 4; ++k) out[i] += a[4 * k + i % 4] * b[i / 4 * 4 + k];
    return out;
}

constexpr MatrixKind kKinds[] = {Identity, Rigid, UniformScale, Affine, General};

TEST(Matrix, ProductsTakeTheMoreGeneralKind) {
    for (const MatrixKind a : kKinds) {
        ASSERT_EQ(of_kind(a).kind(), a);
        EXPECT_EQ(es1_matrix_is_rigid(of_kind(a)), a >= Rigid);
        for (const MatrixKind b : kKinds) {
            es1_matrix out;
            es1_matrix_product(of_kind(a), of_kind(b), out);
            EXPECT_EQ(out.kind(), std::min(a, b));
            EXPECT_THAT(out.m,
                        Pointwise(FloatNear(1e-4f), plain_product(of_kind(a).m, of_kind(b).m)));
        }
    }
}

TEST(Matrix, EachKindInvertsInPlaceAndGivesItsNormalMatrix) {
    for (const MatrixKind kind : kKinds) {
        const es1_matrix m = of_kind(kind);
        es1_matrix inverse = m;
        ASSERT_TRUE(es1_matrix_invert(inverse, inverse, kind));
        EXPECT_THAT(plain_product(m.m, inverse.m), Pointwise(FloatNear(1e-4f), kIdentity4));
        Mat3 normal = {};
        es1_normal_matrix_by_kind(normal, m, kind);
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(normal[i], inverse.m[4 * (i % 3) + i / 3], 1e-5f);
    }
}

TEST(Matrix, ANearlySingularMatrixWritesNothing) {
    const es1_matrix flat = loaded({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 5.0e-10f, 0, 0, 0, 0, 1});
    for (const MatrixKind kind : {Affine, General}) {
        es1_matrix out;
        Mat3 normal = kIdentity3;
        EXPECT_FALSE(es1_matrix_invert(out, flat, kind));
        es1_normal_matrix_by_kind(normal, flat, kind);
        EXPECT_EQ(out.m, kIdentity4);
        EXPECT_EQ(normal, kIdentity3);
    }
}

TEST(Matrix, LoadingClassifies) {
    struct Case {
        int element;
        MatrixKind kind;
        int rows_that_differ;
    };
    for (const Case row : {Case{12, UniformScale, 1},
                           {4, Affine, 1},
                           {5, Affine, 2},
                           {14, UniformScale, 3},
                           {11, General, 4}}) {
        Mat4 elements = kIdentity4;
        elements[row.element] = -2;
        EXPECT_EQ(loaded(elements).kind(), row.kind) << row.element;
        EXPECT_EQ(es1_matrix_kind_from_mask(es1_matrix_entry_mask(loaded(elements))),
                  row.rows_that_differ);
    }
    EXPECT_EQ(loaded(kIdentity4).kind(), UniformScale);
    EXPECT_EQ(es1_matrix_entry_mask({}), kIdentityEntries);
}

TEST(Matrix, FixedPointRoundsDownAndConvertsWhenMixed) {
    constexpr int32_t kHalve[] = {0x8000, 0, 0,      0, 0,  0x8000, 0,         0,
                                  0,      0, 0x8000, 0, -1, 0,      kFixedOne, kFixedOne};
    es1_matrix halve, out;
    es1_matrix_load_fixed(kHalve, halve);
    es1_matrix_product(halve, halve, out);
    EXPECT_EQ(out.flags, static_cast<uint32_t>(UniformScale));
    EXPECT_THAT(out.fixed, ElementsAre(0x4000, 0, 0, 0, 0, 0x4000, 0, 0, 0, 0, 0x4000, 0, -2, 0,
                                       0x18000, kFixedOne));

    int32_t v[] = {-1, 3, kFixedOne, kFixedOne};
    es1_transform_vec4_fixed(halve, v, v);
    EXPECT_THAT(v, ElementsAre(-2, 1, 0x18000, kFixedOne));
    es1_transform_dir3_fixed(halve, v, v);
    EXPECT_THAT(v, ElementsAre(-1, 0, 0xC000, kFixedOne));

    es1_matrix_product(loaded(kIdentity4), halve, out);
    ASSERT_TRUE(out.is_float());
    Vec3 point;
    es1_transform_point3(out, {0, 4, 6}, point);
    EXPECT_THAT(point, ElementsAre(-1.0f / kFixedOne, 2, 4));
}

TEST(Matrix, TheSineTableCoversEveryAngle) {
    for (float angle = -725; angle < 725; angle += 3.7f) {
        float cosine, sine;
        es1_sincos_deg(angle, cosine, sine);
        EXPECT_NEAR(sine, std::sin(angle * std::numbers::pi / 180), 5e-6) << angle;
        EXPECT_NEAR(cosine, std::cos(angle * std::numbers::pi / 180), 5e-6) << angle;
    }
    es1_matrix m;
    es1_matrix_rotate(m, 180, 0, 0, 0);
    EXPECT_THAT(m.m,
                Pointwise(FloatNear(1e-6f), {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}));
}

}  // namespace
}  // namespace k17::es1
