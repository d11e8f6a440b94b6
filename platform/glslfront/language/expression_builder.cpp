// The type rules of expressions.
#include "language/expression_builder.h"

#include <algorithm>
#include <optional>

#include "code/operations.h"
#include "language/builtins.h"

namespace k17::glsl {
namespace {

using Node = ExpressionBuilder::Node;
using Nodes = ExpressionBuilder::Nodes;

// Code generation walks the tree recursively, and "a + a + ..." is as deep as it is long.
constexpr int kMaxExpressionDepth = 512;

// Arrays and samplers cannot be copied or compared, nor can what holds them.
bool is_copyable(const Type& type) {
    return type != kVoid && !type.contains_array() && !type.contains_sampler();
}

std::optional<Type> arithmetic_type(Operator op, const Type& left, const Type& right) {
    if (!left.is_numeric() || !right.is_numeric() || left.basic != right.basic) return std::nullopt;
    if (left == right || right.is_scalar()) return left;
    if (left.is_scalar()) return right;
    if (op == Operator::Multiply && left.rows == right.rows) return vec(left.rows);
    return std::nullopt;
}

std::optional<Type> binary_type(Operator op, const Type& left, const Type& right) {
    const auto result_if = [&](bool allowed, const Type& result) {
        return allowed && left == right ? std::optional(result) : std::nullopt;
    };
    switch (op) {
    case Operator::None:
        return result_if(is_copyable(left), left);
    case Operator::Less:
    case Operator::LessEqual:
    case Operator::Greater:
    case Operator::GreaterEqual:
        return result_if(left.is_numeric() && left.is_scalar(), kBool);
    case Operator::Equal:
    case Operator::NotEqual:
        return result_if(is_copyable(left), kBool);
    case Operator::And:
    case Operator::Or:
    case Operator::Xor:
        return result_if(left == kBool, kBool);
    default:
        return arithmetic_type(op, left, right);
    }
}

[[noreturn]] void fail_operand(const Token& token, Node operand) {
    fail(token.at, quote(token.text) + " cannot take " + quote(operand->type.name()));
}

[[noreturn]] void fail_operands(const Token& token, Node left, Node right) {
    fail(token.at, quote(token.text) + " cannot take " + quote(left->type.name()) + " and " +
                       quote(right->type.name()));
}

std::vector<int> parse_swizzle(const Token& name, int vector_size) {
    for (std::string_view letters : {"xyzw", "rgba", "stpq"}) {
        letters = letters.substr(0, vector_size);
        if (std::ssize(name.text) > kMaxVectorSize ||
            name.text.find_first_not_of(letters) != name.text.npos)
            continue;
        std::vector<int> components;
        for (char letter : name.text) components.push_back(static_cast<int>(letters.find(letter)));
        return components;
    }
    fail(name.at, "invalid swizzle " + quote(name.text));
}

bool repeats_component(const std::vector<int>& swizzle) {
    return std::ranges::any_of(swizzle, [&](int i) { return std::ranges::count(swizzle, i) > 1; });
}

void check_structure_arguments(const Structure& structure, const Nodes& arguments, Location at) {
    const auto type_of = [](Node node) { return node->type; };
    if (structure.contains_sampler) fail(at, "a structure with a sampler cannot be constructed");
    if (!std::ranges::equal(arguments, structure.fields, {}, type_of, &Field::type)) {
        fail(at, "the arguments do not match the fields of " + quote(structure.name));
    }
}

void check_primitive_arguments(const Type& type, const Nodes& arguments, Location at) {
    int given = 0;
    for (Node argument : arguments) {
        if (!argument->type.is_primitive()) {
            fail(at,
                 "cannot convert " + quote(argument->type.name()) + " to " + quote(type.name()));
        }
        if (type.is_matrix() && argument->type.is_matrix()) {
            if (arguments.size() > 1)
                fail(at, "a matrix made from a matrix takes no other arguments");
            return;
        }
        if (given >= type.components()) fail(at, "too many arguments for " + quote(type.name()));
        given += argument->type.components();
    }
    if (given != 1 && given < type.components()) {
        fail(at, "too few components for " + quote(type.name()));
    }
}

}  // namespace

Function* find_overload(std::span<Function* const> overloads, std::span<const Type> types) {
    const auto type_of = [](const Variable* parameter) { return parameter->type; };
    for (Function* function : overloads) {
        if (std::ranges::equal(function->parameters, types, {}, type_of)) return function;
    }
    return nullptr;
}

void ExpressionBuilder::fold(Expression& node) {
    std::vector<Values> operands;
    for (Node operand : node.operands) {
        folder_.charge(operand->constant.size());
        operands.push_back(literals(operand->constant));
    }
    Expression folded{.type = node.type, .at = node.at};
    for (Value value : apply(folder_, node, operands)) folded.constant.push_back(value.number());
    node = std::move(folded);
}

Node ExpressionBuilder::finish(Expression node) {
    for (Node operand : node.operands) {
        node.depth = std::max(node.depth, operand->depth + 1);
        node.has_effects |= operand->has_effects;
    }
    if (node.depth > kMaxExpressionDepth) fail(node.at, "the expression is too complex");
    if (!node.has_effects && !node.operands.empty() &&
        std::ranges::all_of(node.operands, &Expression::is_constant)) {
        fold(node);
    }
    return &shader_.expressions.emplace_back(std::move(node));
}

Node ExpressionBuilder::constant(const Type& type, float value, Location at) {
    return finish({.type = type, .at = at, .constant = {value}});
}

Node ExpressionBuilder::variable(Variable& variable, Location at) {
    variable.referenced = true;
    shader_.dialect.note_use(variable.extension, at);
    if (variable.storage == Storage::Const && variable.value) return variable.value;
    return finish(
        {.kind = ExpressionKind::Variable, .type = variable.type, .at = at, .variable = &variable});
}

Node ExpressionBuilder::index(Node base, Node index, Location at) {
    const Type& type = base->type;
    if (!type.is_array() && !type.is_vector() && !type.is_matrix()) {
        fail(at, quote(type.name()) + " cannot be indexed");
    }
    if (index->type != kInt) fail(at, "an index must be an int");
    const Type element = type.element();
    if (!index->is_constant()) {
        return finish(
            {.kind = ExpressionKind::Index, .type = element, .at = at, .operands = {base, index}});
    }
    const float position = index->constant[0];
    if (!(position >= 0 && position < static_cast<float>(type.element_count()))) {
        fail(at, "index out of range");
    }
    return finish({.kind = ExpressionKind::Slice,
                   .type = element,
                   .at = at,
                   .operands = {base},
                   .offset = static_cast<int>(position) * element.components()});
}

Node ExpressionBuilder::member(Node base, const Token& name) {
    const Type& type = base->type;
    Expression node{.at = name.at, .operands = {base}};
    if (type.is_vector()) {
        node.kind = ExpressionKind::Swizzle;
        node.swizzle = parse_swizzle(name, type.rows);
        node.type = vector_of(type.basic, static_cast<int>(node.swizzle.size()));
        return finish(std::move(node));
    }
    const Field* field =
        type.structure && !type.is_array() ? type.structure->find(name.text) : nullptr;
    if (!field) fail(name.at, quote(type.name()) + " has no field " + quote(name.text));
    node.kind = ExpressionKind::Slice;
    node.type = field->type;
    node.offset = field->offset;
    return finish(std::move(node));
}

void ExpressionBuilder::note_assignment(Node target, Location at) {
    while (target->kind == ExpressionKind::Slice || target->kind == ExpressionKind::Index ||
           target->kind == ExpressionKind::Swizzle) {
        if (repeats_component(target->swizzle)) fail(at, "an assigned swizzle repeats a component");
        target = target->operands[0];
    }
    if (target->kind != ExpressionKind::Variable) fail(at, "cannot assign to this expression");

    Variable& variable = *target->variable;
    const bool writable =
        variable.storage == Storage::Plain || variable.storage == Storage::Output ||
        (variable.storage == Storage::Varying && shader_.dialect.stage == Stage::Vertex);
    if (!writable) fail(at, quote(variable.name) + " is read-only");
    variable.assigned = true;
}

Node ExpressionBuilder::increment(ExpressionKind kind, const Token& token, Node operand) {
    if (!operand->type.is_numeric()) fail_operand(token, operand);
    note_assignment(operand, token.at);
    return finish({.kind = kind,
                   .type = operand->type,
                   .at = token.at,
                   .operands = {operand, constant({operand->type.basic}, 1, token.at)},
                   .op = token.is("++") ? Operator::Add : Operator::Subtract,
                   .has_effects = true});
}

Node ExpressionBuilder::prefix(const Token& token, Node operand) {
    if (token.is("++") || token.is("--")) return increment(ExpressionKind::Assign, token, operand);
    const bool logical = token.is("!");
    if (logical ? operand->type != kBool : !operand->type.is_numeric())
        fail_operand(token, operand);
    return finish({.kind = token.is("+") ? ExpressionKind::Identity : ExpressionKind::Unary,
                   .type = operand->type,
                   .at = token.at,
                   .operands = {operand},
                   .op = logical ? Operator::Not : Operator::Negate});
}

Node ExpressionBuilder::postfix(const Token& token, Node operand) {
    return increment(ExpressionKind::PostAssign, token, operand);
}

Node ExpressionBuilder::binary(Operator op, const Token& token, Node left, Node right) {
    const std::optional<Type> type = binary_type(op, left->type, right->type);
    if (!type) fail_operands(token, left, right);
    return finish({.kind = ExpressionKind::Binary,
                   .type = *type,
                   .at = token.at,
                   .operands = {left, right},
                   .op = op});
}

Node ExpressionBuilder::assign(Operator op, const Token& token, Node target, Node value) {
    note_assignment(target, token.at);
    if (binary_type(op, target->type, value->type) != target->type) {
        fail_operands(token, target, value);
    }
    return finish({.kind = ExpressionKind::Assign,
                   .type = target->type,
                   .at = token.at,
                   .operands = {target, value},
                   .op = op,
                   .has_effects = true});
}

Node ExpressionBuilder::conditional(Node condition, Node chosen, Node otherwise, Location at) {
    if (condition->type != kBool) fail(at, "a condition must be a bool");
    const Type& type = chosen->type;
    if (type != otherwise->type || (type != kVoid && !is_copyable(type))) {
        fail_operands({TokenKind::Punctuator, "?:", at}, chosen, otherwise);
    }
    return finish({.kind = ExpressionKind::Conditional,
                   .type = type,
                   .at = at,
                   .operands = {condition, chosen, otherwise}});
}

Node ExpressionBuilder::sequence(Node first, Node second, Location at) {
    return finish({.kind = ExpressionKind::Sequence,
                   .type = second->type,
                   .at = at,
                   .operands = {first, second}});
}

Node ExpressionBuilder::construct(const Type& type, Nodes arguments, Location at) {
    if (type.structure) {
        check_structure_arguments(*type.structure, arguments, at);
    } else if (type.is_primitive()) {
        check_primitive_arguments(type, arguments, at);
    } else {
        fail(at, quote(type.name()) + " has no constructor");
    }
    return finish({.kind = ExpressionKind::Construct,
                   .type = type,
                   .at = at,
                   .operands = std::move(arguments)});
}

Node ExpressionBuilder::call(const Token& name, std::span<Function* const> overloads,
                             Nodes arguments) {
    std::vector<Type> types;
    for (Node argument : arguments) types.push_back(argument->type);
    Expression node{.at = name.at, .operands = std::move(arguments)};

    if (const Function* function = find_overload(overloads, types)) {
        for (size_t i = 0; i < types.size(); ++i) {
            if (function->parameters[i]->direction == Direction::In) continue;
            note_assignment(node.operands[i], name.at);
        }
        node.kind = ExpressionKind::Call;
        node.type = function->result;
        node.function = function;
        node.has_effects = true;
    } else if (const auto match = find_builtin(name.text, types, shader_.dialect)) {
        shader_.dialect.note_use(match->builtin->extension, name.at);
        node.kind = ExpressionKind::BuiltinCall;
        node.type = match->result;
        node.builtin = match->builtin;
    } else {
        fail(name.at, "no function " + quote(name.text) + " takes these arguments");
    }
    return finish(std::move(node));
}

}  // namespace k17::glsl
