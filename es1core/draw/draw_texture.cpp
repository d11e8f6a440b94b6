// glDrawTex*OES: a screen-aligned rectangle, drawn as a fan through the pass-through program.
#include "draw/draw.h"

namespace k17::es1 {
namespace {

struct Vertex {
    Vec3 position;
    Vec4 texcoord[kTextureUnits];
};
static_assert(sizeof(Vertex) == 44);

constexpr int kCorners = 4;
using Fan = std::array<Vertex, kCorners>;

// Corners are counted anticlockwise from the lower left.
struct Rectangle {
    float left = 0, bottom = 0, right = 0, top = 0;

    float x(int corner) const { return corner == 1 || corner == 2 ? right : left; }
    float y(int corner) const { return corner >= 2 ? top : bottom; }
};

// Window coordinates count from the viewport's corner, not the surface's.
Rectangle in_clip_space(const Viewport& viewport, float x, float y, float width, float height) {
    const auto across = static_cast<float>(viewport.width);
    const auto up = static_cast<float>(viewport.height);
    return {2 * x / across - 1, 2 * y / up - 1, 2 * (x + width) / across - 1,
            2 * (y + height) / up - 1};
}

// This goes out as clip z, so the depth range is applied to it once more.
float depth_of(const es1_context& ctx, float z) {
    if (z <= 0) return ctx.depth_near;
    if (z >= 1) return ctx.depth_far;
    return ctx.depth_near + z * (ctx.depth_far - ctx.depth_near);
}

Rectangle cropped(const es1_texture_shadow* texture) {
    if (!texture || texture->width[0] == 0 || texture->height[0] == 0) return {};
    const auto [u, v, crop_width, crop_height] = read_floats(texture->crop.data(), 4);
    const auto width = static_cast<float>(texture->width[0]);
    const auto height = static_cast<float>(texture->height[0]);
    return {u / width, v / height, (u + crop_width) / width, (v + crop_height) / height};
}

Fan make_fan(const es1_context& ctx, const Rectangle& area, float depth) {
    Fan fan;
    for (int corner = 0; corner < kCorners; ++corner)
        fan[corner].position = {area.x(corner), area.y(corner), depth};
    for (int unit = 0; unit < kTextureUnits; ++unit) {
        const Rectangle crop = cropped(ctx.units[unit].sampled());
        for (int corner = 0; corner < kCorners; ++corner)
            fan[corner].texcoord[unit] = {crop.x(corner), crop.y(corner), 0, 1};
    }
    return fan;
}

void use_floats(ArraySender& send, GLint location, GLint size, const float* first) {
    if (location == kAbsent) return;
    send.point(location, {0, size, GL_FLOAT, GL_FALSE, sizeof(Vertex), first});
    send.enable(location, true);
}

// Replaces the application's arrays, which validation has just connected, so the next draw
// connects them again.
void draw_fan(es1_context& ctx, const Fan& fan) {
    const ProgramLocations& at = ctx.current_entry->locations;
    ArraySender send(ctx);
    use_floats(send, at.vertex, 3, fan[0].position.data());
    if (ctx.key.raster_bits.varying_color && at.color != kAbsent) {
        send.set_value(at.color, ctx.current.color);
        send.enable(at.color, false);
    }
    for (int unit = 0; unit < kTextureUnits; ++unit)
        use_floats(send, at.texcoord[unit], ctx.units[unit].enabled_cube ? 3 : 2,
                   fan[0].texcoord[unit].data());
    ctx.sent_attributes.program = 0;
    gl2.glDrawArrays(GL_TRIANGLE_FAN, 0, kCorners);
}

void es1_draw_texture(float x, float y, float z, float width, float height) {
    es1_context* ctx = current_context();
    if (!ctx) return;
    if (width <= 0 || height <= 0) return es1_set_error(GL_INVALID_VALUE);
    if (ctx->no_op) return;

    const DrawScope scope(*ctx, PrimitiveClass::DrawTexture);
    if (es1_validate_draw(*ctx)) {
        const Rectangle area = in_clip_space(ctx->viewport, x, y, width, height);
        draw_fan(*ctx, make_fan(*ctx, area, depth_of(*ctx, z)));
    }
    es1_end_draw(*ctx);
}

template <class T>
void draw_unscaled(T x, T y, T z, T width, T height) {
    es1_draw_texture(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z),
                     static_cast<float>(width), static_cast<float>(height));
}

template <class T>
void draw_from_array(void (*draw)(T, T, T, T, T), const T* coords) {
    if (current_context(coords)) draw(coords[0], coords[1], coords[2], coords[3], coords[4]);
}

}  // namespace

K17_API void yglDrvAPI_glDrawTexfOES(GLfloat x, GLfloat y, GLfloat z, GLfloat width,
                                     GLfloat height) {
    es1_draw_texture(x, y, z, width, height);
}

K17_API void yglDrvAPI_glDrawTexsOES(GLshort x, GLshort y, GLshort z, GLshort width,
                                     GLshort height) {
    draw_unscaled(x, y, z, width, height);
}

K17_API void yglDrvAPI_glDrawTexiOES(GLint x, GLint y, GLint z, GLint width, GLint height) {
    draw_unscaled(x, y, z, width, height);
}

K17_API void yglDrvAPI_glDrawTexxOES(GLfixed x, GLfixed y, GLfixed z, GLfixed width,
                                     GLfixed height) {
    es1_draw_texture(from_fixed(x), from_fixed(y), from_fixed(z), from_fixed(width),
                     from_fixed(height));
}

K17_API void yglDrvAPI_glDrawTexfvOES(const GLfloat* coords) {
    draw_from_array(yglDrvAPI_glDrawTexfOES, coords);
}

K17_API void yglDrvAPI_glDrawTexsvOES(const GLshort* coords) {
    draw_from_array(yglDrvAPI_glDrawTexsOES, coords);
}

K17_API void yglDrvAPI_glDrawTexivOES(const GLint* coords) {
    draw_from_array(yglDrvAPI_glDrawTexiOES, coords);
}

K17_API void yglDrvAPI_glDrawTexxvOES(const GLfixed* coords) {
    draw_from_array(yglDrvAPI_glDrawTexxOES, coords);
}

}  // namespace k17::es1
