// The passes that this GPU's options leave off: instruction packing, tree-height reduction,
// reordering, and the packing of inputs and exports.
#include <gmock/gmock.h>

#include <map>

#include "backend/outputs/export_records.h"
#include "backend/pixel_ir.h"

namespace k17::sc {
namespace {

using testing::ElementsAre;
using testing::SizeIs;

const test::MicrocodeInputs kInputs{{0, {1, 2, 3, 4}}, {1, {10, 20, 30, 40}}, {2, {5, 6, 7, 8}}};

void Pack(PixelIr& ir) {
    ir.cfg->flags.set(CfgFlag::UseLists);
    RunInstructionPacking(ir.cfg);
    ir.cfg->flags.clear(CfgFlag::UseLists);
}

TEST(Packing, TwoScalarAdditionsBecomeOne) {
    PixelIr ir;
    IrInstruction *a = ir.Input(), *b = ir.Input();
    IrInstruction* first = ir.Add(Op::Add, "x", {Read(a, "x"), Read(b, "x")});
    IrInstruction* second = ir.Add(Op::Add, "x", {Read(a, "y"), Read(b, "y")});
    ir.Export(ir.Add(Op::MulAdd, "xyzw", {Read(first, "x"), a, Read(second, "x")}));
    Pack(ir);

    ASSERT_THAT(ir.All(Op::Add), ElementsAre(first));
    EXPECT_EQ(first->dest().mask, MaskFromCompSet({1, 1, 0, 0}));
    EXPECT_THAT(ir.Run(kInputs), ElementsAre(33, 44, 55, 66));
}

TEST(Packing, AChainedReaderFollowsAComponentToItsNewLane) {
    PixelIr ir;
    IrInstruction *a = ir.Input(), *b = ir.Input();
    IrInstruction* first = ir.Add(Op::Add, "x", {Read(a, "x"), Read(b, "x")});
    IrInstruction* second = ir.Add(Op::Add, "x", {Read(a, "y"), Read(b, "y")}, first);
    IrInstruction* chained = ir.Add(Op::Mul, "yzw", {a, b}, second);
    ir.Export(ir.Add(Op::Min, "xyzw", {Read(first, "x"), -Read(chained)}));
    ir.Export(ir.Add(Op::Max, "xyzw", {Read(first, "x"), chained}));
    Pack(ir);

    EXPECT_THAT(ir.All(Op::Add), SizeIs(1));
    EXPECT_THAT(ir.Run(kInputs), ElementsAre(22, 40, 90, 160));
}

// Each of the products a.x * k and b.x * k could pack with each of the other kind.
TEST(Packing, ANewVectorIsBuiltOnlyWhenManyPairsWantIt) {
    for (const int perKind : {3, 4}) {
        PixelIr ir;
        IrInstruction *a = ir.Input(), *b = ir.Input(), *k = ir.Input();
        std::vector<IrInstruction*> products;
        for (int i = 0; i < 2 * perKind; ++i) {
            const std::string factor(1, "xyzw"[i % perKind]);
            products.push_back(
                ir.Add(Op::Mul, "x", {Read(i < perKind ? a : b, "x"), Read(k, factor)}));
        }
        IrInstruction* sum = k;
        for (int i = 0; i < perKind; ++i) {
            sum = ir.Add(Op::MulAdd, "xyzw",
                         {Read(products[i], "x"), Read(products[perKind + i], "x"), sum});
        }
        ir.Export(sum);
        Pack(ir);

        EXPECT_THAT(ir.All(Op::Add), SizeIs(perKind == 4 ? 1 : 0));
        EXPECT_EQ(ir.Run(kInputs)[0], 5 + 250 + 360 + 490 + (perKind == 4 ? 640 : 0));
    }
}

TEST(TreeHeight, TheScalarsOfAChainAreSummedFirst) {
    PixelIr ir;
    IrInstruction *vector = ir.Input(), *scalars = ir.Input();
    IrInstruction* inner = ir.Add(Op::Add, "xyzw", {vector, Read(scalars, "x")});
    IrInstruction* middle = ir.Add(Op::Add, "xyzw", {-Read(inner), Read(scalars, "y")});
    IrInstruction* root = ir.Add(Op::Add, "xyzw", {Read(scalars, "w"), middle});
    ir.Export(root);
    // Only a block that is bound by its vector work gains.
    for (int i = 0; i < 8; ++i) ir.Add(Op::Frac, "xyzw", {vector});
    RunTreeHeightReduction(ir.cfg);

    EXPECT_FALSE(inner->live() || middle->live());
    EXPECT_EQ(root->def(2), vector);
    EXPECT_THAT(ir.All(Op::Add), SizeIs(3));
    EXPECT_THAT(ir.Run(kInputs), ElementsAre(49, 48, 47, 46));
}

TEST(TreeHeight, AnOutputShiftThatCannotMoveKeepsTheChain) {
    PixelIr ir;
    IrInstruction *vector = ir.Input(), *scalars = ir.Input();
    IrInstruction* inner = ir.Add(Op::Mul, "xyzw", {vector, Read(scalars, "x")});
    inner->shift = 1;
    ir.Export(ir.Add(Op::Mul, "xyzw", {inner, Read(scalars, "y")}));
    for (int i = 0; i < 8; ++i) ir.Add(Op::Frac, "xyzw", {vector});
    RunTreeHeightReduction(ir.cfg);
    EXPECT_TRUE(inner->live());
}

TEST(Reordering, ValuesAreComputedWhereTheyAreNeeded) {
    for (const bool reorder : {false, true}) {
        PixelIr ir;
        IrInstruction* input = ir.Input();
        std::vector<IrInstruction*> squares(8);
        for (IrInstruction*& square : squares) square = ir.Add(Op::Mul, "xyzw", {input, input});
        IrInstruction* sum = input;
        for (IrInstruction* square : squares) sum = ir.Add(Op::Add, "xyzw", {sum, square});
        ir.Export(sum);
        if (reorder) RebalanceAllBlocks(ir.cfg);

        EXPECT_THAT(ir.Run(kInputs), ElementsAre(9, 34, 75, 132));
        EXPECT_EQ(ir.output->counts.registers, reorder ? 3u : 9u);
    }
}

IrInstruction* DeclareInput(PixelIr& ir, RegKind kind, int index, CompSet components,
                            int semanticType) {
    IrInstruction* input = InstCreate(Op::InputDecl, ir.compiler);
    input->dest() = {.number = index, .kind = kind, .mask = MaskFromCompSet(components)};
    input->classData.decl.kind = kind;
    input->classData.decl.index = index;
    for (int c = 0; c < kComponents; ++c)
        InstSetPackedByType(input, c, Semantic::kModeDeclared, semanticType, index);
    ir.cfg->entryBlock->AddDeclaration(input);
    return input;
}

constexpr int kGeneric = Semantic::kGeneric;

TEST(PixelInputs, FogComesLastAndEachSemanticIsDeclaredOnce) {
    PixelIr ir;
    IrInstruction* fog = DeclareInput(ir, RegKind::INFOG, 0, CompSet::All(), 4);
    IrInstruction* mixed = DeclareInput(ir, RegKind::PIVO, 9, {1, 1, 1, 0}, kGeneric);
    InstSetPackedByType(mixed, kZ, Semantic::kModeDeclared, kGeneric, 5);
    DeclareInput(ir, RegKind::INC1, 1, CompSet::All(), Semantic::kPrimaryColour);
    RunStageOutputHooks(ir.cfg);

    EXPECT_EQ(fog->dest().number, 2);
    ASSERT_EQ(ir.target->pixelRecordCount, 3);
    const auto& records = ir.target->pixelRecords;
    constexpr int kNone = InterfaceRecord::kUnmapped;
    EXPECT_THAT(records[0].componentMap, ElementsAre(0, 1, kNone, kNone));
    EXPECT_THAT(records[1].componentMap, ElementsAre(kNone, kNone, 2, kNone));
    EXPECT_THAT((std::array{records[0].usageIndex, records[1].usageIndex, records[2].usageIndex}),
                ElementsAre(9, 5, 3));
    EXPECT_THAT((std::array{records[0].slot[0], records[1].slot[0], records[2].slot[0]}),
                ElementsAre(0, 0, 1));
}

TEST(PixelInputs, InLocalMemoryAreNumberedInOrderOrByTheirSemantics) {
    struct LocalInputs : AdjustableTarget {
        using AdjustableTarget::AdjustableTarget;
        bool TargetTempArrayFlag() override { return true; }
        int TargetExportOrderCount() override { return bySemantic; }
        int TargetInputRegisterLimit(Compiler*) override { return 8; }
        bool bySemantic = false;
    };
    const struct {
        bool bySemantic;
        int index, parameter;
        Status status;
    } cases[] = {
        {false, 8, 1, Status::Ok}, {true, 7, 7, Status::Ok}, {true, 8, 0, Status::ResourceLimit}};
    for (const auto& c : cases) {
        PixelIr ir(std::type_identity<LocalInputs>{});
        static_cast<LocalInputs*>(ir.target)->bySemantic = c.bySemantic;
        DeclareInput(ir, RegKind::INTEX, 3, CompSet::All(), kGeneric);
        IrInstruction* input = DeclareInput(ir, RegKind::INTEX, c.index, CompSet::All(), kGeneric);
        IrInstruction* fog = DeclareInput(ir, RegKind::INFOG, 0, CompSet::All(), 4);
        ASSERT_EQ(ir.StatusOf([&] { RunStageOutputHooks(ir.cfg); }), c.status);
        if (c.status != Status::Ok) continue;

        EXPECT_EQ(input->dest().kind, RegKind::LDS_PARAM);
        EXPECT_EQ(input->dest().number, c.parameter);
        EXPECT_EQ(fog->dest().kind, RegKind::R);
        EXPECT_EQ(fog->dest().number, 0);
    }
}

TEST(PixelInputs, PartlyUsedInputsOfOneKindShareARegister) {
    PixelIr ir;
    IrInstruction* single = DeclareInput(ir, RegKind::PIVO, 0, {1, 0, 0, 0}, kGeneric);
    IrInstruction* pair = DeclareInput(ir, RegKind::PIVO, 1, {1, 1, 0, 0}, kGeneric);
    IrInstruction* other = DeclareInput(ir, RegKind::INTEX, 2, {1, 0, 0, 0}, kGeneric);
    ir.Export(
        ir.Add(Op::MulAdd, "xyzw", {Read(pair, "xyxy"), Read(single, "x"), Read(other, "x")}));
    MergeInputDecls(ir.cfg);
    RunStageOutputHooks(ir.cfg);

    ASSERT_THAT(ir.All(Op::InputDecl), SizeIs(2));
    // The merged input now follows `other`, as (pair.x, pair.y, single.x).
    EXPECT_THAT(ir.Run(kInputs), ElementsAre(301, 601, 301, 601));
}

// Exports the given value numbers, 0 for none, from one register after another; packs them; and
// checks that every component's record leads to its value. Answers the registers used.
int PackValues(const std::vector<ValueLane>& registers, bool reorder, int firstRegister = 0) {
    PixelIr ir([&](AdjustableTarget& target) { target.reorderExports = reorder; });
    Cfg* cfg = ir.cfg;
    Arena* arena = ir.compiler->irArena();
    cfg->exportComponentList = PtrArrayNew<ExportComponentRecord*>(arena);
    cfg->generalExportList = PtrArrayNew<ExportRecord*>(arena);
    std::map<const IrInstruction*, ValueLane> valuesOf;
    int reg = firstRegister;
    for (const ValueLane& values : registers) {
        IrInstruction* source = ir.Input();
        valuesOf[source] = values;
        IrInstruction* inst = ir.Export(source);
        inst->classData.decl.kind = inst->dest().kind = RegKind::PIVO;
        inst->dest().number = reg++;
        inst->dest().mask = MaskFromCompSet(CompSet::From([&](int c) { return values[c] != 0; }));
        ValueRecord* record = InstEnsureValueRecord(inst, ir.compiler);
        record->values = InstEnsureValueRecord(source, ir.compiler)->values = values;
        ClassifyExport(cfg, record);
    }
    PackExports(cfg, ExportClass::General, cfg->generalExportList);

    std::map<int, ValueLane> exported;
    for (const IrInstruction* inst : ir.All(Op::Export)) {
        for (int c = 0; c < kComponents; ++c) {
            if (!DestWritesComponent(inst, c)) continue;
            std::uint32_t& place = exported[inst->dest().number][c];
            EXPECT_EQ(place, 0u);
            place = valuesOf[inst->def(1)][inst->operand(1).select[c]];
        }
    }
    const int used = static_cast<int>(exported.size());
    for (const ExportComponentRecord* record : *cfg->exportComponentList) {
        EXPECT_EQ(exported[record->packedRegister][record->packedComponent], record->value);
    }
    return used;
}

TEST(ExportPacking, ComponentsStayFindableInFewerRegisters) {
    struct Case {
        std::vector<ValueLane> registers;
        int packed, reordered;
    };
    const Case cases[] = {
        {{{1}, {2}, {3}}, 1, 1},
        {{{1, 1, 0, 2}, {0, 3, 0, 0}}, 1, 1},      // a duplicate and gaps
        {{{2, 1}, {1, 2, 3, 4}, {}}, 1, 1},        // subsumed, and empty
        {{{1, 2, 3}, {3, 4}}, 2, 1},               // shared only in part
        {{{1, 2, 3}, {4, 5, 6}, {7, 8}}, 3, 2},    // has to be split
        {{{1}, {2, 3, 4}, {5, 6, 7}, {8}}, 2, 2},  // a guest ahead of its host
        {{{1, 2, 3, 4}, {5, 6, 7}}, 2, 2},         // already tight
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PackValues(c.registers, false), c.packed);
        EXPECT_EQ(PackValues(c.registers, true), c.reordered);
    }
    EXPECT_EQ(PackValues({{1}, {2}}, false, 11), 2);
}

TEST(ExportPacking, ColoursAreRenumberedWithTheirComponents) {
    PixelIr ir;
    Cfg* cfg = ir.cfg;
    cfg->exportComponentList = PtrArrayNew<ExportComponentRecord*>(ir.compiler->irArena());
    cfg->colourExportList = PtrArrayNew<ExportRecord*>(ir.compiler->irArena());
    // Both are register 0 of their kind.
    for (const auto& [kind, type] : {std::pair{RegKind::INC0, Semantic::kPrimaryColour},
                                     {RegKind::INC1, Semantic::kSecondaryColour}}) {
        IrInstruction* inst = ir.Export(ir.Input());
        inst->classData.decl.kind = inst->dest().kind = kind;
        for (int c = 0; c < kComponents; ++c) InstSetFieldByType(inst, c, type, 0);
        ClassifyExport(cfg, InstEnsureValueRecord(inst, ir.compiler));
    }
    RenumberExportRegisters(cfg, ExportClass::Colour, cfg->colourExportList);

    EXPECT_EQ(ir.All(Op::Export).at(1)->dest().number, 1);
    std::vector<int> registers;
    for (const ExportComponentRecord* record : *cfg->exportComponentList)
        registers.push_back(record->packedRegister);
    EXPECT_THAT(registers, ElementsAre(0, 0, 0, 0, 1, 1, 1, 1));
}

}  // namespace
}  // namespace k17::sc
