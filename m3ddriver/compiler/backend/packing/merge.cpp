// Merges a pair: moves its components to their lanes, in the two instructions and in all readers.
#include <utility>

#include "backend/packing/packing.h"
#include "model/opcode_info.h"
#include "passes/passes.h"

namespace k17::sc {
namespace {

void ReadChannelMap(IrInstruction* inst, int source, const ChannelMap& map) {
    IrOperand& operand = inst->operand(source);
    operand.select = Swizzle::From([&](int c) {
        const bool read = DestWritesComponent(inst, c) && operand.select.uses(c);
        return read ? map.laneHolding(operand.def, operand.select[c]) : kUnused;
    });
    operand.def = map.inst;
}

void ReadChannelMaps(PackingState* state, const PackingCandidate& record) {
    for (std::size_t slot = 0; slot < record.maps.size(); ++slot) {
        if (record.maps[slot] == PackingCandidate::kNoMap) continue;
        ChannelMap& map = state->maps[record.maps[slot]];
        if (!map.inst) MaterialiseChannelMap(state, &map, record.insts[record.kept]);
        for (IrInstruction* inst : record.insts) {
            if (slot == PackingCandidate::kPreviousSlot) {
                InstSetPreviousValue(inst, map.inst, false, state->compiler);
            } else {
                ReadChannelMap(inst, slot, map);
            }
        }
    }
}

void SwapLanes(IrInstruction* inst, int a, int b) {
    std::swap(inst->dest().mask[a], inst->dest().mask[b]);
    std::swap(inst->aux[a], inst->aux[b]);
    for (int i = 1; i <= OrdinarySourceCount(inst); ++i) {
        std::swap(inst->operand(i).select[a], inst->operand(i).select[b]);
    }
    inst->operand(inst->srcCount).select =
        SwizzleRestrictToMask(Swizzle::Identity(), PassedLanes(inst));
}

// Lets a chained reader pass each moved component through in its new lane. Answers where that puts
// the reader's own components.
Swizzle FollowMovedLanes(IrInstruction* reader, Swizzle laneMap) {
    const CompSet passed = PassedLanes(reader);
    Swizzle permutation = Swizzle::Identity();
    for (int c = 0; c < kComponents; ++c) {
        if (!passed.has(c) || laneMap[c] == c) continue;
        SwapLanes(reader, c, laneMap[c]);
        std::swap(permutation[c], permutation[laneMap[c]]);
    }
    return permutation;
}

// Phis are left alone: what they read has not moved.
void PackingRenameReaders(const IrInstruction* value, Swizzle laneMap) {
    if (laneMap == Swizzle::Identity()) return;
    for (int u = 0; u < value->uses->size(); ++u) {
        IrInstruction* reader = (*value->uses)[u];
        if (value->uses->find(reader) < u || reader->is(Op::Phi)) continue;
        for (int i = 1; i <= OrdinarySourceCount(reader); ++i) {
            IrOperand& operand = reader->operand(i);
            if (operand.def == value) operand.select = SwizzleCompose(laneMap, operand.select);
        }
        if (ChainsOn(reader, value))
            PackingRenameReaders(reader, FollowMovedLanes(reader, laneMap));
    }
}

void PackingMergeMasks(const PackingCandidate& record, CompSet passed) {
    IrInstruction* kept = record.insts[record.kept];
    WriteMask mask = WriteMask::None();
    std::array<Swizzle, IrInstruction::kInlineOperands> selects;
    selects.fill(Swizzle::None());
    for (int side = 0; side < 2; ++side) {
        const IrInstruction* inst = record.insts[side];
        for (int c = 0; c < kComponents; ++c) {
            if (!DestWritesComponent(inst, c)) continue;
            const int lane = record.laneMaps[side][c];
            mask[lane] = inst->dest().mask[c];
            for (int i = 1; i <= OrdinarySourceCount(inst); ++i)
                selects[i][lane] = inst->operand(i).select[c];
        }
    }
    kept->dest().mask = mask;
    kept->aux = WrittenLanes(kept) | passed;
    for (int i = 1; i <= OrdinarySourceCount(kept); ++i) kept->operand(i).select = selects[i];
}

}  // namespace

void ApplyPackingPair(PackingState* state, const PackingCandidate& record) {
    ++state->mergeCount;
    IrInstruction* kept = record.insts[record.kept];
    IrInstruction* removed = record.insts[1 - record.kept];
    ReadChannelMaps(state, record);

    // What lies beneath the pair stays beneath the merged instruction.
    IrInstruction* beneath = nullptr;
    CompSet passed;
    for (IrInstruction* inst : record.insts) {
        IrInstruction* previous = inst->previousValue();
        if (!previous) continue;
        if (previous != kept && previous != removed) {
            beneath = previous;
            passed = passed | PassedLanes(inst);
        }
        InstDropPreviousValue(inst, false, state->compiler);
    }

    for (int side = 0; side < 2; ++side)
        PackingRenameReaders(record.insts[side], record.laneMaps[side]);
    PackingMergeMasks(record, passed);
    if (beneath) {
        InstSetPreviousValueFrom(kept,
                                 {beneath, SwizzleRestrictToMask(Swizzle::Identity(), passed)},
                                 false, state->compiler);
    }
    for (IrInstruction* reader : *removed->uses) {
        for (int i = 1; i <= reader->srcCount; ++i) {
            if (reader->def(i) == removed) reader->operand(i).def = kept;
        }
    }
    if (removed->has(InstFlag::OutputChain)) kept->flags0.set(InstFlag::OutputChain);
    InstRemove(removed, false, state->compiler);
    CfgRecountUses(state->cfg);
}

}  // namespace k17::sc
