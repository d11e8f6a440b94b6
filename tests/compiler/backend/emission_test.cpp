// The back end as a client meets it: the GPU's limits, the corners of predication, and the exports
// and fetches that random programs do not make.
#include <gmock/gmock.h>

#include "core/ir.h"
#include "differential.h"
#include "il_random.h"
#include "microcode_listing.h"
#include "microcode_validator.h"
#include "model/shader_key.h"

namespace k17::test {
namespace {

using namespace il;
using enum Opcode;
using enum Relation;
using sc::CompileResult;
using testing::ElementsAre;
using testing::HasSubstr;

// The inputs are in r0 to r2.
Builder VertexPrologue() {
    Builder b(Stage::Vertex);
    b.Do(NoInline).DefineLoop(I(2), 3, 0, 1).DefineLoop(I(3), 0, 0, 1).DefineBool(B(2), false);
    for (unsigned n = 0; n < kRandomInputs; ++n) b.Stream(V(n), n).Move(R(n), V(n));
    return b;
}

Builder& ShowResults(Builder& b) {
    return b.Move(Position(), R(0)).Move(Interpolant(0), R(1)).EndMain();
}

void ExpectAgreement(CompilerSession& session, const Builder& builder) {
    const Program program = builder.Finish();
    int compared = 0;
    for (int seed = 0; seed < 6; ++seed) {
        const Comparison comparison = CompareWithEvaluator(session, program, seed);
        compared += comparison.compared;
        ASSERT_EQ(comparison.fault, "") << listing_of(session.microcode());
    }
    EXPECT_GT(compared, 100);
}

void ExpectAgreement(const Builder& builder) {
    CompilerSession session;
    ExpectAgreement(session, builder);
}

// Compiles and validates.
std::span<const std::uint32_t> Microcode(CompilerSession& session, const Builder& builder) {
    EXPECT_EQ(session.Compile(builder.Finish()), CompileResult::Ok);
    EXPECT_EQ(validate_microcode(session.microcode()), "");
    return session.microcode();
}

// In an IF, so that every loop saves the predicate; each has its own BREAK and CONTINUE.
Builder NestedLoops(int depth) {
    Builder b = VertexPrologue();
    b.If(R(2), Less, C(0));
    for (int level = 0; level < depth; ++level) {
        const std::string component(1, "xyzw"[level % 4]);
        b.Loop(I(2)).Op(Add, R(0), {R(0), C(1 + level)});
        b.ContinueIf(R(0)[component], Less, R(2)["y"]).BreakIf(R(1)[component], Greater, R(2)["z"]);
    }
    for (int level = 0; level < depth; ++level) b.Op(Add, R(1), {R(1), C(8 + level)}).EndLoop();
    return ShowResults(b.EndIf());
}

TEST(Predication, LanesStayOffThroughFourNestedLoops) {
    for (int depth = 1; depth <= 4; ++depth) ExpectAgreement(NestedLoops(depth));
}

TEST(Predication, ALoopInASubroutineSparesItsCallersSavedPredicate) {
    Builder b = VertexPrologue();
    b.If(R(2), Less, C(0)).Loop(I(2)).BreakIf(R(0), Greater, R(1)).Call(1).EndLoop();
    b.Op(Add, R(1), {R(1), C(3)}).EndIf();
    ShowResults(b)
        .Label(1)
        .Loop(I(2))
        .Op(Add, R(0), {R(0), C(1)})
        .BreakIf(R(0)["y"], Less, R(2))
        .EndLoop();
    ExpectAgreement(b.EndSubroutine());
}

TEST(Predication, ASkippedCallLeavesTheLanesOn) {
    Builder b = VertexPrologue();
    b.If(R(0), Less, R(1)).Move(R(0), C(0)).EndIf();
    b.Loop(I(3)).Call(1).EndLoop().If(B(0)).Call(1).EndIf().Op(Add, R(1), {R(1), R(2)});
    ExpectAgreement(ShowResults(b).Label(1).Op(Add, R(0), {R(0), C(1)}).EndSubroutine());
}

// Changes each IF just before it is encoded.
struct IfEditor : TestTarget {
    using TestTarget::TestTarget;

    void TargetFinishProgram(sc::Compiler* owner) override {
        for (sc::Block* block : owner->cfg->blocks) {
            if (auto* header = sc::BlockAs<sc::IfHeaderBlock>(block)) edit(header);
        }
    }

    void (*edit)(sc::IfHeaderBlock*) = nullptr;
};

TEST(Predication, AnOutermostElseMayFlipTheSenseInsteadOfThePredicate) {
    Builder b = VertexPrologue();
    b.If(R(0), Less, R(1)).Move(R(0), C(0)).Else().Op(Mul, R(1), {R(2), C(1)}).EndIf();
    CompilerSession session;
    session.UseTarget<IfEditor>().edit = [](sc::IfHeaderBlock* header) { header->modeFlip = true; };
    EXPECT_THAT(listing_of(Microcode(session, ShowResults(b))),
                testing::AllOf(HasSubstr("?(!p) MULv"), testing::Not(HasSubstr("PRED_SET_INV"))));
    ExpectAgreement(session, b);
}

TEST(Predication, ABreakOnATwoSourceComparisonIsRefused) {
    Builder b = VertexPrologue();
    b.Loop(I(2)).BreakIf(R(0), Less, R(1)).Op(Add, R(0), {R(0), C(0)}).EndLoop();
    CompilerSession session;
    session.UseTarget<IfEditor>().edit = [](sc::IfHeaderBlock* header) {
        sc::InstChangeOpcode(header->condInst, sc::Op::IfCompare);
        header->condInst->operand(2) = header->condInst->operand(1);
    };
    EXPECT_EQ(session.Compile(ShowResults(b).Finish()), CompileResult::BadProgram);
}

TEST(Emission, TheProgramGoesOnBeforeAConditionalJumpToItsEnd) {
    Builder b(Stage::Pixel);
    b.PixelInput(Interpolant(0)).Move(Colour(), Interpolant(0));
    b.If(B(0)).Do(Kill, {Interpolant(0)["x"]}).EndIf();
    CompilerSession session;
    MicrocodeState state;
    for (const bool tests : {false, true}) {
        state.program.bools[0] = tests;
        EXPECT_EQ(run_pixels(Microcode(session, b), state, {{{0, {-1, 0, 0, 0}}}})[0].killed,
                  tests);
    }
}

TEST(Emission, IndependentVectorAndScalarOperationsShareAWord) {
    Builder b(Stage::Pixel);
    b.PixelInput(Interpolant(0))
        .Op(Mul, R(0), {Interpolant(0), C(0)})
        .Op(Exp2, R(1), {Interpolant(0)});
    b.Op(Add, Colour(), {R(0), R(1)});
    CompilerSession session;
    EXPECT_THAT(listing_of(Microcode(session, b)),
                testing::ContainsRegex("MULv[^\n]*\n +EXP_IEEEs"));
}

TEST(Emission, LimitsHaveTheirCodes) {
    CompilerSession session;
    EXPECT_EQ(session.Compile(NestedLoops(5).Finish()), CompileResult::LoopsTooDeep);

    // Each is computed from the one before and read after the last, so no order helps.
    const auto liveVectors = [&](unsigned count) {
        Builder b = VertexPrologue();
        for (unsigned n = 1; n < count; ++n) b.Op(Mul, R(n), {R(n - 1), C(0)});
        for (unsigned n = count - 1; n > 0; --n) b.Op(Max, R(n - 1), {R(n - 1), R(n)});
        return session.Compile(b.Move(Position(), R(0)).Finish());
    };
    EXPECT_EQ(liveVectors(60), CompileResult::Ok);
    EXPECT_EQ(liveVectors(70), CompileResult::OutOfRegisters);

    // 470 words before the allocation and one behind it take 81 control-flow instructions, or 41
    // units.
    const auto words = [&](int count) {
        Builder b(Stage::Pixel);
        b.PixelInput(Interpolant(0)).Op(Mul, R(0), {Interpolant(0), C(0)});
        for (int i = 2; i < count; ++i) b.Op(MulAdd, R(0), {R(0), C(0), C(1)});
        return session.Compile(b.Op(MulAdd, Colour(), {R(0), C(0), C(1)}).Finish());
    };
    EXPECT_EQ(words(471), CompileResult::Ok);
    EXPECT_EQ(session.microcode().size(), microcode::kUnitDwords * sc::kMaxProgramUnits);
    EXPECT_EQ(words(472), CompileResult::Failed);
}

TEST(Emission, FetchRecordsPointAtTheirWords) {
    Builder b(Stage::Vertex);
    b.Stream(V(0), 5).Stream(V(1), 9).Op(Add, Position(), {V(0), V(1)});
    CompilerSession session;
    const microcode::Image image(Microcode(session, b));
    ASSERT_EQ(session.output().vertexFetchCount, 2u);
    for (const sc::VertexFetchRecord& record : std::span(session.output().vertexFetches).first(2)) {
        const microcode::Instruction word = image.unit(record.byteOffset / microcode::kUnitBytes);
        EXPECT_THAT(record.fetchConstant, testing::AnyOf(5, 9));
        EXPECT_EQ(word.get(microcode::fetch::kConstantIndex), std::uint32_t(record.fetchConstant));
    }
}

TEST(Emission, AKeyGivesAVertexFetchItsFormat) {
    sc::ShaderKey key{};
    // Signed fractions, four 16-bit components, at byte 8 of 24.
    key.elementFormats[5] =
        std::bit_cast<std::array<std::uint32_t, sc::kKeyBlockWords>>(sc::ElementFormat{
            .isSigned = 1,
            .signedModeGl = 1,
            .indexNotRounded = 1,
            .dataFormat = static_cast<std::uint32_t>(microcode::DataFormat::Fmt16_16_16_16),
            .exponentAdjust = 2,
            .strideBytes = 24,
            .offsetBytes = 8});
    CompilerSession session;
    session.block.key = &key;
    const std::string listing = listing_of(
        Microcode(session, Builder(Stage::Vertex).Stream(V(0), 5).Move(Position(), V(0))));
    EXPECT_THAT(listing,
                testing::ContainsRegex(
                    "F5.M STRIDE.0x6. OFFSET.0x2.\n +NUM_FORMAT_ALL.REP_FRACT. MODE.OGL. \n"
                    " +DATA_FORMAT.FMT_16_16_16_16. EXP_ADJUST_ALL"));
}

TEST(Emission, PointSizeAndMemoryExportsArrive) {
    Builder b(Stage::Vertex);
    const Operand index(RegisterType::VertexIndex, 2);
    b.Stream(V(0), 0).Move(Position(), V(0)).Move({RegisterType::PointSize, 0}, V(0)["z"]);
    b.Do(MemoryExport, {index, -V(0)}, 0)
        .Op(Add, R(0), {V(0), V(0)})
        .Do(MemoryExport, {index, R(0)}, 1);
    b.Do(MemoryExport, {index, V(0)["wzyx"]}, 7);
    CompilerSession session;
    const auto image = Microcode(session, b);
    const MicrocodeOutputs out =
        run_vertices(image, LoadConstants(session, {}), {{}, {{0, {1, 2, 3, 4}}}})[1];
    EXPECT_EQ(out.point_size, 3);
    EXPECT_EQ(out.memory,
              (std::map<int, Float4>{{0, {-1, -2, -3, -4}}, {1, {2, 4, 6, 8}}, {7, {4, 3, 2, 1}}}));
}

TEST(Emission, DepthIsExportedFromX) {
    Builder b(Stage::Pixel);
    b.PixelInput(Interpolant(0))
        .Move(Colour(), Interpolant(0))
        .Move({RegisterType::Depth, 0}, Interpolant(0)["y"]);
    CompilerSession session;
    EXPECT_EQ(run_pixels(Microcode(session, b), {}, {{{0, {1, 0.25f, 3, 4}}}})[0].depth, 0.25f);
}

TEST(Emission, TheFogBlendExportsTheColourBesideItsScalarSum) {
    Builder b(Stage::Pixel);
    b.PixelInput(Interpolant(0)).Op(Mul, Colour(), {Interpolant(0), Interpolant(0)});
    b.Move({RegisterType::PixelFog, 0}, Interpolant(0)["y"]);
    CompilerSession session;
    const auto image = Microcode(session, b);
    EXPECT_THAT(listing_of(image), HasSubstr("ADD_CONST_"));
    EXPECT_THAT(run_pixels(image, {}, {{{0, {1, 2, 3, 4}}}})[0].color, ElementsAre(1, 4, 9, 16));
}

TEST(Emission, LodAndGradientsAreSetBeforeTheirSample) {
    MicrocodeState state;
    state.texture = [](const TextureLookup& at) {
        return Float4{static_cast<float>(at.lod_source), at.lod, at.ddx[1], at.ddy[1]};
    };
    const auto sample = [&](Opcode opcode, const std::vector<Operand>& sources, Token flags) {
        Builder b(Stage::Pixel);
        b.PixelInput(Interpolant(0))
            .Sampler(0)
            .Op(opcode, Colour(), sources, instruction::kControl.get(flags));
        CompilerSession session;
        return run_pixels(Microcode(session, b), state, {{{0, {1, 2, 3, 4}}}})[0].color;
    };
    const Operand in = Interpolant(0);
    const auto source = [](gpu::LodSource kind) { return static_cast<float>(kind); };
    EXPECT_THAT(sample(SampleBias, {in, in["z"]}, 0),
                ElementsAre(source(gpu::LodSource::Derivatives), 3, 0, 0));
    EXPECT_THAT(sample(SampleBias, {in, -in}, instruction::kAbsoluteLod(1)),
                ElementsAre(source(gpu::LodSource::Explicit), -4, 0, 0));
    // The first gradient source is the vertical one.
    EXPECT_THAT(sample(SampleGradients, {in, in["z"], in["w"]}, 0),
                ElementsAre(source(gpu::LodSource::Gradients), 0, 4, 3));
}

TEST(Emission, GradientsAreDifferencesWithinTheQuad) {
    const std::vector<MicrocodeInputs> quad{
        {{0, {0, 0, 0, 0}}}, {{0, {1, 2, 3, 4}}}, {{0, {5, 6, 7, 8}}}, {{0, {6, 8, 10, 12}}}};
    for (const auto& [opcode, expected] :
         {std::pair{GradientX, Float4{1, 2, 3, 4}}, {GradientY, {5, 6, 7, 8}}}) {
        Builder b(Stage::Pixel);
        b.PixelInput(Interpolant(0)).Op(opcode, Colour(), {Interpolant(0)});
        CompilerSession session;
        EXPECT_EQ(run_pixels(Microcode(session, b), {}, quad)[3].color, expected);
    }
}

}  // namespace
}  // namespace k17::test
