// A register's definitions and uses, and the value that reaches a block while SSA form is built.
#include "core/vreg.h"

#include "core/ir.h"
#include "core/value_record.h"
#include "rewrite/rewrite.h"

namespace k17::sc {
namespace {

// The call through which renaming has come to the block; null in the main program.
CallBlock* CallOf(const Block* block) {
    const auto* entry = BlockAs<SubrEntryBlock>(block->subrEntry);
    return entry && block->callContext >= 0 ? entry->callers[block->callContext] : nullptr;
}

// The phi at the entry of a subroutine that has returned only stood for the value before the call.
bool IsParameterOfFinishedCall(const IrInstruction* inst) {
    if (!inst->is(Op::Phi) || !inst->block->IsSubrEntry()) return false;
    const CallBlock* call = CallOf(inst->block);
    return call && !call->ctxFlag;
}

ValueRecord* TopValue(const VReg* reg) {
    int depth = reg->defStack.size() - 1;
    while (reg->IsTemp() && depth > 0 && IsParameterOfFinishedCall(reg->defStack[depth]->inst)) {
        --depth;
    }
    return reg->defStack[depth];
}

ValueRecord* Define(VReg* reg, IrInstruction* inst, Compiler* compiler) {
    InstSetOperand(inst, 0, reg);
    VRegAddDef(reg, inst);
    VRegSetDestLocation(reg, inst);
    return ValueRecordInit(inst, compiler);
}

// A value left by a subroutine gets a copy at the point of return: the next call overwrites it.
ValueRecord* CopyOutOfFinishedCalls(VReg* reg, ValueRecord* value, Compiler* compiler) {
    CallBlock* outermost = nullptr;
    for (CallBlock* call = CallOf(value->inst->block); call && !call->ctxFlag;
         call = CallOf(call)) {
        outermost = call;
    }
    if (!outermost) return value;

    Block* returnPoint = BlockFirstPlainSucc(outermost);
    IrInstruction* copy = InstCreate(Op::MoveVariant, compiler);
    InstAddUse(copy, 1, value->inst, false, compiler);
    BlockPrependInst(returnPoint, copy);
    value = Define(reg, copy, compiler);
    BlockAddRegs(returnPoint, reg, value);
    return value;
}

IrInstruction* ParameterPhi(VReg* reg, SubrEntryBlock* entry, Compiler* compiler) {
    for (IrInstruction* inst = entry->beginInst->Next(); inst->is(Op::Phi); inst = inst->Next()) {
        if (inst->dest().reg == reg) return inst;
    }
    IrInstruction* phi = InstCreate(Op::Phi, compiler);
    phi->srcCount = entry->callers.size();
    BlockPrependInst(entry, phi);
    Define(reg, phi, compiler);
    return phi;
}

// Hands the value down through the entry of each subroutine between its block and `block`.
ValueRecord* PassIntoOpenCalls(VReg* reg, ValueRecord* value, const Block* block,
                               Compiler* compiler) {
    CallBlock* call = CallOf(block);
    if (!call || block->subrEntry == value->inst->block->subrEntry) return value;
    value = PassIntoOpenCalls(reg, value, call, compiler);

    IrInstruction* phi = ParameterPhi(reg, call->callee, compiler);
    const int source = block->callContext + 1;
    InstAddUse(phi, source, value->inst, false, compiler);
    ValueListSet(phi, source, value);
    value = InstEnsureValueRecord(phi, compiler);
    BlockAddRegDef(call->callee, reg, value);
    return value;
}

IrInstruction* DeclareUndefinedValue(Cfg* cfg, Block* block) {
    IrInstruction* undefined = InstCreate(Op::Anchor, cfg->compiler);
    cfg->entryBlock->AddDeclaration(undefined);
    VReg* reg = VRegNewTemp(cfg->regTable);
    BlockAddRegs(block, reg, Define(reg, undefined, cfg->compiler));
    return undefined;
}

}  // namespace

VReg::VReg(int regNumber, RegKind regKind, int regVariant, Compiler* compiler)
    : kind(regKind),
      number(regNumber),
      variant(regVariant),
      uses(compiler->irArena()),
      defs(compiler->irArena()),
      serial(compiler->regSerial++),
      defStack(compiler->irArena()) {}

void VRegAddDef(VReg* reg, IrInstruction* inst) { reg->defs.push_back(inst); }

void VRegAddUser(VReg* reg, int operandIndex, IrInstruction* inst) {
    for (int i = 1; i < operandIndex; ++i) {
        if (inst->operand(i).reg == reg) return;
    }
    reg->uses.push_back(inst);
}

void VRegReplaceUse(VReg* reg, IrInstruction* old, IrInstruction* with) {
    if (const int index = reg->uses.find(old); index >= 0) reg->uses[index] = with;
}

void VRegRemoveUse(VReg* reg, IrInstruction* inst) { PtrArrayRemove(&reg->uses, inst); }

void VRegRemoveDef(VReg* reg, IrInstruction* inst) { PtrArrayRemove(&reg->defs, inst); }

void VRegSetIndexBase(VReg* reg, int base) {
    if (auto* indexed = dynamic_cast<VRegIndexed*>(reg)) indexed->indexInst = base;
}

void VRegCurrentDef(VReg* reg, Block* block, ValueRecord* record) {
    if (!reg->defStack.empty() && reg->curDefBlock == block->number &&
        reg->curDefContext == block->callContext) {
        reg->defStack.back() = record;
        return;
    }
    reg->curDefBlock = block->number;
    reg->curDefContext = block->callContext;
    reg->defStack.push_back(record);
}

void VRegPopDef(VReg* reg) {
    if (!reg->defStack.empty()) reg->defStack.pop();
    reg->curDefBlock = reg->curDefContext = -1;
}

void VRegSetDestLocation(VReg* reg, IrInstruction* inst) {
    IrOperand& dest = inst->dest();
    if (reg->vflags.has(VRegFlag::FixedLocation)) {
        // Register assignment knows the hardware's general registers by this kind alone.
        dest.kind = RegKindHasFlag0(reg->kind) ? RegKind::R : reg->kind;
        dest.number = reg->location;
        inst->flags0.set(InstFlag::PhysicalDest);
    } else if (reg->IsTemp()) {
        dest.kind = RegKind::R;
        dest.number = inst->serial;
    }
}

ValueRecord* VRegMaterialize(VReg* reg, Block* block, Compiler* compiler) {
    ValueRecord* value = nullptr;
    if (reg->defStack.empty()) {
        Block* entry = compiler->cfg->entryBlock;
        value = reg->MaterializeDef(entry, compiler);
        if (!value) return nullptr;
        BlockAddRegs(entry, reg, value);
    } else {
        value = TopValue(reg);
    }
    if (!reg->IsTemp()) return value;
    return PassIntoOpenCalls(reg, CopyOutOfFinishedCalls(reg, value, compiler), block, compiler);
}

ValueRecord* VRegDefaultValue(Cfg* cfg, Block* block, VReg*) {
    if (cfg->defaultValue) return cfg->defaultValue->dest().reg->defStack.back();

    Compiler* compiler = cfg->compiler;
    const auto& modes = cfg->tempDefaults;
    const auto initial = [&](int c) { return modes[c] == DefaultMode::One ? 1.0f : 0.0f; };
    IrInstruction* move = cfg->defaultValue = InstCreate(Op::Move, compiler);
    VReg* literal =
        SetOperandImmediateF32(move, cfg, 1, initial(kX), initial(kY), initial(kZ), initial(kW))
            ->reg;
    if (literal->defStack.empty()) {
        BlockAddRegs(block, literal, ValueRecordInit(literal->FirstDef(), compiler));
    }
    VRegAddUser(literal, 1, move);
    InstAddUse(move, 1, literal->FirstDef(), false, compiler);

    move->dest().mask =
        MaskFromCompSet(CompSet::From([&](int c) { return modes[c] != DefaultMode::Undefined; }));
    if (DestIsPartial(move)) {
        IrInstruction* undefined = DeclareUndefinedValue(cfg, block);
        InstSetPreviousValue(move, undefined, false, compiler);
        InstSetOperand(move, 2, undefined->dest().reg);
        VRegAddUser(undefined->dest().reg, 2, move);
    }

    block->AddDeclaration(move);
    VReg* temp = VRegNewTemp(cfg->regTable);
    ValueRecord* record = Define(temp, move, compiler);
    VnRecordLoadSources(record);
    ValueRewriteUses(cfg, 0, 1, &record);
    BlockAddRegs(block, temp, record);
    return record;
}

}  // namespace k17::sc
