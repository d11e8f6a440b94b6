// Name lookup, and the variables and types that every shader starts with.
#include "language/scopes.h"

#include "glslfront.h"

namespace k17::glsl {
namespace {

struct SpecialVariable {
    std::string_view name;
    Stage stage;
    Storage storage;
    Type type;
    Special special;
    Extension extension = Extension::None;
};

constexpr int kDrawBuffers = 1;
constexpr Type kFragDataType = {.basic = Basic::Float, .rows = 4, .array_size = kDrawBuffers};

constexpr SpecialVariable kSpecialVariables[] = {
    {"gl_Position", Stage::Vertex, Storage::Output, vec(4), Special::Position},
    {"gl_PointSize", Stage::Vertex, Storage::Output, kFloat, Special::PointSize},
    {"gl_FragCoord", Stage::Fragment, Storage::Input, vec(4), Special::FragCoord},
    {"gl_FrontFacing", Stage::Fragment, Storage::Input, kBool, Special::FrontFacing},
    {"gl_PointCoord", Stage::Fragment, Storage::Input, vec(2), Special::PointCoord},
    {"gl_LineCoord", Stage::Fragment, Storage::Input, vec(2), Special::LineCoord,
     Extension::LineCoord},
    {"gl_FragColor", Stage::Fragment, Storage::Output, vec(4), Special::FragColor},
    {"gl_FragData", Stage::Fragment, Storage::Output, kFragDataType, Special::FragData},
    {"gl_FogFactor", Stage::Fragment, Storage::Output, kFloat, Special::FogFactor,
     Extension::FogBlend},
};

constexpr std::pair<std::string_view, int> kLimits[] = {
    {"gl_MaxVertexAttribs", GLSL_MAX_VERTEX_ATTRIBS},
    {"gl_MaxVertexUniformVectors", GLSL_MAX_VERTEX_UNIFORM_VECTORS},
    {"gl_MaxVaryingVectors", GLSL_MAX_VARYING_VECTORS},
    {"gl_MaxVertexTextureImageUnits", GLSL_MAX_VERTEX_TEXTURE_UNITS},
    {"gl_MaxCombinedTextureImageUnits", GLSL_MAX_COMBINED_TEXTURE_UNITS},
    {"gl_MaxTextureImageUnits", GLSL_MAX_FRAGMENT_TEXTURE_UNITS},
    {"gl_MaxFragmentUniformVectors", GLSL_MAX_FRAGMENT_UNIFORM_VECTORS},
    {"gl_MaxDrawBuffers", kDrawBuffers},
};

[[noreturn]] void fail_redeclared(std::string_view name, Location at) {
    fail(at, quote(name) + " is already declared in this scope");
}

}  // namespace

Scopes::Scopes(Shader& shader) : scopes_(kPredeclaredScope + 1) {
    predeclare_variables(shader);
    for (const NamedType& named : named_types()) {
        if (named.type.is_sampler()) default_precision(named.type.basic) = Precision::Low;
        // Not keywords, so that a shader written for another driver may use the names as it likes.
        if (named.type.is_yuv_sampler()) declare(named.name, {.type = named.type}, {});
    }
    const bool vertex = shader.dialect.stage == Stage::Vertex;
    default_precision(Basic::Float) = vertex ? Precision::High : Precision::None;
    default_precision(Basic::Int) = vertex ? Precision::High : Precision::Medium;
    open();
}

void Scopes::predeclare(Shader& shader, Variable variable) {
    Variable& added = shader.variables.emplace_back(std::move(variable));
    added.global = true;
    shader.globals.push_back(&added);
    declare(added.name, {.variable = &added}, {});
}

void Scopes::predeclare_variables(Shader& shader) {
    for (const SpecialVariable& row : kSpecialVariables) {
        if (row.stage != shader.dialect.stage || !shader.dialect.has(row.extension)) continue;
        predeclare(shader, {.name = std::string(row.name),
                            .type = row.type,
                            .storage = row.storage,
                            .special = row.special,
                            .extension = row.extension});
    }
    for (const auto& [name, limit] : kLimits) {
        shader.expressions.push_back({.type = kInt, .constant = {static_cast<float>(limit)}});
        predeclare(shader, {.name = std::string(name),
                            .type = kInt,
                            .storage = Storage::Const,
                            .value = &shader.expressions.back()});
    }

    Structure& depth_range = shader.structures.emplace_back();
    depth_range.name = "gl_DepthRangeParameters";
    for (const char* field : {"near", "far", "diff"})
        depth_range.add(field, kFloat, Precision::High);
    declare(depth_range.name, {.type = depth_range.type()}, {});
    predeclare(shader, {.name = "gl_DepthRange",
                        .type = depth_range.type(),
                        .storage = Storage::Uniform,
                        .special = Special::DepthRange});
}

const Symbol* Scopes::find(std::string_view name) const {
    for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope) {
        const auto found = scope->symbols.find(name);
        if (found != scope->symbols.end()) return &found->second;
    }
    return nullptr;
}

void Scopes::declare(std::string_view name, Symbol symbol, Location at) {
    if (!scopes_.back().symbols.try_emplace(name, std::move(symbol)).second) {
        fail_redeclared(name, at);
    }
}

std::vector<Function*>& Scopes::overloads(std::string_view name, Location at) {
    Symbol& symbol = scopes_[kGlobalScope].symbols[name];
    if (symbol.variable || symbol.is_type()) fail_redeclared(name, at);
    return symbol.overloads;
}

}  // namespace k17::glsl
