// Decides which lane of the merged register each component of a pair gets.
#include <algorithm>

#include "backend/packing/packing.h"

namespace k17::sc {
namespace {

bool ReadsInPlace(const IrInstruction* reader) {
    return reader->is(Op::Phi) || reader->is(OpClass::CombineUnary, OpClass::CombineBinary);
}

// The written components that some reader needs where they are.
CompSet FixedLanes(const IrInstruction* inst) {
    CompSet needed;
    for (const IrInstruction* reader : *inst->uses) {
        if (ReadsInPlace(reader)) needed = needed | WrittenLanes(reader);
        if (ChainsOn(reader, inst)) needed = needed | PassedLanes(reader);
    }
    return needed & WrittenLanes(inst);
}

// A reader that passes the component through has to give up the new lane for the old one.
bool ComponentMovable(const IrInstruction* inst, int from, int to) {
    if (from == to) return true;
    if (ReadsInPlace(inst)) return false;
    return std::ranges::all_of(*inst->uses, [&](const IrInstruction* reader) {
        if (ReadsInPlace(reader)) return !DestWritesComponent(reader, from);
        if (!ChainsOn(reader, inst) || !PassedLanes(reader).has(from)) return true;
        return IsPackable(reader) && !(PassedLanes(reader) | FixedLanes(reader)).has(to) &&
               ComponentMovable(reader, from, to);
    });
}

bool SameComputation(const IrInstruction* x, int a, const IrInstruction* y, int b) {
    for (int i = 1; i <= OrdinarySourceCount(x); ++i) {
        if (x->def(i) != y->def(i) || x->operand(i).select[a] != y->operand(i).select[b])
            return false;
    }
    return true;
}

class LaneAssignment {
public:
    explicit LaneAssignment(PackingCandidate* record) : record_(*record) {
        record_.laneMaps.fill(Swizzle::Identity());
    }

    bool Run() {
        if (!ReservePassedLanes()) return false;
        for (int side = 0; side < 2; ++side) {
            if (!PlaceEach(side, FixedLanes(inst(side)), &LaneAssignment::PlaceFixed)) return false;
        }
        for (int side = 0; side < 2; ++side) FollowChain(side);
        for (int side = 0; side < 2; ++side) {
            const CompSet loose = WrittenLanes(inst(side)) & ~FixedLanes(inst(side));
            if (!PlaceEach(side, loose, &LaneAssignment::PlaceLoose)) return false;
        }
        return true;
    }

private:
    struct Lane {
        bool taken = false;
        const IrInstruction* owner = nullptr;  // Null for a lane that only passes through.
        int component = 0;
    };

    const IrInstruction* inst(int side) const { return record_.insts[side]; }
    bool chainsOnOther(int side) const { return ChainsOn(inst(side), inst(1 - side)); }

    bool ReservePassedLanes() {
        const auto reserved = [&](int side) {
            return chainsOnOther(side) ? CompSet::None() : PassedLanes(inst(side));
        };
        const CompSet a = reserved(0), b = reserved(1);
        for (int lane = 0; lane < kComponents; ++lane) lanes_[lane].taken = (a | b).has(lane);
        return (a & b).empty() || inst(0)->previousValue() == inst(1)->previousValue();
    }

    void FollowChain(int side) {
        if (!chainsOnOther(side)) return;
        for (int c = 0; c < kComponents; ++c) {
            if (PassedLanes(inst(side)).has(c))
                record_.laneMaps[side][c] = record_.laneMaps[1 - side][c];
        }
    }

    bool PlaceEach(int side, CompSet components, bool (LaneAssignment::*place)(int, int)) {
        for (int c = 0; c < kComponents; ++c) {
            if (components.has(c) && !(this->*place)(side, c)) return false;
        }
        return true;
    }

    bool PlaceFixed(int side, int c) {
        if (Take(side, c, c) || Share(side, c, c)) return true;
        for (int lane = 0; lane < kComponents; ++lane) {
            if (ComponentMovable(inst(side), c, lane) && Take(side, c, lane)) return true;
        }
        return false;
    }

    bool PlaceLoose(int side, int c) {
        for (const auto claim : {&LaneAssignment::Share, &LaneAssignment::Take}) {
            for (int lane = 0; lane < kComponents; ++lane) {
                if ((this->*claim)(side, c, lane)) return true;
            }
        }
        return false;
    }

    bool Take(int side, int c, int lane) {
        if (lanes_[lane].taken) return false;
        lanes_[lane] = {true, inst(side), c};
        record_.laneMaps[side][c] = lane;
        return true;
    }

    bool Share(int side, int c, int lane) {
        const Lane& held = lanes_[lane];
        if (!held.owner || !SameComputation(held.owner, held.component, inst(side), c))
            return false;
        record_.laneMaps[side][c] = lane;
        return true;
    }

    PackingCandidate& record_;
    std::array<Lane, kComponents> lanes_{};
};

}  // namespace

bool AssignLanes(PackingCandidate* record) { return LaneAssignment(record).Run(); }

}  // namespace k17::sc
