// What the core does only for other GPUs: temporary arrays in registers, spilled inputs, paired
// local-memory stores and thread ids.
#include <gmock/gmock.h>

#include <map>
#include <vector>

#include "core/pipeline.h"
#include "core_fixture.h"

namespace k17::sc {
namespace {

class RegisterArrays : public CoreFixture {
protected:
    RegisterArrays() {
        AddCapability(Capability::IndexedTemps);
        compiler->retry.placeTempArrays = true;
        BlockAddEdge(cfg->entryBlock, body);
    }

    std::vector<IrInstruction*> Inputs(int first, int last) {
        std::vector<IrInstruction*> inputs;
        for (int reg = first; reg <= last; ++reg) {
            inputs.push_back(AddValue(cfg->entryBlock, Op::InputDecl));
            inputs.back()->dest().number = reg;
            inputs.back()->flags0.set(InstFlag::PhysicalDest);
        }
        return inputs;
    }

    IrInstruction* AtConstant(IrInstruction* access, int source, std::uint32_t address) {
        SetOperandImmediateI32(access, cfg, source, address, address, address, address);
        return access;
    }

    Block* body = AddBlock();
};

TEST_F(RegisterArrays, AccessesBecomeMovesBehindTheRegistersInUse) {
    RegPoolMarkUsed(cfg, 0);
    IrInstruction* decl = ScratchTemp(cfg);
    TempSetArraySize(cfg, decl, 4);
    IrInstruction* value = AddValue(body, Op::InputLoad);
    IrInstruction* fixed = AtConstant(AddValue(body, Op::Store, {value, value, decl}), 2, 2);
    IrInstruction* indexed = AddValue(body, Op::Store, {value, value, fixed});
    for (IrInstruction* store : {fixed, indexed}) store->dest() = decl->dest();
    IrInstruction* load = AddValue(body, Op::Load, {indexed, value});

    ASSERT_TRUE(TempPoolAssignArrays(cfg));
    EXPECT_FALSE(RegPoolIsAssignable(cfg, 4));
    EXPECT_TRUE(RegPoolIsFree(cfg, 5));
    for (const IrInstruction* access : {fixed, indexed, load}) EXPECT_TRUE(access->is(Op::Move));
    EXPECT_EQ(fixed->dest().number, 3);
    EXPECT_EQ(InstOperandIndexCode(indexed, 0), IndexCode::OutputByAddress);
    EXPECT_EQ(InstOperandIndexCode(load, 1), IndexCode::TempByAddress);
    EXPECT_EQ(InstOperandIndexInst(load, 1), 1);
    EXPECT_EQ(load->def(1)->def(1)->def(1), value);
}

TEST_F(RegisterArrays, IndexedRangesDoNotOverlap) {
    AddCapability(Capability::IndexedTempRange);
    TempSetArraySize(cfg, ScratchTemp(cfg), 3);
    cfg->idxFlags.set(IndexFlag::VertexInputs, IndexFlag::RangeASet);
    cfg->rangeA = {0, 0};
    const VReg* input = GetVReg(cfg->regTable, RegKind::V, 0);

    // Register 0 holds the vertex index.
    const struct {
        RegisterRange outputs;
        int temporaries;
    } cases[] = {{{}, 1}, {{0, 3}, 4}, {{2, 5}, 6}};
    for (const auto& c : cases) {
        cfg->rangeC = c.outputs;
        cfg->idxFlags.assign(IndexFlag::RangeCSet, !c.outputs.empty());
        CfgAssignIndexRangesB(cfg);
        CfgAssignIndexRangesA(cfg);
        EXPECT_EQ(cfg->offsetB, c.temporaries);
        EXPECT_FALSE(RegPoolIsAssignable(cfg, c.temporaries + 2));
        EXPECT_EQ(input->location, c.temporaries + 3);
    }

    VReg* indexed = GetVReg(cfg->regTable, RegKind::TRI, 0);
    VRegSetIndexBase(indexed, 2);
    IrInstruction* write = InstBuildUnary(Op::Move, indexed, WriteMask::All(), Temp(0), {}, cfg);
    BlockAppendInst(body, write);
    CfgApplyIndexBases(cfg);
    EXPECT_EQ(write->indexBase, 6 + 2);
}

TEST_F(RegisterArrays, InputsBelowTheTopSixteenRegistersStay) {
    Inputs(30, 46);
    TempPoolLayout(cfg);
    EXPECT_FALSE(cfg->has(CfgFlag::InputsSpilled));
}

TEST_F(RegisterArrays, CrowdingInputsAreStoredInSixteensAndLoadedOncePerBlock) {
    const std::vector<IrInstruction*> inputs = Inputs(31, 47);
    const IrInstruction* sum = AddValue(body, Op::Add, {inputs[3], inputs[3]});
    TempPoolLayout(cfg);

    std::vector<int> storeSizes;
    for (const IrInstruction* inst : body->insts) {
        if (inst->is(Op::Store)) storeSizes.push_back(inst->classData.auxWord + 1);
    }
    EXPECT_THAT(storeSizes, testing::ElementsAre(16, 1));
    ASSERT_TRUE(sum->def(1)->is(Op::Load));
    EXPECT_EQ(sum->def(2), sum->def(1));
    EXPECT_TRUE(OperandLiteralMatches(sum->def(1), 2, WriteMask::All(), {34, 34, 34, 34}));
}

TEST_F(RegisterArrays, NearbyLocalStoresPairWithTheLowerAddressFirst) {
    for (auto [earlierAt, laterAt] : {std::pair{8, 20}, {20, 8}, {0, 256}}) {
        IrInstruction *a = AddValue(body, Op::InputLoad), *b = AddValue(body, Op::InputLoad);
        IrInstruction* start = AddValue(body, Op::ConstantWindow);
        IrInstruction* earlier =
            AtConstant(AddValue(body, Op::LocalStore, {a, a, start}), 1, earlierAt);
        IrInstruction* later =
            AtConstant(AddValue(body, Op::LocalStore, {b, b, earlier}), 1, laterAt);

        const bool near = laterAt != 256;
        ASSERT_EQ(CombineMemPair(later, compiler), near);
        if (!near) continue;
        EXPECT_TRUE(OperandLiteralMatches(later, 1, WriteMask::All(), {8, 8, 8, 8}));
        EXPECT_EQ(later->def(2), earlierAt < laterAt ? a : b);
        EXPECT_EQ(later->def(3), earlierAt < laterAt ? b : a);
        EXPECT_EQ(later->def(4), start);
        EXPECT_EQ(later->classData.array.offset, 3);
    }
}

// Pads groups to a multiple of 16 threads. An id that the hardware gives has a parameter register
// of its own, numbered as below.
struct ComputeTarget : TargetHw {
    enum Parameter { kAbsoluteFlat, kThreadFlat, kGroupFlat, kThread, kGroup };

    using TargetHw::TargetHw;
    int TargetAlignWidth(Compiler*) override { return 16; }
    bool TargetInputModeFlag() override { return mode == ThreadIdMode::Direct; }
    int TargetInputSlotIndex(Swizzle*, RegKind kind, Compiler*) override {
        if (mode == ThreadIdMode::Divided) return kAbsoluteFlat;
        if (mode == ThreadIdMode::Direct) return kind == RegKind::T_BID ? kGroup : kThread;
        if (kind == RegKind::A_TIDF) return kAbsoluteFlat;
        return kind == RegKind::T_BIDF ? kGroupFlat : kThreadFlat;
    }

    ThreadIdMode mode = ThreadIdMode::Divided;
};

class ThreadIds : public CoreFixture, public testing::WithParamInterface<ThreadIdMode> {
protected:
    using Vector = std::array<std::uint32_t, 4>;

    // Runs the entry block. A division is judged by its last instruction, which carries both
    // operands.
    std::map<const VReg*, Vector> Evaluate(std::span<const Vector> parameters) {
        std::map<const VReg*, Vector> values;
        for (const IrInstruction* inst : cfg->entryBlock->insts) {
            Vector result = values[inst->dest().reg];
            for (int c = 0; c < kComponents; ++c) {
                if (!DestWritesComponent(inst, c)) continue;
                ChannelValue sources[4] = {};
                for (int i = 1; i <= std::min(inst->srcCount, 3); ++i) {
                    sources[i] = values[inst->operand(i).reg][inst->operand(i).select[c] % 4];
                }
                if (inst->is(Op::PredicateScratch)) result[c] = parameters[inst->dest().number][c];
                if (InstIsConstant(inst)) result[c] = inst->classData.literal.components[c].value;
                if (inst->is(OpClass::Move)) result[c] = sources[1];
                if (inst->is(Op::IntAdd)) result[c] = sources[1] + sources[2];
                if (inst->is(Op::UintMulLow)) result[c] = sources[1] * sources[2];
                if (inst->is(Op::UintDivTernary)) result[c] = sources[1] / sources[2];
                if (inst->is(Op::UintModTernary)) result[c] = sources[1] % sources[2];
            }
            values[inst->dest().reg] = result;
        }
        return values;
    }
};

TEST_P(ThreadIds, AgreeWhicheverOfThemTheHardwareGives) {
    const ThreadIdMode mode = UseTarget<ComputeTarget>().mode = GetParam();
    if (mode == ThreadIdMode::Flat) compiler->instSerial = 600;  // Too long a program to divide.
    cfg->threadGroup = {.size = 24, .dimensions = {2, 3, 4}, .dispatch = {5, 2}};
    const VReg* absolute = GetVReg(cfg->regTable, RegKind::A_TID, 0);
    const VReg* flat = GetVReg(cfg->regTable, RegKind::A_TIDF, 0);
    EXPECT_EQ(cfg->threadGroup.idMode, mode);

    // Thread 17 = (1, 2, 2) of group 13 = (3, 0, 1).
    const std::uint32_t groupStride = mode == ThreadIdMode::Divided ? 32 : 24;
    const Vector parameters[] = {{13 * groupStride + 17}, {17}, {13}, {1, 2, 2}, {3, 0, 1}};
    auto values = Evaluate(parameters);
    EXPECT_EQ(values[flat][kX], 13u * 24 + 17);
    EXPECT_THAT(std::span(values[absolute]).first(3), testing::ElementsAre(7u, 2u, 6u));
}

INSTANTIATE_TEST_SUITE_P(Modes, ThreadIds,
                         testing::Values(ThreadIdMode::Divided, ThreadIdMode::Flat,
                                         ThreadIdMode::Direct));

}  // namespace
}  // namespace k17::sc
