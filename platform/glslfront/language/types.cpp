// Sizes and names of types.
#include "language/types.h"

#include <algorithm>

namespace k17::glsl {
namespace {

constexpr NamedType kNamedTypes[] = {
    {"void", kVoid, 0},
    {"float", kFloat, 0x1406},
    {"vec2", vec(2), 0x8B50},
    {"vec3", vec(3), 0x8B51},
    {"vec4", vec(4), 0x8B52},
    {"int", kInt, 0x1404},
    {"ivec2", vector_of(Basic::Int, 2), 0x8B53},
    {"ivec3", vector_of(Basic::Int, 3), 0x8B54},
    {"ivec4", vector_of(Basic::Int, 4), 0x8B55},
    {"bool", kBool, 0x8B56},
    {"bvec2", vector_of(Basic::Bool, 2), 0x8B57},
    {"bvec3", vector_of(Basic::Bool, 3), 0x8B58},
    {"bvec4", vector_of(Basic::Bool, 4), 0x8B59},
    {"mat2", mat(2), 0x8B5A},
    {"mat3", mat(3), 0x8B5B},
    {"mat4", mat(4), 0x8B5C},
    {"sampler2D", {Basic::Sampler2D}, 0x8B5E},
    {"sampler3D", {Basic::Sampler3D}, 0x8B5F},
    {"samplerCube", {Basic::SamplerCube}, 0x8B60},
    {"sampler2DYUYV", {Basic::SamplerYuyv}, 0x8BCD},
    {"sampler2DUYVY", {Basic::SamplerUyvy}, 0x8BCE},
    {"sampler2DYV12", {Basic::SamplerYv12}, 0x8BCF},
    {"sampler2DNV21", {Basic::SamplerNv21}, 0x8BD0},
    {"sampler2DYUV422", {Basic::SamplerYuv422}, 0x8BD1},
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
