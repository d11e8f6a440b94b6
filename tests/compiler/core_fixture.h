// A client that counts its memory, and a fixture with an empty vertex program to build IR in.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/ir.h"
#include "model/opcode_info.h"
#include "model/target_hw.h"

namespace k17::sc {

struct CountingClient {
    int outstanding = 0;
    int requests = 0;
    int failingRequest = -1;  // Counted from 0.

    ClientCallbacks Callbacks() {
        return {
            .version = CompilerQueryVersion(kInterfaceRequest),
            .user = this,
            .allocate = [](void* user, std::size_t size) -> void* {
                auto* client = static_cast<CountingClient*>(user);
                if (client->requests++ == client->failingRequest) return nullptr;
                ++client->outstanding;
                return std::calloc(size, 1);
            },
            .free =
                [](void* user, void* block) {
                    --static_cast<CountingClient*>(user)->outstanding;
                    std::free(block);
                    return 0;
                },
            .query = [](void*, std::uint32_t, std::uint32_t*) { return 0; },
            .open = [](void*, const char*, FileMode) -> void* { return nullptr; },
            .close = [](void*, void*) { return 0; },
            .write = [](void*, void*, const void*, std::size_t) -> std::size_t { return 0; },
            .read = [](void*, void*, void*, std::size_t) -> std::size_t { return 0; },
        };
    }

    CompilerHandle* Create() {
        const ClientCallbacks callbacks = Callbacks();
        return CompilerCreate(&callbacks, this, 0);
    }
};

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
        auto* target =
            new (CompilerAllocOrAbort(compiler, sizeof(Derived))) Derived(false, compiler);
        target->CompleteSetUp();
        TargetHolder* holder = compiler->holder;
        TargetDestroy(holder->stage0Target, compiler);
        compiler->target = holder->stage0Target = holder->stage1Target = target;
        holder->TargetHolderSetupVertex();
        return *target;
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
