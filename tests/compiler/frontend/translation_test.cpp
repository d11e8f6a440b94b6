// The IR and the blocks that IL translation builds, and the programs that it refuses. What the IR
// computes is the matter of the differential tests.
#include <gmock/gmock.h>

#include <bit>
#include <random>

#include "frontend/il_opcode_table.h"
#include "frontend/translated.h"
#include "il_random.h"

namespace k17::test {
namespace {

using namespace il;
using namespace frontend;
using sc::Cfg;
using sc::CompileResult;
using sc::IrInstruction;
using sc::Op;
using sc::RegKind;
using testing::Contains;
using testing::ElementsAre;

TEST(Translation, BuildsOnlyWhatAnOperandCannotCarry) {
    using enum Op;
    const struct {
        Operand destination;
        Operand source;
        Ops expected;
    } cases[] = {
        {R(0).Only("xz").Saturate(), -R(1)["wzyx"].Abs(), {Floor}},
        {R(0), R(1)["x0y1"], {Move, Move, Floor}},
        {R(0), R(1)["1"], {Move, Floor}},
        {R(0), R(1).Negate("x"), {Move, Move, Floor}},
        {R(0), R(1).With(src::kBias).With(src::kTimesTwo), {MulAdd, Floor}},
        {R(0), R(1).With(src::kDivideBy, 3), {RecipIeee, Mul, Move, Floor}},
        {R(0), C(5).ByAddress(0, 1), {SetIndex, Floor}},
        {R(0).Modes("0y1_").Scaled(Scale::Half), R(1), {Floor, Mul, Move, Move, Move}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Translated(Vertex().Op(Opcode::Floor, c.destination, {c.source}).Finish()),
                  c.expected);
    }
    constexpr Opcode kMeaningless{300};  // One of those that this GPU skips.
    EXPECT_THAT(Translated(Vertex().Do(Opcode::Nop).Do(kMeaningless).Finish()), testing::IsEmpty());
    EXPECT_THAT(Translated(Vertex().Op(Opcode::FloatToInt, R(0).Only("xyw"), {R(0)}).Finish()),
                ElementsAre(FloatToInt, FloatToInt, FloatToInt, Move));
}

TEST(Translation, SkipsEveryOpcodeThatMeansNothingHere) {
    // Those of the skipped opcodes that the table does not refuse; the reader acts on some.
    const std::pair<unsigned, unsigned> skipped[] = {
        {0, 0},     {101, 110}, {114, 114}, {116, 118}, {120, 121},
        {123, 131}, {133, 167}, {169, 188}, {190, 341},
    };
    for (const auto& [first, last] : skipped) {
        for (unsigned opcode = first; opcode <= last; ++opcode) {
            EXPECT_EQ(IlOpInfoWord2(Opcode(opcode), sc::kIlTranslationTable), sc::IlClass::Skipped)
                << "opcode " << opcode;
        }
    }
}

TEST(Translation, BuildsStructuredBlocks) {
    Builder b =
        Vertex().Do(Opcode::NoInline).Loop(I(0)).BreakIf(R(0), Relation::Less, C(5).ByLoop());
    b.EndLoop().Call(1).Call(1).EndMain().Label(1).EndSubroutine();
    Inspect(b.Finish(), [](Cfg* cfg) {
        std::string kinds;
        for (const sc::Block* block : cfg->blocks) {
            if (block->KindName() != std::string("SIMPLE")) {
                kinds += block->KindName() + std::to_string(block->loopDepth) + ' ';
            }
        }
        EXPECT_EQ(kinds,
                  "ENTRY0 LOOP_HEADER0 IF_HEADER1 BREAK1 IF_FOOTER1 LOOP_FOOTER1 POST_LOOP_FOOTER0 "
                  "CALL_BLOCK0 CALL_BLOCK0 EXIT0 SUBR_ENTRY0 SUBR_EXIT0 ");
        ASSERT_EQ(cfg->subroutines.size(), 1);
        EXPECT_EQ(cfg->subroutines[0]->callers.size(), 2);

        const IrInstruction* index = Body(cfg)[1];
        EXPECT_TRUE(index->is(Op::LoopValue) && index->block->IsLoopHeader());
        EXPECT_EQ(index->indexBase, 5);
    });
}

TEST(Translation, BuildsTextureFetchesFromTheirDeclarationsAndHeadTokens) {
    namespace field = instruction;
    using enum Op;
    const auto sample = [](Token declaration, Opcode opcode, std::vector<Operand> sources,
                           Token flags = 0) {
        Builder b = Pixel().Raw({InstructionToken(Opcode::DeclareSampler, 3) | declaration});
        return Translated(b.Op(opcode, R(0), sources, 3 | field::kControl.get(flags)).Finish());
    };
    EXPECT_THAT(sample(field::kSamplerType(SamplerType::Cube), Opcode::Sample, {R(1)}),
                ElementsAre(Move, Cube, RecipIeee, MulAdd, Move, Sample));
    EXPECT_THAT(sample(field::kSamplerScaled(1), Opcode::Sample, {R(1)}),
                ElementsAre(Move, Sample, Mul, Move));
    EXPECT_THAT(sample(0, Opcode::SampleBias, {R(1), R(2)}),
                ElementsAre(Move, Move, Move, SampleBias));
    EXPECT_THAT(sample(0, Opcode::SampleBias, {R(1), R(2)}, field::kAbsoluteLod(1)),
                Contains(SampleLod));
    EXPECT_THAT(sample(0, Opcode::SampleGradients, {R(1), R(2), R(3)}), Contains(SampleGradients));

    const Token token = InstructionToken(Opcode::SampleMultisample, 7) | field::kFirstHead(1) |
                        field::kSecondHead(1);
    const Token temp = RegisterToken(RegisterType::Temp, 0);
    const Token filters = sampling::kMagFilter(1) | sampling::kMinFilter(2);
    Inspect(Pixel().Raw({token, filters, 0x030201, temp, temp}).Finish(), [](Cfg* cfg) {
        const IrInstruction* fetch = Body(cfg).back();
        const sc::SamplerRecord& record = *fetch->classData.sampler;
        EXPECT_EQ(fetch->classData.slotNumber, 7);
        EXPECT_THAT((std::array{record.magFilter, record.minFilter, record.mipFilter}),
                    ElementsAre(0, 1, 3));
        EXPECT_THAT(record.texelOffset, ElementsAre(1, 2, 0));
    });

    CompilerSession session;
    session.input.disabledSamplers.set(3);
    int inspected = 0;
    session.UseTarget().afterTranslation = [&](Cfg* cfg) {
        ++inspected;
        EXPECT_THAT(OpsOf(cfg), ElementsAre(Move));
    };
    EXPECT_EQ(session.Compile(Pixel().Op(Opcode::Sample, R(0), {R(1)}, 3).Finish()),
              CompileResult::Ok);
    EXPECT_EQ(inspected, 1);
}

TEST(Translation, ClientConstantsDecideBranchesAndYieldToTheProgramsOwn) {
    const auto bits = [](float value) { return std::bit_cast<std::uint32_t>(value); };
    const sc::ConstantVector floats[] = {{bits(1)}, {bits(2)}, {bits(3)}};
    const std::uint32_t booleans[] = {0};
    CompilerSession session;
    session.input.floatConstants[0] = floats;
    session.input.floatCount[0] = std::size(floats);
    session.input.boolConstants[0] = booleans;
    session.input.boolCount[0] = std::size(booleans);
    int inspected = 0;
    session.UseTarget().afterTranslation = [&](Cfg* cfg) {
        ++inspected;
        const auto x = [&](int n) {
            return VRegFind(cfg->regTable, RegKind::C, n)
                ->FirstDef()
                ->classData.literal.components[0]
                .asFloat();
        };
        EXPECT_THAT(OpsOf(cfg), ElementsAre(Op::Add));
        EXPECT_EQ(x(0), 5);
        EXPECT_EQ(x(1), 2);
        EXPECT_EQ(VRegFind(cfg->regTable, RegKind::C, 2), nullptr);
    };
    Builder b = Vertex().Define(C(0), {5, 0, 0, 0}).If(B(0)).Move(R(0), C(2)).EndIf();
    b.If(C(0), Relation::Less, C(1)).Move(R(0), C(2)).EndIf();
    EXPECT_EQ(session.Compile(b.Op(Opcode::Add, R(0), {C(0), C(1)}).Finish()), CompileResult::Ok);
    EXPECT_EQ(inspected, 1);
}

TEST(Translation, AnImmediateStandsForTheRegisterNumber) {
    const auto texCoord = [](unsigned n) { return Operand(RegisterType::TexCoord, n); };
    const auto microcode = [&](const Operand& output, const Operand& matrix) {
        Builder b = Vertex().Do(Opcode::DeclareInputRange, {texCoord(0), texCoord(4)});
        b.Move(Position(), C(0)).Op(Opcode::MoveAddress, A(0), {C(1)}).Loop(I(0));
        b.Op(Opcode::MatrixMultiply, output, {C(2), matrix}).EndLoop();
        CompilerSession session;
        EXPECT_EQ(session.Compile(b.Finish()), CompileResult::Ok);
        return std::vector(session.microcode().begin(), session.microcode().end());
    };
    const Operand output = texCoord(1).ByLoop(), buffer(RegisterType::ConstantBuffer, 0);
    const std::pair<Operand, Operand> sameMatrix[] = {
        {C(8).ByLoop(), C(4).ByLoop().Immediate(8)},
        {C(8).ByAddress(0, 1), C(4).ByAddress(0, 1).Immediate(8)},
        {C(8), buffer.Immediate(8)},
        {C(8), buffer.Element(C(8))},
    };
    for (const auto& [plain, other] : sameMatrix) {
        EXPECT_EQ(microcode(texCoord(0).ByLoop().Immediate(1), other), microcode(output, plain));
    }
}

TEST(Translation, RefusesWhatItCannotTranslate) {
    using enum Opcode;
    using enum CompileResult;
    const Operand memory(RegisterType::Global, 0);
    const unsigned sampler32ByTexel = 32 | instruction::kControl.get(instruction::kKillByTexel(1));
    const struct {
        const char* name;
        Builder program;
        CompileResult expected;
    } cases[] = {
        {"noise", Vertex().Op(Noise, R(0), {R(0)}), BadProgram},
        {"type of another stage", Vertex().Move(R(0), {RegisterType::PrimitiveCoord, 0}),
         BadProgram},
        {"written constant", Vertex().Move(C(0), R(0)), BadProgram},
        {"written pixel input", Pixel().Move(Interpolant(0), R(0)), BadProgram},
        {"scale 7", Vertex().Move(R(0).Scaled(Scale(7)), R(0)), BadProgram},
        {"control beyond the rows", Vertex().Op(Reciprocal, R(0), {R(0)}, 4), BadProgram},
        {"relation 6", Vertex().Op(Set, R(0), {R(0), R(0)}, 6), BadProgram},
        {"bias 5", Vertex().Op(Opcode::Select, R(0), {R(0), R(0), R(0)}, 5 << 6), BadProgram},
        {"input that is a temporary", Pixel().PixelInput(R(0)), BadProgram},
        {"output that is a temporary", Vertex().Op(DeclareOutputUsage, R(0), {}, 5), BadProgram},
        {"usage 25", Pixel().Op(DeclareInputUsage, Interpolant(0), {}, 25), BadProgram},
        {"input of type 33", Pixel().PixelInput({RegisterType::Input, 0}), BadProgram},
        {"loop-indexed temporary", Vertex().Move(R(0), R(0).ByLoop()), BadProgram},
        {"load", Vertex().Move(R(0), memory), BadProgram},
        {"immediate buffer", Vertex().Move(R(0), {RegisterType::ImmediateBuffer, 0}), BadProgram},
        {"boolean as a number", Vertex().Move(R(0), B(0)), BadProgram},
        {"loop constant as a number", Vertex().Move(R(0), I(0)), BadProgram},
        {"base beyond 15 bits", Vertex().Move(R(0), C(0).ByLoop().Immediate(1 << 16)), BadProgram},
        {"store", Vertex().Move(memory, R(0)), BadProgram},
        {"return inside a branch", Vertex().If(B(0)).Do(Return).EndIf(), BadProgram},
        {"unclosed IF", Vertex().If(B(0)), BadProgram},
        {"second else", Vertex().If(B(0)).Else().Else().EndIf(), BadProgram},
        {"crossed constructs", Vertex().If(B(0)).Loop(I(0)).EndIf().EndLoop(), BadProgram},
        {"absent subroutine", Vertex().Do(NoInline).Call(1), BadProgram},
        {"address-indexed input", Vertex().Move(R(0), V(0).ByAddress(0, 0)), UnsupportedIndexing},
        {"indexed temporary written", Vertex().Move(R(0).ByLoop(), R(0)), UnsupportedIndexing},
        {"indexed output read back",
         Vertex().Op(MoveIfNonZero, Interpolant(0).ByLoop(), {R(0), R(1)}), UnsupportedIndexing},
        {"integer IF", Vertex().Do(IfNonZero).EndIf(), UnsupportedOpcode},
        {"integer break", Vertex().Loop(I(0)).Do(BreakIfZero).EndLoop(), UnsupportedOpcode},
        {"while", Vertex().Do(While).EndLoop(), UnsupportedOpcode},
        {"emit", Vertex().Do(Emit), UnsupportedOpcode},
        {"declared sampler 32", Pixel().Sampler(32), BadSampler},
        {"used sampler 32", Pixel().Op(Sample, R(0), {R(0)}, 32), BadSampler},
        {"level of sampler 32", Pixel().Op(TextureLod, R(0), {R(0)}, 32), BadSampler},
        {"kill by sampler 32", Pixel().Do(Kill, {R(0)}, sampler32ByTexel), BadSampler},
        {"pixel constant 224", Pixel().Move(Colour(), C(224)), FloatConstantLimit},
        {"no position", Vertex().Move(R(0), C(0)), NoPosition},
    };
    CompilerSession session;
    for (const auto& c : cases) {
        EXPECT_EQ(session.Compile(c.program.Finish()), c.expected) << c.name;
        EXPECT_EQ(session.Compile(Vertex().Move(Position(), C(0)).Finish()), Ok)
            << "after " << c.name;
    }
}

// The sanitizers judge this one, and the test's time limit.
TEST(Translation, SurvivesMutatedStreams) {
    const char* setting = std::getenv("K17_SEED_COUNT");
    const unsigned count = setting ? std::atoi(setting) : 600;
    CompilerSession session;
    unsigned compiled = 0;
    for (unsigned seed = 0; seed < count; ++seed) {
        std::mt19937 random(seed);
        Program program = RandomProgram(seed);
        for (unsigned edits = 1 + random() % 3; edits > 0; --edits) {
            Token& token = program[1 + random() % (program.size() - 1)];
            switch (random() % 4) {
            case 0:
                token ^= 1u << random() % 32;
                break;
            case 1:
                instruction::kOpcode.set(token, random() % 136);
                break;
            case 2:
                reg::kType.set(token, random());
                break;
            default:
                std::swap(token, program[random() % program.size()]);
            }
        }
        compiled += session.Compile(program) == CompileResult::Ok;
    }
    EXPECT_GT(compiled, count / 20);
    EXPECT_LT(compiled, count);
}

}  // namespace
}  // namespace k17::test
