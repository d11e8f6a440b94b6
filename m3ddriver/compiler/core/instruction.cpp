// Creating, copying and editing instructions.
#include "core/instruction.h"

#include <algorithm>
#include <utility>

#include "core/ir.h"
#include "model/opcode_info.h"
#include "model/target.h"

namespace k17::sc {
namespace {

constexpr int kLodIntegerBits = 3;
constexpr int kLodFractionBits = 4;

bool KeepsUseLists(const Compiler* compiler) {
    return compiler->cfg && compiler->cfg->has(CfgFlag::UseLists);
}

void NoteInstructionClass(Cfg* cfg, const IrInstruction* inst) {
    using enum OpClass;
    if (inst->is(FetchAlu, TextureFetchMulti, TextureFetch) || inst->is(Op::ConstantBufferLoad)) {
        cfg->flags.set(CfgFlag::HasTextureFetch);
    }
    if (InRange(inst->opClass(), Store, LoadC) || inst->is(Op::MemoryDefinition)) {
        cfg->flags.set(CfgFlag::HasMemoryAccess);
    }
}

void Construct(IrInstruction* inst, Op op, int serial, Compiler* compiler) {
    inst->compiler = compiler;
    inst->serial = serial;
    inst->info = OpcodeInfoGet(op);
    if (!inst->info) CompilerAbort(compiler, Status::UnsupportedOpcode);
    inst->flags0.set(InstFlag::Live);
    // The scalar unit reads w of its first source and x of the others.
    if (TargetOpIsScalar(op, compiler)) {
        for (int i = 1; i < IrInstruction::kInlineOperands; ++i) {
            inst->ops[i].select = Swizzle::Splat(i == 1 ? kW : kX);
        }
    }
    inst->info->InitInstruction(inst, compiler);
    if (KeepsUseLists(compiler)) inst->uses = PtrArrayNew<IrInstruction*>(compiler->passArena());
    if (compiler->cfg) NoteInstructionClass(compiler->cfg, inst);
}

void SetSource(IrInstruction* inst, int i, VReg* reg, Swizzle select) {
    if (!reg) return;
    InstSetOperand(inst, i, reg);
    inst->operand(i).select = select;
}

// Makes room for one more source in front of the previous value; answers its index, or 0 for an
// instruction whose sources all have a meaning of their own.
int OpenExtraSource(IrInstruction* inst) {
    if (inst->is(Op::Phi) || InstIsLookedThrough(inst)) return 0;
    int index = ++inst->srcCount;
    if (inst->has(InstFlag::PreviousValue)) {
        InstCopyModifiers(inst, index, inst, index - 1);
        --index;
    }
    inst->operand(index) = {};
    return index;
}

}  // namespace

Op IrInstruction::op() const { return info->opcode; }

OpClass IrInstruction::opClass() const { return info->classId; }

IrOperand& IrInstruction::ExtraOperand(int i) {
    Arena* arena = compiler->irArena();
    if (!moreOps) moreOps = PtrArrayNew<IrOperand*>(arena);
    while (moreOps->size() <= i - kInlineOperands) {
        moreOps->push_back(ArenaArray<IrOperand>(arena, 1));
    }
    return *(*moreOps)[i - kInlineOperands];
}

const IrOperand& IrInstruction::ExtraOperand(int i) const {
    static constexpr IrOperand kUnset;
    const int index = i - kInlineOperands;
    return moreOps && index < moreOps->size() ? *(*moreOps)[index] : kUnset;
}

IrInstruction* InstCreate(Op op, Compiler* compiler) {
    auto* inst = ArenaNew<IrInstruction>(compiler->irArena());
    Construct(inst, op, compiler->instSerial++, compiler);
    return inst;
}

void InstReinit(IrInstruction* inst, Op op, Compiler* compiler) {
    const int serial = inst->serial;
    *inst = IrInstruction();
    Construct(inst, op, serial, compiler);
}

IrInstruction* InstBuildUnary(Op op, VReg* dest, WriteMask mask, VReg* a, Swizzle selectA,
                              Cfg* cfg) {
    IrInstruction* inst = InstCreate(op, cfg->compiler);
    InstSetOperand(inst, 0, dest);
    inst->dest().mask = mask;
    SetSource(inst, 1, a, selectA);
    return inst;
}

IrInstruction* InstBuildBinary(Op op, VReg* dest, WriteMask mask, VReg* a, Swizzle selectA, VReg* b,
                               Swizzle selectB, Cfg* cfg) {
    IrInstruction* inst = InstBuildUnary(op, dest, mask, a, selectA, cfg);
    SetSource(inst, 2, b, selectB);
    return inst;
}

IrInstruction* InstBuildTernary(Op op, VReg* dest, WriteMask mask, VReg* a, Swizzle selectA,
                                VReg* b, Swizzle selectB, VReg* c, Swizzle selectC, Cfg* cfg) {
    IrInstruction* inst = InstBuildBinary(op, dest, mask, a, selectA, b, selectB, cfg);
    SetSource(inst, 3, c, selectC);
    return inst;
}

IrInstruction* InstNew(const IrInstruction* from, Compiler* compiler, bool keepSerial) {
    auto* inst = ArenaNew<IrInstruction>(compiler->irArena());
    InstClone(inst, from, compiler);
    inst->serial = keepSerial ? from->serial : compiler->instSerial++;
    inst->prev = inst->next = nullptr;
    inst->block = nullptr;
    if (KeepsUseLists(compiler)) inst->uses = PtrArrayNew<IrInstruction*>(compiler->passArena());
    return inst;
}

void InstClone(IrInstruction* to, const IrInstruction* from, Compiler*) {
    InstSequence sequence;
    InstSaveSequence(to, &sequence, InstSequence::kUseStamp | InstSequence::kSerial);
    auto* uses = to->uses;
    auto* valueRecords = to->valueRecords;

    *to = *from;
    to->uses = uses;
    to->valueRecords = valueRecords;
    to->moreOps = nullptr;
    for (int i = IrInstruction::kInlineOperands; i <= from->srcCount; ++i) {
        to->operand(i) = from->operand(i);
    }
    InstRestoreSequence(to, &sequence);
}

void InstSaveSequence(const IrInstruction* inst, InstSequence* record, unsigned what) {
    *record = {what, inst->useStamp, inst->serial};
}

void InstRestoreSequence(IrInstruction* inst, InstSequence* record) {
    if ((record->saved & InstSequence::kUseStamp) != 0) inst->useStamp = record->useStamp;
    if ((record->saved & InstSequence::kSerial) != 0) inst->serial = record->serial;
    *record = {};
}

RegKind InstOperandKind(const IrInstruction* inst, int i) {
    const IrOperand& operand = inst->operand(i);
    return i > 0 && operand.def ? operand.def->dest().kind : operand.kind;
}

void InstSetOperand(IrInstruction* inst, int i, VReg* reg) {
    IrOperand& operand = inst->operand(i);
    operand.reg = reg;
    operand.kind = reg->kind;
    operand.number = reg->Number();
    if (i == 0 && (reg->IsBufferIndex() || reg->IsRelIndex())) inst->indexBase = reg->IndexInst();
}

void InstSetOperandDef(IrInstruction* inst, int i, IrInstruction* def, Compiler*) {
    inst->operand(i).def = def;
}

void InstSetOperandFull(IrInstruction* inst, int i, IrOperand operand, Compiler*) {
    inst->operand(i) = operand;
}

void InstCopyFlagFrom(IrOperand* to, const IrOperand* from) {
    to->select = from->select;
    to->mask = from->mask;
    for (Modifier bit : {Modifier::Negate, Modifier::Absolute}) {
        to->mods.assign(bit, from->mods.has(bit));
    }
}

void InstCopyFlag(IrOperand* to, const IrOperand* from) {
    to->reg = from->reg;
    to->def = from->def;
    to->number = from->number;
    to->kind = from->kind;
    InstCopyFlagFrom(to, from);
}

void InstCopyModifiers(IrInstruction* inst, int i, const IrInstruction* from, int j) {
    InstSetOperandFull(inst, i, from->operand(j), inst->compiler);
}

void InstOperandClear(IrInstruction* inst, int i) {
    IrOperand& operand = inst->operand(i);
    const IrOperand cleared{.select = operand.select, .mask = operand.mask};
    InstCopyFlag(&operand, &cleared);
}

bool InstOperandNegated(const IrInstruction* inst, int i) {
    return !inst->is(Op::Phi) && inst->operand(i).mods.has(Modifier::Negate);
}

bool InstOperandAbsolute(const IrInstruction* inst, int i) {
    return !inst->is(Op::Phi) && inst->operand(i).mods.has(Modifier::Absolute);
}

bool InstOperandModified(const IrInstruction* inst, int i) {
    return InstOperandNegated(inst, i) || InstOperandAbsolute(inst, i);
}

IndexCode InstOperandIndexCode(const IrInstruction* inst, int i) {
    if (i == 0 && inst->dstCount == 0) return IndexCode::None;
    return RegKindIndexCode(InstOperandKind(inst, i));
}

int InstOperandIndexInst(const IrInstruction* inst, int i) {
    if (i == 0) return inst->indexBase;
    const IrOperand& source = inst->operand(i);
    if (source.def) return source.def->indexBase;
    return source.reg ? source.reg->IndexInst() : 0;
}

void InstAppendSource(IrInstruction* inst, VReg* reg) {
    const int fixedCount = InstFixedSourceCount(inst);
    const int index = ++inst->srcCount;
    InstSetOperand(inst, index, reg);
    if (inst->dstCount > 0 && reg == inst->dest().reg && index > fixedCount) {
        inst->flags0.set(InstFlag::PreviousValue);
        inst->operand(index).select = Swizzle::Identity();
    }
}

void InstAppendSourceReg(IrInstruction* inst, VReg* reg) {
    if (const int index = OpenExtraSource(inst)) InstSetOperand(inst, index, reg);
}

int InstAppendSourceDef(IrInstruction* inst, IrInstruction* def, Compiler* compiler) {
    const int index = OpenExtraSource(inst);
    if (index == 0) return 0;
    const bool track = KeepsUseLists(compiler);
    InstAddUse(inst, index, def, track, compiler);
    if (!track && def) InstCountUse(def, compiler->cfg);
    return index;
}

void InstSetPreviousValue(IrInstruction* inst, IrInstruction* def, bool track, Compiler* compiler) {
    if (!inst->has(InstFlag::PreviousValue)) {
        inst->operand(++inst->srcCount) = {.select = Swizzle::None()};
        inst->flags0.set(InstFlag::PreviousValue);
    }
    InstAddUse(inst, inst->srcCount, def, track, compiler);
}

void InstSetPreviousValueFrom(IrInstruction* inst, SourceRef source, bool track,
                              Compiler* compiler) {
    InstSetPreviousValue(inst, source.def, track, compiler);
    inst->operand(inst->srcCount).select = source.select;
}

SourceRef InstGetLastSource(const IrInstruction* inst) {
    const IrOperand& last = inst->operand(inst->srcCount);
    return {last.def, last.select};
}

void InstChangeOpcode(IrInstruction* inst, Op op) {
    const int oldCount = inst->srcCount;
    const int oldFixed = std::min(InstFixedSourceCount(inst), oldCount);
    inst->info = OpcodeInfoGet(op);
    const int newFixed = InstFixedSourceCount(inst);
    if (newFixed == oldFixed) return;

    const int extras = oldCount - oldFixed;
    // In the order that reads each source before its place is overwritten.
    for (int n = 1; n <= extras; ++n) {
        const int extra = newFixed > oldFixed ? extras + 1 - n : n;
        InstCopyModifiers(inst, newFixed + extra, inst, oldFixed + extra);
    }
    inst->srcCount = newFixed + extras;
    for (int i = oldFixed + 1; i <= std::min(newFixed, oldCount); ++i) InstOperandClear(inst, i);
    for (int i = inst->srcCount + 1; i <= oldCount; ++i) InstOperandClear(inst, i);
}

bool InstFoldThroughTarget(IrInstruction* inst, int i, IrInstruction* def, bool absolute,
                           bool negate, Swizzle select, Compiler* compiler) {
    if (!compiler->target->TargetFoldThroughTarget(inst, i, def, absolute, negate)) return false;
    InstAddUse(inst, i, def, false, compiler);
    IrOperand& source = inst->operand(i);
    source.mods.assign(Modifier::Negate, negate);
    source.mods.assign(Modifier::Absolute, absolute);
    source.select = select;
    return true;
}

void InstExpandSpecial(IrInstruction* inst, int i, RegKind kind, int number) {
    Cfg* cfg = inst->compiler->cfg;
    if (inst->is(Op::ConstantBufferLoad)) {
        inst->operand(i).select = Swizzle::Identity();
        SetOperandImmediateI32(inst, cfg, i, number, number, number, number);
    } else if (cfg->has(CfgFlag::Ssa)) {
        InstAddUse(inst, i, LiteralConstantRegister(cfg->regTable, kind, number),
                   cfg->has(CfgFlag::UseLists), cfg->compiler);
    } else {
        InstSetOperand(inst, i, GetVReg(cfg->regTable, kind, number));
    }
}

void InstSetDeclaredDest(IrInstruction* inst, Cfg* cfg, RegKind kind, int number) {
    inst->dest().kind = kind;
    inst->dest().number = number;
    inst->dstCount = 0;
    inst->flags0.set(InstFlag::ExportDest, InstFlag::PhysicalDest);
    CfgAddInst(cfg, inst);
}

int FixedFromFloat(float value, int integerBits, int fractionBits) {
    if (value != value) return 0;
    const auto bound = static_cast<float>(1 << (integerBits - 1));
    // Stops two steps short of the bound, although one would fit.
    const float highest = bound - 1.0f / static_cast<float>(1 << (fractionBits - 1));
    return static_cast<int>(std::clamp(value, -bound, highest) *
                            static_cast<float>(1 << fractionBits));
}

void InstPackFloatA(IrInstruction* inst, float bias) {
    inst->classData.sampler->lodBias =
        static_cast<std::int16_t>(FixedFromFloat(bias, kLodIntegerBits, kLodFractionBits));
}

void InstDefaultSwizzle(const IrInstruction*, int* position, int* offset, int* size) {
    *position = 0;
    *offset = 0;
    *size = kComponents;
}

}  // namespace k17::sc
