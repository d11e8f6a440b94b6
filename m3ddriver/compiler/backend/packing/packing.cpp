// Finds the pairs that can be packed, and merges the best of them first.
#include "backend/packing/packing.h"

#include <algorithm>

#include "backend/backend.h"
#include "model/opcode_info.h"
#include "passes/passes.h"

namespace k17::sc {
namespace {

// These bound the pass's time on long programs.
constexpr int kPairLimit = 1024;
constexpr int kScoredLimit = 128;
constexpr int kMergeLimit = 24;

// A new vector pays for itself only when eight candidates want it.
constexpr int kBaseScore = 1000;
constexpr int kNewVectorCost = 3000;
constexpr int kSharingBonus = 250;

using Candidates = PtrArray<PackingCandidate>;

// From here on, a previous value's selectors name exactly the lanes that pass through.
void SetOccupancy(IrInstruction* inst) {
    inst->aux = WrittenLanes(inst);
    const IrInstruction* previous = inst->previousValue();
    if (!previous) return;
    Swizzle& select = inst->operand(inst->srcCount).select;
    const CompSet passed = ~inst->aux & CompSet::From([&](int c) {
        return (select[c] == c || select == Swizzle::None()) &&
               ComponentDefinedAlongChain(previous, c);
    });
    select = SwizzleRestrictToMask(Swizzle::Identity(), passed);
    inst->aux = inst->aux | passed;
}

// A subroutine reads and writes the caller's registers without naming them, so no use of a
// value shows that a call needs it; merging across blocks could move a value past such a call.
bool HasCalls(const Cfg* cfg) {
    for (const Block* block : cfg->blocks) {
        if (block->IsCallBlock()) return true;
    }
    return false;
}

bool PackingCompatible(const IrInstruction* a, const IrInstruction* b) {
    if (a->op() != b->op() || !IsPackable(a) || !IsPackable(b) || a->is(OpClass::Move) ||
        a->clamp != b->clamp || a->shift != b->shift ||
        a->block->subrEntry != b->block->subrEntry) {
        return false;
    }
    if (a->block != b->block && HasCalls(a->block->cfg)) return false;
    for (int i = 1; i <= OrdinarySourceCount(a); ++i) {
        if (InstOperandNegated(a, i) != InstOperandNegated(b, i) ||
            InstOperandAbsolute(a, i) != InstOperandAbsolute(b, i)) {
            return false;
        }
        // An index means something only where it was set up.
        const bool indexed = InstOperandIndexCode(a, i) != IndexCode::None ||
                             InstOperandIndexCode(b, i) != IndexCode::None;
        if (indexed && (a->def(i) != b->def(i) || a->block != b->block)) return false;
    }
    return true;
}

bool ReadsThroughOrdinarySource(const IrInstruction* reader, const IrInstruction* value) {
    for (int i = 1; i <= OrdinarySourceCount(reader); ++i) {
        if (reader->def(i) == value) return true;
    }
    return false;
}

// Whether `other` can move up or down to `place`.
bool CanMergeAt(const IrInstruction* place, const IrInstruction* other) {
    if (ReadsThroughOrdinarySource(place, other) || ReadsThroughOrdinarySource(other, place)) {
        return false;
    }
    if (InstDominates(place, other)) {
        for (int i = 1; i <= other->srcCount; ++i) {
            if (!InstDominates(other->def(i), place)) return false;
        }
        return true;
    }
    return InstDominates(other, place) &&
           std::ranges::all_of(*other->uses, [&](const IrInstruction* reader) {
               return InstDominates(place, reader);
           });
}

bool PackingOrder(PackingCandidate* record) {
    for (record->kept = 0; record->kept < 2; ++record->kept) {
        if (CanMergeAt(record->insts[record->kept], record->insts[1 - record->kept])) return true;
    }
    return false;
}

// Such a reader wants to share the value's register.
bool HasInPlaceReader(const IrInstruction* value, const IrInstruction* except) {
    return std::ranges::any_of(*value->uses, [&](const IrInstruction* reader) {
        return reader != except && (reader->is(Op::Phi) || ChainsOn(reader, value));
    });
}

// Below 0 for a pair that is not worth merging.
int ScorePackingPair(const PackingState* state, const PackingCandidate& record) {
    const auto [a, b] = record.insts;
    const auto onlyAlpha = [](const IrInstruction* inst) {
        return inst->dest().mask == WriteMask::Only(kW);
    };
    if (CompilerOption(state->compiler, Option::SeparateAlpha) && (onlyAlpha(a) || onlyAlpha(b)))
        return -1;
    if (HasInPlaceReader(a, b) && HasInPlaceReader(b, a)) return -1;

    int newVectors = 0;
    int leastShared = 0;
    for (const int index : record.maps) {
        if (index == PackingCandidate::kNoMap || state->maps[index].inst) continue;
        const int references = state->maps[index].references;
        leastShared = newVectors++ == 0 ? references : std::min(leastShared, references);
    }
    return kBaseScore + kSharingBonus * leastShared - kNewVectorCost * newVectors;
}

Candidates EnumeratePairs(PackingState* state) {
    PtrArray<IrInstruction*> packable(state->compiler->passArena());
    ForEachInstruction(state->cfg, [&](IrInstruction* inst) {
        if (OpInfoCanFold(state->compiler, inst)) packable.push_back(inst);
    });
    Candidates candidates(state->compiler->passArena());
    int tested = 0;
    for (int a = 0; a < packable.size(); ++a) {
        for (int b = a + 1; b < packable.size(); ++b) {
            if (++tested > kPairLimit) return candidates;
            PackingCandidate record;
            if (BuildPackingCandidate(state, packable[a], packable[b], &record))
                candidates.push_back(record);
        }
    }
    return candidates;
}

// -1 when none is worth merging.
int BestCandidate(const PackingState* state, const Candidates& candidates) {
    int best = -1;
    int bestScore = -1;
    for (int i = 0; i < std::min(candidates.size(), kScoredLimit); ++i) {
        const int score = ScorePackingPair(state, candidates[i]);
        if (score <= bestScore) continue;
        best = i;
        bestScore = score;
    }
    return best;
}

// A vector made from one of the merged instructions describes lanes that have moved.
void KeepMaterialisedMaps(PackingState* state, const PackingCandidate& merged) {
    const auto isStale = [&](const ChannelMap& map) {
        return !map.inst || std::ranges::count(merged.insts, map.inst) > 0 ||
               std::ranges::any_of(map.lanes, [&](const ChannelMap::Lane& lane) {
                   return std::ranges::count(merged.insts, lane.source) > 0;
               });
    };
    PtrArray<ChannelMap>& maps = state->maps;
    maps.count = static_cast<int>(std::remove_if(maps.begin(), maps.end(), isStale) - maps.begin());
    for (ChannelMap& map : maps) map.references = 0;
}

void RefreshCandidates(PackingState* state, Candidates* candidates,
                       const PackingCandidate& merged) {
    for (int i = 0; i < candidates->size();) {
        PackingCandidate& record = (*candidates)[i];
        std::ranges::replace(record.insts, merged.insts[1 - merged.kept],
                             merged.insts[merged.kept]);
        const auto [a, b] = record.insts;
        if (a != b && BuildPackingCandidate(state, a, b, &record)) {
            ++i;
        } else {
            record = candidates->pop();
        }
    }
}

void PackInstructions(PackingState* state) {
    ForEachInstruction(state->cfg, SetOccupancy);
    Candidates candidates = EnumeratePairs(state);
    for (int best; (best = BestCandidate(state, candidates)) >= 0;) {
        const PackingCandidate record = candidates[best];
        ApplyPackingPair(state, record);
        if (state->mergeCount == kMergeLimit) return;
        KeepMaterialisedMaps(state, record);
        candidates[best] = candidates.back();
        candidates.pop();
        RefreshCandidates(state, &candidates, record);
    }
}

}  // namespace

bool IsPackable(const IrInstruction* inst) {
    return OpInfoCanFold(inst->compiler, inst) && !inst->is(Op::Dst) &&
           InstWritesAllocatable(inst) &&
           !inst->flags0.hasAny(InstFlag::PhysicalDest, InstFlag::Keep) &&
           !InstHasExtraSource(inst);
}

bool BuildPackingCandidate(PackingState* state, IrInstruction* a, IrInstruction* b,
                           PackingCandidate* record) {
    record->insts = {a, b};
    return PackingCompatible(a, b) && AssignLanes(record) && PackingOrder(record) &&
           FindSourceMaps(state, record);
}

void RunInstructionPacking(Cfg* cfg) {
    CfgBlockOrder(cfg);
    CfgRecountUses(cfg);
    PackingState state(cfg);
    PackInstructions(&state);
}

}  // namespace k17::sc
