// Compiles a program as far as the end of IL translation, and shows the IR.
#pragma once

#include <gtest/gtest.h>

#include "compiler_session.h"
#include "core/ir.h"

namespace k17::test::frontend {

using Ops = std::vector<sc::Op>;

inline il::Builder Vertex() { return il::Builder(il::Stage::Vertex); }
inline il::Builder Pixel() { return il::Builder(il::Stage::Pixel); }

// The instructions of the blocks between the entry and the exit.
inline std::vector<sc::IrInstruction*> Body(const sc::Cfg* cfg) {
    std::vector<sc::IrInstruction*> insts;
    sc::ForEachInstruction(cfg, [&](sc::IrInstruction* inst) {
        const bool marker = inst->is(sc::Op::BlockBegin, sc::Op::BlockEnd);
        if (!marker && !inst->block->IsEntry() && !inst->block->IsExit()) insts.push_back(inst);
    });
    return insts;
}

inline Ops OpsOf(const sc::Cfg* cfg) {
    Ops ops;
    for (const sc::IrInstruction* inst : Body(cfg)) ops.push_back(inst->op());
    return ops;
}

template <typename Target = TestTarget>
void Inspect(const il::Program& program, std::function<void(sc::Cfg*)> inspect,
             std::function<void(sc::Cfg*)> prepare = {}) {
    CompilerSession session;
    Target& target = session.UseTarget<Target>();
    bool inspected = false;
    target.beforeTranslation = prepare;
    target.afterTranslation = [&](sc::Cfg* cfg) {
        inspected = true;
        inspect(cfg);
    };
    EXPECT_EQ(session.Compile(program), sc::CompileResult::Ok);
    EXPECT_TRUE(inspected);
}

template <typename Target = TestTarget>
Ops Translated(const il::Program& program, std::function<void(sc::Cfg*)> prepare = {}) {
    Ops ops;
    Inspect<Target>(
        program, [&](sc::Cfg* cfg) { ops = OpsOf(cfg); }, prepare);
    return ops;
}

}  // namespace k17::test::frontend
