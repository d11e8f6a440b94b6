// Merges the stages' uniforms, gives them constant registers and sampler slots, and lists them for
// the driver.
#include <algorithm>

#include "gpu/program.h"
#include "link/linker.h"
#include "link/packing.h"

namespace k17::glsl {
namespace {

struct StageLimits {
    const char* name;
    int registers;
    int samplers;
};

enum { kVertex, kFragment, kStages };

constexpr StageLimits kLimits[kStages] = {
    {"vertex", GLSL_MAX_VERTEX_UNIFORM_VECTORS, GLSL_MAX_VERTEX_TEXTURE_UNITS},
    {"fragment", GLSL_MAX_FRAGMENT_UNIFORM_VECTORS, GLSL_MAX_FRAGMENT_TEXTURE_UNITS},
};
static_assert(kLimits[kVertex].samplers + kLimits[kFragment].samplers <=
              GLSL_MAX_COMBINED_TEXTURE_UNITS);
// The GPU has a register more than applications are promised, for gl_DepthRange.
static_assert(kLimits[kVertex].registers < gpu::kConstantRegisters &&
              kLimits[kFragment].registers < gpu::kConstantRegisters);

// What the application sees as one uniform: a variable or field that is not a structure.
struct Leaf {
    std::string name;
    Type type;
    std::array<const Variable*, kStages> owners{};  // null in a stage that does not use it
    std::array<glsl_constant_place, kStages> places;
    int first_slot = 0;  // of a sampler
};

[[noreturn]] void fail_too_many(const char* what, int stage) {
    fail(std::string("too many ") + what + " in the " + kLimits[stage].name + " shader");
}

// The two shaders have structures of their own, so these are compared by content.
bool same_type(const Type& a, const Type& b, bool compare_precisions) {
    if (!a.structure || !b.structure) return a == b;
    const auto same_field = [&](const Field& x, const Field& y) {
        return x.name == y.name && (!compare_precisions || x.precision == y.precision) &&
               same_type(x.type, y.type, compare_precisions);
    };
    return a.array_size == b.array_size && a.structure->name == b.structure->name &&
           std::ranges::equal(a.structure->fields, b.structure->fields, same_field);
}

void check_agreement(const Variable& a, const Variable& b) {
    if (!same_type(a.type, b.type, false)) {
        fail("uniform " + quote(a.name) + " has different types in the two shaders");
    }
    if (a.referenced && b.referenced &&
        (a.precision != b.precision || !same_type(a.type, b.type, true))) {
        fail("uniform " + quote(a.name) + " has different precisions in the two shaders");
    }
}

bool is_active_uniform(const Variable* global) {
    return global->storage == Storage::Uniform && global->special == Special::None &&
           global->active;
}

// Before flattening, so that huge arrays of structures are never listed.
void check_total_size(const Shader& shader, int stage) {
    int components = 0;
    for (const Variable* global : shader.globals) {
        if (is_active_uniform(global)) components += global->type.components();
    }
    if (components > kRowComponents * kLimits[stage].registers + kLimits[stage].samplers) {
        fail_too_many("uniforms", stage);
    }
}

std::string element_name(const std::string& array, int index) {
    return array + "[" + std::to_string(index) + "]";
}

// Appends in the order of the variable's components.
void flatten(const Leaf& whole, std::vector<Leaf>& leaves) {
    const Type& type = whole.type;
    if (!type.structure) {
        leaves.push_back(whole);
    } else if (type.is_array()) {
        for (int i = 0; i < type.array_size; ++i) {
            flatten({element_name(whole.name, i), type.element(), whole.owners}, leaves);
        }
    } else {
        for (const Field& field : type.structure->fields) {
            flatten({whole.name + "." + field.name, field.type, whole.owners}, leaves);
        }
    }
}

std::vector<Leaf> merge(const Shader& vertex, const Shader& fragment) {
    check_total_size(vertex, kVertex);
    check_total_size(fragment, kFragment);

    std::vector<Leaf> leaves;
    GlobalsByName fragment_only = globals_by_name(fragment, Storage::Uniform);
    for (const Variable* global : vertex.globals) {
        if (global->storage != Storage::Uniform) continue;
        const auto found = fragment_only.find(global->name);
        const Variable* twin = found == fragment_only.end() ? nullptr : found->second;
        if (twin) check_agreement(*global, *twin);
        if (!is_active_uniform(global)) continue;
        fragment_only.erase(global->name);
        flatten({global->name, global->type, {global, twin && twin->active ? twin : nullptr}},
                leaves);
    }
    for (const Variable* global : fragment.globals) {
        if (is_active_uniform(global) && fragment_only.contains(global->name)) {
            flatten({global->name, global->type, {nullptr, global}}, leaves);
        }
    }
    return leaves;
}

int element_count(const Leaf& leaf) { return std::max(leaf.type.array_size, 1); }

void assign_sampler_slots(std::vector<Leaf>& leaves) {
    int next_slot = 0;
    std::array<int, kStages> used{};
    for (Leaf& leaf : leaves) {
        if (!leaf.type.is_sampler()) continue;
        leaf.first_slot = next_slot;
        next_slot += element_count(leaf);
        for (int stage : {kVertex, kFragment}) {
            if (leaf.owners[stage]) used[stage] += element_count(leaf);
            if (used[stage] > kLimits[stage].samplers) fail_too_many("samplers", stage);
        }
    }
}

// Returns the number of registers used.
int assign_registers(std::vector<Leaf>& leaves, int stage) {
    std::vector<Leaf*> packed;
    std::vector<Type> types;
    for (Leaf& leaf : leaves) {
        if (!leaf.owners[stage] || leaf.type.is_sampler()) continue;
        packed.push_back(&leaf);
        types.push_back(leaf.type);
    }
    const std::optional<Packing> packing = pack(types, kLimits[stage].registers);
    if (!packing) fail_too_many("uniforms", stage);
    for (size_t i = 0; i < packed.size(); ++i) packed[i]->places[stage] = packing->places[i];
    return packing->rows;
}

void append_constants(Values& values, const Type& type, glsl_constant_place place) {
    for (int address : component_addresses(type, place))
        values.push_back({Value::Kind::Uniform, address});
}

void describe_to_stage(const std::vector<Leaf>& leaves, int stage, Layout& layout) {
    for (const Leaf& leaf : leaves) {
        if (!leaf.owners[stage]) continue;
        Values& values = layout.uniforms[leaf.owners[stage]];
        if (!leaf.type.is_sampler()) {
            append_constants(values, leaf.type, leaf.places[stage]);
            continue;
        }
        for (int i = 0; i < element_count(leaf); ++i) {
            values.push_back(Value::literal(static_cast<float>(leaf.first_slot + i)));
        }
    }
}

// Always fits: see the limits above.
glsl_depth_range_place place_depth_range(LinkedStage& stage, int first_free_register) {
    const Variable* depth_range = stage.shader.find(Special::DepthRange);
    if (!depth_range->active) return {};
    append_constants(stage.layout.uniforms[depth_range], vec(3), {first_free_register, 0});
    return {.reg = first_free_register};
}

glsl_constant_place element_place(const Leaf& leaf, int stage, int index) {
    glsl_constant_place place = leaf.places[stage];
    if (leaf.owners[stage]) place.reg += index * leaf.type.columns;
    return place;
}

// The members that sampler and location entries have in common.
template <class Entry>
Entry element_entry(const Leaf& leaf, int index) {
    Entry entry;
    entry.is_array = leaf.type.is_array();
    entry.name = entry.is_array ? element_name(leaf.name, index) : leaf.name;
    if (entry.is_array && index == 0) entry.second_name = leaf.name;
    entry.type = leaf.type.gl_type();
    entry.array_size = element_count(leaf);
    entry.array_index = index;
    return entry;
}

void list_sampler(const Leaf& leaf, glsl_linker_data& output) {
    for (int i = 0; i < element_count(leaf); ++i) {
        auto& sampler = output.samplers.emplace_back(element_entry<glsl_sampler>(leaf, i));
        sampler.used_by_vertex = leaf.owners[kVertex] != nullptr;
        sampler.used_by_fragment = leaf.owners[kFragment] != nullptr;
        sampler.hardware_slot = leaf.first_slot + i;
    }
}

void list_uniform(const Leaf& leaf, glsl_linker_data& output) {
    const int first_location = static_cast<int>(output.locations.size());
    for (int i = 0; i < element_count(leaf); ++i) {
        auto& location =
            output.locations.emplace_back(element_entry<glsl_uniform_location>(leaf, i));
        location.first_of_array = location.is_array && i == 0;
        location.vertex = element_place(leaf, kVertex, i);
        location.fragment = element_place(leaf, kFragment, i);
    }
    const glsl_uniform_location& first = output.locations[first_location];
    output.active_uniforms.push_back(
        {first.name, first.type, first.is_array, first.array_size, first_location});
}

}  // namespace

void link_uniforms(LinkedStage& vertex, LinkedStage& fragment, glsl_linker_data& output) {
    std::vector<Leaf> leaves = merge(vertex.shader, fragment.shader);
    assign_sampler_slots(leaves);
    output.vertex_depth_range = place_depth_range(vertex, assign_registers(leaves, kVertex));
    output.fragment_depth_range = place_depth_range(fragment, assign_registers(leaves, kFragment));
    output.has_depth_range =
        output.vertex_depth_range.reg >= 0 || output.fragment_depth_range.reg >= 0;
    describe_to_stage(leaves, kVertex, vertex.layout);
    describe_to_stage(leaves, kFragment, fragment.layout);
    for (const Leaf& leaf : leaves)
        (leaf.type.is_sampler() ? list_sampler : list_uniform)(leaf, output);
}

}  // namespace k17::glsl
