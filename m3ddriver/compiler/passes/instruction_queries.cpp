// Questions about single instructions that the passes, the scheduler and the opcode hooks ask.
#include "core/ir.h"
#include "passes/passes.h"

namespace k17::sc {

bool IsPositionExportWrite(const IrInstruction* inst) {
    return inst->is(OpClass::ScalarKill, OpClass::VectorKill) && inst->dest().kind == RegKind::KN;
}

int SourceReading(const IrInstruction* user, const IrInstruction* def) {
    for (int i = 1; i <= user->srcCount; ++i) {
        if (user->def(i) == def) return i;
    }
    return 0;
}

bool OperandIsConstantEqual(const IrInstruction* inst, int source, float value) {
    TypedConstant read;
    if (!OperandLiteralValues(inst, source, inst->dest().mask, &read)) return false;
    // Zero has the same bits in every type.
    return read.asFloat() == value && (value == 0.0f || read.tag == LiteralTag::Float);
}

}  // namespace k17::sc
