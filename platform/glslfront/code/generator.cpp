// A stage's inputs and outputs, and the binding of variables.
#include "code/generator.h"

#include <numeric>

namespace k17::glsl {
namespace {

int first_port(Special special) {
    switch (special) {
    case Special::Position:
        return kPortPosition;
    case Special::PointSize:
        return kPortPointSize;
    case Special::FragCoord:
        return kPortFragCoord;
    case Special::FrontFacing:
        return kPortFrontFacing;
    case Special::PointCoord:
        return kPortPointCoord;
    case Special::LineCoord:
        return kPortLineCoord;
    case Special::FogFactor:
        return kPortFogFactor;
    default:  // gl_FragColor and gl_FragData
        return kPortColor;
    }
}

// The driver stores whatever float the application gave for a bool.
void normalise_bools(Emitter& emit, const Type& type, std::span<Value> values) {
    if (type.basic == Basic::Bool) {
        for (Value& value : values) value = emit.op(Op::NotEqual, value, kZero);
    }
    if (!type.structure) return;
    for (; !values.empty(); values = values.subspan(type.structure->components)) {
        for (const Field& field : type.structure->fields) {
            normalise_bools(emit, field.type,
                            values.subspan(field.offset, field.type.components()));
        }
    }
}

}  // namespace

Values Generator::new_cells(Values initial) {
    for (Value& value : initial) value = cells_.create(value);
    return initial;
}

void Generator::bind(const Variable& variable, Values initial) {
    emit_.charge(initial.size());
    bindings_[&variable] = variable.assigned ? new_cells(std::move(initial)) : std::move(initial);
}

std::vector<int> Generator::ports(const Variable& global) const {
    if (global.storage == Storage::Varying) return layout_.varying_ports.at(&global);
    std::vector<int> consecutive(global.type.components());
    std::iota(consecutive.begin(), consecutive.end(), first_port(global.special));
    return consecutive;
}

// The pipeline always takes a position and a colour, which are zero if the shader gives none.
bool Generator::is_output(const Variable& global) const {
    if (global.storage == Storage::Varying) {
        return emit_.stage() == Stage::Vertex && layout_.varying_ports.contains(&global);
    }
    if (global.special == Special::FragColor) return !shader_.find(Special::FragData)->assigned;
    return global.special == Special::Position ||
           (global.storage == Storage::Output && global.assigned);
}

Values Generator::initial_value(const Variable& global) {
    Values values;
    if (global.storage == Storage::Uniform) {
        values = layout_.uniforms.at(&global);
        normalise_bools(emit_, global.type, values);
    } else if (global.storage == Storage::Attribute) {
        for (int input : layout_.attribute_inputs.at(&global)) {
            const Values column = emit_.fetch_attribute(input);
            values.insert(values.end(), column.begin(), column.begin() + global.type.rows);
        }
    } else if (global.storage == Storage::Input ||
               (global.storage == Storage::Varying && emit_.stage() == Stage::Fragment)) {
        for (int port : ports(global)) values.push_back(emit_.input(port));
    } else if (global.value) {
        values = literals(global.value->constant);
    } else {
        const bool starts_at_one =
            global.special == Special::PointSize || global.special == Special::FogFactor;
        values.assign(global.type.components(), starts_at_one ? kOne : kZero);
    }
    return values;
}

Code Generator::generate() {
    for (const Variable* global : shader_.globals) {
        if (global->active || is_output(*global)) bind(*global, initial_value(*global));
    }
    with_exit([&] { run_function(*shader_.main); });
    for (const Variable* global : shader_.globals) {
        if (!is_output(*global)) continue;
        const Values values = cells_.load(bindings_.at(global));
        const std::vector<int> targets = ports(*global);
        for (size_t i = 0; i < values.size(); ++i) emit_.output(targets[i], values[i]);
    }
    return emit_.finish();
}

}  // namespace k17::glsl
