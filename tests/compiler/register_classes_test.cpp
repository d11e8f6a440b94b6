// The registers and literals of other GPUs and stages: encoded literals, constant buffers, system
// values and geometry outputs.
#include <gtest/gtest.h>

#include "core/pipeline.h"
#include "core/value_record.h"
#include "core_fixture.h"
#include "passes/passes.h"

namespace k17::sc {
namespace {

class RegisterClasses : public CoreFixture {
protected:
    // An instruction of the body that still has to be given its source.
    IrInstruction* NewMove(VReg* to, WriteMask mask = WriteMask::All()) {
        IrInstruction* move = InstBuildUnary(Op::Move, to, mask, nullptr, {}, cfg);
        BlockAppendInst(body, move);
        return move;
    }

    IrInstruction* Move(VReg* to, VReg* from, WriteMask mask = WriteMask::All()) {
        IrInstruction* move = NewMove(to, mask);
        InstSetOperand(move, 1, from);
        CfgRegisterInst(cfg, move);
        return move;
    }

    VReg* Register(RegKind kind, int number) { return GetVReg(cfg->regTable, kind, number); }

    static bool Reads(const IrInstruction* inst, std::array<float, 4> values) {
        return OperandLiteralMatches(inst, 1, WriteMask::All(), std::bit_cast<LiteralBits>(values));
    }

    Block* body = AddBlock();
};

// Encodes any mix of zeros and ones, and scales results by 2 or 4.
struct EncodingTarget : TargetHw {
    using TargetHw::TargetHw;
    bool TargetLiteralMatch(const float* values, std::uint32_t* encoding, Swizzle,
                            Compiler*) override {
        *encoding = CompSet::From([&](int k) { return values[k] == 1; }).bits();
        return std::all_of(values, values + 4, [](float v) { return v == 0 || v == 1; });
    }
    bool TargetLiteralAllowed(std::uint32_t bits) override { return bits == 0; }
    bool TargetOutputShiftInRange(int shift) override { return shift == 1 || shift == 2; }
};

TEST_F(RegisterClasses, EncodedLiteralsAreSharedAndReplaceWhatTheSourceRead) {
    UseTarget<EncodingTarget>();
    for (bool ssa : {false, true}) {
        cfg->flags.assign(CfgFlag::Ssa, ssa);
        const float w = ssa ? 1 : 0;
        IrInstruction *first = NewMove(Temp(0)), *second = NewMove(Temp(1));
        const IrOperand* literal = SetOperandImmediateF32(first, cfg, 1, 0, 1, 1, w);
        EXPECT_EQ(InstOperandKind(first, 1), RegKind::ENC);

        SetOperandImmediateF32(second, cfg, 1, 2, 3, 4, 5);
        EXPECT_EQ(InstOperandKind(second, 1), RegKind::K);
        EXPECT_EQ(SetOperandImmediateF32(second, cfg, 1, 0, 1, 1, w), literal);
        EXPECT_TRUE(Reads(second, {0, 1, 1, w})) << ssa;

        EXPECT_TRUE(FoldLiteralOperand(first, 1, NewMove(Temp(2), WriteMask::Only(kX)), compiler));
        EXPECT_FALSE(FoldLiteralOperand(first, 1, NewMove(Temp(2), WriteMask::Only(kY)), compiler));
    }
}

TEST_F(RegisterClasses, ExportedPowerOfTwoBecomesAScaledOne) {
    UseTarget<EncodingTarget>();
    body->flags.set(BlockFlag::AfterAllocation);
    IrInstruction* alloc = AddValue(body, Op::AllocPixel);
    for (auto [value, shift] : {std::pair{4.0f, 2}, {8.0f, 0}, {3.0f, 0}}) {
        IrInstruction* move = NewMove(Temp(0), WriteMask::Only(kX));
        move->operand(1).select = {kX, kUnused, kUnused, kUnused};
        SetOperandImmediateF32(move, cfg, 1, value, value, value, value);
        IrInstruction* exportInst = AddValue(body, Op::Export, {move});
        exportInst->dest() = {.number = 0, .kind = RegKind::EC, .mask = WriteMask::Only(kX)};

        CfgLowerExport(cfg, alloc, exportInst);
        EXPECT_EQ(move->dest().kind, RegKind::EC);
        EXPECT_EQ(move->shift, shift) << value;
        EXPECT_TRUE(OperandIsConstantEqual(move, 1, shift != 0 ? 1 : value)) << value;
    }
}

// The values that the driver supplies lie in constant buffer 2.
struct BufferTarget : TargetHw {
    static constexpr int kSlot = 40;

    using TargetHw::TargetHw;
    bool TargetConstantsDirect() override { return false; }
    bool TargetUsesConstantBuffers() override { return true; }
    int TargetConstantBufferRegister(Compiler*) override { return 2; }
    int TargetConstantBufferLimit() override { return bufferCount; }
    int TargetAllocConstant(RegKind, int, int, bool, Compiler*) override { return kSlot; }

    int bufferCount = 3;
};

TEST_F(RegisterClasses, DriverValuesAreLoadedOnceFromTheirBufferSlot) {
    BufferTarget& target = UseTarget<BufferTarget>();
    const auto reference = [&](std::uint32_t id) {
        Swizzle positions;
        return LiteralRegister1(cfg->regTable, {LiteralTag::Reference, id}, &positions);
    };
    VReg* value = reference(7);
    const IrInstruction *first = Move(Temp(0), value), *second = Move(Temp(1), value);
    target.bufferCount = 2;
    EXPECT_EQ(AbortStatus([&] { reference(8)->Redirect(WriteMask::None(), cfg); }),
              Status::ResourceLimit);

    BlockAddEdge(cfg->entryBlock, body);
    BlockAddEdge(body, cfg->exitBlock);
    RunSsaBuild(cfg);
    const IrInstruction* load = first->def(1);
    ASSERT_TRUE(load->is(Op::ConstantBufferLoad));
    EXPECT_EQ(second->def(1), load);
    EXPECT_EQ(InstOperandKind(load, 1), RegKind::cb);
    EXPECT_EQ(load->def(1)->dest().number, 2);

    cfg->flags.set(CfgFlag::UseLists);
    CfgRecountUses(cfg);
    AssignConstantSlots(cfg, compiler);
    EXPECT_TRUE(OperandLiteralMatches(load, 2, WriteMask::All(), {40, 40, 40, 40}));
    // It tells the driver what to put there.
    EXPECT_TRUE(value->FirstDef()->has(InstFlag::Keep));
}

TEST_F(RegisterClasses, BufferElementNumberMayLieAnywhereInItsLiteral) {
    SetOperandImmediateI32(NewMove(Temp(0)), cfg, 1, 9, 5, 9, 5);
    IrInstruction* load = InstCreate(Op::ConstantBufferLoad, compiler);
    InstExpandSpecial(load, 2, RegKind::K, 5);
    EXPECT_TRUE(OperandLiteralMatches(load, 2, WriteMask::All(), {5, 5, 5, 5}));
}

TEST_F(RegisterClasses, ImmediateBufferReadsZeroBeyondItsData) {
    for (std::uint32_t word = 10; word < 16; ++word) cfg->immediateBuffer.push_back(word);
    for (auto [number, words] :
         {std::pair{0, LiteralBits{10, 11, 12, 13}}, {1, {14, 15, 0, 0}}, {-1, {}}}) {
        IrInstruction* load = VRegMaterialize(Register(RegKind::icb, number), body, compiler)->inst;
        EXPECT_EQ(load->block, cfg->entryBlock);
        EXPECT_TRUE(OperandLiteralMatches(AddValue(body, Op::Move, {load}), 1, {}, words))
            << number;
    }
}

TEST_F(RegisterClasses, OutputFeedsEachOfItsSystemExportsOnce) {
    struct ComponentExports : TargetHw {
        using TargetHw::TargetHw;
        bool TargetIlOpcodeCheckA(Cfg*, Compiler*) override { return true; }
    };
    VReg* output = Register(RegKind::PIVO, 1);
    EXPECT_EQ(output->InputComponentLoad(RegKind::RTA, 0, cfg), nullptr);

    UseTarget<ComponentExports>();
    EXPECT_EQ(output->InputComponentLoad(RegKind::EC, 0, cfg), nullptr);
    const IrInstruction* layer = output->InputComponentLoad(RegKind::RTA, 0, cfg);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer, cfg->rtaExport);
    EXPECT_EQ(layer->block, cfg->exitBlock);
    EXPECT_EQ(layer->operand(1).reg, Move(output, Temp(0))->dest().reg);
    EXPECT_NE(output->InputComponentLoad(RegKind::VPA, 0, cfg), layer);
    EXPECT_EQ(output->InputComponentLoad(RegKind::RTA, 0, cfg), layer);
}

TEST_F(RegisterClasses, GeometryOutputsAreStoredInAChainAsTheyAreWritten) {
    cfg->stage = Stage::Geometry;
    VReg* output = Register(RegKind::INTEX, 3);
    const IrInstruction* first = Move(output, Temp(0), WriteMask::Only(kY));
    const IrInstruction* second = Move(output, Temp(1));
    BlockAddEdge(cfg->entryBlock, body);
    BlockAddEdge(body, cfg->exitBlock);
    CfgExpandIndexedOutputs(cfg);
    RunSsaBuild(cfg);

    const IrInstruction *firstStore = first->Next(), *secondStore = second->Next();
    EXPECT_EQ(firstStore->def(1), first);
    EXPECT_EQ(firstStore->dest().mask, WriteMask::Only(kY));
    EXPECT_EQ(firstStore->classData.decl.index, 3);
    EXPECT_EQ(secondStore->previousValue(), firstStore);
    EXPECT_EQ(CfgFindMemOutput(cfg, 0)->def(1), secondStore);
}

}  // namespace
}  // namespace k17::sc
