// The steps of a link, and the attribute list.
#include "link/linker.h"

#include "code/finishing.h"
#include "code/interpreter.h"
#include "language/call_graph.h"

namespace k17::glsl {
namespace {

static_assert(GLSL_MAX_VERTEX_INPUTS <= gpu::kMaxVertexInputs);

void link_attributes(LinkedStage& vertex, glsl_linker_data& output) {
    std::vector<const Variable*> active;
    for (const Variable* global : vertex.shader.globals) {
        if (global->storage == Storage::Attribute && global->active) active.push_back(global);
    }
    const auto add_column = [&](int owner, int column) {
        const Variable* attribute = active[owner];
        vertex.layout.attribute_inputs[attribute].push_back(
            static_cast<int>(output.attributes.size()));
        output.attributes.push_back({.name = attribute->name,
                                     .type = attribute->type.gl_type(),
                                     .owner = owner,
                                     .column = column,
                                     .hidden = column > 0,
                                     .location_count = attribute->type.columns});
    };
    for (int owner = 0; owner < std::ssize(active); ++owner) add_column(owner, 0);
    for (int owner = 0; owner < std::ssize(active); ++owner) {
        for (int column = 1; column < active[owner]->type.columns; ++column)
            add_column(owner, column);
    }
    if (output.attributes.size() > GLSL_MAX_VERTEX_INPUTS) fail("too many attributes");
}

Code generate(const LinkedStage& stage) {
    Code code = Generator(stage.shader, stage.layout).generate();
    remove_dead_code(code);
    allocate_registers(code);
    resolve_jumps(code);
    return code;
}

}  // namespace

GlobalsByName globals_by_name(const Shader& shader, Storage storage) {
    GlobalsByName found;
    for (const Variable* global : shader.globals) {
        if (global->storage == storage && global->special == Special::None)
            found[global->name] = global;
    }
    return found;
}

void link(const Shader& vertex_shader, const Shader& fragment_shader, glsl_linker_data& output) {
    check_definitions(vertex_shader);
    check_definitions(fragment_shader);
    LinkedStage vertex{vertex_shader};
    LinkedStage fragment{fragment_shader};
    link_attributes(vertex, output);
    link_varyings(vertex, fragment, output);
    link_uniforms(vertex, fragment, output);
    output.vertex_program = make_vertex_program(generate(vertex));
    output.fragment_program = make_fragment_program(generate(fragment));
}

}  // namespace k17::glsl
