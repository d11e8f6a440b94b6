// Destinations that are more than a register: the generic outputs of each stage, and the memory
// registers. The main instruction writes a temporary, which these instructions carry on.
#include "frontend/operands.h"
#include "model/target.h"

namespace k17::sc {
namespace {

using il::RegisterType;
using il::Token;

constexpr Reg kLocalMemory(RegKind::LDS, 0);

// ---- Vertex and domain programs ----

void WriteIndexedOutput(Emitter& emit, const IlRegisterPart& part, Reg output, WriteMask mask) {
    Cfg* cfg = emit.cfg;
    cfg->idxFlags.set(IndexFlag::Outputs);
    Source address = IndexPlusImmediate(emit, part)[kX];
    if (!CfgUsesIndexedTemps(cfg)) {
        const Reg index = NewIndexRegister(cfg, RegKind::TBI, 0);
        emit.SetIntegerIndex(index, address);
        address = index;
    }
    emit(Op::Move, Reg(RegKind::ORI, 0).Masked(mask), {output, address});
}

// The value reaches the output only when its vertex is emitted.
Reg DeferToEmit(Cfg* cfg, Reg output, WriteMask mask, int emitNumber) {
    InstList*& copies = *PtrArrayAt(&cfg->il.emitCopies, emitNumber);
    if (!copies) copies = ArenaNew<InstList>(cfg->compiler->irArena());
    const Reg value = NewTemp(cfg);
    Emitter(cfg, copies)(Op::Move, output.Masked(mask), {value});
    return value;
}

// ---- Geometry programs ----

Reg ExportToMemory(Emitter& emit, const IlRegisterPart& part, Reg output, WriteMask mask) {
    Cfg* cfg = emit.cfg;
    const Reg value = NewTemp(cfg);
    IrInstruction* store =
        BuildInst(cfg, Op::ExportPrevious, Reg(RegKind::MEM, 0).Masked(mask), {value});
    store->classData.decl.kind = RegKind::PIVO;
    store->classData.decl.index = output.number;
    if (part.byRegister()) {
        SetSource(cfg, store, 2,
                  IndexOffset(emit, part.type(), IndexSource(cfg, part.relative), part.value));
        LegaliseAddress(emit, store, 2);
    } else {
        RegisterName key{RegKind::PIVO, output.number};
        VRegKeyNormalize(cfg->regTable, &key.kind, &key.number);
        if (key.kind == RegKind::EP) store->classData.decl.semantics = {};
    }
    emit.Add(store);
    return value;
}

// ---- Hull programs ----

Reg PatchAddress(Emitter& emit, Reg offset) {
    const PatchLayout& patch = emit.cfg->il.patch;
    const Reg address = NewTemp(emit.cfg);
    if (patch.stage4Layout != HullPhase::ControlPoints) {
        emit(Op::IntAdd, address.Only(kX), {offset[kX], Reg(patch.stage4Base)[kX]});
        return address;
    }
    if (!patch.stage4ControlBase) CompilerAbort(emit.cfg->compiler, Status::BadProgram);
    const Reg controlPoint(KindOf(emit.cfg, RegisterType::OutputControlPointId), 0);
    emit(Op::IntMulLow, address.Only(kX),
         {controlPoint[kX], Int(patch.stage4Stride * kRegisterBytes)});
    emit(Op::IntAdd, address.Only(kX), {address[kX], offset[kX]});
    emit(Op::IntAdd, address.Only(kX), {address[kX], Reg(patch.stage4ControlBase)[kX]});
    return address;
}

void StoreInPairs(Emitter& emit, Reg address, Reg value, WriteMask mask) {
    const auto takeComponent = [&] {
        const int c = MaskFirstWritten(mask);
        if (c >= 0) mask[c] = Write::Keep;
        return c;
    };
    for (int first = takeComponent(); first >= 0; first = takeComponent()) {
        const Reg word = emit.Value(Op::IntAdd, {address[kX], Int(first * kComponentBytes)},
                                    WriteMask::Only(kX));
        if (const int second = takeComponent(); second >= 0) {
            emit(Op::LocalStorePair, kLocalMemory, {word[kX], value[first], value[second]})
                ->classData.auxWord = second - first;
        } else {
            emit(Op::LocalStore, kLocalMemory, {word[kX], value[first]});
        }
    }
}

// The tessellator reads the factors from a buffer of its own, packed: those of the edges, then
// those of the inside.
void StoreFactor(Emitter& emit, int number, Reg offset, Reg value, WriteMask mask) {
    constexpr int kEdgeFactors[] = {1, 3, 4};
    const PatchLayout& patch = emit.cfg->il.patch;
    const auto holds = [&](const FactorRange& range) {
        return range.first <= number && number <= range.last && mask.writes(range.component);
    };
    const bool edge = holds(patch.stage4RangeA);
    if (!edge && !holds(patch.stage4RangeB)) return;
    const FactorRange& range = edge ? patch.stage4RangeA : patch.stage4RangeB;
    const int origin =
        range.first - (edge ? 0 : kEdgeFactors[static_cast<int>(patch.stage4Domain)]);

    const Reg factor = emit.Value(Op::Move, {value[range.component]}, WriteMask::Only(kY));
    const Destination address = factor.Only(kX);
    emit(Op::Move, address, {Int(origin * kRegisterBytes)});
    emit(Op::IntSub, address, {offset[kX], factor[kX]});
    emit(Op::ShiftRight, address, {factor[kX], Int(kLog2Components)});
    emit(Op::IntAdd, address, {factor[kX], Reg(patch.stage4Counter)[kX]});
    emit(Op::ResourceCounterC, {}, {factor});
}

Reg StoreInPatch(Emitter& emit, const IlRegisterPart& part, WriteMask mask) {
    Cfg* cfg = emit.cfg;
    if (!cfg->il.patch.stage4Base) EmitStage4ArrayBases(cfg);
    const Reg offset = RegisterByteOffset(emit, part);
    const Reg address = PatchAddress(emit, offset);
    const Reg value = NewTemp(cfg);
    StoreInPairs(emit, address, value, mask);
    if (IsOneOf(cfg->il.patch.stage4Layout, HullPhase::Fork, HullPhase::Join)) {
        StoreFactor(emit, part.value, offset, value, mask);
    }
    return value;
}

// ---- Memory registers ----

Source StoreAddress(Emitter& emit, const IlRegisterPart& part, const LoopStack& loops) {
    Cfg* cfg = emit.cfg;
    const int offset = part.immediate ? part.value : 0;
    if (part.addressing() == il::Relative::None) return DirectAddress(part.type(), offset);
    if (part.byRegister())
        return IndexOffset(emit, part.type(), IndexSource(cfg, part.relative), offset);

    if (!cfg->compiler->target->has(Capability::IndexedTempRange) || loops.empty()) {
        CompilerAbort(cfg->compiler, Status::UnsupportedIndexing);
    }
    cfg->idxFlags.set(IndexFlag::ScratchRegisters);
    const Reg index = NewIndexRegister(cfg, RegKind::TRI, offset);
    ReadLoopCounter(emit, index, loops);
    return index;
}

}  // namespace

void ExpandOutput(Emitter& emit, Token* group, Reg output, WriteMask mask, int emitNumber) {
    Cfg* cfg = emit.cfg;
    const IlRegisterPart part = IlParseDestination(group);
    switch (cfg->stage) {
    case Stage::Vertex:
    case Stage::Domain:
        if (part.byRegister()) WriteIndexedOutput(emit, part, output, mask);
        if (cfg->has(CfgFlag::EmitEndsBlock)) {
            RewriteToTemp(cfg, group, DeferToEmit(cfg, output, mask, emitNumber));
        }
        break;
    case Stage::Geometry:
        RewriteToTemp(cfg, group, ExportToMemory(emit, part, output, mask));
        break;
    case Stage::Hull:
        RewriteToTemp(cfg, group, StoreInPatch(emit, part, mask));
        break;
    case Stage::Pixel:
    case Stage::Compute:
        break;
    }
}

void EmitStore(Emitter& emit, Token* group, WriteMask mask, const LoopStack& loops) {
    Cfg* cfg = emit.cfg;
    RequireExtendedIl(cfg);
    const IlRegisterPart part = IlParseDestination(group);
    const Reg memory = RegisterOf(cfg, group);
    const Reg value = NewTemp(cfg);
    IrInstruction* store =
        BuildInst(cfg, Op::Store, memory.Masked(mask), {value, StoreAddress(emit, part, loops)});
    if (part.byRegister()) SetSource(cfg, store, 3, memory);
    if (part.type() != RegisterType::IndexedTemp) {
        store->flags0.set(InstFlag::Keep);
        CfgAddInst(cfg, store);
    }
    LegaliseAddress(emit, store, 2);
    emit.Add(store);
    RewriteToTemp(cfg, group, value);
}

}  // namespace k17::sc
