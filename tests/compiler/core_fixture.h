// A fixture with an empty vertex program to build IR in, on a client that counts its memory.
#pragma once

#include <gtest/gtest.h>

#include "compiler_session.h"
#include "core/ir.h"
#include "model/opcode_info.h"
#include "model/target_hw.h"

namespace k17::sc {

using test::CountingClient;

class CoreFixture : public testing::Test {
protected:
    CoreFixture() {
        OpcodeTableInit();
        compiler->holder->TargetHolderSetupVertex();
        cfg = CfgNew(compiler);
        CfgSetUp(cfg);
    }
    ~CoreFixture() override {
        CompilerDestroy(handle);
        EXPECT_EQ(client.outstanding, 0);
    }

    // Replaces this GPU's target by one derived from it.
    template <typename Derived>
    Derived& UseTarget() {
        Derived& target = test::ReplaceTarget<Derived>(compiler, false, compiler);
        compiler->holder->TargetHolderSetupVertex();
        return target;
    }

    void AddCapability(Capability capability) {
        compiler->target->capabilityFlags |= static_cast<std::uint32_t>(capability);
    }

    VReg* Temp(int number) { return GetVReg(cfg->regTable, RegKind::R, number); }

    // Blocks stand in the list in the order made.
    Block* AddBlock() {
        Block* block = BlockNew(compiler);
        CfgInsertBlockBefore(cfg, cfg->exitBlock, block);
        return block;
    }

    // An instruction in SSA form, with its uses counted.
    IrInstruction* AddValue(Block* block, Op op,
                            std::initializer_list<IrInstruction*> sources = {}) {
        cfg->flags.set(CfgFlag::Ssa);
        IrInstruction* inst = InstCreate(op, compiler);
        inst->dest().kind = RegKind::R;
        inst->srcCount = 0;
        for (IrInstruction* def : sources) InstAddUseIfTracked(inst, ++inst->srcCount, def, cfg);
        BlockAppendInst(block, inst);
        return inst;
    }

    // The status that the action aborts with, or Ok.
    template <typename Action>
    Status AbortStatus(Action action) {
        try {
            action();
        } catch (const CompileAborted&) {
            return compiler->status;
        }
        return Status::Ok;
    }

    CountingClient client;
    CompilerHandle* handle = client.Create();
    Compiler* compiler = handle->compiler;
    Cfg* cfg;
};

}  // namespace k17::sc
