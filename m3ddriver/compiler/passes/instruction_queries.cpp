// Questions about single instructions that the scheduler and the opcode hooks ask.
#include "core/ir.h"
#include "passes/passes.h"

namespace k17::sc {

bool IsPositionExportWrite(const IrInstruction* inst) {
    return inst->is(OpClass::ScalarKill, OpClass::VectorKill) && inst->dest().kind == RegKind::KN;
}

bool OperandIsConstantEqual(const IrInstruction* inst, int source, float value) {
    TypedConstant read;
    if (!OperandLiteralValues(inst, source, inst->dest().mask, &read)) return false;
    // Zero has the same bits in every type.
    return read.asFloat() == value && (value == 0.0f || read.tag == LiteralTag::Float);
}

}  // namespace k17::sc
