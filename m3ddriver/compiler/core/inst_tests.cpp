// Classification of instructions by opcode class and register kind.
#include "core/inst_tests.h"

#include <algorithm>

#include "core/block_graph.h"
#include "model/opcode_info.h"
#include "model/target.h"

namespace k17::sc {
namespace {

template <typename... Kinds>
bool DestIs(const IrInstruction* inst, Kinds... kinds) {
    return IsOneOf(inst->dest().kind, kinds...);
}

// Position, the system values and the like, which the hardware is not told about.
bool IsBuiltInSemantic(int type) {
    constexpr int kBuiltIn[] = {0, 5, 9, 17, 18, 19, 20, 21, 25};
    return std::ranges::find(kBuiltIn, type) != std::end(kBuiltIn);
}

bool IsLocalRead(const IrInstruction* inst) {
    return inst->is(OpClass::LocalRead, OpClass::LocalReadPair);
}

}  // namespace

bool OpInfoIsKind55To61(const OpcodeInfo* info) {
    return InRange(info->classId, OpClass::LocalRead, OpClass::LocalExchangeTernary);
}

bool OpInfoIsTextureOp(const OpcodeInfo* info) {
    return InRange(info->opcode, Op::IndexedFetchA, Op::IndexedFetchJ) ||
           info->opcode == Op::IndexedFetchK;
}

bool OpInfoIsTextureOp2(const OpcodeInfo* info) {
    return InRange(info->opcode, Op::DoublyIndexedFetchA, Op::DoublyIndexedFetchN);
}

bool OpInfoIsProjected(const OpcodeInfo* info) {
    return IsOneOf(info->opcode, Op::FetchF, Op::IndexedFetchH, Op::DoublyIndexedFetchH);
}

Op OpInfoBaseOpcode(const OpcodeInfo* info) {
    switch (info->opcode) {
    case Op::FetchF:
        return Op::FetchE;
    case Op::IndexedFetchD:
        return Op::IndexedFetchE;
    case Op::IndexedFetchH:
        return Op::IndexedFetchG;
    case Op::DoublyIndexedFetchD:
        return Op::DoublyIndexedFetchE;
    default:
        return Op::FetchD;
    }
}

Op MapOpcodeToBase(Op op) {
    switch (op) {
    case Op::FetchGradientsB:
        return Op::FetchB;
    case Op::IndexedFetchC:
        return Op::IndexedFetchA;
    case Op::IndexedFetchI:
        return Op::IndexedFetchF;
    default:
        return Op::Sample;
    }
}

bool InstIsKind31To34Or45(const IrInstruction* inst) {
    using enum OpClass;
    return inst->is(Anchor, ConstantLoad, InputDecl, InputLoad, ConstantWindow);
}

bool InstIsSampleOpcode(const IrInstruction* inst) {
    using enum Op;
    const Op op = inst->op();
    return InRange(op, CndE, CndGt) || op == VectorTernary || InRange(op, CndES, CndGtS) ||
           InRange(op, IntCndE, IntCndGe) || InRange(op, TernaryE, TernaryG);
}

bool InstIsMove(const IrInstruction* inst) {
    using enum OpClass;
    return inst->is(AddressLoad, ScalarKill, IfZeroTest, VectorKill, Unary, Ternary, DotPairs,
                    Export, Binary, Move, Nullary) ||
           OpInfoIsKind55To61(inst->info);
}

bool InstIsKind38(const IrInstruction* inst) {
    using enum OpClass;
    return inst->is(FetchAlu, TextureFetchMulti, TextureFetch, VertexFetch, Store, Load, LoadC,
                    ResourceLoad, ResourceReturn, ResourceAccessA, ResourceAccessB,
                    ResourceCounter);
}

bool InstIsExport(const IrInstruction* inst) {
    return inst->is(OpClass::Export, OpClass::ExportPrevious);
}

bool InstIsLookedThrough(const IrInstruction* inst) {
    return inst->is(OpClass::Gather, OpClass::CombineUnary, OpClass::CombineBinary);
}

bool InstFlagTest(const IrInstruction* inst, int bit) {
    return ((bit < 32 ? inst->flags0.word() : inst->flags1.word()) >> bit % 32 & 1) != 0;
}

bool InstWritesAllocatable(const IrInstruction* inst) {
    return inst->dstCount > 0 && RegKindHasFlag0(inst->dest().kind) &&
           !inst->has(InstFlag::ExportDest) && !inst->is(OpClass::Anchor);
}

bool InstIsConstant(const IrInstruction* inst) {
    return inst->is(OpClass::ConstantLoad) && !DestIs(inst, RegKind::SMI);
}

bool InstConstantComponent(const IrInstruction* inst, int c) {
    return InstIsConstant(inst) && inst->classData.literal.known(c);
}

bool InstIsOutputA(const IrInstruction* inst) {
    return inst->is(OpClass::SetIndex) &&
           IsOneOf(InstOperandKind(inst, 1), RegKind::OLI, RegKind::ORI);
}

bool InstIsOutputB(const IrInstruction* inst) {
    using enum RegKind;
    return inst->is(OpClass::SetIndex) && DestIs(inst, CBI, ORI, SBI, TBI, AR);
}

bool InstIsOutputC(const IrInstruction* inst) {
    return inst->is(OpClass::SetIndex) && DestIs(inst, RegKind::kc, RegKind::kc_al);
}

bool ValueIsOutput(const IrInstruction* inst) {
    return inst->is(OpClass::SetIndex) && InstOperandKind(inst, 1) == RegKind::LDS;
}

bool InstIsSpecial181(const IrInstruction* inst) {
    return inst->is(Op::ConstantWindow) && DestIs(inst, RegKind::CK);
}

bool InstIsPositionOutput(const IrInstruction* inst) {
    using enum RegKind;
    return inst->dstCount > 0 && DestIs(inst, MEM, SMB, P_MEM, G, UAV);
}

bool InstIsKind21Reg95(const IrInstruction* inst) {
    return inst->is(OpClass::Move) && DestIs(inst, RegKind::SBI);
}

bool InstIsSamplerOrSpecial(const IrInstruction* inst) {
    return DestIs(inst, RegKind::SR) || InstIsKind21Reg95(inst);
}

bool InstWritesConstantComponent(const IrInstruction* inst) {
    return (InstWritesAllocatable(inst) || InstIsSamplerOrSpecial(inst)) &&
           std::ranges::any_of(inst->dest().mask.lanes, IsConstantWrite);
}

bool InstIsPlainCopy(const IrInstruction* inst) {
    for (int i = 1; i <= inst->srcCount; ++i) {
        if (InstOperandModified(inst, i) || !OperandSwizzleIsIdentity(inst, i)) return false;
    }
    return !inst->clamp && inst->shift == 0 && !InstWritesConstantComponent(inst) &&
           RegKindIndexCode(inst->dest().kind) == IndexCode::None;
}

bool InstIsPlainTemp(const IrInstruction* inst) {
    return inst->is(OpClass::Move) && InstIsPlainCopy(inst) && !inst->has(InstFlag::ExportDest) &&
           !InstIsSamplerOrSpecial(inst);
}

bool InstReadsOwnSpecialReg(const IrInstruction* inst) {
    if (!InstIsSamplerOrSpecial(inst)) return false;
    if (InstIsKind21Reg95(inst)) return true;
    for (int i = 1; i <= inst->srcCount; ++i) {
        const IrOperand& named = inst->def(i) ? inst->def(i)->dest() : inst->operand(i);
        if (named.kind == inst->dest().kind && named.number == inst->dest().number) return true;
    }
    return false;
}

bool InstIsInputLoad(const IrInstruction* inst, Compiler* compiler) {
    using enum RegKind;
    if (!inst->is(OpClass::InputDecl)) return false;
    // An input of an indexed range already has its hardware register.
    const RegKind kind = DestIs(inst, R) ? inst->classData.decl.kind : inst->dest().kind;
    if (kind == INFOG) return compiler->target->TargetConstantLoadFlag(inst);
    if (kind == PIVO) {
        return std::ranges::any_of(inst->classData.decl.semantics, [](const Semantic& semantic) {
            return semantic.mode != 0 && !IsBuiltInSemantic(semantic.type);
        });
    }
    return IsOneOf(kind, IN, INTEX, INC0, INC1);
}

bool InstEncConstantOk(const IrInstruction* inst, Compiler* compiler, Swizzle select) {
    if (!DestIs(inst, RegKind::ENC)) return false;
    return std::ranges::all_of(select.lanes, [&](int c) {
        return c == kUnused || (inst->classData.literal.known(c) &&
                                compiler->target->TargetLiteralAllowed(
                                    inst->classData.literal.components[c].value));
    });
}

bool InstDominates(const IrInstruction* a, const IrInstruction* b) {
    if (a->block != b->block) return BlockDominates(a->block, b->block);
    while (a && a != b) a = a->Next();
    return a != nullptr;
}

bool OperandKindHasFlag7(const IrInstruction* inst, int i) {
    return RegKindHasFlag7(InstOperandKind(inst, i));
}

int InstSourceIndexOf(const IrInstruction* inst, int c) {
    for (int i = 1; i <= inst->srcCount; ++i) {
        if (inst->operand(i).select[c] != kUnused) return i;
    }
    return -1;
}

int InstFindLdsQSource(const IrInstruction* inst) {
    for (int i = 1; i <= inst->srcCount; ++i) {
        if (inst->def(i) && DestIs(inst->def(i), RegKind::LDS_Q)) return i;
    }
    return 0;
}

bool IsScratchLoad(const IrInstruction* inst) {
    return inst->is(Op::ConstantWindow) && DestIs(inst, RegKind::SMB);
}

bool IsOpcode295(const IrInstruction* inst) { return inst->is(Op::TempArrayDefinition); }

bool IsOpcode272(const IrInstruction* inst) { return inst->is(Op::ExportPrevious); }

bool IsMoveClass(const IrInstruction* inst) {
    return inst->is(OpClass::Load, OpClass::LoadB, OpClass::LoadC) &&
           !inst->is(Op::ConstantBufferLoad);
}

IrInstruction* InstChainNext(const IrInstruction* inst) { return inst->def(3); }

IrInstruction* InstChainLinkA(const IrInstruction* inst) {
    return inst->def(inst->is(Op::LocalStore) ? 2 : 1);
}

IrInstruction* InstChainLinkB(const IrInstruction* inst) {
    return inst->def(inst->is(Op::LocalStore) ? 1 : 2);
}

IrInstruction* InstChainLinkC(const IrInstruction* inst) {
    return inst->def(IsLocalRead(inst) ? 2 : 1);
}

IrInstruction* InstChainLinkD(const IrInstruction* inst) {
    return inst->def(IsLocalRead(inst) ? 1 : 2);
}

}  // namespace k17::sc
