// Matches the stages' varyings and packs them into interpolators.
#include <algorithm>

#include "link/linker.h"
#include "link/packing.h"

namespace k17::glsl {
namespace {

struct Varying {
    const Variable* written;
    const Variable* read;
};

// "#pragma STDGL invariant(all)" makes the outputs invariant without declaring them so, and then
// the fragment shader need not say either.
bool invariance_matches(const Shader& vertex, const Variable& written, const Variable& read) {
    return written.invariant == read.invariant || (read.invariant && vertex.dialect.all_invariant);
}

void check_special_invariance(const Shader& vertex, const Shader& fragment) {
    constexpr std::pair<Special, Special> kDerived[] = {{Special::Position, Special::FragCoord},
                                                        {Special::PointSize, Special::PointCoord}};
    for (const auto& [source, derived] : kDerived) {
        const Variable& written = *vertex.find(source);
        const Variable& read = *fragment.find(derived);
        if (read.invariant && !invariance_matches(vertex, written, read)) {
            fail(quote(read.name) + " is invariant but " + quote(written.name) + " is not");
        }
    }
}

// The varyings that the fragment shader needs.
std::vector<Varying> match(const Shader& vertex, const Shader& fragment) {
    const GlobalsByName outputs = globals_by_name(vertex, Storage::Varying);
    std::vector<Varying> needed;
    for (const Variable* read : fragment.globals) {
        if (read->storage != Storage::Varying) continue;
        const std::string subject = "varying " + quote(read->name);
        const auto found = outputs.find(read->name);
        if (found == outputs.end()) {
            if (read->referenced) fail(subject + " is not declared in the vertex shader");
            continue;
        }
        const Variable* written = found->second;
        if (written->type != read->type) fail(subject + " has different types in the two shaders");
        if (written->flat != read->flat) fail(subject + " is flat in only one shader");
        if (!invariance_matches(vertex, *written, *read)) {
            fail(subject + " is invariant in only one shader");
        }
        if (read->active) needed.push_back({written, read});
    }
    return needed;
}

// Appends the interpolators for the varyings that are flat, or for those that are not.
void place(std::vector<Varying> varyings, bool flat, LinkedStage& vertex, LinkedStage& fragment,
           std::vector<glsl_slot>& slots) {
    std::erase_if(varyings, [&](const Varying& varying) { return varying.read->flat != flat; });
    std::vector<Type> types;
    for (const Varying& varying : varyings) types.push_back(varying.read->type);
    const int first_row = static_cast<int>(slots.size());
    const std::optional<Packing> packing = pack(types, GLSL_MAX_VARYING_VECTORS - first_row);
    if (!packing) fail("too many varyings");

    std::vector<int> widths(packing->rows, 1);
    for (size_t i = 0; i < varyings.size(); ++i) {
        std::vector<int> ports = component_addresses(types[i], packing->places[i]);
        for (int& port : ports) {
            const int row = port / kRowComponents;
            widths[row] = std::max(widths[row], port % kRowComponents + 1);
            port += kPortVaryings + kRowComponents * first_row;
        }
        vertex.layout.varying_ports[varyings[i].written] = ports;
        fragment.layout.varying_ports[varyings[i].read] = ports;
    }
    for (int width : widths) slots.push_back({.type = vec(width).gl_type(), .flat = flat});
}

}  // namespace

void link_varyings(LinkedStage& vertex, LinkedStage& fragment, glsl_linker_data& output) {
    check_special_invariance(vertex.shader, fragment.shader);
    const std::vector<Varying> varyings = match(vertex.shader, fragment.shader);
    for (bool flat : {false, true}) place(varyings, flat, vertex, fragment, output.slots);
}

}  // namespace k17::glsl
