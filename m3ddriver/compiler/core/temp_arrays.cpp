// Indexed temporary arrays: the numbers and sizes of those declared, and, for targets with indexed
// temporaries, their placement in hardware registers and the move of the inputs into an array when
// they crowd the register file.
#include "core/temp_arrays.h"

#include <algorithm>

#include "core/ir.h"
#include "model/opcode_info.h"
#include "model/target.h"

namespace k17::sc {
namespace {

constexpr int kFixedArrayBits = 1024;
constexpr int kArrayNumberLimit = 1 << 30;

// The inputs may reach to within this many registers of the top before they are spilled.
constexpr int kSpillHeadroom = 16;
constexpr int kInputsPerStore = 16;

void GrowArraySet(Cfg* cfg, int number) {
    while (cfg->arrayBits <= number) cfg->arrayBits *= 2;
    cfg->arraysInUse =
        BitVectorEnlarged(cfg->arraysInUse, cfg->arrayBits, cfg->compiler->irArena());
}

int RegisterFileSize(const Cfg* cfg) {
    return cfg->compiler->target->TargetMaxTemps(cfg->compiler);
}

bool IsStore(const IrInstruction* inst) { return inst->is(OpClass::Store, OpClass::StoreB); }

bool WritesArray(const IrInstruction* inst, int number) {
    return inst && inst->dest().kind == RegKind::SMB && inst->dest().number == number;
}

void SetDest(IrInstruction* inst, RegKind kind, int number) {
    inst->dest().reg = nullptr;
    inst->dest().kind = kind;
    inst->dest().number = number;
}

// Loads the address register in front of an access; answers the index that stands for the element.
IrInstruction* AddressElement(Cfg* cfg, IrInstruction* access, const IrOperand& index, int base) {
    Compiler* compiler = cfg->compiler;
    const Op op = compiler->target->TargetIndexedMoveOpcode(0);
    IrInstruction* address = InstCreate(op, compiler);
    SetDest(address, RegKind::A, 0);
    address->dest().mask = WriteMask::Only(kX);
    InstAddUse(address, 1, index.def, false, compiler);
    address->operand(1).select = Swizzle::Splat(index.select[kX]);
    address->flags0.set(InstFlag::Wait, InstFlag::GroupedWithNext);
    if (TargetOpIsScalar(op, compiler)) address->flags0.set(InstFlag::NearLateLoad);
    BlockInsertBefore(access->block, access, address);

    IrInstruction* element = InstCreate(Op::SetIndex, compiler);
    SetDest(element, RegKind::TBI, 0);
    InstAddUse(element, 1, address, false, compiler);
    element->operand(1).select = Swizzle::Splat(kX);
    element->classData.marks[kMarkIntegerAddress] = 1;
    element->indexBase = base;
    BlockInsertBefore(access->block, access, element);
    access->flags0.clear(InstFlag::Wait);
    return element;
}

void BecomeMove(IrInstruction* inst, IrInstruction* value, Swizzle select) {
    for (int i = 1; i <= inst->srcCount; ++i) inst->operand(i) = {};
    inst->flags0.clear(InstFlag::PreviousValue);
    inst->info = OpcodeInfoGet(Op::Move);
    inst->srcCount = 1;
    inst->operand(1) = {.def = value, .select = select};
}

void LowerStore(Cfg* cfg, IrInstruction* store, int base) {
    const IrOperand value = store->operand(1), index = store->operand(2);
    BecomeMove(store, value.def, value.select);
    store->operand(1).mods = value.mods;
    if (index.select.uses(kX) && InstConstantComponent(index.def, index.select[kX])) {
        const auto element =
            static_cast<int>(index.def->classData.literal.components[index.select[kX]].value);
        SetDest(store, RegKind::R, base + element);
        store->flags0.set(InstFlag::PhysicalDest);
        return;
    }
    SetDest(store, RegKind::ORI, 0);
    store->indexBase = base;
    InstAppendSourceDef(store, AddressElement(cfg, store, index, base), cfg->compiler);
}

void LowerLoad(Cfg* cfg, IrInstruction* load, int base) {
    if (IrInstruction* before = load->Prev(); InstIsKind38(before))
        before->flags0.set(InstFlag::Wait);
    IrInstruction* previous = load->previousValue();
    BecomeMove(load, AddressElement(cfg, load, load->operand(2), base), load->resultSelect);
    if (previous) InstSetPreviousValue(load, previous, false, cfg->compiler);
}

void PlaceArray(Cfg* cfg, int number, int base, int size) {
    for (int reg = base; reg < base + size; ++reg) {
        RegPoolMarkUsed(cfg, reg);
        RegPoolWithhold(cfg, reg);
    }
    // Loads first: they know their array by the store they follow.
    ForEachInstruction(cfg, [&](IrInstruction* inst) {
        if (IsMoveClass(inst) && WritesArray(inst->def(1), number)) {
            LowerLoad(cfg, inst, base + inst->classData.array.offset);
        }
    });
    ForEachInstruction(cfg, [&](IrInstruction* inst) {
        if (IsStore(inst) && WritesArray(inst, number))
            LowerStore(cfg, inst, base + inst->classData.array.offset);
    });
}

bool IsFixedInput(const IrInstruction* inst) {
    return inst && inst->live() && inst->is(OpClass::InputDecl, OpClass::InputLoad) &&
           inst->has(InstFlag::PhysicalDest);
}

std::uint32_t ArraySpillHash(IrInstruction*) { return 0; }

int ArraySpillEqual(IrInstruction* a, IrInstruction* b) {
    return a->def(1) != b->def(1) || a->def(2) != b->def(2) ||
           a->operand(2).select != b->operand(2).select;
}

class InputSpill {
public:
    InputSpill(Cfg* cfg, PtrArray<IrInstruction*> inputs)
        : cfg_(cfg), compiler_(cfg->compiler), inputs_(inputs) {}

    void Run() {
        const int size = ReplaceInputs();
        ++cfg_->spillCount;
        cfg_->flags.set(CfgFlag::InputsSpilled);
        const int number = TempAlloc(cfg_);
        IrInstruction* decl = TempArrayDecl(cfg_, number, TempArrayOffset(cfg_, number), compiler_);
        TempSetArraySize(cfg_, decl, size);
        CfgAddInst(cfg_, decl);
        if (cfg_->arraysFixed->holds(number)) cfg_->arraysFixed->set(number);

        StoreInputs(decl);
        for (Block* block : cfg_->blocks) RewriteReaders(block);
    }

private:
    // Hands their registers to register assignment; answers the size of the array.
    int ReplaceInputs() {
        const bool remap = cfg_->stage == Stage::Vertex && cfg_->idxFlags.has(IndexFlag::RangeASet);
        int next =
            cfg_->rangeA.first != 0 ? cfg_->rangeA.first : compiler_->target->TargetTempCount(cfg_);
        for (IrInstruction* input : inputs_) {
            RegPoolRelease(cfg_, input->dest().number);
            if (!remap) continue;
            RegPoolMarkFree(cfg_, input->dest().number);
            input->dest().number = next++;
        }
        int size = 0;
        for (const IrInstruction* input : inputs_) {
            RegPoolMarkUsed(cfg_, input->dest().number);
            size = std::max(size, input->dest().number + 1);
        }
        return size;
    }

    void ReadElementNumber(IrInstruction* access, int element) {
        SetOperandImmediateI32(access, cfg_, 2, element, element, element, element);
    }

    // One store for each run of consecutive registers.
    void StoreInputs(IrInstruction* decl) {
        PtrArraySort(&inputs_,
                     [](auto* a, auto* b) { return a->dest().number - b->dest().number; });
        Block* body = BlockSucc(cfg_->entryBlock, 0);
        IrInstruction* position = body->beginInst->Next();
        lastStore_ = decl;
        int nextRegister = -1;
        for (IrInstruction* input : inputs_) {
            input->flags0.set(InstFlag::Keep);
            const int reg = input->dest().number;
            if (reg == nextRegister && lastStore_->classData.auxWord + 1 < kInputsPerStore) {
                InstAppendSourceDef(lastStore_, input, compiler_);
                ++lastStore_->classData.auxWord;
            } else {
                IrInstruction* store = InstCreate(Op::Store, compiler_);
                SetDest(store, RegKind::SMB, decl->dest().number);
                InstAddUseIfTracked(store, 1, input, cfg_);
                ReadElementNumber(store, reg);
                InstAppendSourceDef(store, lastStore_, compiler_);
                BlockInsertBefore(body, position, store);
                lastStore_ = store;
            }
            nextRegister = reg + 1;
        }
    }

    // The load that replaces a source, not yet placed; null when the source stays.
    IrInstruction* NewLoadFor(const IrInstruction* def) {
        const bool indexed = def && def->is(Op::SetIndex) && def->dest().kind == RegKind::TBI;
        if (!indexed && !IsFixedInput(def)) return nullptr;
        IrInstruction* load = InstCreate(Op::Load, compiler_);
        SetDest(load, RegKind::R, load->serial);
        load->flags1.set(InstFlag1::InputSpillLoad);
        InstAddUseIfTracked(load, 1, lastStore_, cfg_);
        if (indexed) {
            InstAddUseIfTracked(load, 2, def->def(1), cfg_);
            load->operand(2).select = Swizzle::Splat(def->operand(1).select[kY]);
        } else {
            ReadElementNumber(load, def->dest().number);
        }
        return load;
    }

    static bool MayReadInput(const IrInstruction* inst, int i) {
        if (i <= InstFixedSourceCount(inst)) return true;
        return IsOpcode272(inst) && InstWritesAllocatable(inst) &&
               inst->def(i) == inst->previousValue();
    }

    void RewriteReaders(Block* block) {
        HashSet<IrInstruction*> loads;
        HashSetInit(&loads, compiler_->passArena(), ArraySpillEqual, ArraySpillHash, 0);
        for (IrInstruction* inst : block->insts) {
            if (!inst->live() || IsStore(inst)) continue;
            for (int i = 1; i <= inst->srcCount; ++i) {
                IrInstruction* def = inst->def(i);
                IrInstruction* load = MayReadInput(inst, i) ? NewLoadFor(def) : nullptr;
                if (!load) continue;
                if (IrInstruction* shared = HashSetFind(&loads, load)) {
                    load = shared;
                } else {
                    if (!inst->is(Op::Phi)) HashSetInsert(&loads, load);
                    InsertBeforeUser(load, inst, i);
                }
                InstAddUse(inst, i, load, false, compiler_);
                if (def->is(Op::SetIndex)) InstReleaseUse(def, compiler_);
            }
        }
    }

    // A phi reads its source at the end of the predecessor.
    static void InsertBeforeUser(IrInstruction* load, IrInstruction* user, int source) {
        if (user->is(Op::Phi)) {
            BlockAppendInst(BlockPhiSourceBlock(user->block, source), load);
        } else {
            BlockInsertBefore(user->block, user, load);
        }
    }

    Cfg* cfg_;
    Compiler* compiler_;
    PtrArray<IrInstruction*> inputs_;
    IrInstruction* lastStore_ = nullptr;
};

}  // namespace

int TempAlloc(Cfg* cfg) {
    const int number = BitVectorFindFreeRun(cfg->arraysInUse, 1);
    return TempReserve(cfg, number >= 0 ? number : cfg->arraysInUse->bitCount);
}

int TempReserve(Cfg* cfg, int number) {
    if (number < 0 || number >= kArrayNumberLimit) CompilerAbort(cfg->compiler, Status::BadProgram);
    if (!cfg->arraysInUse->holds(number)) GrowArraySet(cfg, number);
    TempMarkInUse(cfg, number);
    return number;
}

void TempMarkInUse(Cfg* cfg, int number) {
    cfg->arraysInUse->set(number);
    if (!cfg->arraySizes) {
        cfg->arraySizes = PtrArrayNew<std::int32_t>(cfg->compiler->irArena());
        cfg->arraysFixed = BitVectorNew(kFixedArrayBits, cfg->compiler->irArena());
    }
    *PtrArrayAt(cfg->arraySizes, number) = 0;
}

void TempFree(Cfg* cfg, int number) {
    if (!cfg->arraysInUse->holds(number)) return;
    cfg->arraysInUse->clear(number);
    if (cfg->arraySizes) *PtrArrayAt(cfg->arraySizes, number) = 0;
}

void TempSetArraySize(Cfg* cfg, IrInstruction* decl, int size) {
    decl->classData.array.size = decl->classData.auxWord = size;
    *PtrArrayAt(cfg->arraySizes, decl->classData.array.number) = size;
}

int TempArrayOffset(const Cfg* cfg, int count) {
    if (!cfg->arraySizes) return 0;
    std::int64_t offset = 0;
    for (int i = 0; i < std::min(count, cfg->arraySizes->size()); ++i)
        offset += (*cfg->arraySizes)[i];
    return static_cast<int>(std::clamp<std::int64_t>(offset, 0, INT32_MAX));
}

IrInstruction* TempArrayDecl(Cfg* cfg, int number, int offset, Compiler* compiler) {
    IrInstruction* decl = InstCreate(Op::ConstantWindow, compiler);
    decl->dest().kind = RegKind::SMB;
    decl->dest().number = number;
    decl->classData.array = {number, offset, 0};
    BlockAppendInst(cfg->entryBlock, decl);
    return decl;
}

IrInstruction* ScratchTemp(Cfg* cfg) {
    if (!cfg->scratchDecl) {
        const int number = TempAlloc(cfg);
        cfg->scratchDecl = TempArrayDecl(cfg, number, TempArrayOffset(cfg, number), cfg->compiler);
    }
    return cfg->scratchDecl;
}

bool TempPoolAssignArrays(Cfg* cfg) {
    const Compiler* compiler = cfg->compiler;
    if (!compiler->retry.placeTempArrays || !compiler->target->has(Capability::IndexedTemps) ||
        !cfg->arraySizes) {
        return false;
    }
    const int firstFree = RegPoolCountUsed(cfg);
    int base = firstFree;
    for (int number = 0; number < cfg->arraySizes->size(); ++number) {
        const int size = (*cfg->arraySizes)[number];
        if (size < 1 || (cfg->arraysFixed->holds(number) && cfg->arraysFixed->test(number))) break;
        if (size > RegisterFileSize(cfg) - base) continue;
        PlaceArray(cfg, number, base, size);
        base += size;
    }
    return base != firstFree;
}

void TempPoolLayout(Cfg* cfg) {
    if (!cfg->compiler->target->has(Capability::IndexedTemps) ||
        !IsOneOf(cfg->stage, Stage::Vertex, Stage::Pixel)) {
        return;
    }
    PtrArray<IrInstruction*> inputs(cfg->compiler->passArena());
    int lowest = RegisterFileSize(cfg);
    for (IrInstruction* inst : cfg->entryBlock->insts) {
        if (!IsFixedInput(inst)) continue;
        inputs.push_back(inst);
        lowest = std::min(lowest, inst->dest().number);
    }
    if (inputs.empty()) return;

    const int top = inputs.back()->dest().number + 1;
    if (top < RegisterFileSize(cfg) - kSpillHeadroom) return;
    if (top - lowest > RegisterFileSize(cfg))
        CompilerAbort(cfg->compiler, Status::OutOfInputRegisters);
    InputSpill(cfg, inputs).Run();
}

}  // namespace k17::sc
