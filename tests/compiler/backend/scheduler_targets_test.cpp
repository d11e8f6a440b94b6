// The parts of the scheduler that only another GPU, or another choice of options, brings into play.
#include <gmock/gmock.h>

#include <set>

#include "backend/pixel_ir.h"
#include "backend/scheduler/dependency_node.h"
#include "differential.h"
#include "il_random.h"
#include "model/hardware_model.h"
#include "model/opcode_info.h"
#include "model/operand_copies.h"

namespace k17::sc {
namespace {

using enum Op;
using test::TestTarget;
using testing::ElementsAre;

const test::MicrocodeInputs kInputs{{0, {1, 2, 3, 4}}, {1, {2, 3, 5, 7}}};

// Gives the target another machine model, which it then owns.
template <typename Model>
Model& UseModel(TargetHw& target) {
    CompilerFree(target.compiler, target.machineModel);
    auto* model = new (CompilerAllocOrAbort(target.compiler, sizeof(Model))) Model(target.compiler);
    target.machineModel = model;
    return *model;
}

void ExpectRandomProgramsAgree(test::CompilerSession& session) {
    constexpr int kPrograms = 60;
    int compiled = 0;
    for (int seed = 0; seed < kPrograms; ++seed) {
        const il::Program program = il::RandomProgram(seed);
        const test::Comparison comparison = test::CompareWithEvaluator(session, program, seed);
        if (comparison.refusedForSize()) continue;
        ASSERT_EQ(comparison.fault, "")
            << "seed " << seed << ": " << test::DescribeFailure(session, program, seed);
        ++compiled;
    }
    EXPECT_GT(compiled, kPrograms * 3 / 4);
}

TEST(OtherSchedulers, EveryOrderingComputesTheSame) {
    struct AlwaysFlagged : MachineModelAll {
        using MachineModelAll::MachineModelAll;
        bool ModelBlockFlag(int, int, int) override { return true; }
        bool ModelSharesSources() override { return true; }
        int ModelWindow() override { return 2; }
    };
    const std::pair<const char*, void (*)(TestTarget&)> variants[] = {
        {"register mode", [](TestTarget& t) { t.options[Option::ForceRegisterMode] = true; }},
        {"co-issue sets", [](TestTarget& t) { t.options[Option::CoIssueSets] = true; }},
        {"ordered allocations", [](TestTarget& t) { t.options[Option::OrderAllocations] = true; }},
        {"paired slots",
         [](TestTarget& t) {
             t.capabilityFlags |= std::uint32_t(Capability::PairedSlots);
             t.options[Option::VectorUnitPriority] = false;
         }},
        {"exports last, in a narrow window",
         [](TestTarget& t) {
             UseModel<AlwaysFlagged>(t);
             t.options[Option::ForceRegisterMode] = true;
         }},
        // Regrouping a sum can change its last bit, which about one seed in a thousand notices;
        // these do not.
        {"tree-height reduction and rebalanced blocks",
         [](TestTarget& t) {
             t.options[Option::TreeHeightReduction] = true;
             t.options[Option::RebalanceBlocks] = true;
         }},
    };
    for (const auto& [name, adjust] : variants) {
        SCOPED_TRACE(name);
        test::CompilerSession session;
        adjust(session.UseTarget());
        ExpectRandomProgramsAgree(session);
    }
}

TEST(OtherSchedulers, ShortLivedValuesGoToTheExtraFiles) {
    struct ThreeFiles : AdjustableTarget {
        using AdjustableTarget::AdjustableTarget;
        int TargetMaxTemps(Compiler*) override { return 8; }
        int TargetRegFileSizeA(Compiler*) override { return 1; }
        int TargetRegFileSizeC(Compiler*) override { return 2; }
    };
    PixelIr ir(std::type_identity<ThreeFiles>{});
    IrInstruction *a = ir.Input(), *b = ir.Input();
    IrInstruction* longest = ir.Add(Add, "xyzw", {a, b});
    IrInstruction* longer = ir.Add(Mul, "xyzw", {longest, b});
    IrInstruction* brief = ir.Add(Add, "xyzw", {longer, a});
    ir.Export(ir.Add(Add, "xyzw", {ir.Add(Mul, "xyzw", {brief, longer}), longest}));
    ir.Schedule();
    EXPECT_EQ(brief->dest().number, 9);   // forwarded
    EXPECT_EQ(longer->dest().number, 8);  // the extra file, which is then full
    EXPECT_EQ(longest->dest().number, 2);
}

// Eight of the registers form a second file. A word reads one register of that, and only a
// multiply-add reads three of the first.
template <typename Base>
struct TwoFiles : Base {
    using Base::Base;
    int TargetMaxTemps(Compiler*) override { return 56; }
    int TargetRegFileSizeB(Compiler*) override { return 8; }
};

struct ReadPorts : MachineModelAll {
    using MachineModelAll::MachineModelAll;

    bool ModelCanIssue(const IrInstruction* inst) override {
        int firstFileReads = 0;
        std::set<int> secondFile;
        for (int i = 1; InstIsMove(inst) && i <= InstFixedSourceCount(inst); ++i) {
            firstFileReads += InstOperandKind(inst, i) == RegKind::R;
            if (InstOperandKind(inst, i) == RegKind::Rt)
                secondFile.insert(inst->def(i)->dest().number);
        }
        return secondFile.size() <= 1 && (firstFileReads < 3 || inst->is(MulAdd)) &&
               MachineModelAll::ModelCanIssue(inst);
    }
};

TEST(OtherSchedulers, AThirdTemporaryIsReadFromTheSecondFile) {
    PixelIr ir(std::type_identity<TwoFiles<AdjustableTarget>>{});
    UseModel<ReadPorts>(*ir.target);
    IrInstruction *a = ir.Input(), *b = ir.Input();
    IrInstruction* difference = ir.Add(Add, "xyzw", {{a, "wzyx"}, -Read(b)});
    IrInstruction* choice = ir.Add(CndGt, "xyzw", {difference, a, b});
    ir.Export(choice);
    ir.Schedule();
    EXPECT_EQ(choice->def(1)->def(1), difference);
    EXPECT_EQ(choice->def(1)->dest().number, 56);
    EXPECT_THAT(ir.Run(kInputs), ElementsAre(1, 3, 5, 7));
}

TEST(OtherSchedulers, ValuesInEitherFileComputeTheSame) {
    struct Scattering : TwoFiles<TestTarget> {
        using TwoFiles::TwoFiles;
        void TargetFinalizeCfg(Cfg* cfg, Compiler* owner) override {
            TestTarget::TargetFinalizeCfg(cfg, owner);
            ForEachInstruction(cfg, [](IrInstruction* inst) {
                if (inst->serial % 2 == 0 && InstIsMove(inst) && InstWritesAllocatable(inst) &&
                    !inst->has(InstFlag::PhysicalDest))
                    inst->dest().kind = RegKind::Rt;
            });
        }
    };
    test::CompilerSession session;
    UseModel<ReadPorts>(session.UseTarget<Scattering>());
    ExpectRandomProgramsAgree(session);
}

struct SingleIssue : MachineModel {
    using MachineModel::MachineModel;

    UnitKind ModelUnitKind(const IrInstruction* inst) override {
        return inst->has(InstFlag::NoIssueSlot) ? UnitKind::None : UnitKind::Vector;
    }
    bool ModelCanIssue(const IrInstruction*) override { return issued == 0; }
    UnitKind ModelIssue(IrInstruction* inst) override {
        issued += !inst->has(InstFlag::NoIssueSlot);
        return ModelUnitKind(inst);
    }
};

TEST(OtherSchedulers, AFeederInZOrWSharesItsCycleWithItsUser) {
    struct Feeding : SingleIssue {
        using SingleIssue::SingleIssue;
        bool ModelEdgeLatency(const IrInstruction* from, const IrInstruction*, int,
                              int* latency) override {
            *latency = 0;
            return from->is(Move);
        }
        bool ModelCoIssueScalar(DependencyNode*, int) override { return true; }
    };
    for (const std::string_view channel : {"y", "z"}) {
        PixelIr ir;
        UseModel<Feeding>(*ir.target);
        ir.target->capabilityFlags |= std::uint32_t(Capability::PairedSlots);
        ir.target->TargetSetOption(Option::ScalarCoIssue);
        ir.compiler->options.set(Option::ScalarCoIssue);
        IrInstruction* a = ir.Input();
        IrInstruction* feeder = ir.Add(Move, channel, {-Read(a)});
        IrInstruction* user = ir.Add(Mul, "xyzw", {a, {feeder, channel}});
        ir.Export(user);

        const bool feeds = channel == "z";
        EXPECT_EQ(ir.Schedule().size(), feeds ? 2u : 3u);
        EXPECT_EQ(user->has(InstFlag::CoIssueUser), feeds);
        EXPECT_FALSE(user->has(InstFlag::CoIssueFeeder));
        EXPECT_EQ(feeder->has(InstFlag::NeverCoalesce), feeds);
    }
}

IrInstruction* IndexedConstant(PixelIr& ir, Read index) {
    IrInstruction* constant = ir.Add(SetIndex, "xyzw", {index});
    constant->dest().kind = RegKind::CBI;
    return constant;
}

TEST(OtherSchedulers, OneVectorLoadFillsSeveralIndexSlots) {
    PixelIr ir([](AdjustableTarget& target) { target.schedIssueDefault = 4; });
    UseModel<SingleIssue>(*ir.target);
    IrInstruction *a = ir.Input(), *b = ir.Input();
    IrInstruction *first = IndexedConstant(ir, {a, "w"}), *second = IndexedConstant(ir, {a, "z"}),
                  *third = IndexedConstant(ir, {b, "x"});
    ir.Export(ir.Add(MulAdd, "xyzw", {first, second, third}));
    EXPECT_THAT(ir.Schedule(), ElementsAre(ElementsAre(MovAFloorV), ElementsAre(MovAFloorV),
                                           ElementsAre(MulAdd), ElementsAre(Export)));

    std::set<int> slots;
    for (const auto& [reader, value, component] :
         {std::tuple{first, a, kW}, {second, a, kZ}, {third, b, kX}}) {
        const IrInstruction* holder = reader->def(1);
        const int slot = reader->operand(1).select[kX];
        EXPECT_TRUE(DestWritesComponent(holder, slot));
        EXPECT_EQ(holder->def(1), value);
        EXPECT_EQ(holder->operand(1).select[slot], component);
        slots.insert(slot);
    }
    EXPECT_EQ(slots.size(), 3u);
}

// Two indexes and one slot: the first constant has to be copied out, though a gather lies between.
TEST(OtherSchedulers, AGatherIsRemadeOverTheCopyOfItsSource) {
    PixelIr ir;
    UseModel<SingleIssue>(*ir.target);
    IrInstruction* a = ir.Input();
    IrInstruction* constant = IndexedConstant(ir, {a, "x"});
    IrInstruction* gather = ir.Add(Gather, "xyzw", {constant});
    gather->srcCount = 1;
    gather->dest().kind = RegKind::Mix;
    IrInstruction* sum = ir.Add(Add, "xyzw", {gather, IndexedConstant(ir, {a, "y"})});
    ir.Export(sum);
    EXPECT_THAT(ir.Schedule(),
                ElementsAre(ElementsAre(MovAFloorV), ElementsAre(Move), ElementsAre(MovAFloorV),
                            ElementsAre(Add), ElementsAre(Export)));

    const IrInstruction* copy = ir.All(Move).at(0);
    EXPECT_EQ(copy->def(1), constant);
    EXPECT_TRUE(sum->def(1)->is(Gather));
    EXPECT_EQ(sum->def(1)->def(1), copy);
    EXPECT_EQ(sum->def(3), copy);
}

// Issues one instruction in a cycle, and beside it one term of a chosen dot product.
class DotSplitter : public SingleIssue {
public:
    using SingleIssue::SingleIssue;

    int ModelUnitClass(const IrInstruction* inst) override { return inst == whole ? pair : 0; }

    SplitProposal ModelSplitInstruction(IrInstruction* inst) override {
        IrInstruction* part = NewTempInstruction(partOp, CompSet::Only(kX), compiler);
        const int first = inst->is(DotPairs) ? 2 * term + 1 : 1;
        for (int i : {0, 1}) {
            part->operand(i + 1) = inst->operand(first + i);
            if (partOp != Dot3)
                part->operand(i + 1).select = Swizzle::Splat(inst->operand(first + i).select[term]);
        }
        if (partOp == MulAdd)
            part->operand(3) = {
                .def = inst->def(3),
                .select = Swizzle::Splat(inst->operand(3).select[inst->is(Dot2Add) ? kZ : kW])};
        whole = nullptr;
        return {part, term, kX};
    }

    const IrInstruction* whole = nullptr;
    Op partOp = Mul;
    int term = 0;
    int pair = 1;  // Where a sum of pairs takes the part's result.
};

// The sum that an instruction of the dot-product family computes from the two inputs.
float Evaluate(const IrInstruction* inst, int component) {
    if (inst->is(InputDecl)) return kInputs.at(inst->dest().number)[component];
    if (inst->is(ConstantLoad)) return inst->classData.literal.components[component].asFloat();
    const auto source = [&](int i, int position) {
        return Evaluate(inst->def(i), inst->operand(i).select[position]);
    };
    const auto products = [&](int count) {
        float sum = 0;
        for (int k = 0; k < count; ++k)
            sum += inst->is(DotPairs) ? source(2 * k + 1, k) * source(2 * k + 2, k)
                                      : source(1, k) * source(2, k);
        return sum;
    };
    switch (inst->op()) {
    case Mul:
        return source(1, component) * source(2, component);
    case MulAdd:
        return source(1, component) * source(2, component) + source(3, component);
    case Dot2Add:
        return products(2) + source(3, kZ);
    case Dot3:
        return products(3);
    case Dot3Add:
        return products(3) + source(3, kW);
    default:
        return products(4);
    }
}

TEST(OtherSchedulers, ADotProductLosesATermAndKeepsItsValue) {
    const struct {
        Op whole, part;
        int term;
        Op rest;
        float value;
        int pair = 1;
    } cases[] = {
        {Dot3, Mul, 1, Dot2Add, 23},       {Dot4, Mul, 0, Dot3Add, 51},
        {Dot4, Dot3, 0, MulAdd, 51},       {Dot2Add, MulAdd, 0, MulAdd, 8 + 5},
        {Dot3Add, MulAdd, 2, Dot2Add, 30}, {DotPairs, Mul, 1, DotPairs, 51, 3},
        {DotPairs, Mul, 0, MulAdd, 8},  // Only two pairs count.
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        PixelIr ir;
        DotSplitter& model = UseModel<DotSplitter>(*ir.target);
        IrInstruction *a = ir.Input(), *b = ir.Input();
        IrInstruction* busy =
            ir.Add(Floor, "yzw", {ir.Add(Frac, "yzw", {ir.Add(Floor, "yzw", {a})})});
        std::vector<Read> sources{a, b, b};
        if (c.whole == DotPairs) sources = {a, b, a, b, a, b, a, b};
        sources.resize(OpcodeInfoGet(c.whole)->srcCount, a);
        IrInstruction* dot = ir.Add(c.whole, "x", sources, busy);
        ir.Export(dot);
        model.whole = dot, model.partOp = c.part, model.term = c.term, model.pair = c.pair;

        EXPECT_THAT(ir.Schedule()[0], ElementsAre(Floor, c.part));
        EXPECT_EQ(dot->op(), c.rest);
        EXPECT_EQ(Evaluate(dot, kX), c.value);
    }
}

TEST(OtherSchedulers, ACombineBecomesAnAdditionOnlyInACycleWithRoom) {
    for (Op filler : {Sqrt, Cube}) {
        PixelIr ir;
        IrInstruction *a = ir.Input(), *b = ir.Input();
        IrInstruction* combine = ir.Add(CombineSub, "xyzw", {a, b});
        combine->dest().kind = RegKind::Mix;
        IrInstruction* later = ir.Add(filler, "xyzw", {ir.Add(filler, "xyzw", {a})});
        later->operand(2).def = later->def(1)->operand(2).def = filler == Cube ? b : nullptr;
        IrInstruction* product = ir.Add(Mul, "xyzw", {combine, later});
        ir.Export(product);
        ir.Schedule();

        if (filler == Sqrt) {
            EXPECT_THAT(ir.Run({{0, {1, 2, 3, 16}}, {1, {2, 4, 6, 8}}}),
                        ElementsAre(-2, -4, -6, 16));
        } else {
            EXPECT_EQ(product->Prev(), combine);
            EXPECT_EQ(product->srcCount, 4);
        }
    }
}

class TwoWindows : public AdjustableTarget {
public:
    using AdjustableTarget::AdjustableTarget;
    int TargetSchedUnitCount() override { return 2; }
};

IrInstruction* LoadConstant(PixelIr& ir, int slot, int index) {
    IrInstruction* load =
        ir.Add(SetIndex, "xyzw", {LiteralConstantRegister(ir.cfg->regTable, RegKind::C, 0)});
    load->dest().kind = RegKind::kc;
    load->classData.slotNumber = slot;
    load->indexBase = index;
    return load;
}

TEST(OtherSchedulers, ConstantLoadsShareWindowsAheadOfTheirFirstReader) {
    PixelIr ir(std::type_identity<TwoWindows>{});
    IrInstruction *first = LoadConstant(ir, 0, 17), *near = LoadConstant(ir, 0, 30),
                  *far = LoadConstant(ir, 0, 40);
    ir.Export(ir.Add(Add, "xyzw", {ir.Add(Mul, "xyzw", {first, far}), near}));
    ir.Schedule();
    EXPECT_EQ(first->def(1), near->def(1));
    EXPECT_EQ(first->def(1)->classData.window.base, 16);
    EXPECT_EQ(far->def(1)->classData.window.base, 32);
    for (const IrInstruction* load : {first, near, far})
        EXPECT_TRUE(InstDominates(load->def(1), load));
    EXPECT_TRUE(InstDominates(far, ir.All(Mul).at(0)) && InstDominates(ir.All(Mul).at(0), near));
}

struct SpareSlots : MachineModelAll {
    using MachineModelAll::MachineModelAll;

    bool ModelCanIssueChannels(int, bool) override { return true; }
    bool ModelNoteFreeSlot(FreeSlotRecord* record) override {
        record->channels = room;
        record->takesSingleChannel = record->takesBefore = room != CompSet::All();
        return true;
    }
    // An idle cycle ends the clause, and with it the windows.
    void ModelIdle() override { clauseEnded = true; }
    bool ModelFetchPending() override { return std::exchange(clauseEnded, false); }

    CompSet room;
    bool clauseEnded = false;
};

TEST(OtherSchedulers, AConstantWithoutAWindowIsCopiedInAnEarlierCycle) {
    const struct {
        CompSet room;
        const char* read;
        std::vector<Op> firstWord;
        Op inSecondSlot;
    } cases[] = {
        {CompSet::All(), "xyzw", {Move, Sqrt}, None},
        {{0, 1, 1, 1}, "x", {Sqrt, Move}, Move},
        {{0, 1, 1, 1}, "xyzw", {Move, Sqrt}, Sqrt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        PixelIr ir(std::type_identity<TwoWindows>{});
        UseModel<SpareSlots>(*ir.target).room = c.room;
        ir.target->TargetSetOption(Option::LateConstantLoads);
        IrInstruction* early = ir.Add(Sqrt, "xyzw", {ir.Input()});
        IrInstruction* reader = ir.Add(
            MulAdd, "xyzw",
            {{LoadConstant(ir, 0, 0), c.read}, LoadConstant(ir, 1, 0), LoadConstant(ir, 2, 0)});
        ir.Export(ir.Add(Add, "xyzw", {reader, early}));

        EXPECT_EQ(ir.Schedule()[0], c.firstWord);
        ASSERT_TRUE(reader->def(1)->is(Move));
        for (const IrInstruction* inst : {early, reader->def(1)})
            EXPECT_EQ(inst->has(InstFlag::NearLateLoad), inst->is(c.inSecondSlot));
    }
}

TEST(OtherSchedulers, LocalMemoryResultsLeaveTheirQueueInOrder) {
    struct Draining : SingleIssue {
        using SingleIssue::SingleIssue;
        bool ModelFetchPending() override { return drains; }
        bool drains = false;
    };
    for (bool drains : {false, true}) {
        PixelIr ir;
        UseModel<Draining>(*ir.target).drains = drains;
        IrInstruction* a = ir.Input();
        IrInstruction *first = ir.Add(LocalRead, "xy", {{a, "x"}}),
                      *second = ir.Add(LocalRead, "zw", {{a, "y"}}, first);
        ir.Export(second);
        ir.Schedule();

        const std::vector<IrInstruction*> reads = ir.All(LocalRead), moves = ir.All(Move);
        ASSERT_THAT(moves, ElementsAre(first, second));
        EXPECT_THAT(reads, ElementsAre(first->def(1), second->def(1)));
        for (const IrInstruction* move : moves)
            EXPECT_TRUE(move->operand(1).mods.has(Modifier::QueueRead));
    }
}

TEST(OtherSchedulers, TwoLocalReadsOfOneCycleBecomeOne) {
    struct Merging : SingleIssue {
        using SingleIssue::SingleIssue;
        bool ModelMergeFetchResult(DependencyNode*, DependencyNode*) override { return true; }
    };
    PixelIr ir;
    UseModel<Merging>(*ir.target);
    IrInstruction* a = ir.Input();
    IrInstruction *first = ir.Add(LocalRead, "x", {{a, "x"}}),
                  *second = ir.Add(LocalRead, "zw", {{a, "y"}});
    ir.Export(ir.Add(Add, "xyzw", {{first, "x"}, {second, "z"}}));
    ir.Schedule();

    ASSERT_THAT(ir.All(Move), ElementsAre(first, second));
    EXPECT_THAT(ir.All(LocalRead), ElementsAre(first->def(1)));
    EXPECT_EQ(second->def(1), first->def(1));
    EXPECT_EQ(second->operand(1).select, Read(a, "__yy").operand.select);
    // Only the last reader takes the result out of the queue.
    EXPECT_FALSE(first->operand(1).mods.has(Modifier::QueueRead));
    EXPECT_TRUE(second->operand(1).mods.has(Modifier::QueueRead));
}

TEST(OtherSchedulers, BufferLoadsAmongTextureFetchesAreMarked) {
    for (Op company : {Sample, VertexFetch}) {
        PixelIr ir;
        ir.target->TargetSetOption(Option::FetchOrderMarks);
        IrInstruction* a = ir.Input();
        IrInstruction *other = ir.Add(company, "xyzw", {a}),
                      *load = ir.Add(BufferLoad, "xyzw", {a});
        ir.Export(ir.Add(Add, "xyzw", {other, load}));
        ir.Schedule();
        EXPECT_EQ(load->classData.marks[kMarkFetchOrder], company == Sample);
    }
}

}  // namespace
}  // namespace k17::sc
