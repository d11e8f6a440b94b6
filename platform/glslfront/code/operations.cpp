// Operators, constructors and selections, component by component.
#include "code/operations.h"

#include "language/builtins.h"

namespace k17::glsl {
namespace {

Values componentwise(Emitter& emit, Op op, const Values& left, const Values& right) {
    Values result(std::max(left.size(), right.size()));
    for (size_t i = 0; i < result.size(); ++i) {
        result[i] = emit.op(op, component(left, i), component(right, i));
    }
    return result;
}

// A vector is a single row on the left and a single column on the right.
Values matrix_product(Emitter& emit, const Values& left, const Values& right, size_t size) {
    const size_t rows = left.size() / size;
    Values result;
    for (size_t column = 0; column < right.size() / size; ++column) {
        const Value* factors = &right[column * size];
        for (size_t row = 0; row < rows; ++row) {
            Value sum = emit.multiply(left[row], factors[0]);
            for (size_t k = 1; k < size; ++k)
                sum = emit.multiply_add(left[k * rows + row], factors[k], sum);
            result.push_back(sum);
        }
    }
    return result;
}

Value all_equal(Emitter& emit, const Values& left, const Values& right) {
    Value result = kTrue;
    for (Value equal : componentwise(emit, Op::Equal, left, right))
        result = emit.both(result, equal);
    return result;
}

Values apply_unary(Emitter& emit, const Expression& expression, Values values) {
    for (Value& value : values) {
        if (expression.op == Operator::Not) {
            value = emit.is_false(value);
        } else if (expression.type.basic == Basic::Int) {
            value = emit.subtract(kZero, value);  // integers have no negative zero
        } else {
            value = emit.op(Op::Negate, value);
        }
    }
    return values;
}

Value convert(Emitter& emit, Value value, Basic from, Basic to) {
    if (to == Basic::Bool && from != Basic::Bool) return emit.op(Op::NotEqual, value, kZero);
    if (to == Basic::Int && from == Basic::Float) return emit.op(Op::Truncate, value);
    return value;
}

// `source` fills the upper left corner; the rest is zero but for the diagonal.
Values extend_matrix(const Values& source, int source_size, int size, Value diagonal) {
    Values result;
    for (int column = 0; column < size; ++column) {
        for (int row = 0; row < size; ++row) {
            if (column < source_size && row < source_size) {
                result.push_back(source[column * source_size + row]);
            } else {
                result.push_back(row == column ? diagonal : kZero);
            }
        }
    }
    return result;
}

Values construct(Emitter& emit, const Expression& expression, std::span<const Values> arguments) {
    const Type& type = expression.type;
    const Type& first = expression.operands[0]->type;
    if (type.is_matrix() && first.is_matrix()) {
        return extend_matrix(arguments[0], first.rows, type.rows, kOne);
    }
    Values result;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const Basic from = expression.operands[i]->type.basic;
        for (Value value : arguments[i]) result.push_back(convert(emit, value, from, type.basic));
    }
    const Value first_value = result[0];
    if (type.is_matrix() && result.size() == 1) return extend_matrix({}, 0, type.rows, first_value);
    result.resize(type.components(), first_value);
    return result;
}

Values choose(Emitter& emit, Value condition, Values chosen, const Values& otherwise) {
    for (size_t i = 0; i < chosen.size(); ++i) {
        chosen[i] = emit.select(condition, chosen[i], otherwise[i]);
    }
    return chosen;
}

}  // namespace

Value dot(Emitter& emit, const Values& a, const Values& b) {
    return matrix_product(emit, a, b, a.size())[0];
}

Values apply_binary(Emitter& emit, Operator op, const Type& left_type, const Values& left,
                    const Type& right_type, const Values& right) {
    switch (op) {
    case Operator::Add:
        return componentwise(emit, Op::Add, left, right);
    case Operator::Subtract:
        return componentwise(emit, Op::Subtract, left, right);
    case Operator::Multiply:
        if ((left_type.is_matrix() && !right_type.is_scalar()) ||
            (right_type.is_matrix() && !left_type.is_scalar())) {
            return matrix_product(emit, left, right, left_type.rows);
        }
        return componentwise(emit, Op::Multiply, left, right);
    case Operator::Divide: {
        Values quotients = componentwise(emit, Op::Divide, left, right);
        for (Value& value : quotients) value = convert(emit, value, Basic::Float, left_type.basic);
        return quotients;
    }
    case Operator::Less:
        return componentwise(emit, Op::Less, left, right);
    case Operator::LessEqual:
        return componentwise(emit, Op::LessEqual, left, right);
    case Operator::Greater:
        return componentwise(emit, Op::Less, right, left);
    case Operator::GreaterEqual:
        return componentwise(emit, Op::LessEqual, right, left);
    case Operator::Equal:
        return {all_equal(emit, left, right)};
    case Operator::NotEqual:
    case Operator::Xor:
        return {emit.is_false(all_equal(emit, left, right))};
    case Operator::And:
        return componentwise(emit, Op::And, left, right);
    case Operator::Or:
        return componentwise(emit, Op::Or, left, right);
    default:  // plain assignment
        return right;
    }
}

Values apply(Emitter& emit, const Expression& expression, std::span<const Values> operands) {
    switch (expression.kind) {
    case ExpressionKind::Slice: {
        const auto first = operands[0].begin() + expression.offset;
        return Values(first, first + expression.type.components());
    }
    case ExpressionKind::Swizzle: {
        Values result;
        for (int index : expression.swizzle) result.push_back(operands[0][index]);
        return result;
    }
    case ExpressionKind::Unary:
        return apply_unary(emit, expression, operands[0]);
    case ExpressionKind::Binary:
        return apply_binary(emit, expression.op, expression.operands[0]->type, operands[0],
                            expression.operands[1]->type, operands[1]);
    case ExpressionKind::Conditional:
        return choose(emit, operands[0][0], operands[1], operands[2]);
    case ExpressionKind::Construct:
        return construct(emit, expression, operands);
    case ExpressionKind::BuiltinCall:
        return expression.builtin->expand(emit, operands);
    default:  // a sequence, or unary plus
        return operands.back();
    }
}

}  // namespace k17::glsl
