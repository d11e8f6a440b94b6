// What the core does only for other GPUs: temporary arrays in registers, spilled inputs and paired
// local-memory stores.
#include <gmock/gmock.h>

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

}  // namespace
}  // namespace k17::sc
