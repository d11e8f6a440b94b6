// The texture units' words of the state key.
#include "draw/draw.h"
#include "k17/find_row.h"

namespace k17::es1 {
namespace {

template <class Code>
struct CodeRow {
    GLenum gl;
    Code code;
};

template <class Code, size_t N>
Code code_of(const CodeRow<Code> (&table)[N], GLenum gl, Code otherwise = {}) {
    const CodeRow<Code>* row = find_row(table, &CodeRow<Code>::gl, gl);
    return row ? row->code : otherwise;
}

constexpr CodeRow<EnvFunction> kModes[] = {
    {GL_MODULATE, EnvFunction::Modulate}, {GL_DECAL, EnvFunction::Decal},
    {GL_ADD, EnvFunction::Add},           {GL_BLEND, EnvFunction::Blend},
    {GL_REPLACE, EnvFunction::Replace},
};

constexpr CodeRow<EnvFunction> kCombineFunctions[] = {
    {GL_REPLACE, EnvFunction::CombineReplace},
    {GL_MODULATE, EnvFunction::CombineModulate},
    {GL_ADD, EnvFunction::CombineAdd},
    {GL_ADD_SIGNED, EnvFunction::CombineAddSigned},
    {GL_INTERPOLATE, EnvFunction::CombineInterpolate},
    {GL_SUBTRACT, EnvFunction::CombineSubtract},
    {GL_DOT3_RGB, EnvFunction::CombineDot3Rgb},
    {GL_DOT3_RGBA, EnvFunction::CombineDot3Rgba},
};

constexpr CodeRow<Source> kSources[] = {
    {GL_TEXTURE, Source::Texture},       {GL_TEXTURE0, Source::Texture0},
    {GL_TEXTURE1, Source::Texture1},     {GL_CONSTANT, Source::Constant},
    {GL_PRIMARY_COLOR, Source::Primary}, {GL_PREVIOUS, Source::Previous},
};

constexpr CodeRow<Operand> kOperands[] = {
    {GL_SRC_ALPHA, Operand::Alpha},
    {GL_ONE_MINUS_SRC_ALPHA, Operand::OneMinusAlpha},
    {GL_SRC_COLOR, Operand::Color},
    {GL_ONE_MINUS_SRC_COLOR, Operand::OneMinusColor},
};

constexpr CodeRow<FormatClass> kFormats[] = {
    {GL_ALPHA, FormatClass::Alpha},
    {GL_LUMINANCE, FormatClass::Luminance},
    {GL_LUMINANCE_ALPHA, FormatClass::LuminanceAlpha},
    {GL_RGB, FormatClass::Rgb},
    {GL_RGBA, FormatClass::Rgba},
    {kFormatYuyv, FormatClass::Yuyv},
    {kFormatUyvy, FormatClass::Uyvy},
    {kFormatYv12, FormatClass::Yv12},
    {kFormatNv21, FormatClass::Nv21},
    {kFormatYuv422, FormatClass::Yuv422},
};

CombinerArgument argument_key(const Combiner& combiner, int n) {
    CombinerArgument argument = {};
    argument.operand = code_of(kOperands, combiner.operand[n]);
    argument.source = code_of(kSources, combiner.source[n]);
    return argument;
}

void es1_update_unit_env(es1_context& ctx, int index) {
    const TextureUnit& unit = ctx.units[index];
    es1_unit_env_key& env = ctx.key.unit_env[index];
    env.format = code_of(kFormats, unit.sampled_format, env.format);
    if (unit.env_mode != GL_COMBINE) {
        env.function = code_of(kModes, unit.env_mode);
        env.scaled = false;
        return;
    }
    env.function = code_of(kCombineFunctions, unit.rgb.function);
    env.alpha_function = code_of(kCombineFunctions, unit.alpha.function);
    env.scaled = unit.rgb.scale != 1.0f || unit.alpha.scale != 1.0f;
    for (int n = 0; n < kCombinerArguments; ++n) {
        env.rgb[n] = argument_key(unit.rgb, n);
        env.alpha[n] = argument_key(unit.alpha, n);
    }
}

Generation generation_of(const TextureUnit& unit) {
    if (!unit.generates) return Generation::None;
    return unit.generation_mode == GL_NORMAL_MAP_OES ? Generation::NormalMap
                                                     : Generation::ReflectionMap;
}

TextureMatrixKind kind_of(uint32_t entries, bool no_scale_kind) {
    if (entries == kIdentityEntries) return TextureMatrixKind::Identity;
    if (!has_entries(entries, kAffineEntries | kScaleTranslateEntries))
        return TextureMatrixKind::General;
    return has_entries(entries, kNoTranslationEntries) && !no_scale_kind
               ? TextureMatrixKind::Scale
               : TextureMatrixKind::ScaleTranslate;
}

void es1_update_unit_texture(es1_context& ctx, int index) {
    if (!std::exchange(ctx.units[index].bound_in_es2, true)) {
        gl2.glActiveTexture(GL_TEXTURE0 + index);
        gl2.glBindTexture(GL_TEXTURE_2D, 0);
        gl2.glActiveTexture(GL_TEXTURE0 + ctx.active_unit);
    }
    const es1_matrix& matrix = ctx.matrices.top(texture_matrix(index));
    const uint32_t entries =
        matrix.is_identity() ? kIdentityEntries : es1_matrix_entry_mask(matrix);
    UnitBits& bits = ctx.key.unit_bits[index];
    bits.matrix_kind = kind_of(entries, ctx.bypass.scale_texture_matrices);
    bits.projective = ctx.arrays.texcoord[index].size == 4 || !has_entries(entries, kAffineEntries);
}

void update_enabled_unit(es1_context& ctx, int index) {
    const UnitStamps& changed = ctx.tex_dirty.units[index];
    Stamp& made = ctx.texture_key_made.units[index];
    const bool every_word = ctx.bypass.tex_dirty;
    if (every_word || changed.environment > made) es1_update_unit_env(ctx, index);
    if (every_word || changed.generation > made)
        ctx.key.unit_bits[index].generation = generation_of(ctx.units[index]);
    if (every_word || changed.texture > made) es1_update_unit_texture(ctx, index);
    made = ctx.changes.now();
}

}  // namespace

// A disabled unit's words are zero whatever its stamps say.
void update_texture_key(es1_context& ctx) {
    bool generates = false;
    for (int index = 0; index < kTextureUnits; ++index) {
        UnitBits& bits = ctx.key.unit_bits[index];
        if (bits.enabled) {
            update_enabled_unit(ctx, index);
        } else {
            ctx.key.unit_env[index] = {};
            bits.generation = Generation::None;
            bits.matrix_kind = TextureMatrixKind::Identity;
        }
        generates |= bits.generation != Generation::None;
    }
    ctx.key.transform_bits.no_generation = !generates;
    ctx.texture_key_made.any_unit = ctx.changes.now();
}

}  // namespace k17::es1
