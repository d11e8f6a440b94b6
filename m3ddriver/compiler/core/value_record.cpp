// The making of value records.
#include "core/value_record.h"

#include "core/compiler.h"

namespace k17::sc {
namespace {

ValueRecord** RecordSlot(IrInstruction* inst, int index) {
    if (!inst->valueRecords)
        inst->valueRecords = PtrArrayNew<ValueRecord*>(inst->compiler->passArena());
    return PtrArrayAt(inst->valueRecords, index);
}

}  // namespace

ValueRecord* ValueRecordInit(IrInstruction* inst, Compiler* compiler) {
    ValueRecord* record = ArenaArray<ValueRecord>(compiler->passArena(), 1);
    record->inst = inst;
    record->compiler = compiler;
    return *RecordSlot(inst, 0) = record;
}

ValueRecord* InstEnsureValueRecord(IrInstruction* inst, Compiler* compiler) {
    ValueRecord* record = *RecordSlot(inst, 0);
    return record ? record : ValueRecordInit(inst, compiler);
}

void ValueListSet(IrInstruction* phi, int source, ValueRecord* record) {
    *RecordSlot(phi, source) = record;
}

}  // namespace k17::sc
