// Instruction packing: two instructions of one opcode whose results fit in one register become a
// single vector instruction. It works on SSA form with use lists. While it runs, an instruction's
// `aux` is its occupancy: the components that it writes or passes through.
#pragma once

#include <array>

#include "core/inst_result.h"
#include "core/ir.h"

namespace k17::sc {

// A vector that has to be put together from components of two values.
struct ChannelMap {
    struct Lane {
        IrInstruction* source = nullptr;
        int component = 0;
        bool pinned = false;  // Of use in this lane only.

        bool holds(const IrInstruction* value, int c) const {
            return source == value && component == c;
        }
        bool operator==(const Lane&) const = default;
    };

    std::array<Lane, kComponents> lanes{};
    IrInstruction* inst = nullptr;  // Computes the vector, once it is materialised.
    int references = 0;             // The candidates that want it.

    // -1 when no lane does.
    int laneHolding(const IrInstruction* value, int component) const;
};

struct PackingCandidate {
    static constexpr int kNoMap = -1;
    static constexpr int kPreviousSlot = 0;

    std::array<IrInstruction*, 2> insts{};
    std::array<Swizzle, 2> laneMaps{};  // The new lane of each of an instruction's components.
    int kept = 0;                       // The one at which the merge happens.
    // Positions in the table of maps, by source; the previous value takes the destination's slot.
    std::array<int, IrInstruction::kInlineOperands> maps{};
};

struct PackingState {
    explicit PackingState(Cfg* program)
        : compiler(program->compiler), cfg(program), maps(program->compiler->passArena()) {}

    Compiler* compiler;
    Cfg* cfg;
    int mergeCount = 0;
    PtrArray<ChannelMap> maps;
};

inline CompSet PassedLanes(const IrInstruction* inst) { return inst->aux & ~WrittenLanes(inst); }
inline bool ChainsOn(const IrInstruction* reader, const IrInstruction* value) {
    return reader->previousValue() == value;
}

// Whether the instruction computes each lane by itself, so that its lanes may be exchanged.
bool IsPackable(const IrInstruction* inst);

// True, with the record filled, when the two can be merged.
bool BuildPackingCandidate(PackingState* state, IrInstruction* a, IrInstruction* b,
                           PackingCandidate* record);
bool AssignLanes(PackingCandidate* record);
// Finds or enters the maps that the candidate's sources need, and counts its references to them.
bool FindSourceMaps(PackingState* state, PackingCandidate* record);
// `user` is the instruction that will read the vector.
void MaterialiseChannelMap(PackingState* state, ChannelMap* map, IrInstruction* user);
void ApplyPackingPair(PackingState* state, const PackingCandidate& record);

}  // namespace k17::sc
