// Makes expression nodes. Each call checks the language's type rules, and gives a constant in
// place of the node when all its operands are constants.
#pragma once

#include "code/emitter.h"
#include "language/ast.h"
#include "source/lexer.h"

namespace k17::glsl {

class ExpressionBuilder {
public:
    using Node = const Expression*;
    using Nodes = std::vector<Node>;

    explicit ExpressionBuilder(Shader& shader) : shader_(shader), folder_(shader.dialect.stage) {}

    Node constant(const Type& type, float value, Location at);
    Node variable(Variable& variable, Location at);
    Node index(Node base, Node index, Location at);
    // A structure's field or a vector's swizzle.
    Node member(Node base, const Token& name);

    // `token` is the operator as written.
    Node prefix(const Token& token, Node operand);
    Node postfix(const Token& token, Node operand);
    Node binary(Operator op, const Token& token, Node left, Node right);
    Node assign(Operator op, const Token& token, Node target, Node value);
    Node conditional(Node condition, Node chosen, Node otherwise, Location at);
    Node sequence(Node first, Node second, Location at);

    Node construct(const Type& type, Nodes arguments, Location at);
    // Calls one of `overloads`, or else a built-in function.
    Node call(const Token& name, std::span<Function* const> overloads, Nodes arguments);

private:
    Node finish(Expression node);
    void fold(Expression& node);
    Node increment(ExpressionKind kind, const Token& token, Node operand);
    void note_assignment(Node target, Location at);

    Shader& shader_;
    Emitter folder_;  // sees only literals, so never emits
};

// The overload whose parameters have exactly these types, or null.
Function* find_overload(std::span<Function* const> overloads, std::span<const Type> types);

}  // namespace k17::glsl
