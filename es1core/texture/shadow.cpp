// The table of texture shadows, and the entries that bind, delete and parameterise textures.
#include <span>

#include "state/parameters.h"

namespace k17::es1 {
namespace {

using Overflow = ShadowTable::Overflow;

constexpr GLuint kGrowthStep = 16;
constexpr GLuint kLargestIndexedName = 255;

bool grow_to_hold(ShadowTable& table, GLuint name) {
    const GLuint capacity = (name / kGrowthStep + 1) * kGrowthStep;
    void* block = os_realloc(table.by_name, capacity * sizeof *table.by_name);
    if (!block) return false;
    table.by_name = static_cast<es1_texture_shadow**>(block);
    std::fill(table.by_name + table.capacity, table.by_name + capacity, nullptr);
    table.capacity = capacity;
    return true;
}

es1_texture_shadow* lookup_overflow(ShadowTable& table, GLuint name) {
    for (Overflow* node = table.overflow_head; node; node = node->next)
        if (node->name == name) return &node->shadow;
    Overflow* node = os_new<Overflow>(Overflow{.name = name});
    if (!node) return nullptr;
    (table.overflow_tail ? table.overflow_tail->next : table.overflow_head) = node;
    table.overflow_tail = node;
    return &node->shadow;
}

// Null when the name is not in the list.
Overflow* unlink_overflow(ShadowTable& table, GLuint name) {
    Overflow* previous = nullptr;
    for (Overflow* node = table.overflow_head; node; previous = node, node = node->next) {
        if (node->name != name) continue;
        (previous ? previous->next : table.overflow_head) = node->next;
        if (node == table.overflow_tail) table.overflow_tail = previous;
        return node;
    }
    return nullptr;
}

// The sampled formats stay, since es2core goes on sampling a deleted texture while it is bound.
void unbind(es1_context& ctx, const es1_texture_shadow* shadow) {
    for (TextureUnit& unit : ctx.units) {
        if (unit.bound_2d == shadow) unit.bound_2d = &ctx.shadows.default_2d;
        if (unit.bound_cube == shadow) unit.bound_cube = &ctx.shadows.default_cube;
    }
}

int value_count(GLenum pname) { return pname == GL_TEXTURE_CROP_RECT_OES ? 4 : 1; }

// Fixed-point values are taken as the integers that they are.
template <class T>
void set_parameter(es1_context& ctx, GLenum target, GLenum pname, const T* params) {
    es1_texture_shadow* shadow = bound_shadow(ctx, target);
    if (!shadow) return;
    if (is_sampler_parameter(pname))
        gl2.glTexParameteri(target, pname, truncate_to_int(params[0]));
    else if (pname == GL_GENERATE_MIPMAP)
        shadow->generate_mipmap = params[0] != 0;
    else if (pname == GL_TEXTURE_CROP_RECT_OES)
        std::transform(params, params + shadow->crop.size(), shadow->crop.begin(), truncate_to_int);
    else
        es1_set_error(GL_INVALID_ENUM);
}

template <class T>
void set_scalar_parameter(GLenum target, GLenum pname, T param) {
    const T values[4] = {param};
    if (es1_context* ctx = scalar_entry_context(value_count(pname)))
        set_parameter(*ctx, target, pname, values);
}

}  // namespace

void init_texture_state(es1_context& ctx) {
    grow_to_hold(ctx.shadows, 0);  // after a failure, the first lookup tries again
    for (int index = 0; index < kTextureUnits; ++index) {
        TextureUnit& unit = ctx.units[index];
        unit.bound_2d = &ctx.shadows.default_2d;
        unit.bound_cube = &ctx.shadows.default_cube;
        unit.rgb.source[0] = unit.alpha.source[0] = GL_TEXTURE0 + index;
    }
}

void free_texture_state(es1_context& ctx) {
    ShadowTable& table = ctx.shadows;
    for (es1_texture_shadow* shadow : std::span(table.by_name, table.capacity)) os_delete(shadow);
    os_free(table.by_name);
    while (table.overflow_head)
        os_delete(std::exchange(table.overflow_head, table.overflow_head->next));
}

es1_texture_shadow* es1_texture_lookup(es1_context& ctx, GLenum target, GLuint name) {
    ShadowTable& table = ctx.shadows;
    if (name == 0) return target == GL_TEXTURE_2D ? &table.default_2d : &table.default_cube;
    if (name > kLargestIndexedName) return lookup_overflow(table, name);
    if (name >= table.capacity && !grow_to_hold(table, name)) return nullptr;
    es1_texture_shadow*& shadow = table.by_name[name];
    if (!shadow) shadow = os_new<es1_texture_shadow>();
    return shadow;
}

void es1_texture_forget(es1_context& ctx, GLuint name) {
    ShadowTable& table = ctx.shadows;
    if (name < table.capacity) {
        unbind(ctx, table.by_name[name]);
        os_delete(std::exchange(table.by_name[name], nullptr));
    } else if (Overflow* node = unlink_overflow(table, name)) {
        unbind(ctx, &node->shadow);
        os_delete(node);
    }
}

es1_texture_shadow* bound_shadow(es1_context& ctx, GLenum target) {
    if (target == GL_TEXTURE_2D) return ctx.unit().bound_2d;
    if (target == GL_TEXTURE_CUBE_MAP_OES) return ctx.unit().bound_cube;
    es1_set_error(GL_INVALID_ENUM);
    return nullptr;
}

void refresh_sampled_format(es1_context& ctx, GLenum target) {
    TextureUnit& unit = ctx.unit();
    const es1_texture_shadow* shadow = unit.sampled();
    if (!shadow || unit.enabled_cube != (target == GL_TEXTURE_CUBE_MAP_OES)) return;
    if (std::exchange(unit.sampled_format, shadow->format[0]) != shadow->format[0])
        ctx.stamp_unit(&UnitStamps::environment, ctx.active_unit);
}

K17_API void yglDrvAPI_glBindTexture(GLenum target, GLuint texture) {
    es1_context* ctx = entry_context();
    if (!ctx) return;
    if (!is_one_of(target, GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP_OES))
        return es1_set_error(GL_INVALID_ENUM);
    es1_texture_shadow* shadow = es1_texture_lookup(*ctx, target, texture);
    if (!shadow) return es1_set_error(GL_OUT_OF_MEMORY);

    TextureUnit& unit = ctx->unit();
    (target == GL_TEXTURE_2D ? unit.bound_2d : unit.bound_cube) = shadow;
    refresh_sampled_format(*ctx, target);
    gl2.glBindTexture(target, texture);
    unit.bound_in_es2 = true;
}

K17_API void yglDrvAPI_glDeleteTextures(GLsizei n, const GLuint* textures) {
    es1_context* ctx = entry_context();
    if (!ctx) return;
    if (n < 0) return es1_set_error(GL_INVALID_VALUE);
    for (const GLuint name : std::span(textures, textures ? n : 0))
        if (name != 0) es1_texture_forget(*ctx, name);
    gl2.glDeleteTextures(n, textures);
}

K17_API void yglDrvAPI_glTexParameteriv(GLenum target, GLenum pname, const GLint* params) {
    if (es1_context* ctx = entry_context(params)) set_parameter(*ctx, target, pname, params);
}

K17_API void yglDrvAPI_glTexParameterfv(GLenum target, GLenum pname, const GLfloat* params) {
    if (es1_context* ctx = entry_context(params)) set_parameter(*ctx, target, pname, params);
}

K17_API void yglDrvAPI_glTexParameterxv(GLenum target, GLenum pname, const GLfixed* params) {
    yglDrvAPI_glTexParameteriv(target, pname, params);
}

K17_API void yglDrvAPI_glTexParameteri(GLenum target, GLenum pname, GLint param) {
    set_scalar_parameter(target, pname, param);
}

K17_API void yglDrvAPI_glTexParameterf(GLenum target, GLenum pname, GLfloat param) {
    set_scalar_parameter(target, pname, param);
}

K17_API void yglDrvAPI_glTexParameterx(GLenum target, GLenum pname, GLfixed param) {
    set_scalar_parameter(target, pname, param);
}

}  // namespace k17::es1
