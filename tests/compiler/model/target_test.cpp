// This GPU's target: the constants that it hands out, what it adds to programs, and what it tells
// the driver.
#include <gmock/gmock.h>

#include "backend/pixel_ir.h"
#include "differential.h"
#include "frontend/ir_runner.h"
#include "frontend/translated.h"
#include "microcode_listing.h"
#include "microcode_validator.h"
#include "model/shader_key.h"

namespace k17::sc {
namespace {

using namespace il;
using test::Float4;
using testing::ElementsAre;
using testing::FieldsAre;
using testing::HasSubstr;
using testing::Not;

constexpr std::uint32_t kAbsent = d3dm_link_record::kComponentAbsent;

const Operand kPointSize(RegisterType::PointSize, 0);

Builder Vertex() { return Builder(il::Stage::Vertex).Stream(V(0), 0).Move(Position(), V(0)); }
Builder Pixel() { return Builder(il::Stage::Pixel).PixelInput(Interpolant(0)); }

class HardwareTarget : public testing::Test {
protected:
    void Compile(const Builder& program) {
        ASSERT_EQ(session.Compile(program.Finish()), CompileResult::Ok);
        EXPECT_EQ(test::validate_microcode(session.microcode()), "") << Listing();
    }
    test::MicrocodeOutputs Run(const test::MicrocodeInputs& inputs) {
        const auto run =
            session.output().stage == Stage::Pixel ? test::run_pixels : test::run_vertices;
        return run(session.microcode(), test::LoadConstants(session, {}), {inputs})[0];
    }
    std::string Listing() const { return test::listing_of(session.microcode()); }
    // What a target hands out for one kind until it has no more.
    std::vector<int> Exhaust(const Builder& program, RegKind kind) {
        std::vector<int> taken;
        test::TestTarget& target = session.UseTarget();
        target.afterTranslation = [&](Cfg* cfg) {
            EXPECT_EQ(target.TargetAllocConstant(RegKind::K, 1, 2, false, cfg->compiler), 2);
            for (int reg;
                 (reg = target.TargetAllocConstant(kind, 1, -1, true, cfg->compiler)) >= 0;)
                taken.push_back(reg);
            target.TargetAllocConstant(kind, 1, -1, false, cfg->compiler);
        };
        EXPECT_EQ(session.Compile(program.Finish()), CompileResult::Failed);
        taken.resize(taken.size() / 2);  // The compile is tried twice.
        return taken;
    }
    void UseKey(std::uint32_t flags) {
        key.flags = flags;
        session.block.key = &key;
    }

    test::CompilerSession session;
    ShaderKey key{};
};

TEST_F(HardwareTarget, StagesTakeTheirConstantsFromOppositeEnds) {
    for (int reg : {0, 1, 31}) session.input.freeIntConstants.set(reg);
    EXPECT_THAT(Exhaust(Vertex(), RegKind::KI), ElementsAre(0, 1, 31));
    EXPECT_THAT(Exhaust(Pixel(), RegKind::KI), ElementsAre(31, 1, 0));
    EXPECT_THAT(Exhaust(Vertex(), RegKind::K),
                ElementsAre(3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16));
    EXPECT_THAT(Exhaust(Pixel(), RegKind::K),
                ElementsAre(30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17));
}

TEST(BaseTarget, HandsOutTheFreeConstantsThatTheProgramDoesNotDeclare) {
    PixelIr ir;
    Target& target = *ir.target;
    target.freeFloatConstants = {0b1010, 0, 0, 0, 0, 0, 0, 0x80000000};
    for (int declared : {3, -1, 256})
        target.TargetReserveRegister(RegKind::C, declared, ir.compiler);
    for (int expected : {1, 255, -1, -1})
        EXPECT_EQ(target.Target::TargetAllocConstant(RegKind::K, 1, 0, true, ir.compiler),
                  expected);
}

TEST_F(HardwareTarget, AProgramsOwnLiteralsDoNotDisplaceTheBuiltInOnes) {
    const Operand literal(RegisterType::Literal, 1);
    Compile(Vertex()
                .Define(literal, {5, 6, 7, 8})
                .Op(Opcode::Mul, Interpolant(0), {V(0), literal})
                .Move(Interpolant(1), V(0)["x01w"]));
    const test::MicrocodeOutputs outputs = Run({{0, {1, 2, 3, 4}}});
    EXPECT_THAT(outputs.varyings[0], ElementsAre(5, 12, 21, 32));
    EXPECT_THAT(outputs.varyings[1], ElementsAre(1, 0, 1, 4));
}

TEST_F(HardwareTarget, OutputsGoToTheInterpolatorsThatThePixelProgramReads) {
    const Operand colour(RegisterType::SecondaryColour, 0);
    Compile(Builder(il::Stage::Pixel)
                .PixelInput(Interpolant(5))
                .PixelInput(colour)
                .Op(Opcode::Add, Colour(), {Interpolant(5), colour}));
    ASSERT_EQ(session.output().pixelInputCount, 2u);
    session.block.links = session.output().inputs;
    session.block.linkCount = 2;
    EXPECT_THAT(session.block.links[0],
                FieldsAre(kUsageGeneric, 5, 0, testing::_, ElementsAre(0, 1, 2, 3)));
    EXPECT_THAT(session.block.links[1],
                FieldsAre(kUsageColour, 1, 1, testing::_, ElementsAre(0, 1, 2, 3)));

    Compile(Vertex()
                .Move(Interpolant(2), V(0))
                .Move(colour, -V(0))
                .Move(Interpolant(5).Only("xz"), V(0)["wzyx"]));
    const test::MicrocodeOutputs outputs = Run({{0, {1, 2, 3, 4}}});
    EXPECT_THAT(outputs.varyings[0], ElementsAre(4, testing::IsNan(), 2, testing::IsNan()));
    EXPECT_THAT(outputs.varyings[1], ElementsAre(-1, -2, -3, -4));
    EXPECT_THAT(outputs.varyings[2], testing::Each(testing::IsNan()));

    const d3dm_program_output& output = session.output();
    EXPECT_EQ(output.vertex.outputCount, 2u);
    ASSERT_EQ(output.vertexOutputCount, 3u);
    EXPECT_EQ(output.vertexOutputs[0].usage, kUsagePosition);
    EXPECT_THAT(output.vertexOutputs[2],
                FieldsAre(kUsageGeneric, 5, 0, 0, ElementsAre(0, kAbsent, 2, kAbsent)));
}

// Its fetches are no inputs that a vertex program could feed.
TEST_F(HardwareTarget, APixelProgramListsTheInterpolantsThatItReadsOnly) {
    Compile(Pixel()
                .Op(Opcode::Fetch, R(0), {Interpolant(0).Abs()}, 2)
                .Op(Opcode::Add, Colour(), {Interpolant(0), R(0)}));
    ASSERT_EQ(session.output().pixelInputCount, 1u);
    EXPECT_THAT(session.output().inputs[0],
                FieldsAre(kUsageGeneric, 0, 0, testing::_, ElementsAre(0, 1, 2, 3)));
}

TEST_F(HardwareTarget, AMissingOutputCanGetItsDefaultValue) {
    constexpr std::uint8_t kOpaqueBlack = 1;
    session.block.links[0] = {kUsageColour, 0, 0, kOpaqueBlack, {0, 1, 2, 3}};
    session.block.linkCount = 1;
    session.block.exportMissingOutputs = 1;
    Compile(Vertex());
    EXPECT_THAT(Run({{0, {1, 2, 3, 4}}}).varyings[0], ElementsAre(0, 0, 0, 1));
    EXPECT_EQ(session.output().vertex.outputCount, 1u);
}

TEST_F(HardwareTarget, ReportsEachVertexFetchAndRefusesAnUnknownElement) {
    Compile(Builder(il::Stage::Vertex)
                .Stream(V(0).Only("xz"), 3)
                .Move(Position(), V(0)["xzxz"])
                .Move(kPointSize, V(0)["x"]));
    ASSERT_EQ(session.output().vertexInputCount, 1u);
    EXPECT_EQ(session.output().inputs[0].flags, 3);
    EXPECT_THAT(session.output().inputs[0].componentMap, ElementsAre(0, kAbsent, 2, kAbsent));
    EXPECT_EQ(session.output().vertex.mode, 2u);
    EXPECT_EQ(session.Compile(Builder(il::Stage::Vertex)
                                  .Stream(V(0), kMaxLinkRecords)
                                  .Move(Position(), V(0))
                                  .Finish()),
              CompileResult::BadProgram);
}

// Each fetch reads at the sum of those before, so that none is a copy of another.
Builder& Fetches(Builder& b, unsigned count) {
    for (unsigned n = 0; n < count; ++n)
        b.Op(Opcode::Fetch, R(1), {R(0)}, 0).Op(Opcode::Add, R(0), {R(0), R(1)});
    return b;
}

// The stream's own fetch counts too. The list bounds the program's size, so the answer is the size
// refusal's, after the attempts that give up inlining.
TEST_F(HardwareTarget, AVertexProgramFetchesAsOftenAsItsRecordHolds) {
    for (const unsigned fetches : {kMaxVertexFetches - 1, kMaxVertexFetches}) {
        Builder b = Builder(il::Stage::Vertex).Stream(V(0), 0).Move(R(0), V(0));
        Fetches(b, fetches).Move(Position(), R(0));
        const bool fits = fetches < kMaxVertexFetches;
        EXPECT_EQ(session.Compile(b.Finish()), fits ? CompileResult::Ok : CompileResult::Failed);
        if (fits) {
            EXPECT_EQ(session.output().vertexFetchCount, unsigned(kMaxVertexFetches));
        }
    }
    Builder inlined = Builder(il::Stage::Vertex).Stream(V(0), 0).Move(R(0), V(0));
    inlined.Call(0).Call(0).Move(Position(), R(0)).EndMain().Label(0);
    Fetches(inlined, kMaxVertexFetches / 2).EndSubroutine();
    Compile(inlined);
    EXPECT_EQ(session.output().vertexFetchCount, kMaxVertexFetches / 2 + 1);
}

TEST_F(HardwareTarget, AnUndeclaredInputIsFetchedFromTheElementOfItsNumber) {
    Compile(Builder(il::Stage::Vertex).Op(Opcode::Add, Position(), {V(5), V(2)["wzyx"]}));
    EXPECT_THAT(Run({{5, {1, 2, 3, 4}}, {2, {10, 20, 30, 40}}}).position,
                ElementsAre(41, 32, 23, 14));
}

TEST(VertexInputLoads, TakeTheFreeRegistersBehindTheIndex) {
    PixelIr ir;
    const auto load = [&](int element) {
        IrInstruction* inst = ir.target->Target::TargetCreateInputLoad(element, ir.compiler);
        BlockAppendInst(ir.cfg->entryBlock, inst);
        return inst;
    };
    const IrInstruction *first = load(7), *second = load(4);
    RegPoolMarkUsed(ir.cfg, 2);
    ir.target->TargetVertexInputHook(ir.cfg);
    EXPECT_EQ(first->dest().number, 1);
    EXPECT_EQ(second->dest().number, 3);
    EXPECT_FALSE(RegPoolIsFree(ir.cfg, 3));
}

TEST(LiteralLookup, FindsADefinedConstantUnderAnyOrderOfItsComponents) {
    test::frontend::Inspect(Vertex().Define(C(9), {1, 2, 3, 4}).Finish(), [](Cfg* cfg) {
        const auto lookUp = [&](Vec4 values, Swizzle* select) {
            return cfg->compiler->target->TargetLiteralLookup(cfg, values.data(), select);
        };
        Swizzle select = Swizzle::Identity();
        EXPECT_EQ(lookUp({4, 2, 2, 1}, &select),
                  VRegFind(cfg->regTable, RegKind::C, 9)->FirstDef());
        EXPECT_EQ(select, Swizzle(kW, kY, kY, kX));
        EXPECT_EQ(lookUp({5, 5, 5, 5}, &select), nullptr);
        select = Swizzle::None();
        EXPECT_EQ(lookUp({1, 2, 3, 4}, &select), nullptr);
    });
}

TEST(IntegerConditions, TestForZeroWhereTheirRelationHolds) {
    // By relation: whether -3, 5 and 6 stand in it to 5.
    const std::string_view holds[] = {"101", "010", "011", "001", "110", "100"};
    for (int relation = 0; relation < std::ssize(holds); ++relation) {
        test::frontend::Inspect(Builder(il::Stage::Vertex).Finish(), [&](Cfg* cfg) {
            const IrInstruction* condition = cfg->compiler->target->TargetBuildConditionLiteral(
                relation, {0, int(RegisterType::Temp)}, 5, Swizzle::Splat(kY), nullptr,
                cfg->entryBlock->succs[0], cfg->compiler);
            EXPECT_EQ(condition->compareKind(), CompareKind::Equal);
            const IrOperand& tested = condition->operand(1);
            std::string taken;
            for (int value : {-3, 5, 6}) {
                test::frontend::IrRunner runner;
                runner.Temp(0)[kY] = value;
                runner.Run(cfg, [](auto&&...) { return std::nullopt; });
                taken += runner.Temp(tested.number)[tested.select[kX]] == 0 ? '1' : '0';
            }
            EXPECT_EQ(taken, holds[relation]);
        });
    }
}

TEST(InterfaceRecords, DoNotOverflow) {
    PixelIr ir;
    const auto declare = [&] { ir.target->TargetDeclareOutput({}, ir.cfg); };
    for (int i = 0; i < Target::kPixelRecordLimit; ++i) ASSERT_EQ(ir.StatusOf(declare), Status::Ok);
    EXPECT_EQ(ir.StatusOf(declare), Status::BadProgram);
}

TEST_F(HardwareTarget, FaceAndPrimitiveInputsComeOutOfTheWindowPosition) {
    const test::MicrocodeInputs position{{0, {-0.0f, 3, -0.25f, 0.5f}}};
    const std::pair<RegisterType, Float4> cases[] = {
        {RegisterType::Face, {-1, -1, -1, -1}},
        {RegisterType::PrimitiveCoord, {0.25f, 0.5f, 0.25f, 0.5f}},
        {RegisterType::PrimitiveType, {1, -1, 1, -1}},
    };
    for (const auto& [type, expected] : cases) {
        Compile(
            Builder(il::Stage::Pixel)
                .Move(Colour(), Operand(type, 0)[type == RegisterType::Face ? "xxxx" : "xyxy"]));
        EXPECT_EQ(Run(position).color, expected) << Listing();
        EXPECT_TRUE(session.output().pixel.registerBump);
    }
}

TEST_F(HardwareTarget, AFogOutputJoinsTheColourExportOfItsOwnProgramOnly) {
    Compile(Pixel()
                .Move(Colour(), Interpolant(0))
                .Move(Operand(RegisterType::PixelFog, 0), Interpolant(0)["w"]));
    EXPECT_THAT(Listing(), HasSubstr("ADD_CONST"));
    EXPECT_THAT(Run({{0, {1, 2, 3, 4}}}).color, ElementsAre(1, 2, 3, 4));
    Compile(Pixel().Move(Colour(), Interpolant(0)));
    EXPECT_THAT(Listing(), Not(HasSubstr("ADD_CONST")));
}

TEST_F(HardwareTarget, ThePositionCanAlsoGoToMemory) {
    session.block.positionToMemory = 1;
    Compile(Vertex());
    const test::MicrocodeOutputs outputs = Run({{0, {1, 2, 3, 4}}});
    EXPECT_THAT(outputs.position, ElementsAre(1, 2, 3, 4));
    ASSERT_EQ(outputs.memory.size(), 1u);
    EXPECT_FLOAT_EQ(outputs.memory.begin()->second[0], 0.375f + 0.5f);
    EXPECT_FLOAT_EQ(outputs.memory.begin()->second[1], 2 * 0.375f / 4 + 0.5f);
    EXPECT_EQ(session.output().vertex.mode, 7u);
}

// Bits of ShaderKey::flags, and words of ShaderKey::bitSets.
constexpr std::uint32_t kFogDefault = 0x8, kAlphaKill = 0x10, kPointSizeInput = 0x40,
                        kPixelPosition = 0x10000;
constexpr int kPixelKillWord = 2, kSteppedWord = 10, kOutputWord = 11;

TEST_F(HardwareTarget, ASteppedElementAdvancesExactlyAtItsDivisor) {
    UseKey(0);
    key.bitSets[kSteppedWord] = 1;
    std::vector<test::MicrocodeInputs> vertices;
    for (int i = 0; i < gpu::kLanes; ++i) vertices.push_back({{0, {float(i), 0, 0, 1}}});
    // In floats, 41 * (1 / 41) is less than 1.
    for (const int divisor : {1, 3, 4, 41}) {
        key.elementDivisors[0] = divisor;
        Compile(Vertex());
        const auto outputs =
            test::run_vertices(session.microcode(), test::LoadConstants(session, {}), vertices);
        for (int i = 0; i < gpu::kLanes; ++i)
            EXPECT_EQ(outputs[i].position[kX], float(i / divisor)) << i << " / " << divisor;
    }
}

TEST_F(HardwareTarget, TheKeyAddsToAVertexProgram) {
    session.block.links[0] = {kUsageFog, 0, 0};
    session.block.linkCount = 1;
    UseKey(kFogDefault);
    key.bitSets[kOutputWord] = 1;
    key.bitSets[kSteppedWord] = 1;
    key.elementDivisors[0] = 4;
    Compile(Vertex().Move(kPointSize, V(0)["y"]));
    EXPECT_EQ(session.output().vertexOutputs.at(session.output().vertexOutputCount - 1).usage,
              kUsageFog);
    EXPECT_THAT(Listing(), HasSubstr("FLOOR"));
    EXPECT_EQ(Run({{0, {1, 2, 3, 4}}}).point_size, 0.0f);

    UseKey(kPointSizeInput);
    test::TestTarget& target = session.UseTarget();
    int inspected = 0;
    target.beforeScheduling = [&](Cfg* cfg) {
        ++inspected;
        EXPECT_TRUE(cfg->esExport && cfg->efSeen);
        EXPECT_EQ(cfg->inputLoads.back()->classData.fetch.fetchConstant, -1);
    };
    EXPECT_EQ(session.Compile(Vertex().Finish()), CompileResult::Ok);
    EXPECT_EQ(inspected, 1);
}

TEST_F(HardwareTarget, TheKeyAddsToAPixelProgram) {
    UseKey(kPixelPosition);
    Compile(
        Builder(il::Stage::Pixel).Move(Colour(), Operand(RegisterType::WindowPosition, 0)["xyxy"]));
    EXPECT_THAT(Run({{0, {-4194311.0f, 4194306.0f, 0, 0}}}).color,
                ElementsAre(7.5f, 2.5f, 7.5f, 2.5f));

    // The kills look up a mask texture, whose w is 0 here.
    UseKey(0);
    key.bitSets[kPixelKillWord] = 1;
    Compile(Builder(il::Stage::Pixel).Move(Colour(), C(0)));
    EXPECT_TRUE(Run({{0, {0, 1, 0, 0}}}).killed);
    EXPECT_FALSE(Run({{0, {0, -1, 0, 0}}}).killed);

    key.bitSets = {};
    UseKey(kAlphaKill);
    Compile(Pixel().Move(Colour(), Interpolant(0)));
    EXPECT_TRUE(Run({{0, {0, 0, 0, -1}}}).killed);
    EXPECT_FALSE(Run({{0, {0, 0, 0, 1}}}).killed);
}

}  // namespace
}  // namespace k17::sc
