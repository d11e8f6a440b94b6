// The layout of each state group. A unit or plane that the driver lacks gets fixed values, and the
// driver is not asked about it.
#include "state_groups.h"

#include "arrays.h"

namespace k17::trace::es1 {
namespace {

constexpr uint32_t kLights = 8;
constexpr uint32_t kClipPlanes = 8;
constexpr uint32_t kPaletteMatrices = 32;
constexpr uint32_t kListedUnits = 16;  // in the groups that hold all units at once
constexpr int kMatrixSide = 4;
constexpr size_t kPlaneWords = 4;  // the coefficients of its equation

enum class MatrixKind : uint32_t { Modelview, Projection, Texture, Palette };

// A state variable and the number of its values.
struct Variable {
    Variable(GLenum pname, size_t values = 1) : name(pname), count(values) {}

    GLenum name;
    size_t count;
};

// A group's payload in the making.
struct Words : gl::Payload {
    using Variables = std::initializer_list<Variable>;

    // Asks get(arguments..., name, T*) for each variable.
    template <typename T, typename Get, typename... Arguments>
    Words& ask(Variables variables, Get get, Arguments... arguments) {
        for (const auto [name, count] : variables) query<T>(count, get, arguments..., name);
        return *this;
    }
    Words& integers(Variables names) { return ask<GLint>(names, driver().glGetIntegerv); }
    Words& floats(Variables names) { return ask<GLfloat>(names, driver().glGetFloatv); }
    Words& enables(std::initializer_list<GLenum> capabilities) {
        for (const GLenum capability : capabilities) add(driver().glIsEnabled(capability));
        return *this;
    }

    uint32_t index = 0;  // the unit, light, plane or palette entry
};

void read_enables(Words& words) {
    constexpr size_t kReservedEnables = 3;
    words.enables({GL_ALPHA_FACTOR_KYX, GL_ALPHA_TEST, GL_BLEND, GL_CLIP_PLANE0})
        .add_zeros(kReservedEnables);
    words.enables(
        {GL_COLOR_LOGIC_OP, GL_COLOR_MATERIAL, GL_CULL_FACE, GL_DEPTH_TEST, GL_DITHER, GL_FOG});
    for (GLenum light = GL_LIGHT0; light < GL_LIGHT0 + kLights; ++light) words.enables({light});
    words.enables({GL_LIGHTING, GL_LINE_SMOOTH, GL_MATRIX_PALETTE_OES, GL_MULTISAMPLE, GL_NORMALIZE,
                   GL_POINT_SMOOTH, GL_POINT_SPRITE_OES, GL_POLYGON_OFFSET_FILL, GL_RESCALE_NORMAL,
                   GL_SAMPLE_ALPHA_TO_COVERAGE, GL_SAMPLE_ALPHA_TO_ONE, GL_SAMPLE_COVERAGE,
                   GL_SCISSOR_TEST, GL_STENCIL_TEST});

    const uint32_t units = texture_units();
    for (const GLenum kind : {GL_TEXTURE_GEN_STR_OES, GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP_OES}) {
        for (uint32_t unit = 0; unit < units; ++unit) {
            const auto selected = ScopedUnit::active(unit);
            words.enables({kind});
        }
        words.add_zeros(kListedUnits - units);
    }
}

void read_current_values(Words& words) {
    words.floats({{GL_CURRENT_COLOR, 4}, {GL_CURRENT_NORMAL, 3}});
    const uint32_t units = texture_units();
    for (uint32_t unit = 0; unit < units; ++unit) {
        const auto selected = ScopedUnit::active(unit);
        words.floats({{GL_CURRENT_TEXTURE_COORDS, 4}});
    }
    for (uint32_t unit = units; unit < kListedUnits; ++unit) words.add(0.0f, 0.0f, 0.0f, 1.0f);
    words.floats({GL_POINT_SIZE});
}

template <StateGroup kGroup>
void read_array(Words& words) {
    const auto [buffer, enabled, size, type, stride, pointer] = query_array(kGroup, words.index);
    words.add(words.index, buffer, enabled, size, type, stride, pointer);
}

template <MatrixKind kKind, GLenum kName>
void read_matrix(Words& words) {
    words.add(kKind, words.index, 0);
    words.floats({{kName, kMatrixSide * kMatrixSide}});
}

void read_texture_matrix(Words& words) {
    if (words.index < texture_units()) {
        const auto selected = ScopedUnit::active(words.index);
        return read_matrix<MatrixKind::Texture, GL_TEXTURE_MATRIX>(words);
    }
    words.add(MatrixKind::Texture, words.index, 0);
    for (int column = 0; column < kMatrixSide; ++column)
        for (int row = 0; row < kMatrixSide; ++row) words.add(row == column ? 1.0f : 0.0f);
}

void read_matrix_stacks(Words& words) {
    words.integers({GL_MATRIX_MODE, GL_MODELVIEW_STACK_DEPTH, GL_PROJECTION_STACK_DEPTH,
                    GL_TEXTURE_STACK_DEPTH});
}

void read_point_parameters(Words& words) {
    words.floats({GL_POINT_SIZE_MIN, GL_POINT_SIZE_MAX, GL_POINT_FADE_THRESHOLD_SIZE});
    words.floats({{GL_POINT_DISTANCE_ATTENUATION, 3}});
}

void read_light_model(Words& words) {
    uint32_t enabled_lights = 0;
    for (uint32_t light = 0; light < kLights; ++light)
        enabled_lights += driver().glIsEnabled(GL_LIGHT0 + light) != GL_FALSE;
    words.floats({{GL_LIGHT_MODEL_AMBIENT, 4}}).integers({GL_LIGHT_MODEL_TWO_SIDE});
    words.add(enabled_lights);
    words.integers({GL_SHADE_MODEL});
}

void read_material(Words& words) {
    words.ask<GLfloat>(
        {{GL_AMBIENT, 4}, {GL_DIFFUSE, 4}, {GL_SPECULAR, 4}, {GL_EMISSION, 4}, GL_SHININESS},
        driver().glGetMaterialfv, GL_FRONT);
}

void read_light(Words& words) {
    const auto ask = [&](Words::Variables names) {
        words.ask<GLfloat>(names, driver().glGetLightfv, GL_LIGHT0 + words.index);
    };
    words.add(words.index);
    ask({{GL_AMBIENT, 4}, {GL_DIFFUSE, 4}, {GL_SPECULAR, 4}, {GL_POSITION, 4}});
    ask({{GL_SPOT_DIRECTION, 3}});
    words.add_zeros(1);
    ask({GL_SPOT_EXPONENT, GL_SPOT_CUTOFF, GL_CONSTANT_ATTENUATION, GL_LINEAR_ATTENUATION,
         GL_QUADRATIC_ATTENUATION});
}

void read_fog(Words& words) {
    words.integers({GL_FOG_MODE});
    words.floats({GL_FOG_DENSITY, GL_FOG_START, GL_FOG_END, {GL_FOG_COLOR, 4}}).add_zeros(2);
}

void read_clip_plane(Words& words) {
    words.add(words.index);
    if (words.index < static_cast<uint32_t>(queries().integer(GL_MAX_CLIP_PLANES)))
        words.query<GLfloat>(kPlaneWords, driver().glGetClipPlanef, GL_CLIP_PLANE0 + words.index);
    else
        words.add_zeros(kPlaneWords);
}

void read_alpha_test(Words& words) {
    words.integers({GL_ALPHA_TEST_FUNC}).floats({GL_ALPHA_TEST_REF, GL_ALPHA_FACTOR_VALUE_KYX});
}

void read_blending(Words& words) {
    words.floats({{GL_BLEND_COLOR, 4}});
    words.integers({GL_BLEND_EQUATION, GL_BLEND_EQUATION_ALPHA, GL_BLEND_SRC_RGB,
                    GL_BLEND_SRC_ALPHA, GL_BLEND_DST_RGB, GL_BLEND_DST_ALPHA});
}

void read_depth(Words& words) {
    words.integers({GL_DEPTH_FUNC}).floats({{GL_DEPTH_RANGE, 2}, GL_DEPTH_CLEAR_VALUE});
    words.integers({GL_DEPTH_WRITEMASK});
}

void read_stencil(Words& words) {
    words.integers({GL_STENCIL_FUNC, GL_STENCIL_REF, GL_STENCIL_VALUE_MASK, GL_STENCIL_FAIL,
                    GL_STENCIL_PASS_DEPTH_FAIL, GL_STENCIL_PASS_DEPTH_PASS, GL_STENCIL_CLEAR_VALUE,
                    GL_STENCIL_WRITEMASK});
}

void read_color(Words& words) {
    words.integers({{GL_COLOR_WRITEMASK, 4}}).floats({{GL_COLOR_CLEAR_VALUE, 4}});
}

void read_texture_environment(Words& words) {
    constexpr size_t kWordsOfUnit = 25;
    words.add(words.index);
    if (words.index >= texture_units()) {
        words.add_zeros(kWordsOfUnit);
        return;
    }
    const auto selected = ScopedUnit::active(words.index);
    const DriverTable& gl = driver();
    words.integers({GL_TEXTURE_BINDING_2D, GL_TEXTURE_BINDING_CUBE_MAP_OES})
        .ask<GLint>({GL_TEXTURE_ENV_MODE}, gl.glGetTexEnviv, GL_TEXTURE_ENV)
        .ask<GLfloat>({{GL_TEXTURE_ENV_COLOR, 4}}, gl.glGetTexEnvfv, GL_TEXTURE_ENV)
        .ask<GLint>({GL_COMBINE_RGB, GL_COMBINE_ALPHA, GL_SRC0_RGB, GL_SRC1_RGB, GL_SRC2_RGB,
                     GL_SRC0_ALPHA, GL_SRC1_ALPHA, GL_SRC2_ALPHA, GL_OPERAND0_RGB, GL_OPERAND1_RGB,
                     GL_OPERAND2_RGB, GL_OPERAND0_ALPHA, GL_OPERAND1_ALPHA, GL_OPERAND2_ALPHA},
                    gl.glGetTexEnviv, GL_TEXTURE_ENV)
        .ask<GLfloat>({GL_RGB_SCALE, GL_ALPHA_SCALE}, gl.glGetTexEnvfv, GL_TEXTURE_ENV)
        .ask<GLint>({GL_COORD_REPLACE_OES}, gl.glGetTexEnviv, GL_POINT_SPRITE_OES)
        .add_zeros(1);
}

// For the groups of single values.
template <GLenum... kNames>
void read_integers(Words& words) {
    words.integers({kNames...});
}

template <GLenum... kNames>
void read_floats(Words& words) {
    words.floats({kNames...});
}

template <GLenum kName>
void read_rectangle(Words& words) {
    words.integers({{kName, 4}});
}

struct Group {
    StateGroup id;
    void (*read)(Words& words);
    uint32_t indexes = 1;
};

// In the order of a snapshot.
constexpr Group kGroups[] = {
    {kEnables, read_enables},
    {kCurrentValues, read_current_values},
    {kVertexArray, read_array<kVertexArray>},
    {kColorArray, read_array<kColorArray>},
    {kNormalArray, read_array<kNormalArray>},
    {kTexCoordArray, read_array<kTexCoordArray>, kTextureUnits},
    {kPointSizeArray, read_array<kPointSizeArray>},
    {kMatrixIndexArray, read_array<kMatrixIndexArray>},
    {kWeightArray, read_array<kWeightArray>},
    {kModelviewMatrix, read_matrix<MatrixKind::Modelview, GL_MODELVIEW_MATRIX>},
    {kProjectionMatrix, read_matrix<MatrixKind::Projection, GL_PROJECTION_MATRIX>},
    {kTextureMatrix, read_texture_matrix, kTextureUnits},
    // No query names an entry of the palette, so all get the same answer.
    {kPaletteMatrix, read_matrix<MatrixKind::Palette, GL_MATRIX_PALETTE_OES>, kPaletteMatrices},
    {kMatrixStacks, read_matrix_stacks},
    {kPointParameters, read_point_parameters},
    {kLineWidth, read_floats<GL_LINE_WIDTH>},
    {kLightModel, read_light_model},
    {kMaterial, read_material},
    {kLight, read_light, kLights},
    {kFog, read_fog},
    {kPolygonOffset, read_floats<GL_POLYGON_OFFSET_FACTOR, GL_POLYGON_OFFSET_UNITS>},
    {kCulling, read_integers<GL_CULL_FACE_MODE, GL_FRONT_FACE>},
    {kViewport, read_rectangle<GL_VIEWPORT>},
    {kClipPlane, read_clip_plane, kClipPlanes},
    {kScissorBox, read_rectangle<GL_SCISSOR_BOX>},
    {kAlphaTest, read_alpha_test},
    {kBlending, read_blending},
    {kLogicOp, read_integers<GL_LOGIC_OP_MODE>},
    {kSampleCoverage, read_integers<GL_SAMPLE_COVERAGE_VALUE, GL_SAMPLE_COVERAGE_INVERT>},
    {kDepth, read_depth},
    {kStencil, read_stencil},
    {kColor, read_color},
    {kPixelStore, read_integers<GL_PACK_ALIGNMENT, GL_UNPACK_ALIGNMENT>},
    {kTextureEnvironment, read_texture_environment, kTextureUnits},
    {kActiveUnits, read_integers<GL_ACTIVE_TEXTURE, GL_CLIENT_ACTIVE_TEXTURE>},
    {kBufferBindings, read_integers<GL_ARRAY_BUFFER_BINDING, GL_ELEMENT_ARRAY_BUFFER_BINDING>},
    {kRenderbufferBinding, read_integers<GL_RENDERBUFFER_BINDING_OES>},
    {kFramebufferBinding, read_integers<GL_FRAMEBUFFER_BINDING_OES>},
    {kError, [](Words& words) { words.add(driver().glGetError()); }},
};

Words yglToolsQueryStateGroup(const Group& group, uint32_t index) {
    Words words;
    words.index = index;
    group.read(words);
    return words;
}

}  // namespace

void yglToolsLogStateSnapshot(const YglToolsInstance& tools) {
    for (const Group& group : kGroups)
        for (uint32_t index = 0; index < group.indexes; ++index)
            tools.write(group.id, yglToolsQueryStateGroup(group, index).bytes());
}

}  // namespace k17::trace::es1
