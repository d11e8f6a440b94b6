// What may share a cycle, how instructions change their unit, and which operands have to be copied
// first.
#include <gmock/gmock.h>

#include "backend/pixel_ir.h"
#include "backend/scheduler/dependency_node.h"
#include "model/constant_windows.h"
#include "model/hardware_model.h"
#include "model/hazard_tracker.h"
#include "model/operand_copies.h"

namespace k17::sc {
namespace {

using enum Op;
using testing::ElementsAre;

// A load of the constant at `index`, of the given kind.
IrInstruction* IndexedConstantLoad(Compiler* compiler, RegKind kind, int index) {
    IrInstruction* load = InstCreate(SetIndex, compiler);
    load->dest().kind = kind;
    load->indexBase = index;
    return load;
}

class MachineModelTest : public testing::Test {
protected:
    // A source of the given constant class.
    IrInstruction* Constant(RegKind kind = RegKind::C) {
        IrInstruction* load = InstCreate(ConstantLoad, ir.compiler);
        load->dest().kind = kind;
        return load;
    }
    DependencyNode* Node(IrInstruction* inst, int cycle = -1) {
        auto* node =
            ArenaNew<DependencyNode>(ir.compiler->passArena(), inst, 0, ir.compiler->passArena());
        node->unitKind = model.ModelUnitKind(inst);
        node->issueCycle = cycle;
        return node;
    }
    bool Pair(IrInstruction* first, IrInstruction* second) {
        model.ModelBeginCycle();
        model.ModelIssue(first);
        return model.ModelCanIssue(second);
    }
    // Issues a scalar instruction and goes on to the next cycle.
    IrInstruction* PreviousResult() {
        IrInstruction* result = ir.Add(Sqrt, "x", {{a, "w"}});
        model.ModelIssue(result);
        model.ModelEndCycle();
        return result;
    }
    std::vector<Op> Body() const {
        std::vector<Op> ops;
        for (const IrInstruction* inst : ir.body->insts) {
            if (!inst->is(BlockBegin, BlockEnd)) ops.push_back(inst->op());
        }
        return ops;
    }

    PixelIr ir;
    MachineModelAll& model = *static_cast<MachineModelAll*>(CompilerMachineModel(ir.compiler));
    IrInstruction* a = ir.Input();
    IrInstruction* b = ir.Input();
};

TEST_F(MachineModelTest, ACycleHoldsOneOperationForEachUnit) {
    IrInstruction* vector = ir.Add(Add, "xy", {a, b});
    IrInstruction* scalar = ir.Add(Sqrt, "x", {a});
    EXPECT_FALSE(Pair(vector, vector));
    EXPECT_FALSE(Pair(scalar, scalar));
    EXPECT_FALSE(Pair(scalar, ir.Add(MulAdd, "xy", {a, b, a})));
    EXPECT_FALSE(Pair(ir.Add(Sample, "xyzw", {a}), scalar));
    ASSERT_TRUE(Pair(vector, scalar));
    model.ModelIssue(scalar);
    EXPECT_TRUE(model.ModelCycleFull());
    model.ModelEndCycle();
    EXPECT_TRUE(model.ModelCycleEmpty());
}

TEST_F(MachineModelTest, TheHalvesOfAWordShareItsConstantPorts) {
    using enum RegKind;
    const struct {
        RegKind first, second, scalar;
        bool fits;
    } cases[] = {{C, C, C, true},    {K, K, K, true},      {C, R, K, false}, {C, R, CBI, true},
                 {C, C, CBI, false}, {CLI, R, CBI, false}, {CBI, C, C, true}};
    for (const auto& c : cases) {
        const auto source = [&](RegKind kind) { return kind == R ? a : Constant(kind); };
        IrInstruction* vector = ir.Add(Add, "xy", {source(c.first), source(c.second)});
        IrInstruction* scalar = ir.Add(MoveS, "x", {source(c.scalar)});
        EXPECT_EQ(Pair(vector, scalar), c.fits) << &c - cases;
        EXPECT_EQ(Pair(scalar, vector), c.fits) << &c - cases;
    }
}

TEST_F(MachineModelTest, ExportsShareAWordOnlyWithOtherComponentsOfTheirRegister) {
    const auto exported = [&](Op op, std::string_view written, int number = 0) {
        IrInstruction* inst = ir.Add(op, written, {a});
        InstSetDeclaredDest(inst, ir.cfg, RegKind::EC, number);
        return inst;
    };
    EXPECT_TRUE(Pair(exported(Floor, "xy"), exported(Sqrt, "zw")));
    EXPECT_FALSE(Pair(exported(Floor, "xy"), exported(Sqrt, "yz")));
    EXPECT_FALSE(Pair(exported(Floor, "xy"), exported(Sqrt, "zw", 1)));
    EXPECT_FALSE(Pair(exported(Floor, "xy"), ir.Add(Sqrt, "z", {a})));
    EXPECT_FALSE(Pair(ir.Add(Sqrt, "z", {a}), exported(Floor, "xy")));
}

TEST_F(MachineModelTest, ParallelismIsSetByTheBusierUnit) {
    const std::array<int, 4> cases[] = {{4, 1, 2, 4}, {4, 1, 3, 4}, {1, 6, 0, 6}, {3, 3, 5, 5}};
    for (const auto& [vector, scalar, either, cycles] : cases) {
        model.vectorOnly = vector, model.scalarOnly = scalar, model.either = either;
        EXPECT_EQ(model.ModelParallelism(), cycles);
    }
}

TEST_F(MachineModelTest, OperandsDecideTheScalarForm) {
    IrInstruction* previous = PreviousResult();
    IrInstruction* c = Constant();
    const Read ax(a, "x"), ay(a, "y"), bx(b, "x"), px(previous, "x");
    const struct {
        Op op;
        std::string_view written;
        Read first, second;
        Op becomes;
        const IrInstruction* leads;
        bool leadNegated;
    } cases[] = {
        {Add, "x", ay, -ay, SubS, a, false},
        {Max, "zw", ax, ay, MaxS, a, false},
        {Add, "x", px, {c, "y"}, AddS, c, false},
        {Add, "x", -ax, {c, "y"}, SubS, c, false},
        {Add, "x", px, bx, AddPrev, b, false},
        {Add, "x", -px, bx, SubPrev, b, false},
        {Mul, "x", -px, bx, MulPrev, b, true},
        // These have no scalar form.
        {Mul, "x", ay, -ay, Mul, a, false},
        {Add, "x", ax, bx, Add, a, false},
        {Add, "xy", a, a, Add, a, false},
        {Max, "x", px, bx, Max, previous, false},
        {Add, "x", {previous, "y"}, bx, Add, previous, false},
        {KillGt, "x", ax, ay, KillGt, a, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(&row - cases);
        IrInstruction* inst = ir.Add(row.op, row.written, {row.first, row.second});
        EXPECT_EQ(model.ModelScalarCapable(inst), row.becomes != row.op);
        model.ModelNormaliseSources(inst);
        EXPECT_EQ(inst->op(), row.becomes);
        EXPECT_EQ(inst->def(1), row.leads);
        EXPECT_EQ(InstOperandNegated(inst, 1), row.leadNegated);
    }
}

TEST_F(MachineModelTest, ADifferenceStaysADifferenceWhenItReturnsToTheVectorUnit) {
    IrInstruction* difference = ir.Add(Add, "x", {{a, "x"}, -Read(a, "y")});
    model.ModelIssue(ir.Add(Sqrt, "x", {b}));
    EXPECT_FALSE(model.ModelTryCoIssue(Node(difference), 2));
    EXPECT_TRUE(difference->is(Add) && InstOperandNegated(difference, 2));

    model.ModelNormaliseSources(difference);
    ASSERT_TRUE(difference->is(SubS));
    EXPECT_TRUE(model.ModelTryCoIssue(Node(difference), 2));
    EXPECT_TRUE(difference->is(Add) && InstOperandNegated(difference, 2));
}

TEST_F(MachineModelTest, ThePreviousResultDoesNotSurviveAWait) {
    IrInstruction* sum = ir.Add(Add, "x", {{PreviousResult(), "x"}, {b, "x"}});
    CompilerHazardTracker(ir.compiler)->windowStart = 5;
    EXPECT_FALSE(model.ModelTryCoIssue(Node(sum), 5));
    EXPECT_TRUE(model.ModelTryCoIssue(Node(sum), 6));
}

TEST_F(MachineModelTest, ProposesAProductOrAComponentForTheIdleUnit) {
    model.ModelIssue(ir.Add(Floor, "xyzw", {b}));
    const SplitProposal product =
        model.ModelSplitInstruction(ir.Add(MulAdd, "z", {{a, "x"}, {a, "y"}, b}));
    ASSERT_TRUE(product.part);
    EXPECT_TRUE(product.part->is(MulS));
    EXPECT_EQ(product.channel, kZ);

    const SplitProposal component = model.ModelSplitInstruction(ir.Add(Frac, "yw", {a}));
    ASSERT_TRUE(component.part);
    EXPECT_TRUE(component.part->is(FracS));
    EXPECT_EQ(component.part->dest().mask, WriteMask::Only(kY));
    EXPECT_FALSE(model.ModelSplitInstruction(ir.Add(MulAdd, "z", {a, b, b})).part);
}

TEST_F(MachineModelTest, LegalisationCopiesAsFewConstantsAsItCan) {
    using enum RegKind;
    IrInstruction* one = ir.Add(MulAdd, "xy", {Constant(C), {Constant(K), "z"}, Constant(C)});
    IrInstruction* two = ir.Add(MulAdd, "xy", {Constant(CLI), Constant(CBI), Constant(K)});
    model.ModelBeginProgram(ir.cfg);
    EXPECT_THAT(Body(), ElementsAre(MoveS, MulAdd, Move, Move, MulAdd));
    EXPECT_TRUE(one->def(2)->is(MoveS));
    EXPECT_TRUE(two->def(3)->is(ConstantLoad));
}

TEST_F(MachineModelTest, AbsoluteConstantsShareOneMaximum) {
    IrInstruction* c = Constant();
    for (Op op : {Floor, Frac}) ir.Add(op, "xy", {c})->operand(1).mods.set(Modifier::Absolute);
    ir.Add(Trunc, "xyz", {c})->operand(1).mods.set(Modifier::Absolute);
    model.ModelBeginProgram(ir.cfg);
    EXPECT_THAT(Body(), ElementsAre(Max, Floor, Frac, Max, Trunc));
}

TEST_F(MachineModelTest, CopiesDoNotBreakUpARunOfFetches) {
    IrInstruction* middle = (ir.Add(Sample, "xyzw", {a}), ir.Add(Sample, "xyzw", {a}));
    IrInstruction* last = ir.Add(SampleGradients, "xyzw", {b, middle, b});
    EquivalenceTable table{};
    CopySourceToTemp(last, 1, &table, ir.compiler);
    CopySourceToTemp(last, 3, &table, ir.compiler);
    CopySourceToTemp(last, 2, &table, ir.compiler);
    EXPECT_THAT(Body(), ElementsAre(Move, Sample, Sample, Move, SampleGradients));
    EXPECT_EQ(last->def(1), last->def(3));
}

TEST_F(MachineModelTest, OnlyEqualInstructionsAreSharedAndAFullTableStillAnswers) {
    EquivalenceTable table{};
    const auto copyOf = [&](IrInstruction* value) {
        return NewCopyOf(value, CompSet::All(), ir.compiler);
    };
    IrInstruction* first = FindEquivalentInstruction(&table, copyOf(a));
    void (*const differences[])(IrInstruction*) = {
        [](IrInstruction* inst) { inst->clamp = true; },
        [](IrInstruction* inst) { inst->shift = 1; },
        [](IrInstruction* inst) { inst->dest().mask = WriteMask::Only(kX); },
        [](IrInstruction* inst) { inst->operand(1).select = Swizzle::Splat(kX); },
        [](IrInstruction* inst) { inst->operand(1).mods.set(Modifier::Negate); },
        [](IrInstruction* inst) { inst->operand(1).mods.set(Modifier::Absolute); },
    };
    for (const auto differ : differences) {
        IrInstruction* other = copyOf(a);
        differ(other);
        EXPECT_EQ(FindEquivalentInstruction(&table, other), other);
    }
    while (!table.back()) FindEquivalentInstruction(&table, copyOf(copyOf(a)));
    EXPECT_EQ(FindEquivalentInstruction(&table, copyOf(a)), first);
    for (IrInstruction* late : {copyOf(b), copyOf(b)})
        EXPECT_EQ(FindEquivalentInstruction(&table, late), late);
}

TEST_F(MachineModelTest, OnlyTheFirstReaderOfAFetchWaits) {
    HazardTracker hazards;
    DependencyNode* fetch = Node(ir.Add(Sample, "xyzw", {a}), 3);
    hazards.HazardIssue(fetch);
    EXPECT_TRUE(hazards.HazardBlockDone());
    DependencyEdge edge{.from = fetch, .fromIsFetch = true};
    for (int cycle : {6, 7}) {
        DependencyNode* reader = Node(ir.Add(Floor, "x", {fetch->instruction}), cycle);
        reader->predecessors.push_back(&edge);
        hazards.HazardIssue(reader);
        EXPECT_EQ(reader->instruction->has(InstFlag::Wait), cycle == 6);
    }
    EXPECT_FALSE(hazards.HazardBlockDone());
}

TEST_F(MachineModelTest, NoFetchComesBetweenThePositionsAllocationAndItsExport) {
    HazardTrackerHw hazards;
    IssueGroup group;
    group.slots[0] = Node(InstCreate(AllocPosition, ir.compiler), 1);
    group.slots[0]->pendingUses[kX] = 1;
    const IrInstruction* fetch = ir.Add(Sample, "xyzw", {a});
    hazards.HazardEndGroup(group);
    hazards.HazardEndGroup({});
    EXPECT_FALSE(hazards.HazardCanIssue(fetch));
    EXPECT_FALSE(hazards.HazardCanIssue(InstCreate(AllocPixel, ir.compiler)));
    group.slots[0]->pendingUses[kX] = 0;
    hazards.HazardEndGroup({});
    EXPECT_TRUE(hazards.HazardCanIssue(fetch));
}

TEST_F(MachineModelTest, ConstantLoadsClaimAlignedWindows) {
    std::array<sc::ConstantWindow, 2> windows{};
    const auto fits = [&](int index) {
        return ConstantWindowFits(&model, IndexedConstantLoad(ir.compiler, RegKind::kc, index),
                                  windows);
    };
    EXPECT_TRUE(fits(17) && fits(31) && fits(40));
    EXPECT_EQ(windows[0].base, 16);
    EXPECT_EQ(windows[1].base, 32);
    EXPECT_FALSE(fits(5));

    ir.target->TargetSetOption(Option::ReserveFirstWindow);
    ir.compiler->options.set(Option::ReserveFirstWindow);
    EXPECT_FALSE(fits(9));
    EXPECT_TRUE(fits(5));
}

TEST(ConstantWindows, GrowOnceOnATargetWithWideOnes) {
    struct WideTarget : AdjustableTarget {
        using AdjustableTarget::AdjustableTarget;
        int TargetSchedConstantWindow(const IrInstruction*) override { return 32; }
    };
    PixelIr ir(std::type_identity<WideTarget>{});
    const struct {
        RegKind kind;
        int second;
        std::optional<int> base;
    } cases[] = {{RegKind::kc, 63, 32},
                 {RegKind::kc, 16, 16},
                 {RegKind::kc, 64, {}},
                 {RegKind::kc, 15, {}},
                 {RegKind::kc_al, 48, {}}};
    for (const auto& c : cases) {
        sc::ConstantWindow window;
        const auto fits = [&](int index) {
            return ConstantWindowFits(CompilerMachineModel(ir.compiler),
                                      IndexedConstantLoad(ir.compiler, c.kind, index),
                                      {&window, 1});
        };
        ASSERT_TRUE(fits(40));
        EXPECT_EQ(fits(c.second), c.base.has_value()) << c.second;
        EXPECT_EQ(window.base, c.base.value_or(32));
        EXPECT_EQ(window.size, c.base ? 32 : 16);
        EXPECT_FALSE(fits(window.base + 32));
    }
}

}  // namespace
}  // namespace k17::sc
