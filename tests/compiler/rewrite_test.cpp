// The arithmetic that value numbering takes out of a program. That the rest still computes the same
// is the matter of the differential tests.
#include "rewrite/rewrite.h"

#include <gmock/gmock.h>

#include <bit>

#include "compiler_session.h"
#include "core/ir.h"
#include "differential.h"

namespace k17::test {
namespace {

using namespace il;
using sc::Op;
using Ops = std::vector<Op>;

const Operand kKnown = C(40);

Builder Start() { return Builder(Stage::Vertex).Define(kKnown, {2, -3, 0, 4}).Stream(R(0), 0); }

// What is left to compute, apart from moves.
Ops Arithmetic(
    Builder b, const std::function<void(TestTarget&)>& adjust = [](TestTarget&) {}) {
    CompilerSession session;
    TestTarget& target = session.UseTarget();
    adjust(target);
    Ops ops;
    target.beforeScheduling = [&](sc::Cfg* cfg) {
        sc::ForEachInstruction(cfg, [&](const sc::IrInstruction* inst) {
            using enum sc::OpClass;
            if (inst->is(Unary, Binary, Ternary)) ops.push_back(inst->op());
        });
    };
    EXPECT_EQ(session.Compile(b.Move(Position(), R(0)).Finish()), sc::CompileResult::Ok);
    return ops;
}

TEST(Rewrite, FoldsWhatIsKnown) {
    using enum Opcode;
    const struct {
        const char* name;
        Builder program;
        Ops left;
    } cases[] = {
        {"constants", Start().Op(Mul, R(1), {kKnown, -kKnown}).Op(Dot4, R(0), {R(1), kKnown}), {}},
        {"through a partial write",
         Start().Move(R(0).Only("w"), kKnown).Op(Sqrt, R(0), {R(0)}),
         {}},
        {"no reciprocal of zero", Start().Op(Reciprocal, R(0), {kKnown["z"]}), {Op::RecipClamp}},
        {"nor of -0, which is clamped",
         Start().Op(Reciprocal, R(0), {-kKnown["z"]}),
         {Op::RecipClamp}},
        {"the driver's constants are unknown", Start().Op(Add, R(0), {kKnown, C(0)}), {Op::Add}},
        {"x + 0", Start().Op(Add, R(0), {-kKnown["z"], R(0)}), {}},
        {"x - a copy of x",
         Start().Move(R(1), R(0)["wzyx"]).Op(Sub, R(0), {R(0), R(1)["wzyx"]}),
         {}},
        {"x - |x|", Start().Op(Sub, R(0), {R(0), R(0).Abs()}), {Op::Add}},
        {"x + x without output shifts", Start().Op(Add, R(0), {R(0), R(0)}), {Op::Add}},
        {"x >= x", Start().Op(Set, R(0), {R(0), R(0)}, unsigned(Relation::GreaterEqual)), {}},
        {"one channel that cancels",
         Start().Op(Sub, R(1), {R(0), R(0)["xxxx"]}).Op(Exp2, R(0), {R(1)["x"]}),
         {}},
        {"not round a loop",
         Start().Move(R(0), kKnown).Loop(I(0)).Op(Mul, R(0), {R(0), kKnown}).EndLoop(),
         {Op::Mul}},
    };
    for (const auto& c : cases) EXPECT_EQ(Arithmetic(c.program), c.left) << c.name;

    const auto allowShifts = [](TestTarget& target) {
        target.outputShiftMin = -1, target.outputShiftMax = 1;
    };
    EXPECT_EQ(Arithmetic(Start().Op(Add, R(0), {R(0), R(0)}), allowShifts), Ops());
}

TEST(Rewrite, TurnsIntegerFactorsIntoShifts) {
    const struct {
        Op op;
        Token second;
        Ops left;
    } cases[] = {
        {Op::IntMulLow, 8, {Op::ShiftLeft}},
        {Op::IntMulLow, 6, {Op::IntMulLow}},
        {Op::UintMulLow, 1, {}},
        {Op::IntAdd, 0, {}},
        {Op::ShiftRight, 0, {}},
        {Op::UintDivTernary, 4, {Op::ShiftRight}},
        {Op::UintModTernary, 4, {Op::And}},
    };
    for (const auto& c : cases) {
        const bool ternary = c.op >= Op::UintDivTernary;
        const Opcode carrier = ternary ? Opcode::MulAdd : Opcode::Mul;
        std::vector<Operand> sources{R(0), C(41)["x"], R(0)};
        if (!ternary) sources.pop_back();
        Builder b = Start().Op(Opcode::DefineLiteral, C(41), {}).Raw({c.second, 0, 0, 0});
        const auto translateAsInteger = [&](TestTarget& target) {
            target.ilTranslation[int(carrier)].irOpcode = c.op;
        };
        EXPECT_EQ(Arithmetic(b.Op(carrier, R(0), sources), translateAsInteger), c.left)
            << int(c.op);
    }
}

// Each product would take a literal register of its own, of which there are 14.
TEST(Rewrite, StopsFoldingBeforeLiteralRegistersRunOut) {
    Builder b = Start().Define(C(41), {1.1f, 1.2f, 1.3f, 1.4f}).Move(R(1), C(41));
    for (int i = 0; i < 20; ++i)
        b.Op(Opcode::Mul, R(1), {R(1), C(41)}).Op(Opcode::Add, R(0), {R(0), R(1)});
    CompilerSession session;
    const Comparison comparison =
        CompareWithEvaluator(session, b.Move(Position(), R(0)).Finish(), 1);
    EXPECT_EQ(comparison.fault, "");
    EXPECT_GT(comparison.compared, 0);
}

// This GPU converts to an integer only by folding, so a conversion takes a literal register even
// past the few that folding keeps back. There are 14; running out of them is a size refusal, as
// anywhere else.
TEST(Rewrite, ConversionsFoldWhateverLiteralsTheyTake) {
    for (const int conversions : {10, 14, 20}) {
        Builder b = Start();
        for (int i = 0; i < conversions; ++i) {
            // A billion and more: the integers read as normal floats near 0.005.
            const float value = 1.0e9f + 1.0e7f * float(i);
            b.Define(C(41 + i), {value, value, value, value});
            b.Op(Opcode::FloatToInt, R(1), {C(41 + i)}).Op(Opcode::Add, R(0), {R(0), R(1)});
        }
        CompilerSession session;
        const Comparison comparison =
            CompareWithEvaluator(session, b.Move(Position(), R(0)).Finish(), 1);
        if (conversions > 14) {
            EXPECT_EQ(comparison.result, sc::CompileResult::Failed);
            continue;
        }
        EXPECT_EQ(comparison.result, sc::CompileResult::Ok) << conversions;
        EXPECT_EQ(comparison.fault, "") << conversions;
        EXPECT_GT(comparison.compared, 0) << conversions;
    }
    // Nothing folds a register that the program is given.
    CompilerSession session;
    Builder b = Start().Op(Opcode::FloatToInt, R(0), {R(0)}).Move(Position(), R(0));
    EXPECT_EQ(session.Compile(b.Finish()), sc::CompileResult::BadProgram);
}

TEST(Rewrite, KnowsTheOutputScales) {
    const auto scale = [](float factor) {
        return sc::OutputScaleIndex(std::bit_cast<std::uint32_t>(factor));
    };
    EXPECT_EQ(scale(0.125f), -3);
    EXPECT_EQ(scale(8.0f), 3);
    EXPECT_EQ(scale(16.0f), sc::kNoOutputScale);
    EXPECT_EQ(scale(-2.0f), sc::kNoOutputScale);
}

}  // namespace
}  // namespace k17::test
