// What value numbering knows about one instruction. Records live in the pass arena; while SSA form
// is built they also stand on the registers' definition stacks.
#pragma once

#include <array>
#include <cstdint>

#include "core/instruction.h"

namespace k17::sc {

using ValueLane = std::array<std::uint32_t, kComponents>;

struct ValueRecord {
    ValueLane values{};  // The value number of each component; 0 for none.
    ValueLane results{};
    ValueLane scratch{};
    IrInstruction* inst = nullptr;
    Swizzle select = Swizzle::Identity();
    Compiler* compiler = nullptr;
};

inline void ValueRecordInitLane(ValueLane* lane) { *lane = {}; }

// A fresh record, which becomes the instruction's own: entry 0 of its `valueRecords`.
ValueRecord* ValueRecordInit(IrInstruction* inst, Compiler* compiler);
// The instruction's own record, made when missing.
ValueRecord* InstEnsureValueRecord(IrInstruction* inst, Compiler* compiler);
// Stores the record of one of a phi's sources.
void ValueListSet(IrInstruction* phi, int source, ValueRecord* record);

}  // namespace k17::sc
