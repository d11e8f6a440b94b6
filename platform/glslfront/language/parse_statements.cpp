// Statements and the scopes that they open.
#include "language/parser.h"

namespace k17::glsl {

Statement& Parser::new_statement(StatementKind kind) {
    return shader_.statements.emplace_back(Statement{.kind = kind, .at = peek().at});
}

const Statement* Parser::statement() {
    const NestingGuard guard(nesting_, kMaxNesting, peek().at);
    const Token& first = peek();
    if (first.is("{")) return scoped_statement();
    if (first.is("if")) return if_statement();
    if (first.is("while")) return while_statement();
    if (first.is("do")) return do_statement();
    if (first.is("for")) return for_statement();
    if (first.is("return")) return return_statement();
    if (first.is("break")) return jump_statement(StatementKind::Break);
    if (first.is("continue")) return jump_statement(StatementKind::Continue);
    if (first.is("discard")) return jump_statement(StatementKind::Discard);
    return simple_statement();
}

const Statement* Parser::scoped_statement() {
    const Scopes::Nested scope(scopes_);
    return statement_in_this_scope();
}

const Statement* Parser::statement_in_this_scope() {
    return peek().is("{") ? block() : statement();
}

const Statement* Parser::block() {
    Statement& block = new_statement(StatementKind::Block);
    expect("{");
    while (!accept("}")) block.children.push_back(statement());
    return &block;
}

// A declaration, an expression or nothing, with its semicolon.
const Statement* Parser::simple_statement() {
    Statement& statement = new_statement(StatementKind::Block);
    if (at_declaration()) {
        declaration(statement);
    } else if (!accept(";")) {
        statement.kind = StatementKind::Evaluate;
        statement.expression = expression();
        expect(";");
    }
    return &statement;
}

Parser::Node Parser::condition() {
    const Location at = peek().at;
    const Node node = expression();
    if (node->type != kBool) fail(at, "a condition must be a bool");
    return node;
}

const Statement* Parser::if_statement() {
    Statement& statement = new_statement(StatementKind::If);
    take();
    expect("(");
    statement.expression = condition();
    expect(")");
    statement.body = scoped_statement();
    if (accept("else")) statement.otherwise = scoped_statement();
    return &statement;
}

// An expression, or a variable that is declared anew for each pass.
void Parser::loop_condition(Statement& loop) {
    if (!at_declaration()) {
        loop.expression = condition();
        return;
    }
    const Qualifiers qualified = qualifiers();
    const Statement& declared = declarator(qualified, type_specifier());
    if (declared.variable->type != kBool || !declared.expression) {
        fail(declared.at, "a condition must be an initialised bool");
    }
    loop.variable = declared.variable;
    loop.expression = declared.expression;
}

const Statement* Parser::loop_body(bool own_scope) {
    ++open_loops_;
    const Statement* body = own_scope ? scoped_statement() : statement_in_this_scope();
    --open_loops_;
    return body;
}

const Statement* Parser::while_statement() {
    Statement& loop = new_statement(StatementKind::Loop);
    const Scopes::Nested scope(scopes_);
    take();
    expect("(");
    loop_condition(loop);
    expect(")");
    loop.body = loop_body(/*own_scope=*/false);
    return &loop;
}

const Statement* Parser::do_statement() {
    Statement& loop = new_statement(StatementKind::Loop);
    take();
    loop.tests_last = true;
    loop.body = loop_body(/*own_scope=*/true);
    expect("while");
    expect("(");
    loop.expression = condition();
    expect(")");
    expect(";");
    return &loop;
}

const Statement* Parser::for_statement() {
    Statement& whole = new_statement(StatementKind::Block);
    Statement& loop = new_statement(StatementKind::Loop);
    const Scopes::Nested scope(scopes_);
    take();
    expect("(");
    whole.children = {simple_statement(), &loop};
    if (peek().is(";")) {
        loop.expression = build_.constant(kBool, 1, loop.at);
    } else {
        loop_condition(loop);
    }
    expect(";");
    if (!peek().is(")")) loop.step = expression();
    expect(")");
    loop.body = loop_body(/*own_scope=*/false);
    return &whole;
}

const Statement* Parser::return_statement() {
    Statement& statement = new_statement(StatementKind::Return);
    take();
    if (!peek().is(";")) statement.expression = expression();
    expect(";");

    const Type& expected = function_->result;
    const Node value = statement.expression;
    if (expected == kVoid ? value != nullptr : !value || value->type != expected) {
        fail(statement.at, quote(function_->name) + " must return " + quote(expected.name()));
    }
    seen_return_ = true;
    return &statement;
}

const Statement* Parser::jump_statement(StatementKind kind) {
    const Statement& statement = new_statement(kind);
    const Token& keyword = take();
    if (kind == StatementKind::Discard) {
        if (stage() != Stage::Fragment) fail(keyword.at, "only a fragment shader can discard");
    } else if (open_loops_ == 0) {
        fail(keyword.at, quote(keyword.text) + " outside a loop");
    }
    expect(";");
    return &statement;
}

}  // namespace k17::glsl
