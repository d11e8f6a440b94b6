// A compiled shader: its checked syntax tree, with every name resolved, every expression typed and
// every constant expression folded. Code is made from it at link time.
#pragma once

#include <deque>

#include "language/types.h"
#include "source/dialect.h"

namespace k17::glsl {

struct Builtin;
struct Expression;
struct Function;

enum class Storage : uint8_t { Plain, Const, Attribute, Uniform, Varying, Input, Output };

enum class Direction : uint8_t { In, Out, InOut };

// The predeclared variables.
enum class Special : uint8_t {
    None,
    Position,
    PointSize,
    FragCoord,
    FrontFacing,
    PointCoord,
    LineCoord,
    FragColor,
    FragData,
    FogFactor,
    DepthRange,
};

struct Variable {
    std::string name;
    Type type;
    Precision precision = Precision::None;
    Storage storage = Storage::Plain;
    Direction direction = Direction::In;  // of a parameter
    Special special = Special::None;
    Extension extension = Extension::None;  // which it needs
    bool global = false;
    bool invariant = false;
    bool flat = false;
    // The value of a constant, or the first value of a plain global.
    const Expression* value = nullptr;

    bool referenced = false;  // anywhere in the source
    bool active = false;      // in a function that main reaches
    bool assigned = false;    // other than by its initialiser
};

enum class Operator : uint8_t {
    None,
    Negate,
    Not,
    Add,
    Subtract,
    Multiply,
    Divide,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    Equal,
    NotEqual,
    And,
    Or,
    Xor,
};

enum class ExpressionKind : uint8_t {
    Constant,
    Variable,
    Slice,  // a field, or an element by constant index
    Swizzle,
    Index,     // an element by computed index
    Identity,  // unary plus: its operand, but not assignable
    Unary,
    Binary,
    Conditional,
    Sequence,
    Assign,      // with `op` for the compound forms, prefix ++ and --
    PostAssign,  // postfix ++ and --
    Construct,
    BuiltinCall,
    Call,
};

struct Expression {
    ExpressionKind kind = ExpressionKind::Constant;
    Type type;
    Location at;
    std::vector<const Expression*> operands;
    Operator op = Operator::None;
    std::vector<float> constant;
    int offset = 0;            // of a slice, in components
    std::vector<int> swizzle;  // component numbers
    Variable* variable = nullptr;
    const Function* function = nullptr;
    const Builtin* builtin = nullptr;

    int depth = 1;
    bool has_effects = false;  // it may assign or discard

    bool is_constant() const { return kind == ExpressionKind::Constant; }
};

enum class StatementKind : uint8_t {
    Block,
    Declare,
    Evaluate,
    If,
    Loop,
    Break,
    Continue,
    Return,
    Discard,
};

struct Statement {
    StatementKind kind = StatementKind::Block;
    Location at;
    // An initialiser, condition or returned value; null where the source has none.
    const Expression* expression = nullptr;
    const Variable* variable = nullptr;      // that is declared, possibly by a loop's condition
    std::vector<const Statement*> children;  // of a block
    const Statement* body = nullptr;
    const Statement* otherwise = nullptr;
    const Expression* step = nullptr;
    bool tests_last = false;  // do-while
};

struct Function {
    std::string name;
    Location at;
    Type result;
    std::vector<Variable*> parameters;
    const Statement* body = nullptr;
    bool has_prototype = false;
    std::vector<const Function*> callees;
    std::vector<Variable*> globals_used;
};

// Owns the nodes, which point at each other.
struct Shader {
    Shader() = default;
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    Dialect dialect;
    std::deque<Structure> structures;
    std::deque<Variable> variables;
    std::deque<Expression> expressions;
    std::deque<Statement> statements;
    std::deque<Function> functions;

    std::vector<Variable*> globals;  // in order of declaration
    const Function* main = nullptr;

    // Null when the stage has no such variable.
    const Variable* find(Special special) const {
        for (const Variable* variable : globals) {
            if (variable->special == special) return variable;
        }
        return nullptr;
    }
};

}  // namespace k17::glsl
