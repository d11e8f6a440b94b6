// Sampling parameters, which only the back end stores, and the tools' overrides and level query.
#include "program/upload.h"

namespace k17::es2 {
namespace {

constexpr EnumCode kMagFilters[] = {{GL_NEAREST, DW_FILTER_NEAREST}, {GL_LINEAR, DW_FILTER_LINEAR}};

struct MinFilter {
    GLenum gl;
    std::pair<int32_t, int32_t> codes;  // within a level, between levels
};

constexpr MinFilter kMinFilters[] = {
    {GL_NEAREST, {DW_FILTER_NEAREST, DW_MIP_NONE}},
    {GL_LINEAR, {DW_FILTER_LINEAR, DW_MIP_NONE}},
    {GL_NEAREST_MIPMAP_NEAREST, {DW_FILTER_NEAREST, DW_MIP_NEAREST}},
    {GL_LINEAR_MIPMAP_NEAREST, {DW_FILTER_LINEAR, DW_MIP_NEAREST}},
    {GL_NEAREST_MIPMAP_LINEAR, {DW_FILTER_NEAREST, DW_MIP_LINEAR}},
    {GL_LINEAR_MIPMAP_LINEAR, {DW_FILTER_LINEAR, DW_MIP_LINEAR}},
};

constexpr EnumCode kWrapStates[] = {
    {GL_TEXTURE_WRAP_S, DW_TEXSTATE_WRAP_S},
    {GL_TEXTURE_WRAP_T, DW_TEXSTATE_WRAP_T},
    {GL_TEXTURE_WRAP_R_OES, DW_TEXSTATE_WRAP_R},
};

constexpr EnumCode kWrapModes[] = {
    {GL_REPEAT, DW_WRAP_REPEAT},
    {GL_MIRRORED_REPEAT, DW_WRAP_MIRROR},
    {GL_CLAMP_TO_EDGE, DW_WRAP_CLAMP},
};

constexpr EnumCode kQueryableKinds[] = {
    {GL_TEXTURE_2D, DW_TEXTURE_2D},
    {GL_TEXTURE_CUBE_MAP, DW_TEXTURE_CUBE},
};

int32_t state_of(const dw_texture& texture, int32_t state) {
    int32_t value = 0;
    dw_texture_getstate(&texture, state, &value);
    return value;
}

bool set_min_filter(dw_texture& texture, GLenum filter) {
    const MinFilter* row = find_row(kMinFilters, &MinFilter::gl, filter);
    if (!row) return false;
    dw_texture_setstate(&texture, DW_TEXSTATE_MIN_FILTER, row->codes.first);
    dw_texture_setstate(&texture, DW_TEXSTATE_MIP_FILTER, row->codes.second);
    return true;
}

// Rounds down to a power of two, at most 16.
void set_anisotropy(dw_texture& texture, GLint ratio) {
    const bool on = ratio > 1;
    const int32_t level =
        std::min<int32_t>(DW_ANISOTROPY_1 + dw_mathfn_log2(ratio), DW_ANISOTROPY_16);
    dw_texture_setstate(&texture, DW_TEXSTATE_ANISOTROPIC_MAG, on);
    dw_texture_setstate(&texture, DW_TEXSTATE_ANISOTROPIC_MIN, on);
    dw_texture_setstate(&texture, DW_TEXSTATE_ANISOTROPY, on ? level : DW_ANISOTROPY_OFF);
}

void set_state(dw_texture& texture, int32_t state, std::optional<int32_t> value) {
    if (!value) return es2_set_error(GL_INVALID_ENUM);
    dw_texture_setstate(&texture, state, *value);
}

// Unlike the standard, a cube face is accepted as the target and stands for its cube map.
void set_parameter(GLenum target, GLenum pname, GLint value) {
    es2_context* ctx = entry_context();
    if (!ctx) return;
    const SharedObjectsLock shared(*ctx->shared);
    const es2_texture* texture = es2_bound_texture(*ctx, target);
    if (!texture) return es2_set_error(GL_INVALID_ENUM);
    dw_texture& backend = *texture->backend;

    switch (pname) {
    case GL_TEXTURE_MAG_FILTER:
        return set_state(backend, DW_TEXSTATE_MAG_FILTER, code_of(kMagFilters, value));
    case GL_TEXTURE_MIN_FILTER:
        if (!set_min_filter(backend, value)) return es2_set_error(GL_INVALID_ENUM);
        // The filter decides whether the texture is complete.
        if (const TextureTarget* row = find_texture_target(target))
            es2_texture_changed(*ctx, row->sampler_type, ctx->active_unit);
        return;
    case GL_TEXTURE_MAX_ANISOTROPY_EXT:
        return value < 1 ? es2_set_error(GL_INVALID_VALUE) : set_anisotropy(backend, value);
    default:
        const std::optional<int32_t> state = code_of(kWrapStates, pname);
        if (!state) return es2_set_error(GL_INVALID_ENUM);
        return set_state(backend, *state, code_of(kWrapModes, value));
    }
}

std::optional<GLint> parameter_of(const dw_texture& texture, GLenum pname) {
    if (const std::optional<int32_t> state = code_of(kWrapStates, pname))
        return enum_of(kWrapModes, state_of(texture, *state));
    switch (pname) {
    case GL_TEXTURE_MAG_FILTER:
        return enum_of(kMagFilters, state_of(texture, DW_TEXSTATE_MAG_FILTER));
    case GL_TEXTURE_MIN_FILTER: {
        const std::pair codes = {state_of(texture, DW_TEXSTATE_MIN_FILTER),
                                 state_of(texture, DW_TEXSTATE_MIP_FILTER)};
        const MinFilter* row = find_row(kMinFilters, &MinFilter::codes, codes);
        return row ? std::optional<GLint>(row->gl) : std::nullopt;
    }
    case GL_TEXTURE_MAX_ANISOTROPY_EXT:
        return 1 << std::max(state_of(texture, DW_TEXSTATE_ANISOTROPY) - DW_ANISOTROPY_1, 0);
    default:
        return fail<std::optional<GLint>>(GL_INVALID_ENUM);
    }
}

std::optional<GLint> get_parameter(const es2_context& ctx, GLenum target, GLenum pname) {
    if (ctx.infinitely_fast()) {
        if (pname == GL_TEXTURE_MIN_FILTER || pname == GL_TEXTURE_MAG_FILTER) return GL_NEAREST;
        return code_of(kWrapStates, pname) ? std::optional(GL_REPEAT) : std::nullopt;
    }
    const es2_texture* texture = es2_bound_texture(ctx, target);
    if (!texture) return fail<std::optional<GLint>>(GL_INVALID_ENUM);
    return parameter_of(*texture->backend, pname);
}

void override_filter(es2_texture& texture, GLenum target, GLenum pname, GLint filter) {
    GLint& saved =
        pname == GL_TEXTURE_MIN_FILTER ? texture.saved_min_filter : texture.saved_mag_filter;
    if (filter == GL_STATE_RESTORE_TVX) return set_parameter(target, pname, saved);
    saved = parameter_of(*texture.backend, pname).value_or(saved);
    set_parameter(target, pname, filter);
}

// The limit holds for every texture that the context samples.
void override_size(es2_context& ctx, GLenum pname, GLint size) {
    const int32_t limit = size == GL_STATE_RESTORE_TVX ? 0 : size;
    const auto limit_if = [&](GLenum dimension) { return pname == dimension ? &limit : nullptr; };
    dw_texture_setmaxdimensions(ctx.backend, limit_if(GL_TEXTURE_WIDTH_TVX),
                                limit_if(GL_TEXTURE_HEIGHT_TVX), limit_if(GL_TEXTURE_DEPTH_TVX));
    all_samplers_changed(ctx);
}

std::optional<GLint> level_parameter(const es2_texture& texture, const dw_image& image,
                                     const es2_texture_level& record, GLenum pname) {
    switch (pname) {
    case GL_TEXTURE_WIDTH_TVX:
        return record.width;
    case GL_TEXTURE_HEIGHT_TVX:
        return record.height;
    case GL_TEXTURE_DEPTH_TVX:
        return 1;
    case GL_TEXTURE_INTERNAL_FORMAT_TVX:
        return record.internal_format;
    case GL_TEXTURE_FORMAT_TVX:
        return record.format;
    case GL_TEXTURE_TYPE_TVX:
        return record.type;
    case GL_TEXTURE_NUM_LEVELS_TVX:
        return image.highest_level + 1;
    case GL_TEXTURE_TARGET_TVX:
        return enum_of(kQueryableKinds, texture.backend->kind);
    case GL_TEXTURE_OBJECT_VALID_TVX:
        return (texture.backend->flags & DW_TEXTURE_VALID) != 0;
    default:
        return std::nullopt;
    }
}

}  // namespace

void set_initial_sampling_state(dw_texture& texture, dw_texture_kind kind) {
    const bool yuv = kind == DW_TEXTURE_YUV;
    dw_texture_setstate(&texture, DW_TEXSTATE_MAG_FILTER, DW_FILTER_LINEAR);
    set_min_filter(texture, yuv ? GL_NEAREST : GL_NEAREST_MIPMAP_LINEAR);
    set_anisotropy(texture, 1);
    for (const EnumCode& wrap : kWrapStates)
        dw_texture_setstate(&texture, wrap.code, yuv ? DW_WRAP_CLAMP : DW_WRAP_REPEAT);
}

K17_API void ygl2DrvAPI_glTexParameteri(GLenum target, GLenum pname, GLint param) {
    set_parameter(target, pname, param);
}

K17_API void ygl2DrvAPI_glTexParameterf(GLenum target, GLenum pname, GLfloat param) {
    set_parameter(target, pname, truncate_to_int(param));
}

K17_API void ygl2DrvAPI_glTexParameteriv(GLenum target, GLenum pname, const GLint* params) {
    if (params) set_parameter(target, pname, *params);
}

K17_API void ygl2DrvAPI_glTexParameterfv(GLenum target, GLenum pname, const GLfloat* params) {
    if (params) set_parameter(target, pname, truncate_to_int(*params));
}

K17_API void ygl2DrvAPI_glGetTexParameteriv(GLenum target, GLenum pname, GLint* params) {
    const es2_context* ctx = current_context();
    if (!ctx) return;
    const SharedObjectsLock shared(*ctx->shared);
    if (const std::optional<GLint> value = get_parameter(*ctx, target, pname))
        store(params, *value);
}

// Writes 0.0 where the integer form writes nothing.
K17_API void ygl2DrvAPI_glGetTexParameterfv(GLenum target, GLenum pname, GLfloat* params) {
    const es2_context* ctx = current_context();
    if (!ctx) return;
    const SharedObjectsLock shared(*ctx->shared);
    store(params, get_parameter(*ctx, target, pname).value_or(0));
}

K17_API void ygl2DrvAPI_glTexObjectStateOverrideiTVX(GLenum target, GLenum pname, GLint param) {
    es2_context* ctx = entry_context();
    if (!ctx) return;
    const SharedObjectsLock shared(*ctx->shared);
    if (!find_texture_target(target)) return es2_set_error(GL_INVALID_ENUM);
    switch (pname) {
    case GL_TEXTURE_MIN_FILTER:
    case GL_TEXTURE_MAG_FILTER:
        return override_filter(*es2_bound_texture(*ctx, target), target, pname, param);
    case GL_TEXTURE_WIDTH_TVX:
    case GL_TEXTURE_HEIGHT_TVX:
    case GL_TEXTURE_DEPTH_TVX:
        return override_size(*ctx, pname, param);
    default:
        return es2_set_error(GL_INVALID_ENUM);
    }
}

K17_API void ygl2DrvAPI_glGetTexLevelParameterivTVX(GLuint name, GLenum face_target, GLint level,
                                                    GLenum pname, GLint* params) {
    const es2_context* ctx = entry_context();
    if (!ctx) return;
    const SharedObjectsLock shared(*ctx->shared);
    const auto* texture = find_object<es2_texture>(ctx->shared->textures, name);
    if (!texture) return es2_set_error(GL_INVALID_VALUE);
    if (!enum_of(kQueryableKinds, texture->backend->kind)) return es2_set_error(GL_INVALID_ENUM);
    const bool is_cube = texture->backend->kind == DW_TEXTURE_CUBE;
    const std::optional<int32_t> face = is_cube && face_target ? cube_face_index(face_target) : 0;
    if (!face) return es2_set_error(GL_INVALID_VALUE);

    const dw_image& image = is_cube ? *dw_texture_getcubemapface(texture->backend, *face)
                                    : *dw_texture_get2dimage(texture->backend);
    const bool present =
        level >= 0 && level < kRecordedLevels && (image.present_levels >> level & 1);
    if (pname == GL_TEXTURE_IMAGE_VALID_TVX) return store(params, present);
    if (!present) return es2_set_error(GL_INVALID_VALUE);
    const std::optional<GLint> value =
        level_parameter(*texture, image, texture->levels[*face][level], pname);
    if (!value) return es2_set_error(GL_INVALID_ENUM);
    store(params, *value);
}

}  // namespace k17::es2
