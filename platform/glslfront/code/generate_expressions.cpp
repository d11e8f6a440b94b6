// Expressions: evaluation order, assignment, calls and computed indices.
#include <algorithm>

#include "code/generator.h"
#include "code/operations.h"

namespace k17::glsl {
namespace {

// An expression is one unit of compile-time work, and a large value one more for each this many
// components.
constexpr int kComponentsPerWorkUnit = 16;

Value whole_number(size_t number) { return Value::literal(static_cast<float>(number)); }

Values element_of(const Values& whole, size_t index, size_t element_size) {
    const std::span<const Value> element =
        std::span(whole).subspan(index * element_size, element_size);
    return {element.begin(), element.end()};
}

// `index` is a whole number within `candidates`.
Value pick(Emitter& emit, const Values& candidates, Value index, const Values& index_equals) {
    const auto is_uniform = [](Value value) { return value.kind == Value::Kind::Uniform; };
    if (std::ranges::all_of(candidates, is_uniform)) return emit.gather(candidates, index);
    Value picked = candidates[0];
    for (size_t i = 1; i < candidates.size(); ++i) {
        picked = emit.select(index_equals[i], candidates[i], picked);
    }
    return picked;
}

}  // namespace

// Like evaluate, but leaves cells unloaded: picking one element of a variable loads only that.
Values Generator::access(const Expression& expression) {
    const NestingGuard guard(nesting_, kMaxNesting, expression.at);
    emit_.charge(1 + expression.type.components() / kComponentsPerWorkUnit);
    const auto has_effects = [&](size_t operand) {
        return expression.operands[operand]->has_effects;
    };

    switch (expression.kind) {
    case ExpressionKind::Constant:
        return literals(expression.constant);
    case ExpressionKind::Variable:
        return bindings_.at(expression.variable);
    case ExpressionKind::Slice:
    case ExpressionKind::Swizzle: {
        const Values whole = access(*expression.operands[0]);
        return apply(emit_, expression, {&whole, 1});
    }
    case ExpressionKind::Index:
        return access_element(expression);
    case ExpressionKind::Assign:
    case ExpressionKind::PostAssign:
        return evaluate_assignment(expression);
    case ExpressionKind::Call:
        return evaluate_call(expression);
    case ExpressionKind::Conditional:
        if (has_effects(1) || has_effects(2)) return evaluate_branches(expression);
        return evaluate_operator(expression);
    default:
        if ((expression.op == Operator::And || expression.op == Operator::Or) && has_effects(1)) {
            return evaluate_short_circuit(expression);
        }
        return evaluate_operator(expression);
    }
}

Values Generator::evaluate_operator(const Expression& expression) {
    std::vector<Values> operands;
    operands.reserve(expression.operands.size());
    for (const Expression* operand : expression.operands) operands.push_back(evaluate(*operand));
    return apply(emit_, expression, operands);
}

Values Generator::evaluate_branches(const Expression& expression) {
    const Value condition = evaluate(*expression.operands[0])[0];
    const Place result = {{kTrue, new_cells(Values(expression.type.components(), kZero))}};
    where(condition, [&] { write(result, evaluate(*expression.operands[1])); });
    where(emit_.is_false(condition), [&] { write(result, evaluate(*expression.operands[2])); });
    return read(result);
}

Values Generator::evaluate_short_circuit(const Expression& expression) {
    const Value left = evaluate(*expression.operands[0])[0];
    const Value result = cells_.create(left);
    where(expression.op == Operator::And ? left : emit_.is_false(left),
          [&] { cells_.store(result, evaluate(*expression.operands[1])[0]); });
    return {cells_.load(result)};
}

Value Generator::clamped_index(const Expression& indexing) {
    const int last = indexing.operands[0]->type.element_count() - 1;
    return emit_.clamp(evaluate(*indexing.operands[1])[0], kZero, whole_number(last));
}

Values Generator::access_element(const Expression& expression) {
    const Values whole = access(*expression.operands[0]);
    const Value index = clamped_index(expression);
    const size_t size = expression.type.components();
    if (index.is_literal()) return element_of(whole, static_cast<size_t>(index.number()), size);

    Values candidates(whole.size() / size);
    Values index_equals;
    for (size_t i = 0; i < candidates.size(); ++i) {
        index_equals.push_back(emit_.op(Op::Equal, index, whole_number(i)));
    }
    Values element;
    for (size_t part = 0; part < size; ++part) {
        for (size_t i = 0; i < candidates.size(); ++i)
            candidates[i] = cells_.load(whole[i * size + part]);
        element.push_back(pick(emit_, candidates, index, index_equals));
    }
    return element;
}

Generator::Place Generator::locate(const Expression& expression) {
    if (expression.kind == ExpressionKind::Variable) return {{kTrue, access(expression)}};
    const NestingGuard guard(nesting_, kMaxNesting, expression.at);
    Place wholes = locate(*expression.operands[0]);
    if (expression.kind != ExpressionKind::Index) {
        for (Choice& choice : wholes) choice.cells = apply(emit_, expression, {&choice.cells, 1});
        return wholes;
    }

    const Value index = clamped_index(expression);
    const size_t size = expression.type.components();
    Place elements;
    for (const Choice& whole : wholes) {
        for (size_t i = 0; i < whole.cells.size() / size; ++i) {
            const Value when = emit_.both(whole.when, emit_.op(Op::Equal, index, whole_number(i)));
            if (when != kFalse) elements.push_back({when, element_of(whole.cells, i, size)});
        }
    }
    return elements;
}

Values Generator::read(const Place& place) {
    Values values = cells_.load(place[0].cells);
    for (const Choice& choice : std::span(place).subspan(1)) {
        for (size_t i = 0; i < values.size(); ++i) {
            values[i] = emit_.select(choice.when, cells_.load(choice.cells[i]), values[i]);
        }
    }
    return values;
}

void Generator::write(const Place& place, const Values& values) {
    for (const auto& [when, cells] : place) {
        for (size_t i = 0; i < cells.size(); ++i) {
            const Value cell = cells[i];
            cells_.store(
                cell, when == kTrue ? values[i] : emit_.select(when, values[i], cells_.load(cell)));
        }
    }
}

Values Generator::evaluate_assignment(const Expression& expression) {
    const Expression& target = *expression.operands[0];
    const Expression& source = *expression.operands[1];
    const Place place = locate(target);
    const Values operand = evaluate(source);
    const Values before = expression.op == Operator::None ? Values() : read(place);
    const Values after =
        apply_binary(emit_, expression.op, target.type, before, source.type, operand);
    write(place, after);
    return expression.kind == ExpressionKind::PostAssign ? before : after;
}

Values Generator::evaluate_call(const Expression& expression) {
    const std::vector<Variable*>& parameters = expression.function->parameters;
    std::vector<Values> arguments(parameters.size());
    std::vector<Place> outputs(parameters.size());
    for (size_t i = 0; i < parameters.size(); ++i) {
        const Expression& argument = *expression.operands[i];
        if (parameters[i]->direction == Direction::In) {
            arguments[i] = evaluate(argument);
            continue;
        }
        outputs[i] = locate(argument);
        arguments[i] = parameters[i]->direction == Direction::InOut
                           ? read(outputs[i])
                           : Values(argument.type.components(), kZero);
    }

    // Only now: an argument may itself call this function.
    for (size_t i = 0; i < parameters.size(); ++i) bind(*parameters[i], std::move(arguments[i]));
    Values result = run_function(*expression.function);
    for (size_t i = 0; i < parameters.size(); ++i) {
        if (!outputs[i].empty()) write(outputs[i], cells_.load(bindings_.at(parameters[i])));
    }
    return result;
}

}  // namespace k17::glsl
