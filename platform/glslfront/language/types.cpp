// Sizes and names of types.
#include "language/types.h"

#include <GLES2/gl2ext.h>

#include <algorithm>

namespace k17::glsl {
namespace {

constexpr NamedType kNamedTypes[] = {
    {"void", kVoid, 0},  // has no enumerant
    {"float", kFloat, GL_FLOAT},
    {"vec2", vec(2), GL_FLOAT_VEC2},
    {"vec3", vec(3), GL_FLOAT_VEC3},
    {"vec4", vec(4), GL_FLOAT_VEC4},
    {"int", kInt, GL_INT},
    {"ivec2", vector_of(Basic::Int, 2), GL_INT_VEC2},
    {"ivec3", vector_of(Basic::Int, 3), GL_INT_VEC3},
    {"ivec4", vector_of(Basic::Int, 4), GL_INT_VEC4},
    {"bool", kBool, GL_BOOL},
    {"bvec2", vector_of(Basic::Bool, 2), GL_BOOL_VEC2},
    {"bvec3", vector_of(Basic::Bool, 3), GL_BOOL_VEC3},
    {"bvec4", vector_of(Basic::Bool, 4), GL_BOOL_VEC4},
    {"mat2", mat(2), GL_FLOAT_MAT2},
    {"mat3", mat(3), GL_FLOAT_MAT3},
    {"mat4", mat(4), GL_FLOAT_MAT4},
    {"sampler2D", {Basic::Sampler2D}, GL_SAMPLER_2D},
    {"sampler3D", {Basic::Sampler3D}, GL_SAMPLER_3D_OES},
    {"samplerCube", {Basic::SamplerCube}, GL_SAMPLER_CUBE},
    {"sampler2DYUYV", {Basic::SamplerYuyv}, GL_SAMPLER_2D_YUYV_TVX},
    {"sampler2DUYVY", {Basic::SamplerUyvy}, GL_SAMPLER_2D_UYVY_TVX},
    {"sampler2DYV12", {Basic::SamplerYv12}, GL_SAMPLER_2D_YUV_420_3PLANE_TVX},
    {"sampler2DNV21", {Basic::SamplerNv21}, GL_SAMPLER_2D_YUV_420_2PLANE_TVX},
    {"sampler2DYUV422", {Basic::SamplerYuv422}, GL_SAMPLER_2D_YUV_422_2PLANE_TVX},
};

const NamedType& describe(const Type& type) {
    return *std::ranges::find(kNamedTypes, type.without_array(), &NamedType::type);
}

}  // namespace

std::span<const NamedType> named_types() { return kNamedTypes; }

bool Type::contains_array() const { return is_array() || (structure && structure->contains_array); }

bool Type::contains_sampler() const {
    return is_sampler() || (structure && structure->contains_sampler);
}

int Type::components() const {
    if (basic == Basic::Void) return 0;
    return (structure ? structure->components : rows * columns) * std::max(array_size, 1);
}

Type Type::element() const {
    if (is_array()) return {basic, rows, columns, 0, structure};
    return vector_of(basic, columns > 1 ? rows : 1);
}

std::string Type::name() const {
    std::string text = structure ? "struct " + structure->name : std::string(describe(*this).name);
    if (is_array()) text.append("[").append(std::to_string(array_size)).append("]");
    return text;
}

uint32_t Type::gl_type() const { return describe(*this).gl_type; }

void Structure::add(std::string_view field_name, const Type& type, Precision precision) {
    fields.push_back({std::string(field_name), type, precision, components});
    components += type.components();
    if (type.structure) depth = std::max(depth, type.structure->depth + 1);
    contains_array |= type.contains_array();
    contains_sampler |= type.contains_sampler();
}

const Field* Structure::find(std::string_view field_name) const {
    const auto found = std::ranges::find(fields, field_name, &Field::name);
    return found == fields.end() ? nullptr : &*found;
}

}  // namespace k17::glsl
