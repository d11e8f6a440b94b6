// Compiled programs against the IL evaluator. K17_FIRST_SEED and K17_SEED_COUNT choose other random
// programs than the few that always run.
#include "differential.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <limits>
#include <type_traits>

#include "il_decoder.h"
#include "il_random.h"
#include "microcode_listing.h"
#include "microcode_validator.h"

namespace k17::test {
namespace {

using namespace il;
using enum Opcode;
using enum Relation;
using sc::Option;

// Every combination of the options that reshape the code most.
constexpr Option kVariedOptions[] = {Option::InstructionPacking, Option::Reorder,
                                     Option::ScheduleRegisters};
constexpr unsigned kOptionSets = 1u << std::size(kVariedOptions);

void ChooseOptions(TestTarget& target, unsigned set) {
    for (unsigned i = 0; i < std::size(kVariedOptions); ++i) {
        target.options[kVariedOptions[i]] = set >> i & 1;
    }
}

// Gives `body` the inputs in r0 to r2, and shows what it leaves in r0 and r1.
template <typename Body, typename Subroutines = void (*)(Builder&)>
Program Vertex(
    Body body, Subroutines subroutines = [](Builder&) {}) {
    Builder b(Stage::Vertex);
    for (unsigned n = 0; n < kRandomInputs; ++n) b.Stream(V(n), n).Move(R(n), V(n));
    body(b);
    b.Move(Position(), R(0)).Move(Interpolant(0), R(1)).EndMain();
    subroutines(b);
    return b.Finish();
}

template <typename Body, typename Subroutines = std::nullptr_t>
Program Pixel(Body body, Subroutines subroutines = nullptr) {
    Builder b(Stage::Pixel);
    for (unsigned n = 0; n < kRandomInputs; ++n)
        b.PixelInput(Interpolant(n)).Move(R(n), Interpolant(n));
    body(b);
    b.Move(Colour(), R(0));
    if constexpr (!std::is_null_pointer_v<Subroutines>) {
        b.EndMain();
        subroutines(b);
    }
    return b.Finish();
}

void ExpectAgreement(const std::map<std::string, Program>& programs,
                     Edition edition = Edition::First) {
    CompilerSession session;
    TestTarget& target = session.UseTarget();
    for (const auto& [name, program] : programs) {
        int compared = 0;
        for (unsigned set = 0; set < kOptionSets; ++set) {
            ChooseOptions(target, set);
            const Comparison comparison = CompareWithEvaluator(session, program, set, edition);
            compared += comparison.compared;
            if (comparison.fault.empty()) continue;
            ADD_FAILURE() << name << ", option set " << set << ": "
                          << DescribeFailure(session, program, set, edition);
            break;
        }
        EXPECT_GT(compared, 0) << name;
    }
}

TEST(Differential, EveryOpcode) {
    const struct {
        std::vector<Opcode> opcodes;
        std::vector<Operand> sources;
        unsigned controls = 1;
    } groups[] = {
        {{Move, InvariantMove, ColourMove, Project, KeptMove,   Abs,    Floor,   Fraction, Truncate,
          Ceil, Round,         Sign,       Sin,     Cos,        Tan,    SinCos,  Asin,     Acos,
          Atan, WrapAngle,     Exp2,       ExpE,    ExpPartial, Length, Lighting},
         {R(1)}},
        {{Sqrt}, {R(1).Abs()}},
        {{Reciprocal, ReciprocalSqrt, Log2, LogE, LogPartial}, {R(1).Abs()}, 4},
        {{LogE}, {R(1)["0yzw"]}},
        {{Normalize}, {R(1)}, 8},
        {{Determinant, Transpose}, {C(4)}},
        {{Add, Sub, Mul, Min, Max, Dot3, Dot4, Cross, Distance, DistanceVector, Modulo,
          MoveIfNonZero},
         {R(1), R(2)}},
        {{Power}, {R(1).Abs(), R(2)}},
        {{Divide}, {R(1), R(2)}, 4},
        {{Reflect}, {R(1), R(2)}, 2},
        {{Set}, {R(1), R(2)}, 6},
        {{MatrixMultiply}, {R(1), C(4)}, 5},
        {{MulAdd, Lerp, Clamp, Dot2Add, FaceForward, SinCos3}, {R(1), R(2), C(3)}},
        {{Select}, {R(1), R(2), C(3)}, 6},
    };
    std::map<std::string, Program> programs;
    for (const auto& group : groups) {
        for (Opcode opcode : group.opcodes) {
            for (unsigned control = 0; control < group.controls; ++control) {
                const std::string name =
                    std::to_string(programs.size()) + ": opcode " + std::to_string(int(opcode));
                programs[name] =
                    Vertex([&](Builder& b) { b.Op(opcode, R(0), group.sources, control); });
            }
        }
    }
    ExpectAgreement(programs);
}

TEST(Differential, OperandsAndConstants) {
    // clang-format off
    ExpectAgreement({
        {"source modifiers", Vertex([](Builder& b) {
            b.Op(Add, R(0), {R(1)["w0x1"].Negate("xy").Abs(), -C(2).With(src::kInvert).With(src::kClamp)});
            b.Op(Mul, R(1), {R(2).With(src::kBias).With(src::kTimesTwo), R(1)["zyxw"].With(src::kSign)});
            b.Move(R(1).Only("xz"), R(2).With(src::kDivideBy, 3));
        })},
        {"destination modifiers", Vertex([](Builder& b) {
            b.Op(Add, R(0).Modes("x0_1").Scaled(Scale::Half), {R(1), R(2)});
            b.Op(Lerp, R(1).Only("yw").Scaled(Scale::Times4).Saturate(), {R(0), R(1), R(2)});
        })},
        {"scaled macros keep what they do not compute", Vertex([](Builder& b) {
            b.Op(Cross, R(0).Scaled(Scale::Times2), {R(1), R(2)});
            b.Op(MoveIfNonZero, R(1).Modes("xyz1"), {R(2)["x0z0"], C(0)});
        })},
        {"a source that is also the destination", Vertex([](Builder& b) {
            b.Move(R(0), R(0)["wzyx"]).Op(Cross, R(1), {R(1), R(0)}).Op(Transpose, R(0), {R(0)});
        })},
        {"both constant banks at once", Vertex([](Builder& b) {
            b.Define(C(40), {3, -4, 0.125f, 7});
            b.Op(MulAdd, R(0), {C(1), C(40), C(2)}).Op(MulAdd, R(1), {C(3)["xy01"], C(4).Abs(), R(0)});
        })},
        {"folded constants", Vertex([](Builder& b) {
            b.Define(C(40), {3, -4, 0, 7}).Move(R(3), C(40)).Op(MulAdd, R(3).Only("xy"), {R(3), R(3), -C(40)});
            b.Op(Add, R(0), {R(0), C(40)["z"]}).Op(Sub, R(2), {R(1), R(1)}).Op(Add, R(1), {R(2), R(3)});
        })},
        {"indexed constants", Vertex([](Builder& b) {
            b.Op(MoveAddress, A(0), {R(2)}).Op(MoveAddress, A(1), {R(2)}, 1);
            b.Op(Add, R(0), {C(4).ByAddress(0, 1), C(8).ByAddress(1, 3)});
            b.Loop(I(0)).Op(MulAdd, R(1), {R(1), C(2).ByLoop(), C(5).ByLoop()}).EndLoop();
        })},
        {"fetches whose destinations scale, saturate, mask or set components", Vertex([](Builder& b) {
            const Operand index(RegisterType::VertexIndex, 0);
            b.Op(Fetch, R(0).Scaled(Scale::Times2).Saturate(), {index}, 1).Op(Fetch, R(1).Modes("x0_1"), {index["x"]}, 2);
            b.Define(C(40), {0.5f, 1.5f, 2.5f, 7.5f}).Op(Fetch, R(1).Only("yw"), {C(40)["y"]}, 2).Op(Fetch, R(0).Only("z"), {C(40)["w"]}, 1);
        })},
        {"dependent texture reads", Pixel([](Builder& b) {
            b.Sampler(0).Sampler(2).Op(Sample, R(0), {R(0)}, 0).Op(Sample, R(1).Only("xw"), {-R(0)["zyxw"]}, 2);
            b.Op(Sample, R(2).Saturate(), {R(1)}, 0).Op(Mul, R(0), {R(0), R(2)});
        })},
        {"a fetch that ends a loop's body", Pixel([](Builder& b) {
            b.Sampler(1).If(R(1), Less, R(2)).If(B(1)).DefineLoop(I(2), 2, 0, 1).Loop(I(2));
            b.Op(Sample, R(0), {C(3)}, 1).EndLoop().EndIf().EndIf().Op(Mul, R(0), {R(0), Interpolant(0)});
        })},
        {"inputs and outputs indexed by the loop counter", Vertex([](Builder& b) {
            b.Do(DeclareInputRange, {V(0), V(3)}).DefineLoop(I(2), 2, 1, 1).Loop(I(2));
            b.Op(Add, R(0), {R(0), V(0).ByLoop()}).EndLoop();
        })},
        {"a partial write to a copy of an input that the loop counter still reaches", Vertex([](Builder& b) {
            b.Do(DeclareInputRange, {V(0), V(3)}).DefineLoop(I(2), 3, 0, 1).Op(Truncate, R(0).Only("xyw"), {-C(3)});
            b.Loop(I(2)).Op(Add, R(1), {R(1), V(0).ByLoop()}).EndLoop();
        })},
        {"a partial write to a copy of an interpolant that the loop counter still reaches", Pixel([](Builder& b) {
            b.Do(DeclareInputRange, {Interpolant(0), Interpolant(3)}).DefineLoop(I(2), 3, 0, 1).Op(Truncate, R(0).Only("xyw"), {-C(3)});
            b.Loop(I(2)).Op(Add, R(0), {R(0), Interpolant(0).ByLoop()}).EndLoop();
        })},
        {"a scalar read by the loop counter, past a loop that writes a copy of its input", Vertex([](Builder& b) {
            b.Do(DeclareInputRange, {V(0), V(3)}).DefineLoop(I(2), 2, 0, 1).Loop(I(2)).Op(Abs, R(1), {C(3)["ywyz"]}).EndLoop();
            b.Op(Sqrt, R(2).Only("yzw"), {R(1).Abs()}).Loop(I(2)).Op(Matrix4x3, R(1), {-C(4)["yyyy"], R(1)});
            b.Op(ReciprocalSqrt, R(0), {V(0).ByLoop().Abs()}, 1).EndLoop().Op(LogE, R(1), {R(1)["yyyy"]}, 1);
        })},
        {"a lighting of an interpolant by the loop counter into a copy of it", Pixel([](Builder& b) {
            b.Do(DeclareInputRange, {Interpolant(0), Interpolant(3)}).DefineLoop(I(2), 3, 0, 1);
            b.Loop(I(2)).Op(Lighting, R(0).Only("xyw"), {Interpolant(0).ByLoop()["yzzy"]}).Break().EndLoop();
        })},
        {"outputs indexed by the loop counter", Vertex([](Builder& b) {
            b.Do(DeclareInputRange, {Operand(RegisterType::TexCoord, 1), Operand(RegisterType::TexCoord, 3)}).DefineLoop(I(2), 2, 1, 1).Loop(I(2));
            b.Op(Add, Operand(RegisterType::TexCoord, 0).ByLoop(), {R(0), C(0).ByLoop()}).EndLoop();
        })},
        // The outputs of the range sit in fixed registers, and the exponent's word is free to take
        // the sum as well.
        {"a scalar and then a vector operation write one channel of an output in an indexed range", [] {
            const Operand output(RegisterType::TexCoord, 3);
            Builder b(Stage::Vertex);
            b.Stream(V(0), 0).Stream(V(1), 1).Move(Position(), V(0)).DefineLoop(I(2), 2, 1, 1);
            b.Do(DeclareInputRange, {Operand(RegisterType::TexCoord, 1), output});
            b.Loop(I(2)).Op(Add, Operand(RegisterType::TexCoord, 0).ByLoop(), {V(0), C(4).ByLoop()}).EndLoop();
            return b.Op(Exp2, output.Only("xy"), {V(1)["x"]}).Op(Add, output.Only("x"), {V(0), V(1)}).Finish();
        }()},
        {"interpolants indexed by the loop counter", Pixel([](Builder& b) {
            b.Do(DeclareInputRange, {Interpolant(0), Interpolant(3)}).DefineLoop(I(2), 2, 1, 1).Loop(I(2));
            b.Op(Add, R(0), {R(0), Interpolant(0).ByLoop()}).EndLoop();
        })},
        {"a fetch in one arm of a branch, and one in the other that reads its register", Pixel([](Builder& b) {
            b.Sampler(0).If(R(1), Less, R(2)).Op(Sample, R(0), {R(0)}, 0).Else();
            b.Do(Kill, {R(0)}, instruction::kControl.get(instruction::kKillByTexel(1))).EndIf();
        })},
        // r90 is never written and has no default, so only r1.z is known; the loop makes r1 cross
        // blocks, so that it takes other registers than the add that r1.z comes from.
        {"a component kept past a move of a temporary that holds nothing", Vertex([](Builder& b) {
            b.Op(Add, R(1), {R(2), C(3)}).Op(KeptMove, R(1).Modes("xy_w"), {-R(90)});
            b.Op(Add, R(1).Only("xy"), {R(0), R(2)}).Loop(I(0)).EndLoop();
        })},
        // The fetch takes interp0's register, which must still read interp0 when the pixel starts.
        {"a fetch in a pixel program into the register of an input read before it", [] {
            Builder b(Stage::Pixel);
            for (unsigned n = 0; n < kRandomInputs; ++n) b.PixelInput(Interpolant(n));
            b.Op(Add, R(3), {Interpolant(0), Interpolant(1)}).Op(Fetch, R(1), {Interpolant(0).Abs()}, 2);
            return b.Op(Add, Colour(), {R(3), R(1)}).Finish();
        }()},
        {"a fetch at an index that nothing defines", Vertex([](Builder& b) {
            b.Op(Fetch, R(3), {R(90).Abs()}, 2).Op(Add, R(1).Only("x"), {R(1), R(3)});
        })},
        {"kills", Pixel([](Builder& b) {
            b.Sampler(1).Do(Kill, {R(1)["x"]});
            b.If(R(2), Less, R(1)).Do(Kill, {R(2)}, 1 | instruction::kControl.get(instruction::kKillByTexel(1))).EndIf();
        })},
    });
    // clang-format on
}

// The quad edition's textures tell the level they were read at.
TEST(Differential, GradientsAndLevelsOfAQuad) {
    const Token atLevel = instruction::kControl.get(instruction::kAbsoluteLod(1));
    // clang-format off
    ExpectAgreement({
        {"gradients of inputs and of values made from them", Pixel([](Builder& b) {
            b.Op(GradientX, R(0), {Interpolant(0)}).Op(Mul, R(1), {R(1), R(2)["yxwz"]});
            b.Op(GradientY, R(1).Only("xz"), {-R(1).Abs()}).Op(GradientSum, R(2).Saturate(), {R(2)["w"]});
            b.Op(MulAdd, R(0), {R(0), R(1), R(2)});
        })},
        {"gradients after a branch and in a loop that every lane runs", Pixel([](Builder& b) {
            b.If(R(0), Less, R(1)).Move(R(2), C(3)).EndIf().DefineLoop(I(2), 2, 0, 1).Loop(I(2));
            b.Op(GradientSum, R(0), {R(2)}).Op(Add, R(1), {R(1), R(0)}).EndLoop();
        })},
        {"the computed level, a bias on it and a level given", Pixel([](Builder& b) {
            b.Sampler(0).Sampler(1).Op(Sample, R(0), {R(0)}, 0).Op(SampleBias, R(1), {R(1), C(2)}, 1);
            b.Op(SampleBias, R(2), {R(2), R(0)["w"]}, 1 | atLevel).Op(MulAdd, R(0), {R(0), R(1), R(2)});
        })},
        {"the level asked for, after a branch that every lane takes", Pixel([](Builder& b) {
            b.Sampler(1).If(R(0), Less, R(1)).EndIf().Op(TextureLod, R(1), {R(2)}, 1);
            b.Op(TextureLod, R(2).Only("yw"), {Interpolant(0)["yx"]}, 1).Op(Add, R(0), {R(1), R(2)});
        })},
        {"gradients given", Pixel([](Builder& b) {
            b.Sampler(2).Op(SampleGradients, R(0), {R(1), R(2)["yx"], C(3)}, 2);
        })},
        {"sampling by the loop counter", Pixel([](Builder& b) {
            b.Sampler(0).Do(DeclareInputRange, {Interpolant(0), Interpolant(3)}).DefineLoop(I(2), 3, 0, 1);
            b.Loop(I(2)).Op(Sample, R(1), {Interpolant(0).ByLoop()}, 0).Op(Add, R(0), {R(0), R(1)}).EndLoop();
        })},
        {"a level given in a vertex program", Vertex([](Builder& b) {
            b.Sampler(1).Op(SampleBias, R(1), {R(2), C(4)}, 1 | atLevel);
        })},
    }, Edition::Quad);
    // clang-format on
}

TEST(Differential, ValuesAtTheEdgesOfTheFormat) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    constexpr float kLargest = std::numeric_limits<float>::max();
    // clang-format off
    ExpectAgreement({
        {"clamped logarithms of an infinity", Vertex([](Builder& b) {
            b.Define(C(40), {1, 0, 8, -kInfinity});
            b.Op(Log2, R(0), {C(40).Abs()}).Op(LogE, R(1).Only("xy"), {C(40)}).Op(LogE, R(1).Only("zw"), {C(40)["x"]});
        })},
        {"reciprocals of the edges in every form", Vertex([](Builder& b) {
            b.Define(C(40), {kInfinity, -kLargest, std::numeric_limits<float>::denorm_min(), -0.0f});
            for (unsigned rule = 0; rule < 4; ++rule) b.Op(Reciprocal, R(0).Only(std::string(1, "xyzw"[rule])), {C(40)["xyzx"]}, rule);
            b.Op(ReciprocalSqrt, R(1), {C(40)["x"]}, 0).Op(Mul, R(1).Only("xy"), {C(40)["wz"], C(40)["xx"]});
        })},
        {"a determinant past an overflow", Vertex([](Builder& b) {
            b.Define(C(40), {1, 2, 3, 4}).Define(C(41), {0, 1e20f, 0, 1}).Define(C(42), {1, 0, 2, 1e20f}).Define(C(43), {0, 1e20f, 1, 0});
            b.Op(Determinant, R(0), {C(40)}).Op(Determinant, R(1), {C(4)});
        })},
    });
    // clang-format on
}

TEST(Differential, ControlFlow) {
    const auto twice = [](Builder& b) {
        b.Label(1)
            .Op(MulAdd, R(0), {R(0), C(0), R(1)})
            .If(R(0), Less, C(1))
            .Call(2)
            .EndIf()
            .EndSubroutine();
        b.Label(2).Op(Add, R(1).Only("yz"), {R(1), R(0)["wzyx"]}).EndSubroutine();
    };
    // A kill by a texel fetches straight from the register that it names.
    const Token texel = instruction::kControl.get(instruction::kKillByTexel(1));
    // clang-format off
    ExpectAgreement({
        {"nested branches", Vertex([](Builder& b) {
            b.If(R(0), Less, R(1));
                b.If(R(2)["y"], GreaterEqual, C(0)).Move(R(0), C(1)).Else().Move(R(1).Only("x"), C(2)).EndIf();
            b.Else();
                b.If(B(0)).Op(Add, R(0), {R(0), R(2)}).EndIf();
            b.EndIf();
        })},
        {"values that trade places in a loop", Vertex([](Builder& b) {
            b.DefineLoop(I(2), 3, 0, 1).Loop(I(2)).Move(R(3), R(0)).Move(R(0), R(1)).Move(R(1), R(3)).EndLoop();
        })},
        {"break and continue in one loop", Vertex([](Builder& b) {
            b.DefineLoop(I(2), 5, 1, 2).Loop(I(2));
                b.Op(Add, R(0), {R(0), C(0).ByLoop()}).ContinueIf(R(0), Less, R(2));
                b.Op(Sub, R(1), {R(1), R(0)}).If(R(1), Greater, R(2)["y"]).Move(R(0).Only("w"), C(3)).Break().EndIf();
            b.EndLoop();
        })},
        {"a break leaves the inner loop only", Vertex([](Builder& b) {
            b.DefineLoop(I(2), 3, 0, 1).Loop(I(2)).Loop(I(2));
                b.Op(Add, R(0), {R(0), R(2)}).BreakIf(R(0), Greater, C(1));
            b.EndLoop().Op(Add, R(1), {R(1), R(0)}).EndLoop();
        })},
        {"a fetch at the bottom of a loop's body that the top reads", Pixel([](Builder& b) {
            b.Sampler(0).Sampler(1).DefineLoop(I(2), 3, 0, 1).Loop(I(2));
                b.If(B(1)).Do(Kill, {R(0)}, 1 | instruction::kControl.get(instruction::kKillByTexel(1))).Break().EndIf();
                b.Op(Sample, R(0), {R(1)}, 0);
            b.EndLoop();
        })},
        {"a break under a constant condition", Vertex([](Builder& b) {
            b.DefineLoop(I(2), 3, 0, 1).DefineBool(B(2), true).Loop(I(2)).Op(Add, R(0), {R(0), R(2)});
                b.If(B(2)).Break().EndIf().If(R(0), Less, R(1)).Move(R(1), C(0)).EndIf();
            b.EndLoop();
        })},
        {"inlined calls", Vertex([](Builder& b) { b.Call(1).CallIf(B(1), 2).Call(1); }, twice)},
        {"real calls", Vertex([](Builder& b) { b.Do(NoInline).Call(1).Loop(I(0)).Call(1).EndLoop().Call(2); }, twice)},
        {"values that packing would join across a real call", Vertex([](Builder& b) {
            b.Do(NoInline).Op(Floor, R(2), {R(0)["zzzz"]}).Call(1).Move(R(3), C(1));
            b.Op(Floor, R(3).Only("yz"), {R(0)["wzzw"]}).Op(MulAdd, R(0), {R(2), R(3), R(0)}).Move(R(1), R(2));
        }, [](Builder& b) { b.Label(1).Op(Dot3, R(2).Only("xzw"), {C(2), C(3)}).EndSubroutine(); })},
        {"exports to memory that follow others on other paths", Vertex([](Builder& b) {
            b.If(R(0), Less, R(1)).Do(MemoryExport, {R(0), R(2)}, 1).Else().Do(MemoryExport, {R(0), -R(2)}, 2).EndIf();
            b.Loop(I(0)).Do(MemoryExport, {R(1), R(0)}, 2).Op(Add, R(0), {R(0), R(1)}).EndLoop().Do(MemoryExport, {R(2), R(0)}, 3);
        })},
        {"exports to memory in a real subroutine, and before and after its calls", Vertex([](Builder& b) {
            b.Do(NoInline).If(R(0), Less, R(1)).Call(1).EndIf().Do(MemoryExport, {R(1), R(0)}, 1).Call(1).Do(MemoryExport, {R(1), R(2)}, 3);
        }, [](Builder& b) {
            b.Label(1).Do(MemoryExport, {R(0), R(1)}, 2).Op(Add, R(1), {R(1), R(2)}).Do(MemoryExport, {R(0), R(1)}, 3).EndSubroutine();
        })},
        {"an early return", Vertex([](Builder& b) { b.Do(NoInline).Call(1); }, [](Builder& b) {
            b.Label(1).Move(R(0), C(0)).Do(Return).Move(R(1), C(0)).EndSubroutine();
        })},
        {"a fetch in one arm of a branch that a call in the other reads, the copy of its value gone", [] {
            Builder b(Stage::Pixel);
            for (unsigned n = 0; n < kRandomInputs; ++n) b.PixelInput(Interpolant(n));
            b.Sampler(0).If(Interpolant(0), Greater, Interpolant(2));
            b.Op(SampleGradients, R(2).Only("yz"), {Interpolant(1), R(0)["zxww"], R(0)}, 0).Else().Call(0).EndIf();
            b.Move(Colour(), R(2)).EndMain();
            b.Label(0).Do(Kill, {R(2)["wzyw"]}, instruction::kControl.get(instruction::kKillByTexel(1))).EndSubroutine();
            return b.Finish();
        }()},
        {"a fetch in a branch that ends a loop's body, read as the body starts again", Pixel([](Builder& b) {
            b.Sampler(0).DefineLoop(I(2), 3, 0, 1).Loop(I(2)).Op(Add, R(2), {R(2), R(0)});
            b.If(R(1), Less, R(2)).Op(Sample, R(0), {R(1)}, 0).EndIf().EndLoop();
        })},
        {"a fetch that ends a subroutine, still under way as the other arm of the caller's branch reads its register", Pixel([&](Builder& b) {
            b.Sampler(0).Do(NoInline).Call(1).Move(R(3), R(2)).If(R(0), Less, R(1)).Call(1).Else();
            b.Do(Kill, {R(2)}, 1 | texel).EndIf().Op(Add, R(0), {R(0), R(3)});
        }, [](Builder& b) { b.Label(1).Op(Sample, R(2), {C(3)}, 0).EndSubroutine(); })},
        {"a fetch under way at a call of a subroutine emitted before the caller, which reads its register", Pixel([](Builder& b) {
            b.Sampler(0).Do(NoInline).Call(1);
        }, [&](Builder& b) {
            b.Label(2).Do(Kill, {R(2)}, 1 | texel).EndSubroutine();
            b.Label(1).Op(Sample, R(2), {R(1)}, 0).Call(2).EndSubroutine();
        })},
        {"a return from inside a constant branch", Vertex([](Builder& b) {
            b.DefineBool(B(2), true).If(R(0), Less, R(1)).Call(1).Else().Move(R(0), C(5)).EndIf();
        }, [](Builder& b) {
            b.Label(1).If(B(2)).Move(R(0), C(0)).Do(Return).EndIf().Move(R(1), C(0)).EndSubroutine();
        })},
    });
    // clang-format on
}

// The driver links a vertex program's two colours to the pixel program's colour inputs, so the
// judge reads them from the interpolators that the link block names, and compares all of them.
TEST(Differential, TheColoursOfAVertexAreCompared) {
    const Program program = Vertex([](Builder& b) {
        b.Op(Mul, Operand(RegisterType::PrimaryColour, 0), {R(1), R(2)})
            .Move(Operand(RegisterType::SecondaryColour, 0), -R(2)["wzyx"]);
    });
    CompilerSession session;
    const Comparison comparison = CompareWithEvaluator(session, program, 7);
    EXPECT_EQ(comparison.fault, "");
    // Position, interpolant 0 and the two colours, of every vertex of the batch.
    constexpr int kVertices = 8, kShownOutputs = 4;
    EXPECT_EQ(comparison.compared, kVertices * kShownOutputs * 4);
    EXPECT_EQ(comparison.open, 0);

    Comparison counts;
    MicrocodeOutputs wrong{};
    wrong.varyings[kSecondaryColourInterpolator] = {1, 2, 3, 4};
    const Program colours = [] {
        Builder b(Stage::Vertex);
        b.Define(C(4), {1, 2, 3, 5}).Move(Operand(RegisterType::SecondaryColour, 0), C(4));
        return b.Finish();
    }();
    EXPECT_EQ(FirstDifference(Evaluate(colours, {}), wrong, false, DefaultLinks(), counts),
              "vspecular0.w is 4, not in [5, 5]");
}

// The judge lets an export go unstored only where the IL defines no value for it, as for a register
// that nothing wrote; an export that is open for another reason, a NaN, must still arrive.
TEST(Differential, AnOpenExportIsStillWanted) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    const auto exporting = [](auto body) {
        Builder b(Stage::Vertex);
        b.Define(C(40), {kNaN, kNaN, kNaN, kNaN}).Define(C(41), {1, 2, 3, 4});
        body(b);
        return b.Finish();
    };
    const struct {
        const char* name;
        Program program;
        std::string fault;
    } cases[] = {
        {"a NaN", exporting([](Builder& b) {
             b.Move(R(0), C(40)).Do(MemoryExport, {C(41), R(0)}, 2);
         }),
         "element 2 was not exported"},
        {"a value", exporting([](Builder& b) {
             b.Do(MemoryExport, {C(41), C(41)}, 2);
         }),
         "element 2 was not exported"},
        {"defaults", exporting([](Builder& b) {
             b.Op(DeclareDefaults, R(0), {}, 0x69).Do(MemoryExport, {C(41), R(5)}, 2);
         }),
         "element 2 was not exported"},
        {"a constant-buffer register, unknown here", exporting([](Builder& b) {
             b.Do(MemoryExport, {C(41), Operand(RegisterType::ConstantBuffer, 0)}, 2);
         }),
         "element 2 was not exported"},
        {"a register never written", exporting([](Builder& b) {
             b.Do(MemoryExport, {C(41), R(5)}, 2).Do(MemoryExport, {C(41), R(5)}, 3);
         }),
         ""},
        {"a value, then a register never written", exporting([](Builder& b) {
             b.Do(MemoryExport, {C(41), C(41)}, 2).Do(MemoryExport, {C(41), R(5)}, 2);
         }),
         ""},
        {"a register never written, then a NaN", exporting([](Builder& b) {
             b.Do(MemoryExport, {C(41), R(5)}, 2).Do(MemoryExport, {C(41), C(40)}, 2);
         }),
         "element 2 was not exported"},
    };
    for (const auto& c : cases) {
        Comparison counts;
        EXPECT_EQ(FirstDifference(Evaluate(c.program, {}), MicrocodeOutputs{}, false,
                                  DefaultLinks(), counts),
                  c.fault)
            << c.name;
    }
}

// ---- What the evaluator cannot judge, as it sees one invocation and no memory ----

MicrocodeState Compiled(CompilerSession& session, const Program& program) {
    EXPECT_EQ(session.Compile(program), sc::CompileResult::Ok);
    EXPECT_EQ(validate_microcode(session.microcode()), "");
    return LoadConstants(session, {});
}

TEST(CompiledPrograms, TakeGradientsAcrossAQuad) {
    const std::vector<MicrocodeInputs> quad = {
        {{0, {0, 0, 0, 0}}}, {{0, {1, 2, 3, 4}}}, {{0, {-8, -6, -4, -2}}}, {{0, {-7, -4, -1, 2}}}};
    const struct {
        Opcode opcode;
        Operand destination;
        Operand source;
        Float4 expected;
    } cases[] = {
        {GradientX, R(0), Interpolant(0), {1, 2, 3, 4}},
        {GradientY, R(0), -Interpolant(0)["wzyx"], {2, 4, 6, 8}},
        {GradientY, R(0).Saturate(), Interpolant(0), {0, 0, 0, 0}},
        {GradientX, R(0), R(0)["zwxy"], {3, 4, 1, 2}},
        {GradientSum, R(0), Interpolant(0), {9, 8, 7, 6}},
    };
    CompilerSession session;
    for (const auto& c : cases) {
        Builder b = Builder(Stage::Pixel).PixelInput(Interpolant(0)).Move(R(0), Interpolant(0));
        const Program program =
            b.Op(c.opcode, c.destination, {c.source}).Move(Colour(), R(0)).Finish();
        const MicrocodeState state = Compiled(session, program);
        EXPECT_EQ(run_pixels(session.microcode(), state, quad)[0].color, c.expected)
            << listing_of(session.microcode());
    }
}

TEST(CompiledPrograms, FetchByAComputedIndexAndExportToMemory) {
    const Operand index(RegisterType::VertexIndex, 0);
    Builder b(Stage::Vertex);
    b.Define(C(0), {1, 0, 0, 0}).Op(Sub, R(0), {C(0)["x"], index["x"]});
    b.Op(Fetch, R(1), {R(0)["x"]}, 0).Move(Position(), R(1));
    b.Do(MemoryExport, {index, -R(1)}, 3);
    CompilerSession session;
    const MicrocodeState state = Compiled(session, b.Finish());
    const auto outputs =
        run_vertices(session.microcode(), state, {{{0, {1, 2, 3, 4}}}, {{0, {5, 6, 7, 8}}}});
    SCOPED_TRACE(listing_of(session.microcode()));
    EXPECT_EQ(outputs[0].position, (Float4{5, 6, 7, 8}));
    EXPECT_EQ(outputs[1].position, (Float4{1, 2, 3, 4}));
    EXPECT_EQ(outputs[1].memory, (std::map<int, Float4>{{3, {-1, -2, -3, -4}}}));
}

// Each seed once found a fault, in the compiler or in the evaluator, that is mended now.
TEST(Differential, SeedsThatOnceDisagreed) {
    constexpr const char* kArms = "a fetch in one arm still under way when the other read it";
    constexpr const char* kScalarIndexedInput =
        "a loop wrote a copy of an input in its register, which a scalar read by index reached";
    constexpr const char* kExportOnAnotherPath =
        "an export to memory after one on another path was refused for want of its address";
    constexpr const char* kLoopReach =
        "the validator took a read by the loop counter to reach past the inputs, to a fetch under "
        "way";
    constexpr const char* kIndexedInput =
        "a copy of an input written in its register, which the loop counter still reaches";
    constexpr const char* kKeptBesideNothing =
        "a move of a temporary never written wrote nothing, and lost the components it kept";
    constexpr const char* kPixelFetchRecord =
        "a fetch in a pixel program was listed as an input, and the runner filled its register";
    constexpr const char* kIndexThatNothingDefines =
        "a fetch read its index that nothing defines from a register still being fetched";
    constexpr const char* kChannelsThatNothingDefines =
        "a sample read channels that its coordinates' value leaves undefined, still being fetched";
    const struct {
        std::uint64_t seed;
        Edition edition;
        const char* fault;
        bool compares = true;
    } seeds[] = {
        {3002121819, Edition::First, "a scalar 0.0 made as an infinite constant minus itself"},
        {3001089246, Edition::First, "a scalar 0.0 made as an infinite constant minus itself"},
        {3001407632, Edition::First, "a determinant summed in another order than the opcode's"},
        {128231, Edition::First, "a determinant summed in another order than the opcode's"},
        {129053, Edition::First, "a determinant summed in another order than the opcode's"},
        {200117, Edition::Wide, kIndexedInput},
        {200799, Edition::Wide, kIndexedInput},
        {201356, Edition::Wide, kIndexedInput},
        {201756, Edition::Wide, kIndexedInput},
        {202673, Edition::Wide, kIndexedInput},
        {221602, Edition::Wide, kIndexedInput},
        {221610, Edition::Wide, kIndexedInput},
        {5000168186, Edition::Wide, kScalarIndexedInput},
        {5000185393, Edition::Wide, kScalarIndexedInput},
        {5008368944, Edition::Wide, kScalarIndexedInput},
        {5008482562, Edition::Wide, kScalarIndexedInput},
        {5003413087, Edition::Wide, kArms},
        {5006893921, Edition::Wide, kArms},
        {6000135602, Edition::Wide, kArms},
        {5001877959, Edition::Wide, "packing moved a value past the call that needed it"},
        {6001684382, Edition::Wide, "a lighting wrote over the input that its index read"},
        {9001754743, Edition::Wide, "a fetch still under way when a subroutine read it", false},
        {9003547777, Edition::Wide, "a wait passed over empty blocks missed the other arm", false},
        {7200036898, Edition::Wide, "a wait carried back to a loop's header missed its body",
         false},
        {9008789506, Edition::Wide,
         "a fetch still under way at a loop's end, read as it began again", false},
        {126, Edition::Memory, kExportOnAnotherPath},
        {203, Edition::Memory, kExportOnAnotherPath},
        {320, Edition::Memory, kExportOnAnotherPath},
        {14009918460, Edition::Wide,
         "a wait carried past a copy that was coalesced missed the other arm", false},
        {14019, Edition::Unguarded, kKeptBesideNothing},
        {4615, Edition::Unguarded, kKeptBesideNothing},
        {136, Edition::Unguarded, kPixelFetchRecord},
        {1259, Edition::Unguarded, kPixelFetchRecord},
        {2319, Edition::Unguarded, kIndexThatNothingDefines, false},
        {7542, Edition::Unguarded, kIndexThatNothingDefines, false},
        {19000174551, Edition::Unguarded, kChannelsThatNothingDefines},
        {19000202230, Edition::Unguarded, kChannelsThatNothingDefines},
        // Every pixel is killed; what failed was the microcode's validation.
        {5005191137, Edition::Wide, "the validator led a return back to every call at once", false},
        // Every lane hangs on an open value; what failed was the microcode's validation.
        {186, Edition::Quad, kLoopReach, false},
        {1813, Edition::Quad, kLoopReach, false},
        {16000001085, Edition::Quad, kLoopReach},
    };
    CompilerSession session;
    TestTarget& target = session.UseTarget();
    for (const auto& row : seeds) {
        const Program program = RandomProgram(row.seed, row.edition);
        ChooseOptions(target, row.seed % kOptionSets);
        const Comparison comparison = CompareWithEvaluator(session, program, row.seed, row.edition);
        if (row.compares) {
            EXPECT_GT(comparison.compared, 0) << row.seed;
        }
        EXPECT_EQ(comparison.fault, "")
            << row.seed << " (" << row.fault
            << "): " << DescribeFailure(session, program, row.seed, row.edition);
    }
}

std::uint64_t Setting(const char* name, std::uint64_t otherwise) {
    const char* text = std::getenv(name);
    return text ? std::strtoull(text, nullptr, 10) : otherwise;
}

// The register types that the random programs read and write, out of those that this GPU
// translates.
constexpr RegisterType kReadTypes[] = {
    RegisterType::BoolConstant, RegisterType::FloatConstant,  RegisterType::IntConstant,
    RegisterType::Temp,         RegisterType::VertexInput,    RegisterType::VertexIndex,
    RegisterType::Interpolant,  RegisterType::ConstantBuffer,
};
constexpr RegisterType kWrittenTypes[] = {
    RegisterType::BoolConstant,      RegisterType::FloatConstant, RegisterType::IntConstant,
    RegisterType::Address,           RegisterType::Temp,          RegisterType::VertexInput,
    RegisterType::Interpolant,       RegisterType::Position,      RegisterType::ColourOutput,
    RegisterType::PointSize,         RegisterType::Fog,           RegisterType::TexCoord,
    RegisterType::VertexOutput,      RegisterType::Output,        RegisterType::PrimaryColour,
    RegisterType::SecondaryColour,   RegisterType::Depth,         RegisterType::DepthLessEqual,
    RegisterType::DepthGreaterEqual,
};
// Outputs that the programs write but that no run shows, so that they are never compared: no pixel
// program on this GPU declares a fog input, so a vertex's fog is linked to none and dropped.
constexpr RegisterType kUnshownOutputs[] = {RegisterType::Fog};
constexpr const char* kConstructs[] = {
    "source invert",
    "source bias",
    "source times two",
    "source sign",
    "source clamp",
    "source abs",
    "source divide",
    "source negate",
    "source swizzle",
    "destination saturate",
    "destination scale",
    "destination mask",
    "destination 0 or 1",
    "relative to the loop counter",
    "relative to the address register",
    "memory element",
};

std::string TypeName(RegisterType type) {
    std::string name = il::RegisterName(type, 0);
    return name.substr(0, name.size() - 1);
}

// How often each opcode and each construct was generated, and how many of those stood in programs
// whose outputs were compared. Every opcode that this GPU translates and every construct has a row,
// so that what is never made shows as 0.
class Coverage {
public:
    Coverage() {
        for (Opcode opcode : il::DecodableOpcodes()) rows_[il::OpcodeName(opcode)];
        for (RegisterType type : kReadTypes) rows_["source " + TypeName(type)];
        for (RegisterType type : kWrittenTypes) rows_["destination " + TypeName(type)];
        for (const char* name : kConstructs) rows_[name];
    }

    void Add(const Program& program, bool compared) {
        // Only a vertex batch has memory to export to, and no run shows the index within an
        // element, an export's source 0.
        const bool exports = Stage(version::kStage.get(program[1])) == Stage::Vertex;
        for (const il::DecodedInstruction& inst : il::Decode(program)) {
            const bool shown = compared && (inst.opcode != MemoryExport || exports);
            Count(il::OpcodeName(inst.opcode), shown);
            Sampling(inst, shown);
            if (inst.dst) Destination(*inst.dst, shown);
            for (std::size_t i = 0; i < inst.sources.size(); ++i) {
                Source(inst.sources[i], shown && (inst.opcode != MemoryExport || i == 1));
            }
            if (inst.opcode == MemoryExport) Count("memory element", shown);
        }
    }

    // The least reached rows first.
    void Print(std::ostream& out) const {
        std::vector<std::pair<std::string, Row>> rows(rows_.begin(), rows_.end());
        std::ranges::stable_sort(rows, {}, [](const auto& row) { return row.second.compared; });
        out << "generated  compared  opcode or construct\n";
        for (const auto& [name, row] : rows) {
            out << std::setw(9) << row.generated << ' ' << std::setw(9) << row.compared << "  "
                << name << '\n';
        }
    }

    std::uint64_t Compared(const std::string& name) const {
        const auto row = rows_.find(name);
        return row == rows_.end() ? 0 : row->second.compared;
    }

private:
    struct Row {
        std::uint64_t generated = 0;
        std::uint64_t compared = 0;
    };

    void Count(const std::string& name, bool compared) {
        Row& row = rows_[name];
        ++row.generated;
        row.compared += compared;
    }

    void Source(const il::DecodedOperand& source, bool compared) {
        const Token m = source.modifier;
        Count("source " + TypeName(source.type), compared);
        if (source.index) {
            Count(index::kLoopCounter.test(*source.index) ? "relative to the loop counter"
                                                          : "relative to the address register",
                  compared);
        }
        const std::pair<Field, const char*> flags[] = {
            {src::kInvert, "source invert"},      {src::kBias, "source bias"},
            {src::kTimesTwo, "source times two"}, {src::kSign, "source sign"},
            {src::kClamp, "source clamp"},        {src::kAbsolute, "source abs"}};
        for (const auto& [flag, name] : flags) {
            if (flag.test(m)) Count(name, compared);
        }
        if (src::kDivideBy.get(m) != 0) Count("source divide", compared);
        for (unsigned c = 0; c < 4; ++c) {
            if (src::Negate(c).test(m)) Count("source negate", compared);
            if (src::SelectOf(c).get(m) != c) Count("source swizzle", compared);
        }
    }

    void Sampling(const il::DecodedInstruction& inst, bool compared) {
        const bool samples = inst.opcode == Sample || inst.opcode == SampleBias ||
                             inst.opcode == SampleGradients || inst.opcode == SampleMultisample ||
                             (inst.opcode == Kill && instruction::kKillByTexel.test(inst.token));
        if (!samples) return;
        const std::optional<Token>& index = inst.sources[0].index;
        if (index && index::kLoopCounter.test(*index)) {
            Count("sample coordinates by the loop counter", compared);
        }
        if (inst.opcode == SampleBias && instruction::kAbsoluteLod.test(inst.token)) {
            Count("sample at the level given", compared);
        }
    }

    void Destination(const il::DecodedOperand& destination, bool compared) {
        const Token m = destination.modifier;
        if (std::ranges::count(kUnshownOutputs, destination.type) > 0) compared = false;
        Count("destination " + TypeName(destination.type), compared);
        if (dst::kSaturate.test(m)) Count("destination saturate", compared);
        if (dst::kScale.get(m) != 0) Count("destination scale", compared);
        for (unsigned c = 0; c < 4; ++c) {
            const Write write = Write(dst::Mode(c).get(m));
            if (write == Write::Keep) Count("destination mask", compared);
            if (write == Write::Zero || write == Write::One) Count("destination 0 or 1", compared);
        }
    }

    std::map<std::string, Row> rows_;
};

// K17_SEED_COUNT widens this run; K17_FIRST_SEED moves it. It prints the coverage table.
TEST(Differential, RandomPrograms) {
    constexpr int kFailuresShown = 5;
    const std::uint64_t first = Setting("K17_FIRST_SEED", 0);
    const std::uint64_t count = Setting("K17_SEED_COUNT", 400);
    // K17_EDITION 0 to 5 chooses the first, wide, memory, quad, whole or unguarded edition;
    // K17_FIRST_EDITION=1 the first.
    const Edition edition = Setting("K17_FIRST_EDITION", 0)
                                ? Edition::First
                                : Edition(Setting("K17_EDITION", unsigned(Edition::Whole)));
    CompilerSession session;
    TestTarget& target = session.UseTarget();
    std::uint64_t compared = 0, open = 0;
    std::map<int, std::uint64_t> refusals;  // by compile result
    Coverage coverage;
    int failures = 0;
    for (std::uint64_t seed = first; seed < first + count && failures < kFailuresShown; ++seed) {
        const Program program = RandomProgram(seed, edition);
        ChooseOptions(target, seed % kOptionSets);
        const Comparison comparison = CompareWithEvaluator(session, program, seed, edition);
        compared += comparison.compared;
        open += comparison.open;
        coverage.Add(program, comparison.compared > 0 && comparison.fault.empty());
        if (comparison.refusedForSize()) ++refusals[int(comparison.result)];
        if (comparison.fault.empty() || comparison.refusedForSize()) continue;
        ++failures;
        ADD_FAILURE() << "seed " << seed << ": "
                      << DescribeFailure(session, program, seed, edition);
    }
    std::uint64_t refused = 0;
    for (const auto& [result, times] : refusals) refused += times;
    std::cout << count << " programs from seed " << first << ", " << compared
              << " output components compared, " << open << " left open by the IL\n";
    for (const auto& [result, times] : refusals) {
        std::cout << "refused for size with compile result " << result << ": " << times << '\n';
    }
    coverage.Print(std::cout);
    EXPECT_LE(refused, count / 20);
    EXPECT_GE(compared, count / 2 * 50);
}

}  // namespace
}  // namespace k17::test
