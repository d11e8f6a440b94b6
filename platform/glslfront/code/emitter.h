// Builds code one scalar operation at a time. Operations on literals are folded at once, and those
// that are the same for a whole draw go to the set-up code.
#pragma once

#include <bit>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "code/instructions.h"
#include "source/dialect.h"

namespace k17::glsl {

// One scalar, which never changes once it is made.
struct Value {
    enum class Kind : uint8_t {
        None,
        Literal,  // `id` holds the float's bits
        Uniform,  // `id` is a float's number in the stage's constants
        PerDraw,  // a register that the set-up code fills
        PerLane,  // a register that the body fills
        Cell,     // not a value yet: a part of a variable, to be read through Cells::load
    };
    Kind kind = Kind::None;
    int32_t id = 0;

    static constexpr Value literal(float number) {
        return {Kind::Literal, std::bit_cast<int32_t>(number)};
    }
    bool is_literal() const { return kind == Kind::Literal; }
    float number() const { return std::bit_cast<float>(id); }
    bool operator==(const Value&) const = default;
};

using Values = std::vector<Value>;

inline constexpr Value kZero = Value::literal(0);
inline constexpr Value kOne = Value::literal(1);
inline constexpr Value kFalse = kZero;
inline constexpr Value kTrue = kOne;

Values literals(std::span<const float> numbers);

class Emitter {
public:
    explicit Emitter(Stage stage) : stage_(stage) { code_.bypass = Bypass::from_environment(); }

    const Bypass& bypass() const { return code_.bypass; }
    // Counts a shortcut taken where the code was made.
    void took(Path path) { count(code_.paths, path); }

    Stage stage() const { return stage_; }
    size_t size() const { return code_.setup.size() + code_.body.size(); }
    Code finish() { return std::move(code_); }

    // Counts compile-time work, of which inlining can ask for exponential amounts.
    void charge(size_t work);

    // Any operation of K17_GLSL_ARITHMETIC.
    Value op(Op op, Value a, Value b = {}, Value c = {});
    Value add(Value a, Value b) { return op(Op::Add, a, b); }
    Value subtract(Value a, Value b) { return op(Op::Subtract, a, b); }
    Value multiply(Value a, Value b) { return op(Op::Multiply, a, b); }
    Value divide(Value a, Value b) { return op(Op::Divide, a, b); }
    Value multiply_add(Value a, Value b, Value c) { return op(Op::MultiplyAdd, a, b, c); }
    Value clamp(Value a, Value low, Value high) { return op(Op::Min, op(Op::Max, a, low), high); }
    Value select(Value condition, Value a, Value b) { return op(Op::Select, condition, a, b); }
    Value both(Value a, Value b) { return op(Op::And, a, b); }
    Value is_false(Value a) { return op(Op::Equal, a, kZero); }

    Value derivative(Op direction, Value a);
    // `index` is a whole number within `uniforms`.
    Value gather(std::span<const Value> uniforms, Value index);
    Values sample(Value slot, std::span<const Value> coordinates, SampleLod kind, Value lod);
    Values fetch_attribute(int input);
    Value input(int port);
    void output(int port, Value value);
    void discard(Value mask);

    // Registers that are written more than once, for what control flow must carry.
    Register new_register() { return code_.register_count++; }
    void write(Register target, Value value, Value mask);
    Value read(Register source);

    int new_label() { return code_.label_count++; }
    void place(int label) { append({.op = Op::Label, .detail = label}); }
    void jump_if_none(Value mask, int label);
    void leave_loop(Value mask, int label) { append(make(Op::LeaveLoop, label, {mask})); }
    void repeat(int label) { append({.op = Op::Repeat, .detail = label}); }

private:
    // How widely `value` varies, which is PerDraw for the per-draw work of the body too.
    Value::Kind varying(Value value) const;
    Register in_register(Value value);
    Instruction make(Op op, int detail, std::initializer_list<Value> operands);
    void append(const Instruction& instruction);
    Value append_with_result(Instruction instruction);
    Values append_with_four_results(Instruction instruction);

    Stage stage_;
    Code code_;
    std::unordered_map<int32_t, Register> literal_registers_;
    std::unordered_map<int32_t, Register> uniform_registers_;
    // With the per-draw work bypassed: the body's registers that hold such work all the same,
    // whose derivatives are still worked out once a draw.
    std::unordered_set<Register> per_draw_in_body_;
    // The factors of each product that the body computes. Values never change, so a sum that
    // adds to a product can take the factors instead, wherever it is.
    std::unordered_map<Register, std::pair<Value, Value>> products_;
    size_t work_ = 0;
};

}  // namespace k17::glsl
