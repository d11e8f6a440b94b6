// The matrices derived for a draw, and the cheapest form of transform that they allow.
#include <bit>
#include <cstring>

#include "draw/draw.h"

namespace k17::es1 {
namespace {

constexpr float kSmallestRescale = 0.00001f;

void rescale_normal_matrix(const es1_matrix& matrix, Mat3& normal) {
    if (matrix.is_identity()) return;
    const Vec3 last_row = {normal[2], normal[5], normal[8]};
    const float squared_scale = dot(last_row, last_row);
    if (!(squared_scale > kSmallestRescale)) return es1_mat3_identity(normal);
    const float factor = 1.0f / std::sqrt(squared_scale);
    for (float& element : normal) element *= factor;
}

// A singular matrix leaves the previous normal matrix in place.
void es1_normal_matrix_of(const es1_matrix& matrix, bool rescale, Mat3& normal) {
    es1_normal_matrix_by_kind(normal, matrix, matrix.kind());
    if (rescale) rescale_normal_matrix(matrix, normal);
}

// By their bits, so that a change of sign of a zero counts.
bool same_elements(const Mat3& a, const Mat3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool can_skip_normal_matrix(const TransformBits& bits, const es1_matrix& matrix) {
    return bits.lighting && bits.all_directional && bits.no_generation &&
           es1_matrix_is_rigid(matrix);
}

void update_palette_matrix(es1_context& ctx, int index) {
    MatrixPalette& palette = ctx.palette;
    const es1_matrix& matrix = palette.matrices[index];
    es1_normal_matrix_of(matrix, ctx.rescale_normal, palette.normal_matrices[index]);
    assign_bits(palette.not_orthonormal, 1u << index,
                !can_skip_normal_matrix(ctx.key.transform_bits, matrix));
    palette.upload_copies[index] = matrix.m;
}

// Normal matrices are made even for an unlit draw: what it saw stays seen.
void update_palette(es1_context& ctx) {
    MatrixPalette& palette = ctx.palette;
    TransformBits& bits = ctx.key.transform_bits;
    const Stamp seen = palette.derived_at;
    const bool every_matrix = ctx.bypass.palette_changes || palette.rescale_changed > seen;
    if (every_matrix || palette.latest > seen) {
        ctx.touch(Feed::Palette);
        for (int index = 0; index < kPaletteMatrices; ++index)
            if (every_matrix || palette.changed[index] > seen) update_palette_matrix(ctx, index);
    }
    palette.derived_at = ctx.changes.now();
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

// Worked out at start-up: not every compiler can reinterpret bit-fields in a constant expression.
const uint32_t kDerivationBits = [] {
    TransformBits bits = {};
    bits.palette = bits.lighting = bits.all_directional = bits.no_generation = true;
    bits.needs_eye_position = true;
    return std::bit_cast<uint32_t>(bits);
}();

DerivedFrom derivation_inputs(const es1_context& ctx) {
    return {.transform_bits = std::bit_cast<uint32_t>(ctx.key.transform_bits) & kDerivationBits,
            .vertex_size = ctx.arrays.vertex.size,
            .rescale = ctx.rescale_normal};
}

// The normal matrix alone can change without a change of the tops: when a draw first needs it,
// or as rescaling works on what a singular modelview left. False while it is unsettled, the latter.
bool update_normal_matrix(es1_context& ctx, const es1_matrix& modelview) {
    Mat3& normal = ctx.matrices.normal;
    const Mat3 before = normal;
    es1_normal_matrix_by_kind(normal, modelview, modelview.kind());
    const bool kept = same_elements(normal, before);
    if (ctx.rescale_normal) rescale_normal_matrix(modelview, normal);
    const bool changed = !same_elements(normal, before);
    if (changed) ctx.touch(Feed::Transform);
    return !(kept && changed);
}

[[gnu::noinline]] void derive_matrices(es1_context& ctx, const DerivedFrom& inputs) {
    MatrixStacks& matrices = ctx.matrices;
    TransformBits& bits = ctx.key.transform_bits;
    const es1_matrix& modelview = matrices.top(kModelview);
    if (bits.palette) {
        es1_matrix_product(matrices.top(kProjection), modelview, matrices.modelview_projection);
        matrices.derived_at = 0;
        return update_palette(ctx);
    }

    es1_matrix_product(matrices.top(kProjection), modelview, matrices.modelview_projection);
    const bool settled = !bits.needs_eye_position || update_normal_matrix(ctx, modelview);
    bits.no_normal_matrix = can_skip_normal_matrix(bits, modelview);
    bits.transform_kind = transform_kind(ctx);
    bits.vertex_units = 0;
    matrices.derived_at = settled ? ctx.changes.now() : 0;
    matrices.derived_from = inputs;
}

}  // namespace

// The product and its kind are made again only when a top or what the kind depends on changed.
void es1_update_matrix_key(es1_context& ctx) {
    const MatrixStacks& matrices = ctx.matrices;
    const DerivedFrom inputs = derivation_inputs(ctx);
    if (ctx.bypass.derived_matrices || ctx.key.transform_bits.palette ||
        ctx.changes.changed_since(matrices.derived_at, Feed::Transform) ||
        !(inputs == matrices.derived_from))
        derive_matrices(ctx, inputs);
}

}  // namespace k17::es1
