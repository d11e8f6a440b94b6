// A recursive-descent parser that checks the language's rules as it builds the tree. Its parts
// are in parser.cpp, parse_declarations.cpp, parse_statements.cpp and parse_expressions.cpp.
#pragma once

#include <optional>

#include "language/ast.h"
#include "language/expression_builder.h"
#include "language/scopes.h"
#include "source/lexer.h"

namespace k17::glsl {

class Parser {
public:
    // `tokens` ends with one of kind End. The shader's dialect is already final.
    Parser(const Tokens& tokens, Shader& shader);

    void parse_shader();

private:
    using Node = ExpressionBuilder::Node;

    struct Qualifiers {
        Storage storage = Storage::Plain;
        bool invariant = false;
        bool flat = false;
    };

    struct TypeSpecifier {
        Type type;
        Precision precision = Precision::None;  // as written
        Location at;
    };

    static constexpr int kMaxNesting = 256;

    // Tokens and names.
    const Token& peek(size_t ahead = 0) const;
    const Token& take();
    bool accept(std::string_view text);
    void expect(std::string_view text);
    [[noreturn]] void fail_unexpected() const;
    bool is_identifier(const Token& token) const;
    const Token& identifier();
    const Token& new_name();
    std::optional<Type> named_type(const Token& token) const;
    Stage stage() const { return shader_.dialect.stage; }

    // Declarations.
    bool at_declaration() const;
    void declaration(Statement& block);
    void precision_declaration();
    void invariant_declaration();
    Qualifiers qualifiers();
    Precision precision_qualifier();
    TypeSpecifier type_specifier();
    Precision effective_precision(const TypeSpecifier& specifier);
    Type structure();
    void structure_fields(Structure& structure);
    Type array_suffix(Type element);
    void check_storage(const Variable& variable, Location at) const;
    Node initialiser(Variable& variable, Location at);
    Statement& declarator(const Qualifiers& qualifiers, const TypeSpecifier& specifier);
    void function(const TypeSpecifier& result);
    Variable* parameter();
    Function& declare_function(const Token& name, const Type& result,
                               const std::vector<Variable*>& parameters);
    void function_body(Function& function);

    // Statements.
    Statement& new_statement(StatementKind kind);
    const Statement* statement();
    const Statement* scoped_statement();
    const Statement* statement_in_this_scope();
    const Statement* block();
    const Statement* simple_statement();
    const Statement* if_statement();
    const Statement* while_statement();
    const Statement* do_statement();
    const Statement* for_statement();
    const Statement* return_statement();
    const Statement* jump_statement(StatementKind kind);
    const Statement* loop_body(bool own_scope);
    void loop_condition(Statement& loop);
    Node condition();

    // Expressions.
    Node expression();
    Node assignment();
    Node conditional();
    Node binary(int lowest_precedence);
    Node unary();
    Node postfix();
    Node primary();
    Node number(const Token& token);
    Node variable(const Token& name);
    Node call(const Token& name);
    ExpressionBuilder::Nodes arguments();

    const Tokens& tokens_;
    size_t position_ = 0;
    Shader& shader_;
    Scopes scopes_;
    ExpressionBuilder build_;
    int nesting_ = 0;

    Function* function_ = nullptr;  // whose body is being read
    bool seen_return_ = false;
    int open_loops_ = 0;
};

}  // namespace k17::glsl
