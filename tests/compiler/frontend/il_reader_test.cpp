// Which instructions the IL reader hands on, and what it makes of a malformed stream.
#include "frontend/il_reader.h"

#include <gmock/gmock.h>

#include "compiler_session.h"
#include "core/cfg.h"

namespace k17::test {
namespace {

using namespace il;
using enum Opcode;
using sc::CompileResult;
using Opcodes = std::vector<Opcode>;

Builder Start() { return Builder(Stage::Vertex); }

// Inside a compile of another program, which provides the arenas and the options.
CompileResult Read(const Program& program, const std::function<void(const sc::IlReader&)>& each,
                   const Program& chained = {}) {
    CompilerSession session;
    TestTarget& target = session.UseTarget();
    target.afterTranslation = [&](sc::Cfg* cfg) {
        sc::IlReader* reader = sc::IlReaderCreate(program, nullptr, cfg->compiler);
        sc::IlReaderSetNext(reader, chained);
        while (sc::IlReadInstruction(reader)) each(*reader);
    };
    return session.Compile(Start().Finish());
}

Opcodes HandedOn(const Builder& builder, const Program& chained = {}) {
    Opcodes opcodes;
    const auto note = [&](const sc::IlReader& reader) { opcodes.push_back(IlTokenLow16(&reader)); };
    EXPECT_EQ(Read(builder.Finish(), note, chained), CompileResult::Ok);
    return opcodes;
}

// Each is one instruction that can be told from the others.
Builder& A(Builder& b) { return b.Op(Abs, R(0), {R(0)}); }
Builder& F(Builder& b) { return b.Op(Floor, R(0), {R(0)}); }

TEST(IlReader, DecidesBranchesOnKnownConstants) {
    const struct {
        Operand left;
        Relation relation;
        Opcodes expected;
    } cases[] = {
        {C(0)["y"], Relation::Greater, {Abs}},
        {C(0), Relation::Greater, {Floor}},
        {-C(0)["w"].With(src::kInvert), Relation::Greater, {Abs}},
        {C(0)["y"].With(src::kDivideBy, 3), Relation::Equal, {Abs}},
        {C(1), Relation::Greater, {If, Abs, Else, Floor, EndIf}},
        {C(0)["y"].With(src::kClamp), Relation::Greater, {If, Abs, Else, Floor, EndIf}},
        {C(0).ByLoop(), Relation::Greater, {If, Abs, Else, Floor, EndIf}},
    };
    for (auto [left, relation, expected] : cases) {
        Builder b = Start().Define(C(0), {1, 2, 3, 4}).If(left, relation, C(0));
        F(A(b).Else()).EndIf();
        expected.insert(expected.begin(), DefineLiteral);
        EXPECT_EQ(HandedOn(b), expected);
    }

    Builder nested = Start().DefineBool(B(3), false).If(B(3));
    F(A(nested.If(B(0))).Else().EndIf().EndIf());
    EXPECT_EQ(HandedOn(nested), (Opcodes{DefineBool, Floor}));
}

TEST(IlReader, DropsWhatFollowsAJumpAndSpellsOutShortHands) {
    Builder b = Start().Break().Loop(I(0)).BreakIf(R(0), Relation::Less, R(1)).Break();
    F(A(b.If(B(0))).Else().EndIf().EndLoop());
    EXPECT_EQ(HandedOn(b), (Opcodes{Loop, If, Break, EndIf, Break, EndLoop, Floor}));
}

TEST(IlReader, InlinesCallsUnlessToldNotTo) {
    const auto program = [](Builder b) {
        F(b.Call(4).CallIf(B(0), 4)).EndMain().Label(3).EndSubroutine().Label(4);
        return A(b).EndSubroutine();
    };
    EXPECT_EQ(HandedOn(program(Start())), (Opcodes{Abs, IfBool, Abs, EndIf, Floor}));
    EXPECT_EQ(HandedOn(program(Start().Do(NoInline))),
              (Opcodes{NoInline, Call, IfBool, Call, EndIf, Floor, EndMain, Label, EndSubroutine,
                       Label, Abs, EndSubroutine}));

    Builder recursive = Start().Call(0).EndMain().Label(0);
    EXPECT_EQ(HandedOn(A(recursive).Call(0).EndSubroutine()), Opcodes(32, Abs));

    Builder returning = Start().Call(0).EndMain().Label(0).If(B(0)).Do(Return);
    F(A(returning).EndIf()).EndSubroutine();
    EXPECT_EQ(HandedOn(returning), (Opcodes{IfBool, Return, EndIf, Floor, InlineEnd}));
}

TEST(IlReader, HandsOnTheDefaultOfASwitchFirst) {
    Builder b = Start().Do(Switch).Do(Case);
    F(A(b).Break().Do(Default)).Break().Do(EndSwitch);
    EXPECT_EQ(HandedOn(b), (Opcodes{Switch, Default, Floor, Break, Case, Abs, EndSwitch}));
}

TEST(IlReader, SkipsEmbeddedDataAndEntersAChainedProgram) {
    const Token end = InstructionToken(End);
    Builder b = Start().Do(Comment).Raw({2, end, end});
    b.Raw({InstructionToken(DataBlock) | instruction::kFirstHead(1), 1, end})
        .Do(CountedDataA, {}, 1)
        .Raw({end});
    Builder second = Start();
    EXPECT_EQ(HandedOn(b, A(second).Finish()), (Opcodes{DataBlock, CountedDataA, End, Abs}));
}

TEST(IlReader, ReplicatesTheRowsOfAMatrix) {
    std::vector<Token> rows;
    Read(Start().Op(MatrixMultiply, R(0), {R(1), -C(7)}, 3).Finish(),
         [&](const sc::IlReader& reader) {
             EXPECT_EQ(IlTokenLow16(&reader), Matrix3x3);
             for (const auto& row : reader.sources) {
                 if (row[1]) rows.insert(rows.end(), row[1], row[1] + 2);
             }
         });
    EXPECT_THAT(rows, testing::ElementsAre(0x410007, 0xba98, 0x410008, 0xba98, 0x410009, 0xba98));
}

TEST(IlReader, SpellsOutARepeatedBlockForATableThatHasItsOperands) {
    CompilerSession session;
    TestTarget& target = session.UseTarget();
    const auto shape = [&](Opcode opcode, unsigned destinations, unsigned sources) {
        target.ilTranslation[unsigned(opcode)] = {.sources = sources, .destinations = destinations};
    };
    shape(DataBlock, 0, 1);
    shape(IntegerCompare, 1, 2);
    shape(IfNonZero, 0, 1);

    Builder b = Start().Do(RepeatBlock);
    const Program program = F(b).Finish();
    Opcodes opcodes;
    target.afterTranslation = [&](sc::Cfg* cfg) {
        sc::IlReader* reader = sc::IlReaderCreate(program, nullptr, cfg->compiler);
        while (sc::IlReadInstruction(reader)) opcodes.push_back(IlTokenLow16(reader));
    };
    EXPECT_EQ(session.Compile(Start().Finish()), CompileResult::Ok);
    EXPECT_EQ(opcodes, (Opcodes{DataBlock, Move, While, IntegerCompare, IfNonZero, Break, EndIf,
                                RepeatBody, EndLoop, Floor}));
}

TEST(IlReader, RefusesMalformedStreams) {
    const std::pair<const char*, Program> cases[] = {
        {"no end", {kHeaderWord, VersionToken(Stage::Vertex), InstructionToken(Nop)}},
        {"no version", {kHeaderWord}},
        {"stage without a target",
         {kHeaderWord, version::kStage(sc::Stage::Geometry), InstructionToken(End)}},
        {"absent label", Start().Call(9).Finish()},
        {"unclosed constant IF", Start().DefineBool(B(0), false).If(B(0)).Finish()},
        {"comment past the end", Start().Do(Comment).Raw({100}).Finish()},
        {"data past the end",
         Start().Raw({InstructionToken(DataBlock) | instruction::kFirstHead(1), ~0u}).Finish()},
        {"data beyond the buffer",
         [] {
             Program program = Start().Do(CountedDataB, {}, 200).Finish();
             program.resize(300, InstructionToken(End));
             return program;
         }()},
        {"opcode beyond the table", Start().Raw({kOpcodeCount}).Finish()},
        {"matrix shape", Start().Op(MatrixMultiply, R(0), {R(0), C(0)}, 5).Finish()},
        {"negative register", Start().Move(R(0x8000), R(0)).Finish()},
        {"negative matrix row", Start().Op(Determinant, R(0), {R(0x7ffe)}).Finish()},
        {"select 6", Start().Move(R(0), R(0).With(src::SelectOf(2), 6)).Finish()},
        {"stray else", Start().Else().Finish()},
        {"stray end of IF", Start().EndIf().Finish()},
        {"stray end of loop", Start().EndLoop().Finish()},
        {"stray case", Start().Do(Case).Finish()},
        {"stray default", Start().Do(Default).Finish()},
        {"stray end of switch", Start().Do(EndSwitch).Finish()},
    };
    for (const auto& [name, program] : cases) {
        EXPECT_EQ(Read(program, [](const sc::IlReader&) {}), CompileResult::BadProgram) << name;
    }
}

// Inlined, the calls would double at each of the 32 levels, so the program is too long; the retry
// without inlining refuses the recursion.
TEST(IlReader, GivesUpOnCallsThatMultiplyWithoutEnd) {
    Builder b = Start().Move(Position(), C(0)).Call(0).EndMain();
    const Program program = b.Label(0).Call(0).Call(0).EndSubroutine().Finish();
    CompilerSession session;
    EXPECT_EQ(session.Compile(program), CompileResult::BadProgram);
}

}  // namespace
}  // namespace k17::test
