// The pool of hardware registers, and the numbers and sizes of the indexed temporary arrays.
#include "core/reg_pool.h"

#include <algorithm>

#include "model/target.h"

namespace k17::sc {
namespace {

constexpr int kSecondFileBase = 32;
constexpr int kNodeGrowthFactor = 10;
constexpr int kFixedArrayBits = 1024;
constexpr int kArrayNumberLimit = 1 << 30;

int CheckedRegister(const Cfg* cfg, int reg) {
    if (!cfg->freeRegs->holds(reg)) CompilerAbort(cfg->compiler, Status::OutOfRegisters);
    return reg;
}

int RegisterCount(const Cfg* cfg) { return CfgTableSizes(cfg->compiler->target, cfg->compiler); }

int CountUsed(const Cfg* cfg, int first, int end) {
    int used = 0;
    for (int reg = first; reg < end; ++reg) used += !cfg->freeRegs->test(reg);
    return used;
}

// Makes room for an entry of the node maps, in steps of the given size.
void ReserveNode(Cfg* cfg, int node, int step) {
    if (node < cfg->tempCapacity) return;
    const int capacity = std::max(cfg->tempCapacity + step, node + 1);
    for (std::int32_t** map : {&cfg->tempClass, &cfg->tempReg}) {
        auto* larger = ArenaArray<std::int32_t>(cfg->compiler->irArena(), capacity);
        std::fill(std::copy_n(*map, cfg->tempCapacity, larger), larger + capacity, -1);
        *map = larger;
    }
    cfg->tempCapacity = capacity;
}

void GrowArraySet(Cfg* cfg, int number) {
    while (cfg->arrayBits <= number) cfg->arrayBits *= 2;
    cfg->arraysInUse =
        BitVectorEnlarged(cfg->arraysInUse, cfg->arrayBits, cfg->compiler->irArena());
}

}  // namespace

void RegPoolMarkUsed(Cfg* cfg, int reg) {
    cfg->freeRegs->clear(CheckedRegister(cfg, reg));
    cfg->flags.set(CfgFlag::RegisterTaken);
}

void RegPoolMarkFree(Cfg* cfg, int reg) { cfg->freeRegs->set(CheckedRegister(cfg, reg)); }

bool RegPoolIsFree(const Cfg* cfg, int reg) {
    return cfg->freeRegs->holds(reg) && cfg->freeRegs->test(reg);
}

bool RegPoolWithhold(Cfg* cfg, int reg) {
    cfg->assignableRegs->clear(CheckedRegister(cfg, reg));
    return true;
}

void RegPoolRelease(Cfg* cfg, int reg) { cfg->assignableRegs->set(CheckedRegister(cfg, reg)); }

bool RegPoolIsAssignable(const Cfg* cfg, int reg) {
    return cfg->assignableRegs->holds(reg) && cfg->assignableRegs->test(reg);
}

int RegPoolCountUsedInClass(const Cfg* cfg, int regClass) {
    return CountUsed(cfg, cfg->classStart[regClass], cfg->classEnd[regClass]);
}

int RegPoolCountUsed(const Cfg* cfg) { return CountUsed(cfg, 0, RegisterCount(cfg)); }

int RegPoolTakeRegister(Cfg* cfg, int regClass) {
    const int reg = RegPoolCountUsedInClass(cfg, regClass) +
                    (regClass == kSecondFileClass ? kSecondFileBase : 0);
    if (reg >= RegisterCount(cfg) || !RegPoolIsFree(cfg, reg)) {
        CompilerAbort(cfg->compiler, Status::OutOfRegisters);
    }
    RegPoolMarkUsed(cfg, reg);

    // The records follow the nodes of register assignment, whose colours emission still reads.
    const int record = std::max(cfg->tempCount, cfg->tempsMade2);
    ReserveNode(cfg, record, RegisterCount(cfg));
    cfg->tempReg[record] = reg;
    cfg->tempClass[record] = regClass;
    cfg->tempCount = record + 1;
    return record;
}

int RegPoolNewTemp(Cfg* cfg, std::int32_t* virtualCount) {
    const int node = ++cfg->compiler->allocCounter + cfg->tempBase;
    ReserveNode(cfg, node, kNodeGrowthFactor * RegisterCount(cfg));
    cfg->tempClass[node] = kTempClass;
    cfg->tempReg[node] = -1;
    ++cfg->tempsMade;
    ++cfg->tempsMade2;
    ++*virtualCount;
    return node;
}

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

void TargetLowerShaderInfo(Cfg* cfg, PtrArray<RegisterGroupRecord*>* groups) {
    Compiler* compiler = cfg->compiler;
    if (ProgramIsVertexLike(cfg) || cfg->stage == Stage::Geometry) {
        compiler->target->TargetRegisterGroupsA(groups, compiler);
    } else if (cfg->stage == Stage::Pixel) {
        compiler->target->TargetRegisterGroupsB(groups, compiler);
    }
    compiler->target->TargetRegisterGroupsC(groups, compiler);
}

void TargetFinishProgram(Cfg* cfg) { cfg->compiler->target->TargetFinishProgram(cfg->compiler); }

}  // namespace k17::sc
