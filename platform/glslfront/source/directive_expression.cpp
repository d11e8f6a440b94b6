// Evaluates preprocessor expressions in wrapping 32-bit arithmetic.
#include "source/directive_expression.h"

namespace k17::glsl {
namespace {

constexpr int kMaxNesting = 256;
// The operands are 32-bit.
constexpr int kLargestShift = 31;

// Operands are widened so that no operator can overflow.
using Wide = int64_t;

enum class RightOperand { Any, NonZero, ShiftCount };

struct BinaryOperator {
    std::string_view text;
    int precedence;
    Wide (*apply)(Wide, Wide);
    RightOperand right = RightOperand::Any;
};

constexpr BinaryOperator kOperators[] = {
    {"||", 1, [](Wide a, Wide b) -> Wide { return a || b; }},
    {"&&", 2, [](Wide a, Wide b) -> Wide { return a && b; }},
    {"|", 3, [](Wide a, Wide b) { return a | b; }},
    {"^", 4, [](Wide a, Wide b) { return a ^ b; }},
    {"&", 5, [](Wide a, Wide b) { return a & b; }},
    {"==", 6, [](Wide a, Wide b) -> Wide { return a == b; }},
    {"!=", 6, [](Wide a, Wide b) -> Wide { return a != b; }},
    {"<", 7, [](Wide a, Wide b) -> Wide { return a < b; }},
    {">", 7, [](Wide a, Wide b) -> Wide { return a > b; }},
    {"<=", 7, [](Wide a, Wide b) -> Wide { return a <= b; }},
    {">=", 7, [](Wide a, Wide b) -> Wide { return a >= b; }},
    {"<<", 8, [](Wide a, Wide b) { return a << b; }, RightOperand::ShiftCount},
    {">>", 8, [](Wide a, Wide b) { return a >> b; }, RightOperand::ShiftCount},
    {"+", 9, [](Wide a, Wide b) { return a + b; }},
    {"-", 9, [](Wide a, Wide b) { return a - b; }},
    {"*", 10, [](Wide a, Wide b) { return a * b; }},
    {"/", 10, [](Wide a, Wide b) { return a / b; }, RightOperand::NonZero},
    {"%", 10, [](Wide a, Wide b) { return a % b; }, RightOperand::NonZero},
};

// `evaluated` is false in an operand that && or || skips, where only the syntax matters.
class Evaluator {
public:
    Evaluator(std::span<const Token>& tokens, Location at) : tokens_(tokens), at_(at) {}

    int32_t binary(int lowest_precedence, bool evaluated) {
        int32_t left = unary(evaluated);
        while (const BinaryOperator* op = next_operator(lowest_precedence)) {
            take();
            const bool decided = (op->text == "||" && left != 0) || (op->text == "&&" && left == 0);
            const int32_t right = binary(op->precedence + 1, evaluated && !decided);
            if (evaluated) left = apply(*op, left, right);
        }
        return left;
    }

private:
    Token take() {
        if (tokens_.empty()) fail(at_, "incomplete preprocessor expression");
        const Token token = tokens_[0];
        tokens_ = tokens_.subspan(1);
        return token;
    }

    const BinaryOperator* next_operator(int lowest_precedence) const {
        if (tokens_.empty()) return nullptr;
        for (const BinaryOperator& op : kOperators) {
            if (op.precedence >= lowest_precedence && tokens_[0].is(op.text)) return &op;
        }
        return nullptr;
    }

    int32_t apply(const BinaryOperator& op, int32_t left, int32_t right) const {
        if (op.right == RightOperand::NonZero && right == 0) fail(at_, "division by zero");
        if (op.right == RightOperand::ShiftCount && (right < 0 || right > kLargestShift)) {
            fail(at_, "shift count out of range");
        }
        return static_cast<int32_t>(op.apply(left, right));
    }

    int32_t unary(bool evaluated) {
        const NestingGuard guard(depth_, kMaxNesting, at_);
        const Token token = take();
        if (token.is("+")) return unary(evaluated);
        if (token.is("-")) return static_cast<int32_t>(-Wide{unary(evaluated)});
        if (token.is("~")) return ~unary(evaluated);
        if (token.is("!")) return !unary(evaluated);
        if (token.is("(")) {
            const int32_t value = binary(0, evaluated);
            if (!take().is(")")) fail(at_, "expected ')' in preprocessor expression");
            return value;
        }
        if (token.kind == TokenKind::Identifier) {
            // Unlike C, an undefined name does not stand for 0.
            if (evaluated) fail(at_, "undefined macro " + quote(token.text) + " in expression");
            return 0;
        }
        const std::optional<uint32_t> value = parse_integer(token.text);
        if (!value) fail(at_, "unexpected " + quote(token.text) + " in preprocessor expression");
        return static_cast<int32_t>(*value);
    }

    std::span<const Token>& tokens_;
    Location at_;
    int depth_ = 0;
};

}  // namespace

int32_t read_directive_expression(std::span<const Token>& tokens, Location at) {
    return Evaluator(tokens, at).binary(0, true);
}

}  // namespace k17::glsl
