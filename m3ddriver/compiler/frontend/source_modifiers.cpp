// Source modifiers: those that an IR operand cannot carry become instructions, and the rest are put
// on the operand.
#include "frontend/operands.h"
#include "model/target.h"

namespace k17::sc {
namespace {

using il::Token;
namespace src = il::src;

// Past the components and kUnused, an IR selector has codes for the two constants.
constexpr std::uint8_t IrSelectCode(int ilSelect) {
    return ilSelect <= kW ? ilSelect : ilSelect + 1;
}

Swizzle SelectsOf(const Token* group) {
    return Swizzle::From([&](int c) { return IrSelectCode(IlSrcComponentSelect(group, c)); });
}

void SetSelects(Token* group, Token selects) { group[1] = (group[1] & ~src::kSelects) | selects; }

bool ReadsIntegers(il::Opcode opcode) {
    using enum il::Opcode;
    return il::InRange(opcode, FirstIntegerOp, LastIntegerOp) ||
           IsOneOf(opcode, IntegerSourceA, IntegerSourceB);
}

// Each step reads the operand as the steps before have left it, and writes a temporary.
class ModifierSteps {
public:
    ModifierSteps(Emitter& emit, Token instruction, Token* group)
        : emit_(emit),
          opcode_(il::OpcodeOf(instruction)),
          group_(group),
          modifier_(group[1]),
          value_(RegisterOf(emit.cfg, group)) {}

    void Run() {
        ConstantSelects();
        if (ReadsIntegers(opcode_) && IlSourceHasNegate(group_)) NegateInteger();
        if (src::kInvert.test(modifier_)) Step(Op::Add, Reused(), {-value_, Float(1)});
        BiasAndDouble();
        if (src::kSign.test(modifier_)) Sign();
        Divide(static_cast<int>(src::kDivideBy.get(modifier_)));
        if (IlSourceHasNegate(group_) && IlSrcNegateBits(group_) != src::kNegateAll)
            MixedNegation();
        if (src::kClamp.test(modifier_)) Clamp();
        if (computed_) RewriteToTemp(emit_.cfg, group_, value_);
    }

private:
    Reg Reused() const { return computed_ ? value_ : NewTemp(emit_.cfg); }

    void Become(Reg result) {
        value_ = result;
        computed_ = true;
    }

    // For a step of one instruction whose first source is the operand.
    IrInstruction* Step(Op op, Reg result, std::initializer_list<Source> sources) {
        IrInstruction* inst = emit_(op, result, sources);
        ApplySourceSelects(group_, inst);
        Become(result);
        return inst;
    }

    // For a step that reads the operand more than once.
    Source TakeSelected() {
        const Source selected = value_[SelectsOf(group_)];
        SetSelects(group_, src::kIdentity);
        return selected;
    }

    void ConstantSelects() {
        WriteMask constants = WriteMask::None();
        Swizzle reads = Swizzle::Identity();
        float values[kComponents];
        for (int c = 0; c < kComponents; ++c) {
            const auto select = static_cast<il::Select>(IlSrcComponentSelect(group_, c));
            values[c] = ConstantSelectValue(select, c, &constants, &reads);
        }
        if (constants == WriteMask::None()) return;

        const Reg result = NewTemp(emit_.cfg);
        if (constants != WriteMask::All()) {
            emit_(Op::Move, result.Masked(MaskSubtract(WriteMask::All(), constants)),
                  {value_[reads]});
        }
        emit_(Op::Move, result.Masked(constants),
              {Floats(values[0], values[1], values[2], values[3])});
        const bool uniform = SwizzleIsSplat(SelectsOf(group_)) &&
                             IsOneOf(IlSrcNegateBits(group_), Token{0}, src::kNegateAll);
        SetSelects(group_, uniform ? Token{0} : src::kIdentity);
        Become(result);
    }

    void NegateInteger() {
        const Reg result = Reused();
        emit_(Op::IntSub, result, {Int(0), value_});
        modifier_ &= ~src::kNegateAll;
        Become(result);
    }

    void BiasAndDouble() {
        const bool bias = src::kBias.test(modifier_);
        if (src::kTimesTwo.test(modifier_) && bias) {
            Step(Op::MulAdd, Reused(), {value_, Float(2), Float(-1)});
        } else if (src::kTimesTwo.test(modifier_)) {
            Step(Op::Mul, Reused(), {value_, Float(2)});
        } else if (bias) {
            Step(Op::Add, Reused(), {value_, Float(-0.5f)});
        }
    }

    void Sign() {
        const Source operand = TakeSelected();
        const Reg sign = emit_.Value(Op::CndGt, {operand, Float(1), operand});
        emit_(Op::CndGe, sign, {sign, sign, Float(-1)});
        Become(sign);
    }

    void Divide(int divisor) {
        if (divisor < kY || divisor > kW) return;
        if (opcode_ == il::Opcode::Sample && emit_.cfg->compiler->target->TargetIlOpcodeFlag()) {
            return LeaveDivisionToSampler(divisor);
        }
        const Source operand = TakeSelected();
        const Reg result = emit_.Value(Op::RecipIeee, {operand[divisor]}, WriteMask::Only(kW));
        emit_(Op::Mul, result.Span(kX, divisor - 1), {operand, result[kW]});
        emit_(Op::Move, result.Span(divisor, kW), {operand});
        Become(result);
    }

    // The sampler divides by w only.
    void LeaveDivisionToSampler(int divisor) {
        if (divisor == kY) return;
        emit_.cfg->il.projectedSampling = true;
        if (divisor == kZ) Become(emit_.Value(Op::Move, {TakeSelected()[Swizzle(kX, kY, kZ, kZ)]}));
    }

    void MixedNegation() {
        const Reg result = Reused();
        Step(Op::Move, result, {src::kAbsolute.test(modifier_) ? Source(value_).Abs() : value_});
        const auto negated = CompSet::From([&](int c) { return src::Negate(c).test(modifier_); });
        emit_(Op::Move, result.Masked(MaskFromCompSet(negated)), {-result});
        ClearSignModifiers();
    }

    void Clamp() {
        Source operand = value_;
        operand.negate = IlSourceHasNegate(group_);
        operand.absolute = src::kAbsolute.test(modifier_);
        Step(Op::Move, Reused(), {operand})->clamp = true;
        ClearSignModifiers();
    }

    void ClearSignModifiers() { modifier_ &= ~(src::kNegateAll | src::kAbsolute.mask()); }

    Emitter& emit_;
    const il::Opcode opcode_;
    Token* const group_;
    Token& modifier_;
    Reg value_;
    bool computed_ = false;  // `value_` is a temporary of these steps.
};

}  // namespace

void ExpandSourceModifiers(Emitter& emit, Token instruction, Token* group) {
    ModifierSteps(emit, instruction, group).Run();
}

void ApplySourceSelects(Token* group, IrInstruction* inst) {
    inst->operand(1).select = SelectsOf(group);
    if (IlHasModifier(group)) SetSelects(group, src::kIdentity);
}

float ConstantSelectValue(il::Select select, int component, WriteMask* constants, Swizzle* reads) {
    const bool constant = IsOneOf(select, il::Select::Zero, il::Select::One);
    (*constants)[component] = constant ? Write::Result : Write::Keep;
    if (!constant) (*reads)[component] = IrSelectCode(static_cast<int>(select));
    return select == il::Select::One ? 1 : 0;
}

void TranslateSourceModifiers(Swizzle* swizzle, const Token* group, int index,
                              IrInstruction* inst) {
    IrOperand& operand = inst->operand(index);
    if (IlSrcNegateBits(group) == src::kNegateAll) operand.mods.toggle(Modifier::Negate);
    if (src::kAbsolute.test(IlSrcModifier(group))) operand.mods.set(Modifier::Absolute);
    operand.select = SwizzleCompose(SelectsOf(group), *swizzle);
    *swizzle = Swizzle::Identity();
}

}  // namespace k17::sc
