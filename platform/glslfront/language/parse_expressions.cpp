// The grammar of expressions; ExpressionBuilder has their type rules.
#include <algorithm>

#include "language/parser.h"

namespace k17::glsl {
namespace {

struct OperatorSpelling {
    std::string_view text;
    Operator op;
    int precedence = 0;
};

constexpr OperatorSpelling kBinaryOperators[] = {
    {"||", Operator::Or, 1},           {"^^", Operator::Xor, 2},
    {"&&", Operator::And, 3},          {"==", Operator::Equal, 4},
    {"!=", Operator::NotEqual, 4},     {"<", Operator::Less, 5},
    {"<=", Operator::LessEqual, 5},    {">", Operator::Greater, 5},
    {">=", Operator::GreaterEqual, 5}, {"+", Operator::Add, 6},
    {"-", Operator::Subtract, 6},      {"*", Operator::Multiply, 7},
    {"/", Operator::Divide, 7},
};

constexpr OperatorSpelling kAssignmentOperators[] = {
    {"=", Operator::None},      {"+=", Operator::Add},    {"-=", Operator::Subtract},
    {"*=", Operator::Multiply}, {"/=", Operator::Divide},
};

constexpr std::string_view kPrefixOperators[] = {"+", "-", "!", "++", "--"};

constexpr std::string_view kReservedOperators[] = {"%",  "<<",  ">>",  "&",  "|",  "^", "~",
                                                   "%=", "<<=", ">>=", "&=", "|=", "^="};

const OperatorSpelling* find_operator(std::span<const OperatorSpelling> table, const Token& token) {
    const auto found = std::ranges::find(table, token.text, &OperatorSpelling::text);
    return found == table.end() ? nullptr : &*found;
}

void refuse_reserved_operator(const Token& token) {
    if (token.kind == TokenKind::Punctuator && std::ranges::count(kReservedOperators, token.text)) {
        fail(token.at, "the operator " + quote(token.text) + " is reserved");
    }
}

}  // namespace

Parser::Node Parser::expression() {
    Node node = assignment();
    while (peek().is(",")) {
        const Location at = take().at;
        node = build_.sequence(node, assignment(), at);
    }
    return node;
}

Parser::Node Parser::assignment() {
    const NestingGuard guard(nesting_, kMaxNesting, peek().at);
    const Node target = conditional();
    const OperatorSpelling* spelling = find_operator(kAssignmentOperators, peek());
    if (!spelling) return target;
    const Token& token = take();
    return build_.assign(spelling->op, token, target, assignment());
}

Parser::Node Parser::conditional() {
    const Node condition = binary(0);
    const Location at = peek().at;
    if (!accept("?")) return condition;
    const Node chosen = expression();
    expect(":");
    return build_.conditional(condition, chosen, assignment(), at);
}

Parser::Node Parser::binary(int lowest_precedence) {
    Node left = unary();
    for (;;) {
        refuse_reserved_operator(peek());
        const OperatorSpelling* spelling = find_operator(kBinaryOperators, peek());
        if (!spelling || spelling->precedence < lowest_precedence) return left;
        const Token& token = take();
        left = build_.binary(spelling->op, token, left, binary(spelling->precedence + 1));
    }
}

Parser::Node Parser::unary() {
    refuse_reserved_operator(peek());
    if (std::ranges::count(kPrefixOperators, peek().text) == 0) return postfix();
    const NestingGuard guard(nesting_, kMaxNesting, peek().at);
    const Token& token = take();
    return build_.prefix(token, unary());
}

Parser::Node Parser::postfix() {
    Node node = primary();
    for (;;) {
        const Location at = peek().at;
        if (accept("[")) {
            node = build_.index(node, expression(), at);
            expect("]");
        } else if (accept(".")) {
            node = build_.member(node, identifier());
        } else if (peek().is("++") || peek().is("--")) {
            node = build_.postfix(take(), node);
        } else {
            return node;
        }
    }
}

Parser::Node Parser::primary() {
    const Token& token = peek();
    if (token.kind == TokenKind::Number) return number(take());
    if (accept("true") || accept("false")) {
        return build_.constant(kBool, truth(token.is("true")), token.at);
    }
    if (accept("(")) {
        const Node node = expression();
        expect(")");
        return node;
    }
    if (const std::optional<Type> type = named_type(token)) {
        take();
        return build_.construct(*type, arguments(), token.at);
    }
    const Token& name = identifier();
    return peek().is("(") ? call(name) : variable(name);
}

Parser::Node Parser::number(const Token& token) {
    if (const std::optional<uint32_t> value = parse_integer(token.text)) {
        return build_.constant(kInt, static_cast<float>(*value), token.at);
    }
    if (const std::optional<float> value = parse_float(token.text)) {
        return build_.constant(kFloat, *value, token.at);
    }
    fail(token.at, "invalid number " + quote(token.text));
}

Parser::Node Parser::variable(const Token& name) {
    const Symbol* symbol = scopes_.find(name.text);
    if (!symbol || !symbol->variable)
        fail(name.at, quote(name.text) + " is not a declared variable");
    if (function_ && symbol->variable->global) function_->globals_used.push_back(symbol->variable);
    return build_.variable(*symbol->variable, name.at);
}

Parser::Node Parser::call(const Token& name) {
    const Symbol* symbol = scopes_.find(name.text);
    if (symbol && symbol->variable) fail(name.at, quote(name.text) + " is not a function");
    std::span<Function* const> overloads;
    if (symbol) overloads = symbol->overloads;
    const Node node = build_.call(name, overloads, arguments());
    if (function_ && node->function) function_->callees.push_back(node->function);
    return node;
}

ExpressionBuilder::Nodes Parser::arguments() {
    ExpressionBuilder::Nodes nodes;
    expect("(");
    if (peek().is("void") && peek(1).is(")")) take();
    if (accept(")")) return nodes;
    do {
        nodes.push_back(assignment());
    } while (accept(","));
    expect(")");
    return nodes;
}

}  // namespace k17::glsl
