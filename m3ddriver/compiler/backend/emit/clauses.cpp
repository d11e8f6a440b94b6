// Fills words with a block's instructions, and clauses with the words.
#include "backend/backend.h"
#include "backend/emit/assembler_hw.h"
#include "backend/emit/emit_support.h"
#include "model/opcode_info.h"
#include "model/target_hw.h"

namespace k17::sc {
namespace {

namespace cf = microcode::cf;

// Op::Lit passes scalar results on through its three words, so they belong in one clause.
constexpr int kLitWords = 3;

bool BeginsWord(const IrInstruction* inst) {
    return !inst->Prev() || !inst->Prev()->has(InstFlag::GroupedWithNext);
}

// Whether some instruction along the value's chain writes channel c. One that nothing writes is
// what the register holds, which register assignment lets a fetch deliver into meanwhile.
bool DefinesChannel(const IrInstruction* value, int c) {
    for (; value && !value->is(OpClass::Anchor); value = value->previousValue()) {
        if (value->dest().mask.writes(c)) return true;
    }
    return false;
}

// No dependence makes such a read wait for a fetch that is still delivering into its register. A
// value that nothing defines at all is read from register 0.
bool ReadsUndefinedValue(const IrInstruction* inst) {
    for (int i = 1; i <= InstFixedSourceCount(inst); ++i) {
        const IrInstruction* value = inst->def(i);
        if (!value || !(value->is(OpClass::Anchor) || InstWritesAllocatable(value))) continue;
        const Swizzle select = inst->operand(i).select;
        for (int c = 0; c < kComponents; ++c) {
            if (select.uses(c) && !DefinesChannel(value, select[c])) return true;
        }
    }
    return false;
}

}  // namespace

void AssemblerHw::AssemblerBuildClauses(Block* block, bool serialiseFirst) {
    serialiseNext_ |= serialiseFirst;
    for (IrInstruction* inst = block->insts.first(); inst; inst = inst->Next()) {
        if (BeginsWord(inst)) inst = ResolveChainedOperands(state_, inst);
        if (!inst->live()) continue;
        if (inst->is(Op::Lit) && clause_.words + kLitWords > int{microcode::kMaxClauseLength}) {
            CloseClause();
        }
        inst = ExpandForHardware(inst, compiler_);

        if (inst->has(InstFlag::NotEncoded)) {
            NoteUnencoded(inst);
        } else if (!DropRedundantCopy(inst)) {
            EncodeIntoWord(inst);
        }
        if (!inst->has(InstFlag::GroupedWithNext)) CommitWord();
        if (inst->has(InstFlag::ClosesClause)) CloseClause();
    }
    CloseClause();
}

void AssemblerHw::EncodeBlock(Block* block) {
    AssemblerBuildClauses(block, block->flags.has(BlockFlag::SerialiseFirst));
}

void AssemblerHw::NoteUnencoded(IrInstruction* inst) {
    if (inst->is(OpClass::Allocation)) return EmitAllocation(inst);
    serialiseNext_ |= inst->has(InstFlag::Wait);
    if (InstIsConstant(inst)) {
        RecordConstantDefinition(inst, this, compiler_);
    } else if (inst->is(OpClass::InputDecl) &&
               NodeGetFieldByType(inst, kX) == Semantic::kGeneratedParameter) {
        target_->pixelExportRegister = InstDestPhysReg(state_->cfg, inst);
        target_->pixelExportSeen = target_->pixelRegisterBump = true;
    }
}

// An allocation waits for all earlier results by itself.
void AssemblerHw::EmitAllocation(const IrInstruction* inst) {
    using microcode::AllocType;
    serialiseNext_ = false;
    CloseClause();
    if (cfCount() == 0) state_->cfg->leadingInstruction = true;

    const AllocType type = inst->is(Op::AllocPosition) ? AllocType::Position
                           : inst->is(Op::AllocMemory) ? AllocType::Memory
                                                       : AllocType::Parameter;
    if (type == AllocType::Parameter) state_->cfg->exportCount = inst->classData.auxWord;
    AppendCf(Op::CfAlloc)->set(cf::kAllocType, type).set(cf::kAllocSize, inst->classData.auxWord);
}

// A scalar copy beside a vector operation stays: it costs no word, and the next word may use its
// result as the previous one.
bool AssemblerHw::DropRedundantCopy(IrInstruction* inst) {
    if (inst->flags0.hasAny(InstFlag::GroupedWithNext, InstFlag::NeverCoalesce) ||
        !target_->TargetCanCoalesceCopy(inst, state_->cfg)) {
        return false;
    }
    if (HwOpcodeIsScalar(inst, compiler_) && clause_.vectorUsed) return false;
    if (inst->has(InstFlag::Wait)) {
        IrInstruction* next = inst->Next();
        if (clause_.wordIsOpen() || !next->live() || !InstIsMove(next)) return false;
        next->flags0.set(InstFlag::Wait);
    }
    InstRemove(inst, false, compiler_);
    return true;
}

void AssemblerHw::EncodeIntoWord(IrInstruction* inst) {
    const bool isFetch = InstIsKind38(inst);
    const bool takesScalar = isFetch || HwOpcodeIsScalar(inst, compiler_);
    const bool takesVector = isFetch || !takesScalar;
    if (isFetch) CommitWord();
    if ((takesVector && clause_.vectorUsed) || (takesScalar && clause_.scalarUsed)) {
        Unencodable(inst);
    }
    if (isFetch && instCount() == 0) state_->cfg->leadingInstruction = true;

    if (!clause_.wordIsOpen()) {
        if (instCursor_ == instEnd_) CompilerAbort(compiler_, Status::ProgramTooLong);
        *instCursor_ = {isFetch ? microcode::Instruction{} : microcode::alu::nop()};
        clause_.slots = {};
    }
    OpInfoDispatch(inst->info, inst, this, instCursor_, compiler_);
    clause_.vectorUsed |= takesVector;
    clause_.scalarUsed |= takesScalar;

    if (inst->has(InstFlag::Wait) || serialiseNext_ || ReadsUndefinedValue(inst)) {
        clause_.sequence |= cf::wait_slot_bit(clause_.words);
        serialiseNext_ = false;
    }
    if (isFetch) {
        clause_.sequence |= cf::fetch_slot_bit(clause_.words);
        if (inst->is(OpClass::VertexFetch)) AsmAddFetchInputRecord(inst);
        ++fetchCount_;
        CommitWord();
    }
}

void AssemblerHw::CommitWord() {
    if (!clause_.wordIsOpen()) return;
    ++instCursor_;
    clause_.vectorUsed = clause_.scalarUsed = false;
    if (++clause_.words == int{microcode::kMaxClauseLength}) CloseClause();
}

void AssemblerHw::CloseClause() {
    CommitWord();
    if (clause_.words > 0) AssemblerEmitExec(clause_.sequence, 0, clause_.words);
    clause_ = {};
}

}  // namespace k17::sc
