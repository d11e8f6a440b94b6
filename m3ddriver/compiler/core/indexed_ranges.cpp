// Implicit operands, and relatively indexed registers: a range of them gets consecutive hardware
// registers, which register assignment then leaves alone. A register that the program lacks leaves
// a gap, since the index counts it too.
#include <algorithm>
#include <vector>

#include "core/ir.h"
#include "core/pipeline.h"
#include "frontend/il_tokens.h"
#include "model/opcode_info.h"
#include "model/target.h"

namespace k17::sc {
namespace {

RegKind KindOfType(Cfg* cfg, il::RegisterType type) {
    return CfgOutputSlot(cfg, static_cast<int>(type));
}

void KeepInstruction(Cfg* cfg, IrInstruction* inst) {
    inst->flags0.set(InstFlag::Keep);
    CfgAddInst(cfg, inst);
}

// An indexed read may reach any of them.
void KeepDefinitions(Cfg* cfg, const VReg* reg) {
    for (IrInstruction* def : reg->defs) {
        if (def->live()) KeepInstruction(cfg, def);
    }
}

void ReadImplicitly(IrInstruction* inst, VReg* reg) {
    InstAppendSource(inst, reg);
    VRegAddUser(reg, inst->srcCount, inst);
}

void FixLocation(VReg* reg, int hardwareRegister) {
    reg->location = hardwareRegister;
    reg->vflags.set(VRegFlag::FixedLocation);
}

void ClaimRegister(Cfg* cfg, int reg) {
    Compiler* compiler = cfg->compiler;
    // With the input spill, a target with indexed temporaries has room beyond the limit.
    const bool mayExceed =
        compiler->target->has(Capability::IndexedTemps) && compiler->retry.spillInputs;
    if (reg >= compiler->target->TargetMaxTemps(compiler) && !mayExceed) {
        CompilerAbort(compiler, Status::OutOfRegisters);
    }
    RegPoolMarkUsed(cfg, reg);
    RegPoolWithhold(cfg, reg);
}

// Without a range declaration, the range is that of all declared registers.
void SettleRange(Cfg* cfg, IndexFlag isSet, RegisterRange* range, RegisterRange declared) {
    if (!cfg->idxFlags.has(isSet)) *range = declared;
    cfg->idxFlags.set(isSet);
}

// The hardware register behind those of a range that has been placed at the offset.
int EndOf(RegisterRange range, int offset) { return range.empty() ? 0 : range.last + offset + 1; }

int EndOfRangeC(const Cfg* cfg) {
    return cfg->idxFlags.has(IndexFlag::RangeCSet) ? EndOf(cfg->rangeC, cfg->offsetC) : 0;
}

void AddImplicitOperands(Cfg* cfg, IrInstruction* inst) {
    VReg* dest = inst->dest().reg;
    if (InstIsKind21Reg95(inst) || inst->has(InstFlag::PreviousValue)) return;
    if (InstIsSamplerOrSpecial(inst)) KeepInstruction(cfg, inst);

    if (inst->is(OpClass::ResourceCounter)) {
        ReadImplicitly(inst, GetVReg(cfg->regTable, RegKind::GDS, 0));
    } else if (dest && inst->dstCount > 0) {
        const bool partial = DestIsPartial(inst) && !inst->is(OpClass::InputDecl);
        if (partial || InstIsPositionOutput(inst) || inst->is(OpClass::ResourceReturn)) {
            ReadImplicitly(inst, dest);
        }
    }
}

// The write may have gone to any output of the range, so each gets a new definition behind it.
void ExpandIndexedWrite(Cfg* cfg, IrInstruction* write) {
    SettleRange(cfg, IndexFlag::RangeCSet, &cfg->rangeC, cfg->declaredInterpolants);
    if (cfg->rangeC.empty()) CompilerAbort(cfg->compiler, Status::BadProgram);
    cfg->offsetC = 0;
    const WriteMask mask = write->dest().mask;
    int hardwareRegister = std::max(cfg->rangeC.first, 0);
    IrInstruction* last = write;

    for (int number = cfg->rangeC.first; number <= cfg->rangeC.last; ++number) {
        VReg* output = GetVReg(cfg->regTable, cfg->rangeKind, number);
        VReg* redirected = output->Redirect(mask, cfg);
        VReg* value = redirected ? redirected : output;
        IrInstruction* copy =
            InstBuildUnary(Op::SetIndex, value, mask, write->dest().reg, Swizzle::Identity(), cfg);
        copy->indexBase = number;
        VRegAddDef(value, copy);
        VRegAddUser(write->dest().reg, 1, copy);
        ReadImplicitly(copy, value);
        BlockInsertAfter(write->block, last, copy);
        last = copy;
        if (cfg->compiler->target->TargetCfgFlagA()) {
            FixLocation(value, hardwareRegister);
            ClaimRegister(cfg, hardwareRegister++);
            // These keep the write between the direct writes before and behind it.
            ReadImplicitly(write, value);
            copy->flags0.set(InstFlag::Keep);
        }
        if (IrInstruction* exportInst = output->DefInst())
            exportInst->classData.decl.chained = true;
    }
}

VReg* FindInterpolant(Cfg* cfg, int number) {
    if (cfg->rangeKind == RegKind::IN) return VRegFind(cfg->regTable, RegKind::IN, number);
    for (auto type : {il::RegisterType::PixelInput, il::RegisterType::TexCoord}) {
        if (VReg* reg = VRegFind(cfg->regTable, KindOfType(cfg, type), number)) return reg;
    }
    return nullptr;
}

VReg* FindVertexInput(Cfg* cfg, int number) {
    return VRegFind(cfg->regTable, KindOfType(cfg, il::RegisterType::VertexInput), number);
}

// The inputs that a read indexed by the loop counter may reach, with the range settled as the
// placement of the range will settle it.
std::vector<VReg*> IndexedInputs(Cfg* cfg) {
    std::vector<VReg*> inputs;
    if (cfg->stage == Stage::Vertex && cfg->idxFlags.has(IndexFlag::VertexInputs)) {
        SettleRange(cfg, IndexFlag::RangeASet, &cfg->rangeA, cfg->declaredVertexInputs);
        for (int number = cfg->rangeA.first; number <= cfg->rangeA.last; ++number) {
            if (VReg* reg = FindVertexInput(cfg, number)) inputs.push_back(reg);
        }
    } else if (cfg->stage == Stage::Pixel && cfg->idxFlags.has(IndexFlag::Interpolants)) {
        SettleRange(cfg, IndexFlag::RangeCSet, &cfg->rangeC, cfg->declaredInterpolants);
        for (int number = cfg->rangeC.first; number <= cfg->rangeC.last; ++number) {
            if (VReg* reg = FindInterpolant(cfg, number)) inputs.push_back(reg);
        }
    }
    return inputs;
}

// Each input is read through the same selectors as the indexed operand, so that even a scalar
// instruction, which reads one component, keeps the one that the index reaches alive.
void ReadIndexedInputs(IrInstruction* inst, const std::vector<VReg*>& inputs) {
    const int sources = inst->srcCount;
    for (int i = 1; i <= sources; ++i) {
        if (!inst->operand(i).reg || InstOperandIndexCode(inst, i) != IndexCode::InputByLoop)
            continue;
        const Swizzle select = inst->operand(i).select;
        for (VReg* input : inputs) {
            ReadImplicitly(inst, input);
            inst->operand(inst->srcCount).select = select;
        }
    }
}

}  // namespace

void CfgExpandIndexedOutputs(Cfg* cfg) {
    // An indexed read names none of the inputs of its range, so each becomes an extra source of
    // it, ahead of the destination's old value, which stays the last: otherwise an input would
    // look dead after its last direct read, and a partial write to a copy of it could take its
    // register while the index may still reach it.
    const std::vector<VReg*> indexed = IndexedInputs(cfg);
    ForEachInstruction(cfg, [&](IrInstruction* inst) {
        if (!indexed.empty()) ReadIndexedInputs(inst, indexed);
        if (inst->is(Op::SampleComponentwise)) {
            VReg* kill = GetVReg(cfg->regTable, RegKind::TXK, 0);
            InstSetOperand(inst, 0, kill);
            VRegAddDef(kill, inst);
            KeepInstruction(cfg, inst);
        }
        if (OpInfoIsKind55To61(inst->info)) {
            ReadImplicitly(inst, GetVReg(cfg->regTable, RegKind::LDS, 0));
        }
        if (IsOneOf(inst->dest().kind, RegKind::OLI, RegKind::ORI)) {
            ExpandIndexedWrite(cfg, inst);
        } else {
            AddImplicitOperands(cfg, inst);
        }
    });
}

void CfgAssignIndexRangesC(Cfg* cfg) {
    if (cfg->stage != Stage::Pixel ||
        !cfg->idxFlags.hasAny(IndexFlag::Interpolants, IndexFlag::Outputs)) {
        return;
    }
    SettleRange(cfg, IndexFlag::RangeCSet, &cfg->rangeC, cfg->declaredInterpolants);
    // Without a range nothing gets a place, and the index would reach unrelated registers.
    if (cfg->rangeC.empty()) CompilerAbort(cfg->compiler, Status::UnsupportedIndexing);

    Target* target = cfg->compiler->target;
    cfg->offsetC = std::max(target->TargetTempArrayBound(cfg) - cfg->rangeC.first, 0);
    for (int number = cfg->rangeC.first; number <= cfg->rangeC.last; ++number) {
        VReg* reg = FindInterpolant(cfg, number);
        if (!reg) continue;
        const int base = number + cfg->offsetC;
        KeepDefinitions(cfg, reg);
        for (IrInstruction* def : reg->defs) {
            if (def->live()) target->TargetNoteTempArray(def, base, cfg->compiler);
        }
        if (!target->TargetTempArrayFlag()) FixLocation(reg, base);
        ClaimRegister(cfg, base);
        CfgNotePixelInput(cfg, base);
    }
}

void CfgAssignIndexRangesB(Cfg* cfg) {
    Target* target = cfg->compiler->target;
    if (!target->has(Capability::IndexedTempRange) || !cfg->arraySizes) return;
    cfg->rangeB = {0, TempArrayOffset(cfg, cfg->arraySizes->size()) - 1};

    int base = EndOfRangeC(cfg);
    if (cfg->stage == Stage::Pixel) base = std::max(base, target->TargetTempArrayBound(cfg));
    if (cfg->stage == Stage::Vertex) base = std::max(base, target->TargetTempCount(cfg));
    cfg->offsetB = base;
    for (int n = 0; n < cfg->rangeB.size(); ++n) ClaimRegister(cfg, base + n);
}

void CfgAssignIndexRangesA(Cfg* cfg) {
    if (cfg->stage != Stage::Vertex ||
        !cfg->idxFlags.hasAny(IndexFlag::VertexInputs, IndexFlag::VertexInputsByAddress)) {
        return;
    }
    SettleRange(cfg, IndexFlag::RangeASet, &cfg->rangeA, cfg->declaredVertexInputs);
    if (cfg->rangeA.empty()) return;

    Target* target = cfg->compiler->target;
    const bool placed = !target->has(Capability::UnplacedInputRanges);
    const int base = std::max({EndOfRangeC(cfg), EndOf(cfg->rangeB, cfg->offsetB),
                               target->TargetTempCount(cfg), cfg->rangeA.first});
    if (placed) cfg->offsetA = base - cfg->rangeA.first;

    for (int number = cfg->rangeA.first; number <= cfg->rangeA.last; ++number) {
        VReg* reg = FindVertexInput(cfg, number);
        if (!reg) continue;
        KeepDefinitions(cfg, reg);
        if (!placed) continue;
        FixLocation(reg, number + cfg->offsetA);
        ClaimRegister(cfg, reg->location);
    }
}

void CfgApplyIndexBases(Cfg* cfg) {
    int sourceOffset = 0, destOffset = 0;
    if (cfg->stage == Stage::Pixel && cfg->idxFlags.has(IndexFlag::RangeCSet)) {
        sourceOffset = cfg->offsetC;
    } else if (cfg->stage == Stage::Vertex && cfg->idxFlags.has(IndexFlag::RangeASet)) {
        sourceOffset = cfg->offsetA;
        destOffset = cfg->offsetC;
    }
    if (sourceOffset == 0 && destOffset == 0 && cfg->offsetB == 0) return;

    // Each base is set from the register's own, so a register met twice is not moved twice.
    const auto rebase = [cfg](IrInstruction* def, const VReg* reg, IndexCode code, int offset) {
        if (!def) return;
        def->indexBase = reg->IndexInst() + (code == IndexCode::TempByLoop ? cfg->offsetB : offset);
    };
    ForEachInstruction(cfg, [&](IrInstruction* inst) {
        using enum IndexCode;
        for (int i = 0; i <= inst->srcCount; ++i) {
            const VReg* reg = inst->operand(i).reg;
            const IndexCode code = reg ? InstOperandIndexCode(inst, i) : None;
            if (i == 0 && IsOneOf(code, OutputByLoop, OutputByAddress, TempByLoop)) {
                rebase(inst, reg, code, destOffset);
            } else if (i > 0 && IsOneOf(code, InputByLoop, TempByLoop, TempByAddress)) {
                rebase(reg->FirstDef(), reg, code, sourceOffset);
            }
        }
    });
}

}  // namespace k17::sc
