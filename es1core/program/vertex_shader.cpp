// The vertex shader: transform, lighting, texture coordinates, fog factor and point size.
#include "program/generator.h"
#include "program/lighting_text.h"

namespace k17::es1 {
namespace {

constexpr char kCommonDeclarations[] =
    "#define gles_MaxTextures  2\n\n"
    "const float        invloge2 = 1.4426950408889634073599246810019;\n"
    "attribute vec4     gles_Vertex;\n"
    "attribute vec3     gles_Normal;\n"
    "attribute float    gles_PointSize;\n\n"
    "uniform mat4       gles_ModelViewMatrix;\n"
    "uniform mat4       gles_ProjectionMatrix;\n"
    "uniform mat3       gles_NormalMatrix;\n\n";

class VertexShaderWriter : ShaderWriter {
public:
    explicit VertexShaderWriter(es1_context& context) : ShaderWriter(context) {}

    const char* write() {
        if (raster.pass_through) {
            pass_through_shader();
            return text();
        }
        declarations();
        if (transform.lighting) {
            light_functions();
            lighting_function();
        }
        if (has_fog()) fog_function();
        transform.palette ? palette_functions() : transform_functions();
        generation_functions();
        put("void main(void)\n{\n");
        main_body();
        put("}\n");
        return text();
    }

private:
    void pass_through_shader() {
        put("#pragma GL_TVX_flat_varying\n"
            "#define gles_MaxTextures 2\n\n"
            "attribute vec4 gles_Vertex;\n"
            "attribute vec4 gles_Color;\n"
            "attribute vec4 gles_MultiTexCoord0;\n"
            "attribute vec4 gles_MultiTexCoord1;\n\n");
        put("varying vec4   gles_TexCoord0;\nvarying vec4   gles_TexCoord1;\n\n");
        if (raster.varying_color) color_varyings();
        alpha_factor_uniform();
        put("void main(void)\n{\n");
        if (raster.varying_color) copy_color();
        for_each_unit([&](int i) {
            es1_text_appendf(ctx, "    gles_TexCoord%i = gles_MultiTexCoord%i;\n", i, i);
        });
        put("\n    gl_Position = gles_Vertex;\n}\n\n");
    }

    void color_varyings() {
        put(raster.flat ? "flat varying vec4  gles_FragColor;\n"
                        : "varying vec4       gles_FragColor;\n");
        if (!raster.two_sided) return;
        put(raster.flat ? "flat varying vec4  gles_FragColorBack;\n"
                        : "varying vec4       gles_FragColorBack;\n");
    }

    void alpha_factor_uniform() {
        if (transform.alpha_factor) put("uniform float      gles_alphaFactor;\n");
    }

    void declarations() {
        if (raster.flat) put("#pragma GL_TVX_flat_varying\n\n");
        if (has_lights())
            es1_text_appendf(ctx, "#define gles_MaxLights    %i\n", transform.light_count);
        put(kCommonDeclarations);
        put(transform.transform_kind == kScaleTranslateTransform
                ? "uniform vec4       gles_ModelViewProjectionMatrix[2];\n"
                : "uniform mat4       gles_ModelViewProjectionMatrix;\n");
        if (raster.varying_color) {
            put("attribute vec4     gles_Color;\n");
            color_varyings();
        }
        alpha_factor_uniform();
        if (ctx.points.attenuated) point_attenuation_declarations();
        if (transform.lighting) put(kLightingDeclarations);
        if (has_lights()) put(kLightDeclarations);
        texture_declarations();
        put("\n");
        if (raster.clip_plane)
            put("\n// variables used when user clip plane is enabled\n"
                "uniform vec4       userClipPlaneEye;\n"
                "varying float      userClipDotVeye;\n\n");
        if (transform.palette) palette_declarations();
        if (has_fog()) fog_declarations();
        if (raster.smooth_points) put("varying float      aaInnerRing;");
    }

    void palette_declarations() {
        es1_text_appendf(
            ctx,
            "mat4               MPmodelView_tmp;        // Temporary matrix for mpalette\n"
            "attribute vec4     mpalette_weight;\n"
            "attribute vec4     mpalette_index;         // indices to palette for vertex (has "
            "to be float)\n"
            "uniform mat4       MV_palette[%i];         // ModelView\n"
            "uniform mat3       MVI_palette[%i];        // ModelViewInverse (Normal "
            "Matrix)\n\n",
            kPaletteMatrices, kPaletteMatrices);
    }

    void fog_declarations() {
        if (transform.fog_coordinate) put("uniform float      gles_FogCoord;\n");
        put("varying float      gles_FogFactor;\n"
            "uniform float      gles_FogEnd;\n"
            "uniform float      gles_FogInvRange;\n"
            "uniform float      gles_FogDensity;\n");
    }

    void point_attenuation_declarations() {
        put("uniform vec3       gles_PointDistanceAttenuation;\n"
            "uniform float      gles_PointMinSize;\n"
            "uniform float      gles_PointMaxSize;\n");
    }

    void texture_declarations() {
        for_each_unit([&](int i) {
            es1_text_appendf(ctx, "attribute vec4     gles_MultiTexCoord%i;\n", i);
            if (!raster.packed_coordinates)
                es1_text_appendf(ctx, "varying vec4       gles_TexCoord%i;\n", i);
            const TextureMatrixKind kind = key.unit_bits[i].matrix_kind;
            if (kind == TextureMatrixKind::Scale)
                es1_text_appendf(ctx, "uniform vec4       gles_Texture%iMatrix;\n", i);
            else if (kind != TextureMatrixKind::Identity)
                es1_text_appendf(ctx, "uniform mat4       gles_Texture%iMatrix;\n", i);
        });
        if (raster.packed_coordinates)
            put("varying vec4       gles_TexCoordPacked;\n"
                "vec4               gles_TexCoord0;\n"
                "vec4               gles_TexCoord1;\n\n");
    }

    // One function for each type of light in use.
    void light_functions() {
        const bool specular = !transform.no_specular;
        if (ctx.lighting.directional) {
            put("void processDirectionalLight(vec4 ambient, vec4 diffuse, vec4 specular, vec3 vp0, "
                "vec3 vp1, in vec3 normal)\n"
                "{\n");
            if (specular)
                put("    Specular += specular * pow(clamp(dot(normal, vp1), 0.0, 1.0), "
                    "gles_Material.shininess);\n");
            put("    AmbientDiffuse += ambient + diffuse * max(0.0, dot(normal, vp0));\n"
                "}\n\n");
        }
        if (ctx.lighting.point) {
            put(kPointLightStart);
            if (specular) put(kPointLightSpecular);
            put(kPositionalLightEnd);
        }
        if (ctx.lighting.spot) {
            put(kSpotLightStart);
            if (specular) put(kSpotLightSpecular);
            put(kPositionalLightEnd);
        }
    }

    void lighting_function() {
        put("vec4 flight(in vec3 normal, in vec4 ecPosition)\n{\n");
        if (ctx.lighting.point || ctx.lighting.spot)
            put("    vec3 ecPosition3 = (vec3(ecPosition)) / ecPosition.w;\n");
        put("    // clear the light intensity accumulators\n    AmbientDiffuse = vec4(0.0);\n");
        put(transform.no_specular ? "\n" : "    Specular = vec4(0.0);\n\n");
        ctx.lighting.for_each_enabled(
            [&](int slot, const es1_light& light) { light_call(light.type, slot); });

        put(has_lights() ? "\n    vec4 color = (gles_LightModelProduct.sceneColor + AmbientDiffuse)"
                         : "\n    vec4 color = gles_LightModelProduct.sceneColor");
        put(raster.color_material ? " * gles_Color + gles_Material.emission;\n" : ";\n");
        if (has_lights() && !transform.no_specular) put("    color += Specular;\n");
        put(transform.alpha_factor ? "    color = clamp(color, 0.0, 1.0);\n"
                                     "    return vec4(color.rgb, color.a * gles_alphaFactor);\n"
                                     "}\n\n"
                                   : "    return clamp(color, 0.0, 1.0);\n}\n\n");
    }

    void light_call(LightType type, int n) {
        switch (type) {
        case LightType::Directional:
            return es1_text_appendf(
                ctx,
                "    processDirectionalLight(gles_LSambient[%i], gles_LSdiffuse[%i], "
                "gles_LSspecular[%i], gles_LSposition0[%i], gles_LSposition1[%i], normal);\n",
                n, n, n, n, n);
        case LightType::Point:
            return es1_text_appendf(ctx,
                                    "    processPointLight(gles_LSambient[%i], gles_LSdiffuse[%i], "
                                    "gles_LSspecular[%i], gles_LSposition[%i], gles_LSpacked1[%i], "
                                    "normal, ecPosition3);\n",
                                    n, n, n, n, n);
        case LightType::Spot:
            return es1_text_appendf(
                ctx,
                "    processSpotLight(gles_LSambient[%i], gles_LSdiffuse[%i], gles_LSspecular[%i], "
                "gles_LSposition[%i], gles_LSspotDirection[%i], gles_LSpacked0[%i], "
                "gles_LSpacked1[%i], normal, ecPosition3);\n",
                n, n, n, n, n, n, n);
        case LightType::None:
            return;
        }
    }

    void fog_function() {
        put("\nvoid apply_fog(in float z)\n{\n");
        if (raster.fog == FogMode::Linear)
            put("    gles_FogFactor = clamp((gles_FogEnd - z) * gles_FogInvRange, 0.0, 1.0);\n");
        else if (raster.fog == FogMode::Exp)
            put("    gles_FogFactor = clamp(exp2(-gles_FogDensity * z * invloge2), 0.0, 1.0);\n");
        else
            put("    gles_FogFactor = clamp(exp2(-gles_FogDensity * z * gles_FogDensity * z * "
                "invloge2), 0.0, 1.0);\n");
        put("}\n");
    }

    void palette_functions() {
        const int last = ctx.arrays.matrix_index.size - 1;
        put("vec4 ftransform_to_eyecoord(void)\n"
            "{\n"
            "    return MPmodelView_tmp * gles_Vertex;\n"
            "}\n\n"
            "vec4 es_ftransform(void)\n"
            "{\n"
            "    return gles_ProjectionMatrix * (MPmodelView_tmp * gles_Vertex);\n"
            "}\n\n");
        put("void cons_mpalette(void)\n{\n    MPmodelView_tmp =\n");
        for (int i = 0; i <= last; ++i)
            es1_text_appendf(
                ctx, "        mpalette_weight[%i] * MV_palette[int(mpalette_index[%i])] %s\n", i, i,
                i < last ? "+" : ";");
        put("}\n\n");
        put("vec3 fnormal(vec3 v)\n{\n    vec3 normal = (\n");
        for (int i = 0; i <= last; ++i)
            es1_text_appendf(
                ctx, "        mpalette_weight[%i] * MVI_palette[int(mpalette_index[%i])]%s\n", i, i,
                i < last ? " + " : ") * v;");
        normal_function_end();
    }

    void transform_functions() {
        put("vec4 ftransform_to_eyecoord(void)\n"
            "{\n"
            "    return gles_ModelViewMatrix * gles_Vertex;\n"
            "}\n\n"
            "vec4 es_ftransform(void)\n"
            "{\n");
        if (transform.transform_kind == kScaleTranslateTransform)
            put("    /* scale + translation */\n"
                "    return gles_Vertex * "
                "gles_ModelViewProjectionMatrix[0]+gles_ModelViewProjectionMatrix[1];\n");
        else if (transform.transform_kind == kGeneralTransform)
            put("    return gles_Vertex * gles_ModelViewProjectionMatrix;\n");
        else
            transform_by_rows(transform.transform_kind);
        put("}\n\n");
        put("vec3 fnormal(vec3 v)\n{\n");
        put(transform.lights_in_object_space() ? "    vec3 normal = v;\n"
                                               : "    vec3 normal = gles_NormalMatrix * v;\n");
        normal_function_end();
    }

    // The rows after the first `rows` are the identity's, and pass their component through.
    void transform_by_rows(int rows) {
        put("    return vec4(");
        for (int i = 0; i < 4; ++i) {
            if (i < rows)
                es1_text_appendf(ctx, "dot(gles_ModelViewProjectionMatrix[%i],gles_Vertex)", i);
            else
                es1_text_appendf(ctx, "gles_Vertex.%c", "xyzw"[i]);
            put(i < 3 ? ",\n                " : ");\n");
        }
    }

    void normal_function_end() {
        put(transform.normalize ? "    return normalize(normal);\n}\n\n"
                                : "    return normal;\n}\n\n");
    }

    void generation_functions() {
        if (generates(Generation::NormalMap))
            put("vec4 ftexgen_normal(in vec3 normal)\n"
                "{\n"
                "    return vec4(normal, 1.0);\n"
                "}\n\n");
        if (generates(Generation::ReflectionMap))
            put("vec4 ftexgen_reflection(in vec3 normal, in vec4 ecPosition)\n"
                "{\n"
                "    vec3 ecPosition3 = (vec3(ecPosition)) / ecPosition.w;\n"
                "    vec3 reflection = reflect(normalize(ecPosition3), normal);\n"
                "    return vec4(reflection, 1.0);\n"
                "}\n\n");
    }

    void main_body() {
        if (transform.palette) put("    cons_mpalette();\n");
        if (transform.needs_eye_position)
            put("    vec4  ecPosition = ftransform_to_eyecoord();\n"
                "    vec3  transformedNormal = fnormal(gles_Normal);\n");
        if (transform.lighting) {
            if (raster.two_sided)
                put("\n    // calculate back-facing frag color\n"
                    "    vec3  transformedNormalBack = fnormal(-gles_Normal);\n"
                    "    gles_FragColorBack = flight(transformedNormalBack, ecPosition);\n\n");
            put("    gles_FragColor = flight(transformedNormal, ecPosition);\n");
        } else if (raster.varying_color) {
            copy_color();
        }
        if (raster.clip_plane) put("    userClipDotVeye = dot(userClipPlaneEye, ecPosition);\n");
        for_each_unit([&](int i) { texture_coordinate(i); });
        put("\n    gl_Position = es_ftransform();\n");
        if (has_fog()) fog_factor();
        if (raster.points) point_size();
        if (raster.packed_coordinates)
            put("    gles_TexCoordPacked.xy = gles_TexCoord0.xy;\n"
                "    gles_TexCoordPacked.zw = gles_TexCoord1.xy;\n");
    }

    void copy_color() {
        put(transform.alpha_factor
                ? "    vec4 temp = clamp(gles_Color, 0.0, 1.0);\n"
                  "    gles_FragColor = vec4(temp.rgb, temp.a * gles_alphaFactor);\n"
                : "    gles_FragColor = clamp(gles_Color, 0.0, 1.0);\n");
    }

    void texture_coordinate(int i) {
        const UnitBits& unit = key.unit_bits[i];
        const char* source = i == 0 ? "gles_MultiTexCoord0" : "gles_MultiTexCoord1";
        if (unit.generation == Generation::NormalMap) source = "ftexgen_normal(transformedNormal)";
        if (unit.generation == Generation::ReflectionMap)
            source = "ftexgen_reflection(transformedNormal, ecPosition)";
        if (unit.matrix_kind == TextureMatrixKind::Identity)
            es1_text_appendf(ctx, "    gles_TexCoord%i = %s;\n", i, source);
        else
            es1_text_appendf(ctx, "    gles_TexCoord%i = gles_Texture%iMatrix * %s;\n", i, i,
                             source);
    }

    void fog_factor() {
        if (transform.fog_coordinate)
            put("    float fogz = gles_FogCoord;\n");
        else if (transform.needs_eye_position)
            put("    float fogz = abs(ecPosition.z);\n");
        else
            put("    float fogz = abs(gles_ModelViewMatrix[0].z*gles_Vertex.x + "
                "gles_ModelViewMatrix[1].z*gles_Vertex.y + gles_ModelViewMatrix[2].z*gles_Vertex.z "
                "+ gles_ModelViewMatrix[3].z*gles_Vertex.w);\n");
        put("    apply_fog(fogz);\n");
    }

    void point_size() {
        if (ctx.points.attenuated)
            put("    float d = length(vec3(ecPosition) / ecPosition.w);\n"
                "    float pda = sqrt(gles_PointDistanceAttenuation[0] +\n"
                "                     gles_PointDistanceAttenuation[1] * d +\n"
                "                     gles_PointDistanceAttenuation[2] * d * d);\n"
                "    float pointSize = clamp(gles_PointSize / pda, gles_PointMinSize, "
                "gles_PointMaxSize);\n");
        else
            put("    float pointSize = gles_PointSize;\n");
        if (raster.smooth_points)
            put("    gl_PointSize = pointSize + 1.0;\n"
                "    aaInnerRing  = (pointSize - 1.0) / (2.0 * (pointSize + 1.0));\n"
                "    aaInnerRing  *= aaInnerRing;\n");
        else
            put("    gl_PointSize = pointSize;\n");
    }

    bool has_lights() const { return transform.lighting && transform.light_count != 0; }

    bool generates(Generation mode) const {
        return std::ranges::any_of(key.unit_bits, [mode](const UnitBits& unit) {
            return unit.enabled && unit.generation == mode;
        });
    }
};

}  // namespace

const char* es1_generate_vertex_shader(es1_context& ctx) { return VertexShaderWriter(ctx).write(); }

}  // namespace k17::es1
