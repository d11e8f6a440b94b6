// What an instruction leaves in its destination.
#pragma once

#include "core/inst_tests.h"

namespace k17::sc {

inline CompSet WrittenLanes(const IrInstruction* inst) {
    return MaskFromWriteMask(inst->dest().mask);
}

// A value that has its hardware register already.
inline bool IsPhysicalValue(const IrInstruction* inst) {
    return InstWritesAllocatable(inst) && inst->has(InstFlag::PhysicalDest);
}

}  // namespace k17::sc
