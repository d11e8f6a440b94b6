// Reorders each block so that the operand trees which need the most registers are computed first.
#include <algorithm>
#include <utility>

#include "backend/backend.h"
#include "core/ir.h"

namespace k17::sc {
namespace {

struct NeedRecord {
    NeedRecord(IrInstruction* instruction, Arena* arena) : inst(instruction), sources(arena) {}

    float key() const { return need - weight; }

    IrInstruction* inst;
    PtrArray<NeedRecord*> sources;  // In the block, each once.
    int userCount = 0;
    float need = 0;
    float weight = 0;  // Each user's share of the register that holds the result.
};

using Records = PtrArray<NeedRecord*>;

// Phis and declarations stay at the top.
bool IsMovable(const IrInstruction* inst) {
    return inst->live() && !InstIsKind31To34Or45(inst) &&
           !inst->is(OpClass::Phi, OpClass::BlockBegin, OpClass::BlockEnd,
                     OpClass::PredicateScratch);
}

// These keep their order among themselves, whether or not one reads another.
bool HasEffect(const IrInstruction* inst) {
    return inst->flags0.hasAny(InstFlag::ExportDest, InstFlag::Control, InstFlag::Keep) ||
           inst->is(OpClass::Allocation);
}

void AddSource(NeedRecord* user, NeedRecord* source) {
    if (!source || user->sources.contains(source)) return;
    user->sources.push_back(source);
    ++source->userCount;
}

Records MakeRecords(Block* block, const IrInstruction* end, Arena* arena) {
    Records records(arena);
    NeedRecord* lastEffect = nullptr;
    for (IrInstruction* inst = block->beginInst; inst != end; inst = inst->Next()) {
        if (!IsMovable(inst)) continue;
        auto* record = ArenaNew<NeedRecord>(arena, inst, arena);
        for (int i = 1; i <= inst->srcCount; ++i) {
            const IrInstruction* def = inst->def(i);
            if (def && def->block == block && IsMovable(def))
                AddSource(record, records[def->nodeIndex]);
        }
        if (HasEffect(inst)) AddSource(record, std::exchange(lastEffect, record));
        inst->nodeIndex = records.size();
        records.push_back(record);
    }
    return records;
}

void ComputeNeed(NeedRecord* record) {
    Records sorted(record->sources.arena);
    for (NeedRecord* source : record->sources) sorted.push_back(source);
    PtrArraySort(&sorted,
                 [](const NeedRecord* a, const NeedRecord* b) { return a->key() > b->key(); });
    for (const NeedRecord* source : sorted) {
        record->need = std::max(source->need, record->need + source->weight);
    }
    if (record->userCount > 0 && InstWritesAllocatable(record->inst))
        record->weight = 1.0f / record->userCount;
}

// The ready list is in ascending order of keys, with the latest arrival first among equals.
void InsertByNeed(NeedRecord* record, Records* ready) {
    const auto position = std::ranges::lower_bound(*ready, record->key(), {}, &NeedRecord::key);
    *PtrArrayInsertAt(ready, static_cast<int>(position - ready->begin())) = record;
}

// Fills the block from the bottom, with the ready instruction of least need each time.
void ReorderBlockByNeed(Cfg* cfg, Block* block) {
    Arena* arena = cfg->compiler->passArena();
    const auto* header = BlockAs<IfHeaderBlock>(block);
    IrInstruction* end = header ? header->condInst : block->endInst;

    Records ready(arena);
    for (NeedRecord* record : MakeRecords(block, end, arena)) {
        record->inst->nodeIndex = 0;
        ComputeNeed(record);
        if (record->userCount == 0) InsertByNeed(record, &ready);
    }
    while (!ready.empty()) {
        const NeedRecord* next = ready.front();
        PtrArrayRemoveAt(&ready, 0);
        ListUnlink(next->inst);
        BlockInsertBefore(block, end, next->inst);
        end = next->inst;
        for (NeedRecord* source : next->sources) {
            if (--source->userCount == 0) InsertByNeed(source, &ready);
        }
    }
}

}  // namespace

void RebalanceAllBlocks(Cfg* cfg) {
    for (Block* block : cfg->blocks) {
        if (!block->empty()) ReorderBlockByNeed(cfg, block);
    }
}

}  // namespace k17::sc
