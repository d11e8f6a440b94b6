// What every assembler shares, and the way from an opcode's class to its encoder.
#include "backend/emit/assembler.h"

#include "core/ir.h"
#include "model/opcode_info.h"

namespace k17::sc {

void Assembler::Unencodable(const IrInstruction*) const {
    CompilerAbort(compiler_, Status::BadProgram);
}

void Assembler::AsmShortIfHeader(Block* block) {
    AssemblerBuildClauses(block, block->flags.has(BlockFlag::SerialiseFirst));
    // The jump skips the THEN part, so it is taken when the test fails.
    const IrInstruction* condition = static_cast<IfHeaderBlock*>(block)->condInst;
    const bool sense = condition->compareKind() != CompareKind::NotEqual;
    state_->pendingJumps.push_back(AsmEmitJump(sense, condition->def(1)->dest().number, false));
}

void VisitorCall(EmitState* state, Block* block, bool serialiseFirst) {
    state->assembler->AsmPatchJumpHere();
    state->assembler->AssemblerBuildClauses(block, serialiseFirst);
}

void OpInfoDispatch(const OpcodeInfo* info, IrInstruction* inst, Assembler* assembler,
                    MicrocodeWord* word, Compiler* compiler) {
    using enum OpClass;
    if (OpInfoIsKind55To61(info)) return assembler->AsmEncodeAlu(inst, word);
    switch (info->classId) {
    case TernaryByOperand:
    case IfCompare:
    case Unary:
    case Ternary:
    case DotPairs:
    case Binary:
    case Nullary:
        return assembler->AsmEncodeAlu(inst, word);
    case AddressLoad:
        return assembler->AsmEncodeAddressLoad(inst, word);
    case ScalarKill:
        return assembler->AsmEncodeScalarKill(inst, word);
    case VectorKill:
        return assembler->AsmEncodeVectorKill(inst, word);
    case ExportPrevious:
        return assembler->AsmEncodeExportPrevious(inst, word);
    case Export:
        return assembler->AsmEncodeExportMove(inst, word);
    case Move:
        return assembler->AsmEncodeMove(inst, word);
    case FetchAlu:
    case TextureFetchMulti:
    case TextureFetch:
        assembler->AsmEncodeTextureFetch(inst, word);
        return CfgMarkFetchResource(compiler, inst);
    case VertexFetch:
        return assembler->AsmEncodeVertexFetch(inst, word);
    case Store:
        return assembler->AsmEncodeClass39(inst, word);
    case StoreB:
        return assembler->AsmEncodeClass40(inst, word);
    case Load:
        return assembler->AsmEncodeClass41(inst, word);
    case LoadB:
        return assembler->AsmEncodeClass42(inst, word);
    case LoadC:
        return assembler->AsmEncodeClass43(inst, word);
    case ResourceLoad:
        return assembler->AsmEncodeClass48(inst, word);
    case ResourceReturn:
        return assembler->AsmEncodeClass49(inst, word);
    case Synchronise:
        return assembler->AsmEncodeClass50(inst, word);
    case ResourceAccessA:
    case ResourceAccessB:
        return assembler->AsmEncodeClass51(inst, word);
    case ResourceStore:
        return assembler->AsmEncodeClass52(inst, word);
    case ResourceCounter:
        return assembler->AsmEncodeClass54(inst, word);
    case JumpTable:
        return assembler->AsmEncodeClass63(inst, word);
    default:
        return;
    }
}

}  // namespace k17::sc
