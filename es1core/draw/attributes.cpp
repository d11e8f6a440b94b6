// Connects client arrays, or the current values in their place, to the program's attributes.
#include "draw/draw.h"

namespace k17::es1 {
namespace {

constexpr GLboolean kAsGiven = GL_FALSE;
constexpr GLboolean kNormalized = GL_TRUE;

// Leaves the array's buffer bound.
void point_at(GLint location, const ClientArray& array, GLboolean normalized) {
    gl2.glBindBuffer(GL_ARRAY_BUFFER, array.buffer);
    gl2.glVertexAttribPointer(location, array.size, array.type, normalized, array.stride,
                              array.pointer);
}

void use_array(GLint location, const ClientArray& array, GLboolean normalized) {
    if (location == kAbsent) return;
    point_at(location, array, normalized);
    gl2.glEnableVertexAttribArray(location);
}

void set_constant(GLint location, float value) { gl2.glVertexAttrib1f(location, value); }
void set_constant(GLint location, const Vec3& value) {
    gl2.glVertexAttrib3fv(location, value.data());
}
void set_constant(GLint location, const Vec4& value) {
    gl2.glVertexAttrib4fv(location, value.data());
}

template <class Value>
void feed(GLint location, const ClientArray& array, GLboolean normalized, const Value& current) {
    if (location == kAbsent) return;
    if (array.enabled) return use_array(location, array, normalized);
    set_constant(location, current);
    gl2.glDisableVertexAttribArray(location);
}

}  // namespace

void es1_setup_vertex_arrays(const es1_context& ctx, const ProgramLocations& at) {
    const ClientArrays& arrays = ctx.arrays;
    // The vertex array's enable is ignored: a stored pointer always draws.
    if (arrays.vertex.buffer || arrays.vertex.pointer)
        gl2.glEnableVertexAttribArray(at.vertex);
    else
        gl2.glDisableVertexAttribArray(at.vertex);
    point_at(at.vertex, arrays.vertex, kAsGiven);

    if (ctx.key.raster_bits.varying_color)
        feed(at.color, arrays.color, kNormalized, ctx.current.color);
    else
        gl2.glUniform4fv(at.color, 1, ctx.current.color.data());
    for (int unit = 0; unit < kTextureUnits; ++unit)
        if (ctx.key.unit_bits[unit].enabled)
            feed(at.texcoord[unit], arrays.texcoord[unit], kAsGiven, ctx.current.texcoord[unit]);
    feed(at.normal, arrays.normal, kNormalized, ctx.current.normal);
    feed(at.point_size, arrays.point_size, kAsGiven, ctx.points.size);
    gl2.glBindBuffer(GL_ARRAY_BUFFER, ctx.array_buffer);
}

// Both arrays are enabled, or the draw would have been skipped.
void es1_setup_palette_arrays(const es1_context& ctx, const ProgramLocations& at) {
    use_array(at.weight, ctx.arrays.weight, kAsGiven);
    use_array(at.matrix_index, ctx.arrays.matrix_index, kAsGiven);
    gl2.glBindBuffer(GL_ARRAY_BUFFER, ctx.array_buffer);
    const MatrixPalette& palette = ctx.palette;
    gl2.glUniformMatrix4fv(at.palette, kPaletteMatrices, GL_FALSE, palette.upload_copies[0].data());
    gl2.glUniformMatrix3fv(at.normal_palette, kPaletteMatrices, GL_FALSE,
                           palette.normal_matrices[0].data());
}

}  // namespace k17::es1
