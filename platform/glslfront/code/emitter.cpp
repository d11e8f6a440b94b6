// Instruction emission, constant folding and the choice between set-up code and body.
#include "code/emitter.h"

#include <algorithm>
#include <optional>

namespace k17::glsl {
namespace {

constexpr size_t kMaxWork = 1 << 22;
constexpr size_t kMaxInstructions = 1 << 17;

float fold(Op op, float a, float b, float c) {
    static constexpr float (*kFormulas[])(float, float, float) = {
#define K17_GLSL_OP_ADDRESS(name, formula) compute<Op::name>,
        K17_GLSL_ARITHMETIC(K17_GLSL_OP_ADDRESS)
#undef K17_GLSL_OP_ADDRESS
    };
    return kFormulas[static_cast<size_t>(op)](a, b, c);
}

// The operand or literal that an operation comes down to, if there is one.
std::optional<Value> simplify(Op op, Value a, Value b, Value c) {
    switch (op) {
    case Op::Multiply:
        if (a == kOne) return b;
        if (b == kOne) return a;
        break;
    case Op::And:
        if (a == kFalse || b == kTrue) return a;
        if (b == kFalse || a == kTrue) return b;
        break;
    case Op::Or:
        if (a == kTrue || b == kFalse) return a;
        if (b == kTrue || a == kFalse) return b;
        break;
    case Op::Select:
        if (a.is_literal()) return a.number() != 0 ? b : c;
        if (b == c) return b;
        break;
    default:
        break;
    }
    return std::nullopt;
}

}  // namespace

Values literals(std::span<const float> numbers) {
    Values values;
    values.reserve(numbers.size());
    for (float number : numbers) values.push_back(Value::literal(number));
    return values;
}

void Emitter::charge(size_t work) {
    work_ += work;
    if (work_ > kMaxWork || size() > kMaxInstructions) fail("the shader is too complex");
}

Value::Kind Emitter::varying(Value value) const {
    const bool per_draw =
        value.kind == Value::Kind::PerLane && per_draw_in_body_.contains(value.id);
    return per_draw ? Value::Kind::PerDraw : value.kind;
}

Register Emitter::in_register(Value value) {
    if (value.kind == Value::Kind::None) return kNoRegister;
    if (!value.is_literal() && value.kind != Value::Kind::Uniform) return value.id;

    auto& registers = value.is_literal() ? literal_registers_ : uniform_registers_;
    const auto [entry, added] = registers.try_emplace(value.id);
    if (added || bypass().constant_registers) {
        Instruction load{.op = value.is_literal() ? Op::Literal : Op::LoadUniform,
                         .detail = value.id};
        entry->second = load.out[0] = new_register();
        code_.setup.push_back(load);
    } else {
        took(Path::SharedConstant);
    }
    return entry->second;
}

Instruction Emitter::make(Op op, int detail, std::initializer_list<Value> operands) {
    Instruction instruction{.op = op, .detail = detail};
    auto in = instruction.in.begin();
    for (Value operand : operands) *in++ = in_register(operand);
    return instruction;
}

void Emitter::append(const Instruction& instruction) {
    charge(1);
    code_.body.push_back(instruction);
}

Value Emitter::append_with_result(Instruction instruction) {
    instruction.out[0] = new_register();
    append(instruction);
    return {Value::Kind::PerLane, instruction.out[0]};
}

Values Emitter::append_with_four_results(Instruction instruction) {
    Values results;
    for (Register& out : instruction.out) {
        out = new_register();
        results.push_back({Value::Kind::PerLane, out});
    }
    append(instruction);
    return results;
}

Value Emitter::op(Op op, Value a, Value b, Value c) {
    charge(1);
    if (!bypass().simplify) {
        if (const std::optional<Value> simpler = simplify(op, a, b, c)) {
            took(Path::Simplified);
            return *simpler;
        }
    }
    // A product plus a term rounds twice in a multiply-add too, so one instruction gives the same
    // bits as the two. The product stays where something else uses it. Only a product on the left
    // is taken, so that a NaN comes from the same operand as before.
    if (op == Op::Add && !bypass().multiply_add && a.kind == Value::Kind::PerLane) {
        if (const auto product = products_.find(a.id); product != products_.end()) {
            took(Path::MultiplyAdd);
            return this->op(Op::MultiplyAdd, product->second.first, product->second.second, b);
        }
    }

    const Value::Kind most_varying = std::max({varying(a), varying(b), varying(c)});
    if (most_varying == Value::Kind::Literal) {
        return Value::literal(fold(op, a.number(), b.number(), c.number()));
    }
    Instruction instruction = make(op, 0, {a, b, c});
    if (most_varying == Value::Kind::PerLane) {
        const Value result = append_with_result(instruction);
        if (op == Op::Multiply) products_[result.id] = {a, b};
        return result;
    }
    if (bypass().per_draw) {
        const Value result = append_with_result(instruction);
        per_draw_in_body_.insert(result.id);
        return result;
    }

    instruction.out[0] = new_register();
    code_.setup.push_back(instruction);
    took(Path::PerDraw);
    return {Value::Kind::PerDraw, instruction.out[0]};
}

// What every lane shares differs from itself: by 0 where it is finite, by NaN where it is not, as
// the difference worked out lane by lane would, wherever the value comes to sit in a register.
Value Emitter::derivative(Op direction, Value a) {
    if (varying(a) != Value::Kind::PerLane) return op(Op::Subtract, a, a);
    return append_with_result(make(direction, 0, {a}));
}

// The table starts with its last valid index, for lanes that hold leftovers in place of one.
Value Emitter::gather(std::span<const Value> uniforms, Value index) {
    charge(uniforms.size());
    std::vector<int>& addresses = code_.uniform_addresses;
    addresses.push_back(static_cast<int>(uniforms.size()) - 1);
    const int table = static_cast<int>(addresses.size());
    for (Value uniform : uniforms) addresses.push_back(uniform.id);
    return append_with_result(make(Op::GatherUniform, table, {index}));
}

Values Emitter::sample(Value slot, std::span<const Value> coordinates, SampleLod kind, Value lod) {
    const Value third = coordinates.size() > 2 ? coordinates[2] : Value{};
    return append_with_four_results(make(Op::Sample, static_cast<int>(kind),
                                         {slot, lod, coordinates[0], coordinates[1], third}));
}

Values Emitter::fetch_attribute(int input) {
    return append_with_four_results(make(Op::FetchAttribute, input, {}));
}

Value Emitter::input(int port) { return append_with_result(make(Op::Input, port, {})); }

void Emitter::output(int port, Value value) { append(make(Op::Output, port, {value})); }

void Emitter::discard(Value mask) { append(make(Op::Discard, 0, {mask})); }

void Emitter::write(Register target, Value value, Value mask) {
    Instruction move =
        mask == kTrue ? make(Op::Move, 0, {value}) : make(Op::MoveWhere, 0, {mask, value});
    move.out[0] = target;
    append(move);
}

Value Emitter::read(Register source) {
    return append_with_result(make(Op::Move, 0, {{Value::Kind::PerLane, source}}));
}

void Emitter::jump_if_none(Value mask, int label) {
    if (mask != kTrue) append(make(Op::JumpIfNone, label, {mask}));
}

}  // namespace k17::glsl
