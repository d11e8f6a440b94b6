// The records of a context's global state.
#include "records.h"
#include "vertex_arrays.h"

namespace k17::trace::es2 {
namespace {

using gl::Payload;

enum Kind { Capability, Boolean, Integer, Float, Unanswered };

struct Field {
    Kind kind;
    GLenum pname;  // GL_NONE ends a group
    size_t count = 1;
};

constexpr size_t kMostFields = 15;  // of the stencil group

struct Group {
    uint32_t id;
    Field fields[kMostFields];
    // An indexed group has these in place of fields, and one record for each index below the limit.
    GLenum limit = GL_NONE;
    Payload (*read)(GLuint index) = nullptr;
};

Payload read_texture_unit(GLuint unit) {
    const GLenum active = kDriver.integer(GL_ACTIVE_TEXTURE);
    ygl2DrvAPI_glActiveTexture(GL_TEXTURE0 + unit);
    Payload payload;
    payload.add(unit, ygl2ToolsBoundTexture(GL_TEXTURE_2D),
                ygl2ToolsBoundTexture(GL_TEXTURE_CUBE_MAP), 0, 0);
    ygl2DrvAPI_glActiveTexture(active);
    return payload;
}

Payload read_vertex_attribute(GLuint index) {
    const AttribArray array(index);
    return Payload()
        .add(index, array.size, array.type)
        .query<GLfloat>(4, ygl2DrvAPI_glGetVertexAttribfv, index, GL_CURRENT_VERTEX_ATTRIB)
        .add(array.enabled, array.buffer, array.size, array.type, array.stride, array.normalized,
             array.pointer);
}

// In the order of a dump.
// clang-format off
constexpr Group kGroups[] = {
    {kEnables, {{Capability, GL_BLEND}, {Capability, GL_CULL_FACE}, {Capability, GL_DEPTH_TEST},
                {Capability, GL_DITHER}, {Capability, GL_POLYGON_OFFSET_FILL},
                {Capability, GL_SAMPLE_ALPHA_TO_COVERAGE}, {Capability, GL_SAMPLE_COVERAGE},
                {Capability, GL_SCISSOR_TEST}, {Capability, GL_STENCIL_TEST}}},
    {kLineWidth, {{Float, GL_LINE_WIDTH}}},
    {kPixelStorage, {{Integer, GL_UNPACK_ALIGNMENT}, {Integer, GL_PACK_ALIGNMENT}}},
    {kPolygonOffset, {{Float, GL_POLYGON_OFFSET_FACTOR}, {Float, GL_POLYGON_OFFSET_UNITS}}},
    {kFaceCulling, {{Integer, GL_CULL_FACE_MODE}, {Integer, GL_FRONT_FACE}}},
    {kBlending, {{Float, GL_BLEND_COLOR, 4},
                 {Integer, GL_BLEND_EQUATION_RGB}, {Integer, GL_BLEND_EQUATION_ALPHA},
                 {Integer, GL_BLEND_SRC_RGB}, {Integer, GL_BLEND_SRC_ALPHA},
                 {Integer, GL_BLEND_DST_RGB}, {Integer, GL_BLEND_DST_ALPHA}}},
    {kSampleCoverage, {{Float, GL_SAMPLE_COVERAGE_VALUE}, {Boolean, GL_SAMPLE_COVERAGE_INVERT}}},
    {kDepthState, {{Integer, GL_DEPTH_FUNC}, {Float, GL_DEPTH_RANGE, 2},
                   {Float, GL_DEPTH_CLEAR_VALUE}, {Boolean, GL_DEPTH_WRITEMASK}}},
    {kStencilState, {{Integer, GL_STENCIL_FUNC}, {Integer, GL_STENCIL_REF},
                     {Integer, GL_STENCIL_VALUE_MASK}, {Integer, GL_STENCIL_FAIL},
                     {Integer, GL_STENCIL_PASS_DEPTH_FAIL}, {Integer, GL_STENCIL_PASS_DEPTH_PASS},
                     {Integer, GL_STENCIL_WRITEMASK},
                     {Integer, GL_STENCIL_BACK_FUNC}, {Integer, GL_STENCIL_BACK_REF},
                     {Integer, GL_STENCIL_BACK_VALUE_MASK}, {Integer, GL_STENCIL_BACK_FAIL},
                     {Integer, GL_STENCIL_BACK_PASS_DEPTH_FAIL},
                     {Integer, GL_STENCIL_BACK_PASS_DEPTH_PASS},
                     {Unanswered, GL_STENCIL_BACK_WRITEMASK},
                     {Integer, GL_STENCIL_CLEAR_VALUE}}},
    {kColorState, {{Boolean, GL_COLOR_WRITEMASK, 4}, {Float, GL_COLOR_CLEAR_VALUE, 4}}},
    {kTextureUnit, {}, GL_MAX_TEXTURE_IMAGE_UNITS, read_texture_unit},
    {kActiveTexture, {{Integer, GL_ACTIVE_TEXTURE}}},
    {kBufferBindings, {{Integer, GL_ARRAY_BUFFER_BINDING},
                       {Integer, GL_ELEMENT_ARRAY_BUFFER_BINDING}}},
    {kRenderbufferBinding, {{Integer, GL_RENDERBUFFER_BINDING}}},
    {kFramebufferBinding, {{Integer, GL_FRAMEBUFFER_BINDING}}},
    {kCurrentProgram, {{Integer, GL_CURRENT_PROGRAM}}},
    {kViewport, {{Integer, GL_VIEWPORT, 4}}},
    {kScissorBox, {{Integer, GL_SCISSOR_BOX, 4}}},
    {kVertexAttribute, {}, GL_MAX_VERTEX_ATTRIBS, read_vertex_attribute},
    {kHints, {{Integer, GL_FRAGMENT_SHADER_DERIVATIVE_HINT_OES}, {Integer, GL_GENERATE_MIPMAP_HINT},
              {Integer, GL_TEXTURE_COMPRESSION_HINT}}},
};
// clang-format on

Payload& add_field(Payload& payload, const Field& field) {
    switch (field.kind) {
    case Capability:
        return payload.add(ygl2DrvAPI_glIsEnabled(field.pname));
    case Boolean:
        return payload.query<GLboolean>(field.count, ygl2DrvAPI_glGetBooleanv, field.pname);
    case Integer:
        return payload.query<GLint>(field.count, ygl2DrvAPI_glGetIntegerv, field.pname);
    case Float:
        return payload.query<GLfloat>(field.count, ygl2DrvAPI_glGetFloatv, field.pname);
    case Unanswered:
        break;
    }
    return payload.add_zeros(field.count);
}

Payload ygl2ToolsReadStateGroup(const Group& group, GLuint index) {
    if (group.read) return group.read(index);
    Payload payload;
    for (const Field& field : group.fields)
        if (field.pname != GL_NONE) add_field(payload, field);
    return payload;
}

}  // namespace

void ygl2ToolsDumpStateGroups(Ygl2ToolsInstance& tools) {
    for (const Group& group : kGroups) {
        const GLuint records = group.read ? kDriver.integer(group.limit) : 1;
        for (GLuint index = 0; index < records; ++index)
            tools.write(group.id, ygl2ToolsReadStateGroup(group, index).bytes());
    }
}

}  // namespace k17::trace::es2
