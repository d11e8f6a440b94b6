// A program's attributes: binding them, giving them locations at link time, and querying them.
#include <numeric>

#include "program/link.h"

namespace k17::es2 {
namespace {

AttributeBinding* find_binding(const es2_program& program, std::string_view name) {
    for (AttributeBinding& binding : program.bindings)
        if (name == binding.name) return &binding;
    return nullptr;
}

// The locations that an attribute occupies: one, or one per column of a matrix.
uint64_t span_of(const glsl_attribute& attribute, int32_t location) {
    return ((uint64_t{1} << attribute.location_count) - 1) << location;
}

// Locations run from 0 to `count` - 1.
struct Placement {
    es2_program& program;
    int32_t count;
};

bool place(Placement to, const glsl_attribute& attribute, size_t index, int32_t location) {
    es2_program& program = to.program;
    if (location + attribute.location_count > to.count) return false;
    program.locations[index] = location;
    program.location_mask |= static_cast<uint32_t>(span_of(attribute, location));
    return true;
}

bool place_bound_attributes(Placement to, std::span<const glsl_attribute> attributes) {
    for (size_t i = 0; i < attributes.size(); ++i) {
        if (attributes[i].hidden) continue;
        const AttributeBinding* binding = find_binding(to.program, attributes[i].name);
        if (binding && !place(to, attributes[i], i, binding->index)) return false;
    }
    return true;
}

// Each takes the lowest locations that are free; a matrix's hidden columns follow their owner.
bool place_other_attributes(Placement to, std::span<const glsl_attribute> attributes) {
    es2_program& program = to.program;
    for (size_t i = 0; i < attributes.size(); ++i) {
        const glsl_attribute& attribute = attributes[i];
        if (attribute.hidden) {
            program.locations[i] = program.locations[attribute.owner] + attribute.column;
        } else if (program.locations[i] == kNoLocation) {
            int32_t location = 0;
            while (program.location_mask & span_of(attribute, location)) ++location;
            if (!place(to, attribute, i, location)) return false;
        }
    }
    return true;
}

// Streams are attached in the order of their locations, without gaps; attributes that share a
// location follow one another in list order.
void build_fetch_order(es2_program& program, size_t attribute_count) {
    OsVector<int32_t>& order = program.fetch_order;
    std::ranges::fill(order, kNoLocation);
    std::iota(order.begin(), order.begin() + attribute_count, 0);
    std::ranges::stable_sort(order.begin(), order.begin() + attribute_count, std::less{},
                             [&](int32_t attribute) { return program.locations[attribute]; });
    program.stream_count = static_cast<int32_t>(attribute_count);
}

}  // namespace

bool bind_attribute(es2_program& program, std::string_view name, int32_t index) {
    if (AttributeBinding* binding = find_binding(program, name)) {
        binding->index = index;
        return true;
    }
    Text copy = duplicate_text(name);
    if (!copy || !program.bindings.push_back({nullptr, index})) return fail(GL_OUT_OF_MEMORY);
    program.bindings.end()[-1].name = copy.release();
    return true;
}

bool assign_attribute_locations(es2_program& program, const glsl_linker_data& linked,
                                int32_t location_count) {
    const std::vector<glsl_attribute>& attributes = linked.attributes;
    std::ranges::fill(program.locations, kNoLocation);
    program.location_mask = 0;
    program.stream_count = 0;
    if (attributes.size() > program.locations.size() ||
        !place_bound_attributes({program, location_count}, attributes) ||
        !place_other_attributes({program, location_count}, attributes)) {
        copy_text("The attributes do not fit into the available locations.\n", kInfoLogSize,
                  program.info_log);
        return false;
    }
    build_fetch_order(program, attributes.size());

    size_t longest = 0;
    for (const glsl_attribute& attribute : attributes)
        if (!attribute.hidden) longest = std::max(longest, attribute.name.size());
    program.longest_attribute_name = static_cast<int32_t>(longest);
    return true;
}

K17_API void ygl2DrvAPI_glBindAttribLocation(GLuint program_name, GLuint index,
                                             const GLchar* name) {
    const es2_context* ctx = entry_context();
    if (!ctx) return;
    const SharedObjectsLock shared(*ctx->shared);
    es2_program* program = find_program(*ctx, program_name);
    if (!program) return;
    if (index >= static_cast<GLuint>(ctx->limits.vertex_attributes) || !name)
        return es2_set_error(GL_INVALID_VALUE);
    if (std::string_view(name).starts_with("gl_")) return es2_set_error(GL_INVALID_OPERATION);
    bind_attribute(*program, name, static_cast<int32_t>(index));
}

K17_API GLint ygl2DrvAPI_glGetAttribLocation(GLuint program_name, const GLchar* name) {
    const es2_context* ctx = current_context();
    if (!ctx) return kNoLocation;
    const SharedObjectsLock shared(*ctx->shared);
    if (ctx->infinitely_fast()) return 1;
    const es2_program* program = find_linked_program(*ctx, program_name);
    if (!program || !name) return kNoLocation;
    const std::vector<glsl_attribute>& attributes = program->linked->attributes;
    for (size_t i = 0; i < attributes.size(); ++i)
        if (!attributes[i].hidden && attributes[i].name == name) return program->locations[i];
    return kNoLocation;
}

K17_API void ygl2DrvAPI_glGetActiveAttrib(GLuint program_name, GLuint index, GLsizei bufSize,
                                          GLsizei* length, GLint* size, GLenum* type,
                                          GLchar* name) {
    const es2_context* ctx = current_context();
    if (!ctx) return;
    const SharedObjectsLock shared(*ctx->shared);
    if (ctx->infinitely_fast()) return store(length, 0);
    const es2_program* program = find_program(*ctx, program_name);
    if (!program) return;
    if (bufSize < 0 || !program->is_linked() || index >= program->linked->attributes.size())
        return es2_set_error(GL_INVALID_VALUE);
    const glsl_attribute& attribute = program->linked->attributes[index];
    if (attribute.hidden) return es2_set_error(GL_INVALID_VALUE);

    store(length, copy_text(attribute.name, bufSize, name));
    store(size, 1);
    store(type, attribute.type);
}

}  // namespace k17::es2
