// The pool of hardware registers, and the register groups that the target asks for.
#include "core/reg_pool.h"

#include <algorithm>

#include "model/target.h"

namespace k17::sc {
namespace {

constexpr int kSecondFileBase = 32;
constexpr int kNodeGrowthFactor = 10;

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

void TargetLowerShaderInfo(Cfg* cfg, PtrArray<RegisterGroupRecord*>* groups) {
    Compiler* compiler = cfg->compiler;
    if (ProgramIsVertexLike(cfg) || cfg->stage == Stage::Geometry) {
        compiler->target->TargetRegisterGroupsA(groups, compiler);
    } else if (cfg->stage == Stage::Pixel) {
        compiler->target->TargetRegisterGroupsB(groups, compiler);
    }
    compiler->target->TargetRegisterGroupsC(groups, compiler);
}

}  // namespace k17::sc
