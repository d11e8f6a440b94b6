// The fragment shader: texture environments, alpha test, clip plane, fog and edge coverage.
#include "k17/find_row.h"
#include "program/generator.h"

namespace k17::es1 {
namespace {

// A plain environment mode, by the channels that the texture has. Every %i is the unit.
struct EnvironmentText {
    EnvFunction mode;
    const char* alpha_only;
    const char* color_only;
    const char* color_and_alpha;
};

constexpr EnvironmentText kEnvironments[] = {
    {EnvFunction::Modulate, "    currentColor.a *= texture%i.a; // GL_MODULATE\n",
     "    currentColor.rgb *= texture%i.rgb; // GL_MODULATE\n",
     "    currentColor *= texture%i; // GL_MODULATE\n"},
    {EnvFunction::Decal, "    currentColor.rgb = texture%i.rgb; // GL_DECAL\n",
     "    currentColor.rgb = texture%i.rgb; // GL_DECAL\n",
     "    currentColor.rgb += (texture%i.rgb - currentColor.rgb) * texture%i.a; // GL_DECAL\n"},
    {EnvFunction::Add,
     "    currentColor.a *= texture%i.a; // GL_ADD\n"
     "    currentColor = clamp(currentColor, 0.0, 1.0);\n\n",
     "    currentColor.rgb += texture%i.rgb; // GL_ADD\n"
     "    currentColor = clamp(currentColor, 0.0, 1.0);\n\n",
     "    currentColor.rgb += texture%i.rgb; // GL_ADD\n"
     "    currentColor.a *= texture%i.a;     // GL_ADD\n"
     "    currentColor = clamp(currentColor, 0.0, 1.0);\n\n"},
    {EnvFunction::Blend, "    currentColor.a *= texture%i.a; // GL_BLEND\n",
     "    currentColor.rgb += (gles_TexEnvColor[%i].rgb - currentColor.rgb) * texture%i.rgb; // "
     "GL_BLEND\n",
     "    currentColor = vec4(currentColor.rgb + (gles_TexEnvColor[%i].rgb - currentColor.rgb) * "
     "texture%i.rgb, currentColor.a * texture%i.a); // GL_BLEND\n"},
    {EnvFunction::Replace, "    currentColor.a = texture%i.a; // GL_REPLACE\n",
     "    currentColor.rgb = texture%i.rgb; // GL_REPLACE\n",
     "    currentColor = texture%i; // GL_REPLACE\n"},
};

// Indexed by AlphaTest.
constexpr const char* kAlphaTests[] = {
    "",
    "    discard;",
    "    if (!(currentColor.a  < gles_AlphaRef)) discard;\n\n",
    "    if (!(currentColor.a == gles_AlphaRef)) discard;\n\n",
    "    if (!(currentColor.a <= gles_AlphaRef)) discard;\n\n",
    "    if (!(currentColor.a  > gles_AlphaRef)) discard;\n\n",
    "    if (!(currentColor.a != gles_AlphaRef)) discard;\n\n",
    "    if (!(currentColor.a >= gles_AlphaRef)) discard;\n\n",
};

// The colour half of a combiner argument, indexed by Operand.
constexpr const char* kColorOperands[] = {
    "    arg%i = vec4(vec3(%s.a), ",
    "    arg%i = vec4(vec3(1.0 - %s.a), ",
    "    arg%i = vec4(%s.rgb, ",
    "    arg%i = vec4(1.0 - %s.rgb, ",
};

const char* text_for(const EnvironmentText& environment, FormatClass format) {
    if (format == FormatClass::Alpha) return environment.alpha_only;
    const bool has_alpha = is_one_of(format, FormatClass::LuminanceAlpha, FormatClass::Rgba);
    return has_alpha ? environment.color_and_alpha : environment.color_only;
}

const char* sampler_type(FormatClass format) {
    switch (format) {
    case FormatClass::Yuyv:
        return "sampler2DYUYV";
    case FormatClass::Uyvy:
        return "sampler2DUYVY";
    case FormatClass::Yv12:
        return "sampler2DYV12";
    case FormatClass::Nv21:
        return "sampler2DNV21";
    case FormatClass::Yuv422:
        return "sampler2DYUV422";
    default:
        return "sampler2D  ";
    }
}

const char* combine_expression(EnvFunction function) {
    switch (function) {
    case EnvFunction::CombineReplace:
        return "arg0";
    case EnvFunction::CombineModulate:
        return "(arg0 * arg1)";
    case EnvFunction::CombineAdd:
        return "(arg0 + arg1)";
    case EnvFunction::CombineAddSigned:
        return "(arg0 + arg1 - 0.5)";
    case EnvFunction::CombineInterpolate:
        return "(arg1 + arg2 * (arg0 - arg1))";
    case EnvFunction::CombineSubtract:
        return "(arg0 - arg1)";
    case EnvFunction::CombineDot3Rgb:
    case EnvFunction::CombineDot3Rgba:
        return "4.0*dot(arg0.rgb - 0.5, arg1.rgb - 0.5)";
    default:
        return "";
    }
}

int argument_count(EnvFunction function) {
    if (function == EnvFunction::CombineInterpolate) return 3;
    return function == EnvFunction::CombineReplace ? 1 : 2;
}

class FragmentShaderWriter : ShaderWriter {
public:
    explicit FragmentShaderWriter(es1_context& context) : ShaderWriter(context) {}

    const char* write() {
        directives();
        color_and_coordinates();
        uniforms_and_varyings();
        main_start();
        // Both units fetch first, since either combiner may read the other's texture.
        for_each_unit([&](int i) { fetch(i); });
        for_each_unit([&](int i) { environment(i); });
        put(kAlphaTests[static_cast<int>(transform.alpha_test)]);
        if (raster.clip_plane)
            put("    if     (!userClipNeg && userClipDotVeye < 0.0 ) discard;\n"
                "    else if (userClipNeg && userClipDotVeye >= 0.0) discard;\n");
        if (has_fog())
            put(ctx.fog.blend_in_shader ? "    currentColor.rgb = gles_FogColor + gles_FogFactor * "
                                          "(currentColor.rgb - gles_FogColor);\n\n"
                                        : "    gl_FogFactor = gles_FogFactor;\n");
        edge_coverage();
        put("    gl_FragColor = currentColor;\n}\n");
        return text();
    }

private:
    void directives() {
        put("\n");
        if (raster.flat) put("#pragma GL_TVX_flat_varying\n");
        if (has_fog() && !ctx.fog.blend_in_shader) put("#extension GL_TVX_fog_blend : require\n");
        if (raster.smooth_lines) put("#extension GL_TVX_line_coord : require\n");
        put("\n");
    }

    void color_and_coordinates() {
        if (!raster.varying_color)
            put("uniform mediump vec4        gles_FragColor;\n");
        else
            put(raster.flat ? "flat varying mediump vec4   gles_FragColor;\n"
                            : "varying mediump vec4        gles_FragColor;\n");
        if (raster.two_sided)
            put(raster.flat ? "flat varying mediump vec4   gles_FragColorBack;\n"
                            : "varying mediump vec4        gles_FragColorBack;\n");

        if (raster.packed_coordinates)
            return put(
                "varying mediump vec4        gles_TexCoordPacked;\n\n"
                "#define gles_TexCoord0 vec2(gles_TexCoordPacked.xy)\n"
                "#define gles_TexCoord1 vec2(gles_TexCoordPacked.zw)\n\n");
        for_each_unit([&](int i) {
            es1_text_appendf(ctx, "varying mediump vec4        gles_TexCoord%i;\n", i);
        });
    }

    void uniforms_and_varyings() {
        for_each_unit([&](int i) {
            const char* type =
                key.unit_bits[i].cube_map ? "samplerCube" : sampler_type(key.unit_env[i].format);
            es1_text_appendf(ctx, "uniform         %s gles_sampler%d;\n", type, i);
        });
        if (raster.clip_plane) put("uniform lowp    bool        userClipNeg;\n");
        if (has_fog()) put("uniform mediump vec3        gles_FogColor;\n");
        if (raster.smooth_lines) put("uniform mediump float       gles_LineWidth;\n");
        if (transform.alpha_test != AlphaTest::None)
            put("uniform mediump float       gles_AlphaRef;\n");
        put("uniform mediump vec4        gles_TexEnvColorScale[2];\n"
            "uniform mediump vec4        gles_TexEnvColor[2];\n\n"
            "mediump         vec4        currentColor;\n\n");
        if (raster.clip_plane) put("varying highp   float       userClipDotVeye;\n");
        if (raster.smooth_points) put("varying mediump float       aaInnerRing;\n");
        if (has_fog()) put("varying mediump float       gles_FogFactor;\n");
    }

    void main_start() {
        put("\nvoid main(void)\n"
            "{\n"
            "    mediump vec4  texture0;\n"
            "    mediump vec4  texture1;\n"
            "    mediump vec4  arg0;\n"
            "    mediump vec4  arg1;\n"
            "    mediump vec4  arg2;\n");
        if (raster.smooth_points || raster.smooth_lines)
            put("    mediump float dist;\n    mediump float coverage;\n");
        put("\n");
        if (raster.two_sided)
            put("    if (gl_FrontFacing)\n"
                "    {\n"
                "        currentColor = gles_FragColor;\n"
                "    }\n"
                "    else\n"
                "    {\n"
                "        currentColor = gles_FragColorBack;\n"
                "    }\n");
        else
            put("    currentColor = gles_FragColor;\n");
    }

    void fetch(int i) {
        const UnitBits& unit = key.unit_bits[i];
        const char* format = "    texture%i = texture2D(gles_sampler%i, gles_TexCoord%i.xy);\n";
        if (raster.coord_replace >> i & 1)
            format =
                unit.cube_map
                    ? "    texture%i = textureCube(gles_sampler%i, vec3(gl_PointCoord.xy, 0.0));\n"
                    : "    texture%i = texture2D(gles_sampler%i, gl_PointCoord.xy);\n";
        else if (unit.cube_map)
            format = "    texture%i = textureCube(gles_sampler%i, gles_TexCoord%i.xyz);\n";
        else if (unit.projective)
            format = "    texture%i = texture2DProj(gles_sampler%i, gles_TexCoord%i.xyzw);\n";
        es1_text_appendf(ctx, format, i, i, i);
    }

    void environment(int i) {
        const es1_unit_env_key& env = key.unit_env[i];
        if (env.function >= EnvFunction::CombineReplace) return combine(i);
        if (const EnvironmentText* row =
                find_row(kEnvironments, &EnvironmentText::mode, env.function))
            es1_text_appendf(ctx, text_for(*row, env.format), i, i, i);
    }

    void combine(int i) {
        const es1_unit_env_key& env = key.unit_env[i];
        put("    // GL_COMBINE\n");
        const int arguments =
            std::max(argument_count(env.function), argument_count(env.alpha_function));
        for (int k = 0; k < arguments; ++k) combine_argument(i, k);

        if (env.function == EnvFunction::CombineDot3Rgba || env.function == env.alpha_function) {
            es1_text_appendf(ctx, "    currentColor.rgba = vec4(%s);\n",
                             combine_expression(env.function));
        } else {
            es1_text_appendf(ctx, "    currentColor.rgb = vec3(%s);\n",
                             combine_expression(env.function));
            es1_text_appendf(ctx, "    currentColor.a = %s.a;\n",
                             combine_expression(env.alpha_function));
        }
        if (env.scaled)
            es1_text_appendf(ctx, "    currentColor.rgba *= gles_TexEnvColorScale[%i];\n", i);
        put("    currentColor = clamp(currentColor, 0.0, 1.0);\n\n");
    }

    void combine_argument(int i, int k) {
        const CombinerArgument rgb = key.unit_env[i].rgb[k];
        const CombinerArgument alpha = key.unit_env[i].alpha[k];
        const char* rgb_source = source_name(rgb.source, i);
        const bool same_source = rgb.source == alpha.source;
        if (same_source && rgb.operand == Operand::Color && alpha.operand == Operand::Alpha)
            return es1_text_appendf(ctx, "    arg%i = vec4(%s.rgba);\n", k, rgb_source);
        if (same_source && rgb.operand == Operand::OneMinusColor &&
            alpha.operand == Operand::OneMinusAlpha)
            return es1_text_appendf(ctx, "    arg%i = vec4(1.0 - %s.rgba);\n", k, rgb_source);
        es1_text_appendf(ctx, kColorOperands[static_cast<int>(rgb.operand)], k, rgb_source);
        es1_text_appendf(ctx, alpha.operand == Operand::Alpha ? "%s.a);\n" : "1.0 - %s.a);\n",
                         source_name(alpha.source, i));
    }

    const char* source_name(Source source, int unit) const {
        switch (source) {
        case Source::Texture:
            return texture_name(unit);
        case Source::Texture0:
            return texture_name(0);
        case Source::Texture1:
            return texture_name(1);
        case Source::Constant:
            return unit == 0 ? "gles_TexEnvColor[0]" : "gles_TexEnvColor[1]";
        case Source::Primary:
            return "gles_FragColor";
        case Source::Previous:
            return "currentColor";
        default:
            return "";
        }
    }

    // A disabled unit reads as white.
    const char* texture_name(int unit) const {
        if (!key.unit_bits[unit].enabled) return "vec4(1.0, 1.0, 1.0, 1.0)";
        return unit == 0 ? "texture0" : "texture1";
    }

    void edge_coverage() {
        if (raster.smooth_points)
            put("    dist = dot(gl_PointCoord.xy - vec2(0.5, 0.5), gl_PointCoord.xy - vec2(0.5, "
                "0.5));\n"
                "    coverage = (1.0 - smoothstep(aaInnerRing, 0.25, dist));\n"
                "    if (coverage == 0.0) discard;\n"
                "    currentColor.a *= coverage;\n");
        if (raster.smooth_lines)
            put("    dist = abs(gl_LineCoord.y - 0.5);\n"
                "    coverage = min( (0.5 - dist) * gles_LineWidth, 1.0);\n"
                "    currentColor.a *= coverage;\n");
    }
};

}  // namespace

const char* es1_generate_fragment_shader(es1_context& ctx) {
    return FragmentShaderWriter(ctx).write();
}

}  // namespace k17::es1
