// What export packing knows about the exports of a vertex program. It runs only for a target that
// asks for it, and this GPU does not.
#pragma once

#include "backend/backend.h"
#include "core/ir.h"
#include "core/value_record.h"

namespace k17::sc {

struct ExportRecord {
    IrInstruction* inst = nullptr;
    ValueLane values{};  // The value number that each component exports; 0 for none.
    int liveCount = 0;
    ExportClass kindClass = ExportClass::Other;
    CompSet occupied;  // In its register, by this export or another packed beside it.
};

// Where an exported semantic was, and where it is now.
struct ExportComponentRecord {
    std::uint32_t value = 0;
    int semanticType = 0;
    int semanticIndex = 0;
    int reg = 0;
    int component = 0;
    int packedRegister = 0;
    int packedComponent = 0;
    ExportClass kindClass = ExportClass::Other;
};

ExportClass ExportKindClass(RegKind kind);

}  // namespace k17::sc
