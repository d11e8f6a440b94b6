// The bookkeeping of a program: its block list and orders, its registries, and the code tables.
#include "core/cfg.h"

#include <algorithm>
#include <span>

#include "core/ir.h"
#include "model/opcode_info.h"
#include "model/target.h"
#include "passes/dominators.h"

namespace k17::sc {
namespace {

constexpr int kInitialBlockIds = 1024;
constexpr int kSmallestRegisterPool = 32;
constexpr int kEntryLevel = 4;
constexpr int kDeepestLevel = 24;

constexpr std::int8_t kIlTypeOfKind[] = {
    4,  -1, 1,  0,  2,  15, 14, 13, 26, 27, 25, -1, -1, -1, -1, -1, 8,  9,  10, -1, -1, 7,
    -1, 15, 17, 18, 19, 16, -1, -1, 21, 20, -1, -1, 6,  -1, -1, -1, 22, 23, 24, 11, 3,  -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 5,  0,  0,  0};
static_assert(std::size(kIlTypeOfKind) == 64);
constexpr std::int8_t kSemanticOfUsage[] = {0, 1, 2, 3, 4,  5,  6, 14, 15, 16, 6, 6, 17,
                                            6, 6, 6, 6, 12, 13, 6, 18, 6,  6,  6, 6};
constexpr std::int8_t kSemanticOfIlType[] = {6, 6, 6, 6, 6, 6,  6, 21, 6,  6,  6, 6, 6, 1, 0,
                                             6, 4, 6, 7, 8, 10, 9, 10, 19, 20, 6, 6, 6, 6, 0};
constexpr std::int8_t kUsageOfSemantic[] = {0, 1,  2,  3, 4, 5, 6,  2,  2, 6, 6,
                                            0, 17, 18, 7, 8, 9, 12, 20, 6, 6, 6};

int Lookup(std::span<const std::int8_t> table, int index, int outside) {
    return index >= 0 && index < static_cast<int>(table.size()) ? table[index] : outside;
}

std::array<int, kRegisterClasses> RegisterFileSizes(Target* target, Compiler* compiler) {
    return {target->TargetMaxTemps(compiler), target->TargetRegFileSizeB(compiler),
            target->TargetRegFileSizeA(compiler), target->TargetRegFileSizeC(compiler)};
}

void SetUpRegisterPool(Cfg* cfg) {
    Compiler* compiler = cfg->compiler;
    Arena* arena = compiler->irArena();
    const auto sizes = RegisterFileSizes(compiler->target, compiler);
    int total = 0;
    for (int k = 0; k < kRegisterClasses; ++k) {
        cfg->classStart[k] = total;
        cfg->classEnd[k] = total += sizes[k];
    }
    for (BitVector** set : {&cfg->freeRegs, &cfg->assignableRegs}) {
        *set = BitVectorNew(std::max(total, kSmallestRegisterPool), arena);
        BitVectorFill(*set);
    }
    cfg->arraysInUse = BitVectorNew(cfg->arrayBits, arena);
}

void SetUpDeclarationTables(Cfg* cfg) {
    Compiler* compiler = cfg->compiler;
    Target* target = compiler->target;
    cfg->inputTableSize = target->loopLimit + 1;
    cfg->inputTable = ArenaArray<SamplerInfo>(compiler->irArena(), cfg->inputTableSize);
    if (target->resourceLimit <= 0) return;
    cfg->extraTableSize = target->resourceLimit;
    cfg->extraTable = ArenaArray<ResourceInfo>(compiler->irArena(), cfg->extraTableSize);
    target->TargetBeginTranslation(compiler);
}

void Adopt(Cfg* cfg, Block* block) {
    block->cfg = cfg;
    CfgRenumberBlocks(cfg);
}

Block** CopyOrder(Cfg* cfg, Block* const* blocks, int count) {
    Block** order = ArenaArray<Block*>(cfg->compiler->irArena(), count + 1);
    std::copy_n(blocks, count + 1, order);
    return order;
}

// Loop bodies count for more and the arms of an IF for less.
int LevelOfSuccessor(const Block* pred, Block* succ) {
    if (succ->loopDepth > pred->loopDepth) return pred->nestLevel + 2;
    if (auto* loopEnd = BlockAs<PostLoopFooterBlock>(succ)) return loopEnd->header->nestLevel;
    if (pred->IsIfHeader()) return std::max(pred->nestLevel - 1, 0);
    return pred->nestLevel + (succ->IsIfFooter() ? 1 : 0);
}

VReg* NamedRegister(Cfg* cfg, const IrOperand& operand) {
    return operand.reg ? operand.reg : GetVReg(cfg->regTable, operand.kind, operand.number);
}

// The register that an operand naming `named` reads or writes in its place, or `named` itself.
VReg* RegisterInPlaceOf(VReg* named, WriteMask written, Cfg* cfg) {
    VReg* redirected = named->Redirect(written, cfg);
    return redirected ? redirected : named;
}

void RegisterDestination(Cfg* cfg, IrInstruction* inst) {
    VReg* named = NamedRegister(cfg, inst->dest());
    VReg* reg = RegisterInPlaceOf(named, inst->dest().mask, cfg);
    VRegAddDef(reg, inst);
    InstSetOperand(inst, 0, reg);

    // The geometry stage stores each output as soon as it is written.
    IrInstruction* store =
        reg != named && cfg->stage == Stage::Geometry ? named->DefInst() : nullptr;
    if (store && inst->block) {
        ListUnlink(store);
        BlockInsertAfter(inst->block, inst, store);
    }
}

void RegisterSource(Cfg* cfg, IrInstruction* inst, int i) {
    IrOperand& source = inst->operand(i);
    if (source.kind == RegKind::SPRITE) source.number = cfg->compiler->NewSyntheticNumber();
    VReg* reg = RegisterInPlaceOf(NamedRegister(cfg, source), WriteMask::None(), cfg);
    VRegAddUser(reg, i, inst);
    InstSetOperand(inst, i, reg);
}

}  // namespace

Cfg::Cfg(Compiler* owner)
    : compiler(owner),
      blockIdBits(BitVectorNew(kInitialBlockIds, owner->irArena())),
      regTable(ArenaNew<VRegTable>(owner->irArena())) {
    Arena* arena = owner->irArena();
    StoreRef(&regTable->compiler, owner);
    ArenaArrayInit(&subroutines, arena);
    ArenaArrayInit(&immediateBuffer, arena);
    for (auto* list :
         {&instVector, &instVector2, &constList, &inputLoads, &returnInsts, &paramDecls}) {
        ArenaArrayInit(list, arena);
    }
}

Cfg* CfgNew(Compiler* compiler) {
    return compiler->cfg = ArenaNew<Cfg>(compiler->irArena(), compiler);
}

void CfgSetUp(Cfg* cfg) {
    SetUpRegisterPool(cfg);
    SetUpDeclarationTables(cfg);
    cfg->entryBlock = BlockNew<EntryBlock>(cfg->compiler);
    CfgAppendBlock(cfg, cfg->entryBlock);
    cfg->exitBlock = BlockNew<ExitBlock>(cfg->compiler);
    CfgInsertBlockAfter(cfg, cfg->entryBlock, cfg->exitBlock);
    VRegTableInit(cfg->regTable, cfg->stage == Stage::Vertex);
}

void CfgDtor(Cfg* cfg) {
    VRegTableDtor(cfg->regTable);
    ListDeleteAll(&cfg->blocks);
    cfg->compiler->cfg = nullptr;
    ArenaDelete(cfg);
}

void CfgAppendBlock(Cfg* cfg, Block* block) {
    ListPrepend(&cfg->blocks, block);
    Adopt(cfg, block);
}

void CfgInsertBlockBefore(Cfg* cfg, Block* position, Block* block) {
    ListLinkBefore(block, position);
    Adopt(cfg, block);
}

void CfgInsertBlockAfter(Cfg* cfg, Block* position, Block* block) {
    ListLinkAfter(block, position);
    Adopt(cfg, block);
}

void CfgRenumberBlocks(Cfg* cfg) {
    cfg->dfsOrder = cfg->revOrder = cfg->order2 = cfg->levelOrder = nullptr;
}

void CfgSetOrder(Cfg* cfg, Block* const* blocks, int count) {
    cfg->orderCount = count;
    cfg->dfsOrder = CopyOrder(cfg, blocks, count);
}

void CfgSetOrder2(Cfg* cfg, Block* const* blocks, int count) {
    cfg->order2 = CopyOrder(cfg, blocks, count);
}

Block** CfgBlockOrder(Cfg* cfg) {
    if (!cfg->dfsOrder) {
        DomTree tree;
        DomTreeInit(&tree, cfg);
        DomTreeNumber(&tree, cfg->entryBlock);
        DomTreeStoreOrder(&tree, cfg);
        DomTreeRelease(&tree);
    }
    return cfg->dfsOrder;
}

Block** CfgBlockOrderArray(Cfg* cfg) {
    if (!cfg->revOrder) {
        Block** preorder = CfgBlockOrder(cfg);
        cfg->revOrder = CopyOrder(cfg, preorder, cfg->orderCount);
        std::reverse(cfg->revOrder + 1, cfg->revOrder + 1 + cfg->orderCount);
    }
    return cfg->revOrder;
}

void CfgBlockLevels(Cfg* cfg) {
    // By stamp, since 0 is a level too: blocks deep in IFs would be queued again and again.
    const int stamp = ++cfg->stamp;
    PtrArray<Block*> queue(cfg->compiler->passArena());
    const auto enqueue = [&](Block* block, int level) {
        block->nestLevel = std::min(level, kDeepestLevel);
        block->visitStamp = stamp;
        queue.push_back(block);
    };
    enqueue(cfg->entryBlock, kEntryLevel);
    for (int i = 0; i < queue.size(); ++i) {
        while (Block* succ = BlockFirstUnvisitedSucc(queue[i], stamp)) {
            enqueue(succ, LevelOfSuccessor(queue[i], succ));
        }
    }
}

Block** CfgLevelOrder(Cfg* cfg) {
    cfg->levelOrder = ArenaArray<Block*>(cfg->compiler->irArena(), ListLength(&cfg->blocks) + 2);
    int filled = 0;
    for (int level = kDeepestLevel; level >= 0; --level) {
        for (Block* block = cfg->blocks.last(); block; block = block->Prev()) {
            if (block->nestLevel == level) cfg->levelOrder[++filled] = block;
        }
    }
    return cfg->levelOrder;
}

void CfgPropagateBlockFlags(Cfg* cfg) {
    Block** order = CfgBlockOrderArray(cfg);
    for (bool changed = true; changed;) {
        changed = false;
        for (Block* block : std::span(order + 1, cfg->orderCount)) {
            if (block->IsExit()) continue;
            const Flags<BlockFlag> before = block->flags;
            for (const Block* succ : block->succs) {
                for (BlockFlag flag : {BlockFlag::FeedsPosition, BlockFlag::ExportsToMemory}) {
                    if (succ->flags.has(flag)) block->flags.set(flag);
                }
            }
            changed = changed || block->flags != before;
        }
    }
}

void CfgAddInst(Cfg* cfg, IrInstruction* inst) { cfg->instVector.push_back(inst); }

void CfgAddInst2(Cfg* cfg, IrInstruction* inst) { cfg->instVector2.push_back(inst); }

void CfgAddOutput(Cfg* cfg, IrInstruction* inst) { cfg->constList.push_back(inst); }

void CfgRemoveInst(Cfg* cfg, IrInstruction* inst) { PtrArrayRemoveAll(&cfg->instVector, inst); }

void CfgRegisterInst(Cfg* cfg, IrInstruction* inst) {
    if (inst->dstCount == 1) RegisterDestination(cfg, inst);
    for (int i = 1; i <= inst->srcCount; ++i) RegisterSource(cfg, inst, i);
}

VReg* CfgDefaultRegister(Cfg* cfg) { return GetVReg(cfg->regTable, RegKind::PARAM, 0); }

RegKind CfgOutputSlot(Cfg* cfg, int ilRegisterType) {
    if (ilRegisterType >= 0 && static_cast<unsigned>(ilRegisterType) < il::kRegisterTypeCount) {
        const RegKind kind = cfg->compiler->target->ilRegisterTypes[ilRegisterType];
        if (RegKindInfo(kind).factory) return kind;
    }
    CompilerAbort(cfg->compiler, Status::BadProgram);
}

int CfgTableSizes(Target* target, Compiler* compiler) {
    int total = 0;
    for (int size : RegisterFileSizes(target, compiler)) total += size;
    return total;
}

void CfgMarkFetchResource(Compiler* compiler, IrInstruction* inst) {
    if ((inst->info->infoFlags & kInfoRecordsResourceUse) == 0) return;
    if (!inst->is(Op::FetchA, Op::ResourceQueryA)) {
        StageMarkInputComponent(inst->classData.sampler->resource, inst->classData.slotNumber,
                                compiler);
    }
    StageCountOutput(inst->classData.slotNumber, compiler);
    for (int c = 0; c < kComponents; ++c) {
        if (DestWritesComponent(inst, c))
            StageMarkOutputComponent(c, inst->classData.slotNumber, compiler);
    }
}

bool ProgramIsVertexLike(const Cfg* cfg) {
    return IsOneOf(cfg->stage, Stage::Vertex, Stage::Hull, Stage::Domain);
}

int OpcodeTableA(RegKind kind) { return Lookup(kIlTypeOfKind, static_cast<int>(kind), -1); }

int OpcodeTableB(int ilUsage) { return Lookup(kSemanticOfUsage, ilUsage, Semantic::kGeneric); }

int OpcodeTableC(int ilRegisterType) {
    return Lookup(kSemanticOfIlType, ilRegisterType, Semantic::kGeneric);
}

int OpcodeTableD(int semanticType) {
    return Lookup(kUsageOfSemantic, semanticType, Semantic::kGeneric);
}

int OpcodeTableE(RegKind kind) { return OpcodeTableC(OpcodeTableA(kind)); }

}  // namespace k17::sc
