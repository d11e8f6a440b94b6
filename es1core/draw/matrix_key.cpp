// The matrices derived for a draw, and the cheapest form of transform that they allow.
#include "draw/draw.h"

namespace k17::es1 {
namespace {

constexpr float kSmallestRescale = 0.00001f;

// A singular matrix leaves the previous normal matrix in place.
void es1_normal_matrix_of(const es1_matrix& matrix, bool rescale, Mat3& normal) {
    es1_normal_matrix_by_kind(normal, matrix, matrix.kind());
    if (!rescale || matrix.is_identity()) return;
    const Vec3 last_row = {normal[2], normal[5], normal[8]};
    const float squared_scale = dot(last_row, last_row);
    if (!(squared_scale > kSmallestRescale)) return es1_mat3_identity(normal);
    const float factor = 1.0f / std::sqrt(squared_scale);
    for (float& element : normal) element *= factor;
}

bool can_skip_normal_matrix(const TransformBits& bits, const es1_matrix& matrix) {
    return bits.lighting && bits.all_directional && bits.no_generation &&
           es1_matrix_is_rigid(matrix);
}

// Normal matrices are made even for an unlit draw, since the marks do not outlast it.
void update_palette(es1_context& ctx) {
    MatrixPalette& palette = ctx.palette;
    TransformBits& bits = ctx.key.transform_bits;
    for (int index = 0; palette.changed >> index != 0; ++index) {
        const uint32_t bit = 1u << index;
        if (!(palette.changed & bit)) continue;
        const es1_matrix& matrix = palette.matrices[index];
        es1_normal_matrix_of(matrix, ctx.rescale_normal, palette.normal_matrices[index]);
        assign_bits(palette.not_orthonormal, bit, !can_skip_normal_matrix(bits, matrix));
        palette.upload_copies[index] = matrix.m;
    }
    palette.changed = 0;
    bits.no_normal_matrix = palette.not_orthonormal == 0;
    bits.vertex_units = ctx.arrays.matrix_index.size;
    bits.transform_kind = kGeneralTransform;
}

uint32_t transform_kind(const es1_context& ctx) {
    const uint32_t entries = es1_matrix_entry_mask(ctx.matrices.modelview_projection);
    // Adding the translation as it stands is right only where w is 1.
    if (entries != kIdentityEntries && ctx.arrays.vertex.size < 4 &&
        has_entries(entries, kScaleTranslateEntries))
        return kScaleTranslateTransform;
    return es1_matrix_kind_from_mask(entries);
}

}  // namespace

void es1_update_matrix_key(es1_context& ctx) {
    MatrixStacks& matrices = ctx.matrices;
    const es1_matrix& modelview = matrices.top(kModelview);
    es1_matrix_product(matrices.top(kProjection), modelview, matrices.modelview_projection);

    TransformBits& bits = ctx.key.transform_bits;
    if (bits.palette) return update_palette(ctx);
    if (bits.needs_eye_position)
        es1_normal_matrix_of(modelview, ctx.rescale_normal, matrices.normal);
    bits.no_normal_matrix = can_skip_normal_matrix(bits, modelview);
    bits.transform_kind = transform_kind(ctx);
    bits.vertex_units = 0;
}

}  // namespace k17::es1
