// The sub-programs among which an instruction's control field chooses.
#include <limits>
#include <numbers>

#include "frontend/macro_notation.h"

namespace k17::sc {
namespace {

using namespace macro;

template <typename Row, std::size_t N>
const MacroWord* RowOf(const std::array<Row, N>& table, unsigned row) {
    return row < N ? table[row].words.data() : nullptr;
}

// Tables by il::ZeroRule.
constexpr auto ByLogarithm(auto program) {
    return std::array{program(Op::LogClamp), program(Op::LogIeee), program(Op::LogIeee),
                      program(Op::LogIeee)};
}
constexpr auto ByReciprocal(auto program) {
    return std::array{program(Op::RecipClamp), program(Op::RecipFf), program(Op::RecipIeee),
                      program(Op::RecipIeee)};
}
constexpr auto ByReciprocalSqrt(auto program) {
    return std::array{program(Op::RsqClamp), program(Op::RsqFf), program(Op::RsqIeee),
                      program(Op::RsqIeee)};
}

constexpr auto OfSourceW = [](Op op) { return Program(Inst(op, Dst, Src0["w"])); };
constexpr auto kLog2 = ByLogarithm(OfSourceW);
constexpr auto kReciprocal = ByReciprocal(OfSourceW);
constexpr auto kReciprocalSqrt = ByReciprocalSqrt(OfSourceW);

// clang-format off
constexpr auto kLogPartial = ByLogarithm([](Op log) {
    return Program(Inst(log, T1.Only("z"), Src0["w"]),
                   Inst(Op::Frac, T0, T1["z"]),
                   Inst(Op::Add, T1.Only("x"), T1["z"], -T0),
                   Inst(Op::Exp, T1.Only("y"), T1["x"]),
                   Inst(Op::RecipIeee, T1.Only("y"), T1["y"]),
                   Inst(Op::Mul, T1.Only("y"), T1["y"], Src0["w"]),
                   Inst(Op::Move, T1.Only("w"), Imm(1)),
                   Inst(Op::CndGt, T1.Only("y"), Src0["w"], T1["y"], T1["w"]),
                   Inst(Op::Move, Dst, T1));
});

constexpr auto kLogE = ByLogarithm([](Op log) {
    return Program(Inst(Op::Move, T3, Src0),
                   Inst(Op::CndGt, T1, T3["w"], T3["w"], -T3["w"]),
                   Inst(log, T1, T1["w"]),
                   Inst(Op::Mul, T1, T1, Imm(std::numbers::ln2_v<float>)),
                   Inst(Op::CndE, Dst, T3["w"], -Imm(std::numeric_limits<float>::max()), T1));
});

constexpr auto kReflect = Program(
    Inst(Op::Dot4, T0, Src0, Src1),
    Inst(Op::Add, T0, T0, T0),
    Inst(Op::MulAdd, Dst, -T0["w"], Src1, Src0));

constexpr auto kReflectScaled = Program(
    Inst(Op::Dot4, T0, Src0, Src1),
    Inst(Op::Dot4, T1, Src1, Src1),
    Inst(Op::Add, T0, T0, T0),
    Inst(Op::Mul, T0, T0, Src1),
    Inst(Op::MulAdd, Dst, T1["w"], Src0, -T0));
// clang-format on

// T0.c := 1 / T0.c
constexpr auto InvertComponent(const char* component) {
    return ByReciprocal(
        [=](Op op) { return Program(Inst(op, T0.Only(component), T0[component])); });
}
constexpr auto kInvertX = InvertComponent("x");
constexpr auto kInvertY = InvertComponent("y");
constexpr auto kInvertZ = InvertComponent("z");
constexpr auto kInvertW = InvertComponent("w");

constexpr auto kInverseLength =
    ByReciprocalSqrt([](Op op) { return Program(Inst(op, T0, T0["x"])); });

// Tables by il::Relation. The hardware has three relations; exchanged operands give the others.
constexpr auto SelectOn(Op op, Words<1> whenTrue, Words<1> whenFalse) {
    return Program(Inst(op, Dst, Word(MacroWord::BiasedSrc0), Src0, whenTrue, whenFalse));
}
constexpr std::array kSelect{
    SelectOn(Op::CndE, Src2, Src1),  SelectOn(Op::CndE, Src1, Src2),
    SelectOn(Op::CndGe, Src1, Src2), SelectOn(Op::CndGt, Src1, Src2),
    SelectOn(Op::CndGt, Src2, Src1), SelectOn(Op::CndGe, Src2, Src1),
};

constexpr auto SetOn(Op op, Words<1> left, Words<1> right) {
    return Program(Inst(op, Dst, left, right));
}
constexpr std::array kSet{
    SetOn(Op::SetNe, Src0, Src1), SetOn(Op::SetE, Src0, Src1),  SetOn(Op::SetGe, Src0, Src1),
    SetOn(Op::SetGt, Src0, Src1), SetOn(Op::SetGe, Src1, Src0), SetOn(Op::SetGt, Src1, Src0),
};

// One form serves every Target that this compiler has.
constexpr auto kSetVariants = [] {
    std::array<MacroVariants, kSet.size()> rows{};
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = {kSet[i], kSet[i], kSet[i]};
    return rows;
}();

constexpr auto kBreak = Program(Word(MacroWord::Break));

}  // namespace

const MacroWord* MacroSubProgram(MacroWord call, il::Token instruction) {
    namespace field = il::instruction;
    const unsigned control = field::kControl.get(instruction);
    switch (call) {
    case MacroWord::CallLog2:
        return RowOf(kLog2, control);
    case MacroWord::CallLogPartial:
        return RowOf(kLogPartial, control);
    case MacroWord::CallLogE:
        return RowOf(kLogE, control);
    case MacroWord::CallSelect:
        return RowOf(kSelect, field::kRelation.get(instruction));
    case MacroWord::CallInvertX:
        return RowOf(kInvertX, control);
    case MacroWord::CallInvertY:
        return RowOf(kInvertY, control);
    case MacroWord::CallInvertZ:
        return RowOf(kInvertZ, control);
    case MacroWord::CallInvertW:
        return RowOf(kInvertW, control);
    case MacroWord::CallReciprocal:
        return RowOf(kReciprocal, control);
    case MacroWord::CallReciprocalSqrt:
        return RowOf(kReciprocalSqrt, control);
    case MacroWord::CallInverseLength:
        return RowOf(kInverseLength, field::kZeroRule.get(instruction));
    case MacroWord::CallReflect:
        if (field::kReflectScaled.test(instruction)) return kReflectScaled;
        return kReflect;
    case MacroWord::CallBreak:
        return kBreak;
    default:
        return nullptr;
    }
}

std::span<const MacroVariants> SetMacroVariants() { return kSetVariants; }

}  // namespace k17::sc
