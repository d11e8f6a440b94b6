// Coalescing and colouring, on graphs and on small programs.
#include <gmock/gmock.h>

#include <random>
#include <set>

#include "backend/pixel_ir.h"
#include "backend/regalloc/liveness.h"
#include "backend/regalloc/register_assignment.h"
#include "passes/dominators.h"

namespace k17::sc {
namespace {

using testing::ElementsAre;

const test::MicrocodeInputs kInputs{{0, {1, 2, 3, 4}}};

// Virtual nodes of class 0, without a program.
class Graph {
public:
    explicit Graph(int nodes) : classes_(nodes, 0), colours(nodes, -1) {
        ir.cfg->tempsMade2 = nodes;
        ir.cfg->tempClass = classes_.data();
        ir.cfg->tempReg = colours.data();
        graph = ArenaNew<InterferenceGraph>(ir.compiler->passArena(), ir.cfg, ir.compiler);
    }

    void Clique(int nodes) {
        for (int a = 0; a < nodes; ++a) {
            for (int b = 0; b < a; ++b) GraphAddEdge(graph, a, b);
        }
    }
    Status Colour() {
        return ir.StatusOf([&] { GraphColour(graph, false); });
    }

private:
    std::vector<std::int32_t> classes_;

public:
    PixelIr ir;
    InterferenceGraph* graph;
    std::vector<std::int32_t> colours;
};

TEST(Colouring, ACliqueNeedsARegisterForEachNode) {
    Graph fits(64), overflows(65);
    fits.Clique(64);
    overflows.Clique(65);
    ASSERT_EQ(fits.Colour(), Status::Ok);
    EXPECT_EQ(std::set(fits.colours.begin(), fits.colours.end()).size(), 64u);
    EXPECT_EQ(overflows.Colour(), Status::OutOfRegisters);
}

TEST(Colouring, NeighboursNeverShareAndWithheldRegistersStayFree) {
    std::mt19937 random(3);
    for (int round = 0; round < 20; ++round) {
        constexpr int kNodes = 80;
        Graph g(kNodes);
        RegPoolWithhold(g.ir.cfg, 1);
        std::vector<std::pair<int, int>> edges(60 * round);
        for (auto& [a, b] : edges) {
            a = random() % kNodes;
            b = (a + 1 + random() % (kNodes - 1)) % kNodes;
            GraphAddEdge(g.graph, a, b);
            GraphAddPartner(g.graph, a, random() % kNodes);
        }
        ASSERT_EQ(g.Colour(), Status::Ok);
        for (const auto& [a, b] : edges) EXPECT_NE(g.colours[a], g.colours[b]);
        EXPECT_THAT(g.colours, testing::Each(testing::AllOf(testing::Ge(0), testing::Ne(1))));
    }
}

TEST(Colouring, APartnersColourIsTakenOnlyWhenTheWholeRunIsFree) {
    for (const bool group : {false, true}) {
        // Node 0 is register 2, and the register behind it is withheld.
        Graph g(3);
        g.graph->precoloured = 1;
        g.colours[0] = 2;
        RegPoolWithhold(g.ir.cfg, 3);
        RegisterGroupRecord pair{{1, 2}, 2};
        PtrArray<RegisterGroupRecord*> groups(g.ir.compiler->passArena());
        if (group) groups.push_back(&pair);
        GraphFoldGroups(g.graph, groups);
        GraphAddPartner(g.graph, 1, 0);

        ASSERT_EQ(g.Colour(), Status::Ok);
        EXPECT_THAT(g.colours, ElementsAre(2, group ? 0 : 2, group ? 1 : 0));
    }
}

TEST(RegisterAssignment, AMoveWhoseSourceDiesDisappears) {
    PixelIr ir;
    IrInstruction* input = ir.Input();
    ir.Export(ir.Add(Op::Move, "xyzw", {ir.Add(Op::Add, "xyzw", {input, input})}));
    EXPECT_THAT(ir.Run(kInputs), ElementsAre(2, 4, 6, 8));
    EXPECT_EQ(ir.output->counts.alu, 2u);
}

TEST(RegisterAssignment, ALongChainFitsInTwoRegisters) {
    PixelIr ir;
    IrInstruction* input = ir.Input();
    IrInstruction* sum = input;
    for (int i = 0; i < 200; ++i) sum = ir.Add(Op::Add, "xyzw", {sum, input});
    ir.Export(sum);
    EXPECT_THAT(ir.Run(kInputs), ElementsAre(201, 402, 603, 804));
    EXPECT_EQ(ir.output->counts.registers, 2u);
}

TEST(RegisterAssignment, ValuesInDifferentComponentsShareARegister) {
    PixelIr ir;
    IrInstruction* input = ir.Input();
    IrInstruction* x = ir.Add(Op::Add, "x", {Read(input, "w"), Read(input, "w")});
    IrInstruction* y = ir.Add(Op::Mul, "y", {Read(input, "z"), Read(input, "w")});
    ir.Export(ir.Add(Op::MulAdd, "xyzw", {Read(x, "x"), Read(y, "y"), input}));
    EXPECT_THAT(ir.Run(kInputs), ElementsAre(97, 98, 99, 100));
    EXPECT_EQ(ir.output->counts.registers, 2u);
}

TEST(RegisterAssignment, APartialWriteSparesAPreviousValueThatIsStillRead) {
    for (const bool physical : {false, true}) {
        PixelIr ir;
        IrInstruction* input = ir.Input();
        IrInstruction* changed = ir.Add(Op::Move, "x", {-Read(input, "w")}, input);
        if (physical) ir.In(1, changed);
        ir.Export(ir.Add(Op::Add, "xyzw", {changed, input}));
        EXPECT_THAT(ir.Run(kInputs), ElementsAre(-3, 4, 6, 8));
    }
}

// The sum of `count` values that are all live at once, each (2 + i) times the input.
void SumLiveValues(PixelIr& ir, int count) {
    IrInstruction* input = ir.Input();
    std::vector<IrInstruction*> values{ir.Add(Op::Add, "xyzw", {input, input})};
    while (std::ssize(values) < count)
        values.push_back(ir.Add(Op::Add, "xyzw", {values.back(), input}));
    IrInstruction* sum = values[0];
    for (int i = 1; i < count; ++i) sum = ir.Add(Op::Add, "xyzw", {sum, values[i]});
    ir.Export(sum);
}

TEST(RegisterAssignment, GivesUpWhenTheRegistersOrTheGraphAreTooSmall) {
    PixelIr fits, crowded, huge;
    SumLiveValues(fits, 64);
    EXPECT_EQ(fits.Run(kInputs)[0], 64 * (2 + 65) / 2);
    SumLiveValues(crowded, 65);
    EXPECT_EQ(crowded.StatusOf([&] { crowded.Assemble(); }), Status::OutOfRegisters);

    huge.Export(huge.Add(Op::Move, "xyzw", {huge.Input()}));
    huge.compiler->allocCounter = 8190;
    EXPECT_EQ(huge.StatusOf([&] { huge.Assemble(); }), Status::OutOfRegisters);
}

// The input and three scalars hold all four registers, while a vector has to live beside them. Only
// a retry, which frees scalars from their registers, lets them share one.
TEST(RegisterAssignment, ARetryDemotesPhysicalRegisters) {
    for (const int roundLimit : {64, 0}) {
        PixelIr ir([](AdjustableTarget& target) {
            target.registers = 4;
            target.capabilityFlags |= static_cast<std::uint32_t>(Capability::IndexedTemps);
            target.TargetSetOption(Option::RetryColouring);
        });
        ir.compiler->options.set(Option::RetryColouring);
        ir.compiler->limits.assignRoundLimit = roundLimit;
        IrInstruction* input = ir.Input();
        IrInstruction* x = ir.In(1, ir.Add(Op::Add, "x", {input, input}));
        IrInstruction* y = ir.In(2, ir.Add(Op::Add, "y", {input, input}));
        IrInstruction* z = ir.In(3, ir.Add(Op::Add, "z", {input, input}));
        IrInstruction* square = ir.Add(Op::Move, "xyzw", {ir.Add(Op::Mul, "xyzw", {input, input})});
        IrInstruction* sum = ir.Add(Op::MulAdd, "xyzw", {Read(x, "x"), Read(y, "y"), square});
        ir.Export(ir.Add(Op::MulAdd, "xyzw", {Read(z, "z"), input, sum}));

        const Status status =
            ir.StatusOf([&] { EXPECT_THAT(ir.Run(kInputs), ElementsAre(15, 24, 35, 48)); });
        EXPECT_EQ(status, roundLimit > 0 ? Status::Ok : Status::OutOfRegisters);
        EXPECT_EQ(ir.cfg->assignRounds, roundLimit > 0 ? 1 : 0);
    }
}

TEST(RegisterAssignment, ARegisterReachedThroughAnIndexIsNotGivenAway) {
    for (const RegKind indexed : {RegKind::TBI, RegKind::ORI}) {
        PixelIr ir;
        IrInstruction* input = ir.Input();
        IrInstruction* sum = ir.Add(Op::Add, "xyzw", {input, input});
        IrInstruction* access =
            ir.Add(indexed == RegKind::TBI ? Op::SetIndex : Op::Move, "xyzw", {-Read(input)});
        access->dest().kind = indexed;
        access->indexBase = 1;
        IrInstruction* next =
            ir.Add(Op::MulAdd, "xyzw", {sum, input, indexed == RegKind::TBI ? access : sum});
        ir.Export(next);
        ir.AssignRegisters();

        EXPECT_EQ(InstDestPhysReg(ir.cfg, sum), 2);
        ASSERT_EQ(next->srcCount, 4);
        EXPECT_EQ(InstDestPhysReg(ir.cfg, next->def(4)), 1);
    }
}

TEST(RegisterAssignment, TheFirstOverflowMovesStoresUpAndLoadsDown) {
    PixelIr ir([](AdjustableTarget& target) {
        target.capabilityFlags |= static_cast<std::uint32_t>(Capability::IndexedTemps);
    });
    IrInstruction* input = ir.Input();
    IrInstruction* value = ir.Add(Op::Add, "xyzw", {input, input});
    IrInstruction* other = ir.Add(Op::Mul, "xyzw", {input, input});
    IrInstruction* load = ir.Add(Op::Load, "xyzw", {input, input});
    IrInstruction* indexedStore = ir.Add(Op::Store, "xyzw", {other, input});
    IrInstruction* storeOfLoad = ir.Add(Op::Store, "xyzw", {load, input});
    IrInstruction* fixedStore = ir.Add(Op::Store, "xyzw", {value, input});
    SetOperandImmediateF32(fixedStore, ir.cfg, 2, 0, 0, 0, 0);
    RegAssignFirstOverflow(ir.compiler);

    std::vector<IrInstruction*> order;
    for (IrInstruction* inst = value; inst != ir.body->endInst; inst = inst->Next())
        order.push_back(inst);
    EXPECT_THAT(order, ElementsAre(value, fixedStore, other, indexedStore, load, storeOfLoad));
    EXPECT_TRUE(other->has(InstFlag::Wait));
}

TEST(RegisterAssignment, ScratchSlotsAreNumberedDensely) {
    for (const int highest : {8095, 8096}) {
        PixelIr ir;
        const int scratch = ScratchTemp(ir.cfg)->classData.array.number;
        for (const auto& [array, slot] :
             {std::pair{scratch, highest}, {scratch + 1, 9}, {scratch, 3}, {scratch, highest}}) {
            IrInstruction* definition = InstCreate(Op::TempArrayDefinition, ir.compiler);
            definition->classData.array.number = array;
            definition->classData.slotNumber = slot;
            BlockAppendInst(ir.cfg->entryBlock, definition);
        }
        const Status status = ir.StatusOf([&] { RenumberScratchSlots(ir.cfg); });
        ASSERT_EQ(status, highest < 8096 ? Status::Ok : Status::BadProgram);
        if (status != Status::Ok) continue;

        std::vector<int> slots;
        for (const IrInstruction* definition : ir.All(Op::TempArrayDefinition))
            slots.push_back(definition->classData.slotNumber);
        EXPECT_THAT(slots, ElementsAre(0, 9, 1, 0));
        EXPECT_EQ(ir.cfg->scratchSlotCount, 2);
    }
}

// One arm of an IF is an ANY block and a fetch from what it computes; the other arm is the mirror.
TEST(Liveness, AMirrorKeepsWhatTheOtherArmFetchesFrom) {
    PixelIr ir;
    Compiler* compiler = ir.compiler;
    IrInstruction* input = ir.Input();
    IrInstruction* outside = ir.Add(Op::Add, "xy", {input, input});
    IrInstruction* own = ir.Add(Op::Mul, "z", {input, input});
    IrInstruction* removed = ir.Add(Op::Max, "xyzw", {input, input});
    IrInstruction* fetch = ir.Add(Op::SampleBias, "xyzw", {outside, own});
    fetch->srcCount = 2;

    auto* header = BlockNew<IfHeaderBlock>(compiler);
    AnyBlock* any = AnyBlockCtor(compiler);
    Block* region = BlockNew(compiler);
    auto* mirror = BlockNew<MirrorBlock>(compiler, any);
    Block* footer = header->footer = BlockNew<IfFooterBlock>(compiler, header);
    Block* exit = ir.cfg->exitBlock;
    for (Block* block : std::array<Block*, 5>{header, any, region, mirror, footer})
        CfgInsertBlockBefore(ir.cfg, exit, block);
    BlockRemoveEdge(ir.body, exit);
    const std::pair<Block*, Block*> edges[] = {
        {ir.body, header}, {header, any},    {any, region}, {region, footer},
        {header, mirror},  {mirror, footer}, {footer, exit}};
    for (const auto& [from, to] : edges) BlockAddEdge(from, to);
    BuildDominatorTree(ir.cfg);
    for (const auto& [inst, block] :
         {std::pair<IrInstruction*, Block*>{own, any}, {fetch, region}}) {
        ListUnlink(inst);
        BlockAppendInst(block, inst);
    }
    // A stale entry makes liveness work the lists out anew.
    BlockAddPartner(any, removed);
    InstRemove(removed, false, compiler);

    int& nodes = ir.cfg->tempsMade2 = 0;
    for (IrInstruction* value : {input, outside, own, fetch}) value->dest().number = nodes++;
    ir.target->TargetComputeLiveness(nullptr, ir.cfg, compiler);
    EXPECT_EQ(LaneOf(mirror->liveIn(), NodeOf(outside)), 0b0011u);
    EXPECT_EQ(LaneOf(mirror->liveIn(), NodeOf(own)), 0b0100u);
    EXPECT_EQ(LaneOf(footer->liveDef(), NodeOf(own)), 0b0100u);
    EXPECT_EQ(LaneOf(mirror->liveIn(), NodeOf(fetch)), 0u);
}

}  // namespace
}  // namespace k17::sc
