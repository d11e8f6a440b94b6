// The matrix mode, the operations on the current matrix, the palette and the clip plane.
#include "core/context.h"

namespace k17::es1 {
namespace {

es1_matrix& current_matrix(es1_context& ctx) {
    const MatrixIndex index = ctx.matrices.index;
    return index == kPalette ? ctx.palette.matrices[ctx.palette.current] : ctx.matrices.top(index);
}

void es1_matrix_changed(es1_context& ctx, MatrixIndex index) {
    if (index == kPalette) {
        MatrixPalette& palette = ctx.palette;
        ctx.changes.stamp(palette.changed[palette.current], palette.latest);
    } else if (index >= kTextureMatrix0) {
        ctx.stamp_unit(&UnitStamps::texture, index - kTextureMatrix0);
        ctx.touch(Feed::TextureMatrices);
    } else {
        ctx.touch(Feed::Transform);
    }
}

void load(es1_context& ctx, const es1_matrix& matrix) {
    current_matrix(ctx) = matrix;
    es1_matrix_changed(ctx, ctx.matrices.index);
}

// `operation` changes the current matrix and returns its new kind.
template <class Operation>
void modify(es1_context& ctx, Operation operation) {
    es1_matrix& matrix = current_matrix(ctx);
    matrix.set_float_kind(operation(matrix));
    es1_matrix_changed(ctx, ctx.matrices.index);
}

void multiply(es1_context& ctx, const es1_matrix& factor) {
    modify(ctx,
           [&](es1_matrix& m) { return es1_matrix_multiply(m, factor, m.kind(), factor.kind()); });
}

void multiply_by_projection(es1_context& ctx, const Mat4& elements) {
    es1_matrix projection = {{elements}};
    projection.set_float_kind(MatrixKind::General);
    multiply(ctx, projection);
}

es1_matrix matrix_of(const GLfloat* values) {
    es1_matrix matrix;
    es1_matrix_load(values, matrix);
    return matrix;
}

es1_matrix matrix_of(const GLfixed* values) {
    es1_matrix matrix;
    es1_matrix_load_fixed(values, matrix);
    es1_matrix_to_float(matrix, matrix);
    return matrix;
}

void set_clip_plane(es1_context& ctx, GLenum plane, const Vec4& equation) {
    if (plane != GL_CLIP_PLANE0) return es1_set_error(GL_INVALID_ENUM);
    es1_matrix to_eye;
    es1_matrix_inverse_transpose(ctx.matrices.top(kModelview), to_eye);
    ctx.clip_plane.given = equation;
    es1_transform_vec4(to_eye, equation, ctx.clip_plane.eye);
    ctx.touch(Feed::ClipPlane);
}

}  // namespace

K17_API void yglDrvAPI_glMatrixMode(GLenum mode) {
    es1_context* ctx = entry_context();
    if (!ctx) return;
    MatrixIndex& index = ctx->matrices.index;
    switch (mode) {
    case GL_MODELVIEW:
        index = kModelview;
        break;
    case GL_PROJECTION:
        index = kProjection;
        break;
    case GL_TEXTURE:
        index = texture_matrix(ctx->active_unit);
        break;
    case GL_MATRIX_PALETTE_OES:
        index = kPalette;
        break;
    default:
        return es1_set_error(GL_INVALID_ENUM);
    }
    ctx->matrices.mode = mode;
}

K17_API void yglDrvAPI_glPushMatrix() {
    es1_context* ctx = entry_context();
    if (!ctx) return;
    MatrixStacks& stacks = ctx->matrices;
    const MatrixIndex index = stacks.index;
    if (index == kPalette || stacks.depth[index] + 1 == kStackCapacity[index])
        return es1_set_error(GL_STACK_OVERFLOW);
    const es1_matrix& below = stacks.top(index);
    ++stacks.depth[index];
    stacks.top(index) = below;
}

K17_API void yglDrvAPI_glPopMatrix() {
    es1_context* ctx = entry_context();
    if (!ctx) return;
    const MatrixIndex index = ctx->matrices.index;
    if (index == kPalette || ctx->matrices.depth[index] == 0)
        return es1_set_error(GL_STACK_UNDERFLOW);
    --ctx->matrices.depth[index];
    es1_matrix_changed(*ctx, index);
}

K17_API void yglDrvAPI_glLoadIdentity() {
    es1_context* ctx = entry_context();
    if (!ctx) return;
    es1_matrix_init(current_matrix(*ctx));
    es1_matrix_changed(*ctx, ctx->matrices.index);
}

K17_API void yglDrvAPI_glLoadMatrixf(const GLfloat* m) {
    if (es1_context* ctx = entry_context(m)) load(*ctx, matrix_of(m));
}

K17_API void yglDrvAPI_glLoadMatrixx(const GLfixed* m) {
    if (es1_context* ctx = entry_context(m)) load(*ctx, matrix_of(m));
}

K17_API void yglDrvAPI_glMultMatrixf(const GLfloat* m) {
    if (es1_context* ctx = entry_context(m)) multiply(*ctx, matrix_of(m));
}

K17_API void yglDrvAPI_glMultMatrixx(const GLfixed* m) {
    if (es1_context* ctx = entry_context(m)) multiply(*ctx, matrix_of(m));
}

// The kind is always read from the elements, so a hint has nothing to add.
K17_API void yglDrvAPI_glLoadMatrixfWithHintKYX(const GLfloat* m, GLenum) {
    yglDrvAPI_glLoadMatrixf(m);
}

K17_API void yglDrvAPI_glMultMatrixfWithHintKYX(const GLfloat* m, GLenum) {
    yglDrvAPI_glMultMatrixf(m);
}

K17_API void yglDrvAPI_glScalef(GLfloat x, GLfloat y, GLfloat z) {
    if (es1_context* ctx = entry_context())
        modify(*ctx, [=](es1_matrix& m) { return es1_matrix_scale(m, x, y, z, m.kind()); });
}

K17_API void yglDrvAPI_glScalex(GLfixed x, GLfixed y, GLfixed z) {
    yglDrvAPI_glScalef(from_fixed(x), from_fixed(y), from_fixed(z));
}

K17_API void yglDrvAPI_glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
    if (es1_context* ctx = entry_context())
        modify(*ctx, [=](es1_matrix& m) { return es1_matrix_translate(m, x, y, z, m.kind()); });
}

K17_API void yglDrvAPI_glTranslatex(GLfixed x, GLfixed y, GLfixed z) {
    yglDrvAPI_glTranslatef(from_fixed(x), from_fixed(y), from_fixed(z));
}

K17_API void yglDrvAPI_glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
    es1_context* ctx = entry_context();
    if (!ctx) return;
    es1_matrix rotation;
    es1_matrix_rotate(rotation, angle, x, y, z);
    rotation.set_float_kind(MatrixKind::Rigid);
    multiply(*ctx, rotation);
}

K17_API void yglDrvAPI_glRotatex(GLfixed angle, GLfixed x, GLfixed y, GLfixed z) {
    yglDrvAPI_glRotatef(from_fixed(angle), from_fixed(x), from_fixed(y), from_fixed(z));
}

K17_API void yglDrvAPI_glFrustumf(GLfloat l, GLfloat r, GLfloat b, GLfloat t, GLfloat n,
                                  GLfloat f) {
    es1_context* ctx = entry_context();
    if (!ctx) return;
    if (n <= 0 || f <= 0 || l == r || b == t || n == f) return es1_set_error(GL_INVALID_VALUE);
    // clang-format off
    multiply_by_projection(*ctx, {2 * n / (r - l),   0,                 0,                     0,
                                  0,                 2 * n / (t - b),   0,                     0,
                                  (r + l) / (r - l), (t + b) / (t - b), -(f + n) / (f - n),   -1,
                                  0,                 0,                 -2 * f * n / (f - n),  0});
    // clang-format on
}

K17_API void yglDrvAPI_glFrustumx(GLfixed l, GLfixed r, GLfixed b, GLfixed t, GLfixed n,
                                  GLfixed f) {
    yglDrvAPI_glFrustumf(from_fixed(l), from_fixed(r), from_fixed(b), from_fixed(t), from_fixed(n),
                         from_fixed(f));
}

K17_API void yglDrvAPI_glOrthof(GLfloat l, GLfloat r, GLfloat b, GLfloat t, GLfloat n, GLfloat f) {
    es1_context* ctx = entry_context();
    if (!ctx) return;
    if (l == r || b == t || n == f) return es1_set_error(GL_INVALID_VALUE);
    // clang-format off
    multiply_by_projection(*ctx, {2 / (r - l),        0,                  0,                  0,
                                  0,                  2 / (t - b),        0,                  0,
                                  0,                  0,                  -2 / (f - n),       0,
                                  -(r + l) / (r - l), -(t + b) / (t - b), -(f + n) / (f - n), 1});
    // clang-format on
}

K17_API void yglDrvAPI_glOrthox(GLfixed l, GLfixed r, GLfixed b, GLfixed t, GLfixed n, GLfixed f) {
    yglDrvAPI_glOrthof(from_fixed(l), from_fixed(r), from_fixed(b), from_fixed(t), from_fixed(n),
                       from_fixed(f));
}

K17_API void yglDrvAPI_glCurrentPaletteMatrixOES(GLuint index) {
    es1_context* ctx = entry_context();
    if (!ctx) return;
    if (index >= kPaletteMatrices) return es1_set_error(GL_INVALID_VALUE);
    ctx->palette.current = static_cast<int>(index);
}

K17_API void yglDrvAPI_glLoadPaletteFromModelViewMatrixOES() {
    es1_context* ctx = entry_context();
    if (!ctx) return;
    ctx->palette.matrices[ctx->palette.current] = ctx->matrices.top(kModelview);
    es1_matrix_changed(*ctx, kPalette);
}

K17_API void yglDrvAPI_glClipPlanef(GLenum plane, const GLfloat* equation) {
    if (es1_context* ctx = entry_context(equation))
        set_clip_plane(*ctx, plane, read_floats(equation, 4));
}

K17_API void yglDrvAPI_glClipPlanex(GLenum plane, const GLfixed* equation) {
    if (es1_context* ctx = entry_context(equation))
        set_clip_plane(*ctx, plane, read_fixed(equation, 4));
}

}  // namespace k17::es1
