// Compiles and links generated shaders through es2core, and looks up their inputs.
#include "program/program.h"

#include <cstdio>

#include "program/generator.h"

namespace k17::es1 {
namespace {

GLuint compile(GLenum type, const char* text) {
    const GLuint shader = gl2.glCreateShader(type);
    if (shader == 0) return 0;
    gl2.glShaderSource(shader, 1, &text, nullptr);
    gl2.glCompileShader(shader);
    return shader;
}

// The two texts share one buffer, so each is compiled before the next is written.
BuildResult build(es1_context& ctx, es1_program_entry& entry) {
    const char* text = es1_generate_vertex_shader(ctx);
    if (!text) return BuildResult::OutOfMemory;
    entry.vertex_shader = compile(GL_VERTEX_SHADER, text);
    text = es1_generate_fragment_shader(ctx);
    if (!text) return BuildResult::OutOfMemory;
    entry.fragment_shader = compile(GL_FRAGMENT_SHADER, text);
    if (entry.vertex_shader == 0 || entry.fragment_shader == 0) return BuildResult::NoObjects;

    entry.program = gl2.glCreateProgram();
    if (entry.program == 0) return BuildResult::NoObjects;
    gl2.glBindAttribLocation(entry.program, 0, "gles_Vertex");
    gl2.glAttachShader(entry.program, entry.fragment_shader);
    gl2.glAttachShader(entry.program, entry.vertex_shader);
    gl2.glLinkProgram(entry.program);
    GLint linked = GL_FALSE;
    gl2.glGetProgramiv(entry.program, GL_LINK_STATUS, &linked);
    return linked ? BuildResult::Linked : BuildResult::LinkFailed;
}

class Locator {
public:
    explicit Locator(GLuint program) : program_(program) {}

    GLint attribute(const char* name) const { return gl2.glGetAttribLocation(program_, name); }
    GLint uniform(const char* name) const { return gl2.glGetUniformLocation(program_, name); }

    GLint uniform(const char* format, int number) const {
        char name[1024];
        std::snprintf(name, sizeof name, format, number);
        return uniform(name);
    }

private:
    GLuint program_;
};

void locate_palette(const Locator& find, ProgramLocations& at) {
    at.weight = find.attribute("mpalette_weight");
    at.matrix_index = find.attribute("mpalette_index");
    at.palette = find.uniform("MV_palette");
    at.normal_palette = find.uniform("MVI_palette");
}

void locate_lighting(const es1_context& ctx, const Locator& find, ProgramLocations& at) {
    at.emission = find.uniform("gles_Material.emission");
    at.shininess = find.uniform("gles_Material.shininess");
    at.scene_color = find.uniform("gles_LightModelProduct.sceneColor");
    ctx.lighting.for_each_enabled([&](int slot, const es1_light&) {
        at.lights[slot] = {
            .position = find.uniform("gles_LSposition[%i]", slot),
            .ambient = find.uniform("gles_LSambient[%i]", slot),
            .diffuse = find.uniform("gles_LSdiffuse[%i]", slot),
            .specular = find.uniform("gles_LSspecular[%i]", slot),
            .spot_direction = find.uniform("gles_LSspotDirection[%i]", slot),
            .spot = find.uniform("gles_LSpacked0[%i]", slot),
            .attenuation = find.uniform("gles_LSpacked1[%i]", slot),
            .direction = find.uniform("gles_LSposition0[%i]", slot),
            .half_vector = find.uniform("gles_LSposition1[%i]", slot),
        };
    });
}

void locate_transform(const es1_state_key& key, const Locator& find, ProgramLocations& at) {
    at.modelview_projection = find.uniform("gles_ModelViewProjectionMatrix");
    at.modelview = find.uniform("gles_ModelViewMatrix");
    at.projection = find.uniform("gles_ProjectionMatrix");
    at.normal_matrix = find.uniform("gles_NormalMatrix");
    if (!key.raster_bits.clip_plane) return;
    at.clip_plane = find.uniform("userClipPlaneEye");
    at.clip_negated = find.uniform("userClipNeg");
}

void locate_textures(const es1_state_key& key, const Locator& find, ProgramLocations& at) {
    for (int unit = 0; unit < kTextureUnits; ++unit) {
        if (!key.unit_bits[unit].enabled) continue;
        at.sampler[unit] = find.uniform("gles_sampler%i", unit);
        if (key.unit_bits[unit].matrix_kind != TextureMatrixKind::Identity)
            at.texture_matrix[unit] = find.uniform("gles_Texture%iMatrix", unit);
    }
    at.env_color = find.uniform("gles_TexEnvColor");
    at.env_scale = find.uniform("gles_TexEnvColorScale");
}

void locate_fog(const FogState& fog, const Locator& find, ProgramLocations& at) {
    at.fog_end = find.uniform("gles_FogEnd");
    at.fog_inverse_range = find.uniform("gles_FogInvRange");
    at.fog_density = find.uniform("gles_FogDensity");
    if (fog.source == GL_FOG_COORDINATE) at.fog_coordinate = find.uniform("gles_FogCoord");
    if (fog.blend_in_shader) at.fog_color = find.uniform("gles_FogColor");
}

void locate_point_attenuation(const Locator& find, ProgramLocations& at) {
    at.point_attenuation = find.uniform("gles_PointDistanceAttenuation");
    at.point_min_size = find.uniform("gles_PointMinSize");
    at.point_max_size = find.uniform("gles_PointMaxSize");
}

void locate_vertex_inputs(const es1_state_key& key, const Locator& find, ProgramLocations& at) {
    at.vertex = find.attribute("gles_Vertex");
    at.normal = find.attribute("gles_Normal");
    at.point_size = find.attribute("gles_PointSize");
    at.texcoord[0] = find.attribute("gles_MultiTexCoord0");
    at.texcoord[1] = find.attribute("gles_MultiTexCoord1");
    at.color = key.raster_bits.varying_color ? find.attribute("gles_Color")
                                             : find.uniform("gles_FragColor");
}

}  // namespace

void es1_build_program(es1_context& ctx, es1_program_entry& entry, const es1_state_key& key) {
    entry = {.key = key};
    entry.result = build(ctx, entry);
    if (entry.result == BuildResult::OutOfMemory) delete_program_objects(entry);
}

void es1_bind_program_locations(const es1_context& ctx, es1_program_entry& entry) {
    const es1_state_key& key = ctx.key;
    const Locator find(entry.program);
    ProgramLocations& at = entry.locations = {};
    if (key.transform_bits.palette) locate_palette(find, at);
    if (key.transform_bits.lighting) locate_lighting(ctx, find, at);
    locate_transform(key, find, at);
    at.alpha_reference = find.uniform("gles_AlphaRef");
    if (key.any_unit_enabled()) locate_textures(key, find, at);
    if (key.transform_bits.alpha_factor) at.alpha_factor = find.uniform("gles_alphaFactor");
    if (ctx.fog.enabled) locate_fog(ctx.fog, find, at);
    if (ctx.points.attenuated) locate_point_attenuation(find, at);
    if (key.raster_bits.smooth_lines) at.line_width = find.uniform("gles_LineWidth");
    locate_vertex_inputs(key, find, at);
}

void delete_program_objects(es1_program_entry& entry) {
    if (entry.program) {
        gl2.glDetachShader(entry.program, entry.fragment_shader);
        gl2.glDetachShader(entry.program, entry.vertex_shader);
    }
    if (entry.fragment_shader) gl2.glDeleteShader(std::exchange(entry.fragment_shader, 0));
    if (entry.vertex_shader) gl2.glDeleteShader(std::exchange(entry.vertex_shader, 0));
    if (entry.program) gl2.glDeleteProgram(std::exchange(entry.program, 0));
}

}  // namespace k17::es1
