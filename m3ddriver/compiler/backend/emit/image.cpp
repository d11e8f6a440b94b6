// The assembler's two buffers: its life cycle, the control-flow instructions, and the finished
// image.
#include <algorithm>

#include "backend/emit/assembler_hw.h"
#include "core/client_records.h"
#include "model/target_hw.h"

namespace k17::sc {
namespace {

using microcode::CfInstruction;
using microcode::CfOp;
namespace cf = microcode::cf;

constexpr int kCfBytes = microcode::kCfBytes;
constexpr int kCfPerUnit = microcode::kCfPerUnit;
constexpr int kUnitBytes = microcode::kUnitBytes;

// Each buffer holds this many times the longest program, so that one which is merely too long is
// still assembled and can be refused for the first of its faults.
constexpr int kBufferSlack = 3;

bool IsUnterminatedExec(CfOp op) { return microcode::is_exec(op) && !microcode::ends_program(op); }

void MakeEndForm(CfInstruction* exec) { exec->set(cf::kOpcode, exec->get(cf::kOpcode) + 1); }

}  // namespace

Assembler* TargetHw::TargetCreateAssembler(Compiler* owner) {
    return ArenaNew<AssemblerHw>(owner->compileArena());
}

void AssemblerHw::AsmInit(EmitState* state, Compiler* compiler) {
    // This GPU does not tessellate, and the exports of these stages get no allocations.
    if (IsOneOf(compiler->cfg->stage, Stage::Hull, Stage::Domain))
        CompilerAbort(compiler, Status::BadProgram);
    state_ = state;
    compiler_ = compiler;
    target_ = static_cast<TargetHw*>(compiler->target);

    Arena* arena = compiler->compileArena();
    ArenaArrayInit(&predicateModes_, arena);
    ArenaArrayInit(&savedPredicates_, arena);
    const int units = kBufferSlack * std::max(target_->programSizeLimit, kMaxProgramUnits);
    cfBegin_ = cfCursor_ = ArenaArray<CfInstruction>(arena, units * kCfPerUnit);
    cfEnd_ = cfBegin_ + units * kCfPerUnit;
    instBegin_ = instCursor_ = ArenaArray<MicrocodeWord>(arena, units);
    instEnd_ = instBegin_ + units;
}

void AssemblerHw::AsmBegin() {
    predicateModes_.push_back(PredicateMode::None);
    if (ProgramIsVertexLike(state_->cfg)) CompilerStageInfo(compiler_)->vertexFetchCount = 0;
}

bool AssemblerHw::AsmIsTooLong() const {
    return instCount() + cfCount() / kCfPerUnit > target_->programSizeLimit;
}

int AssemblerHw::AsmSizeInBytes() const { return cfCount() * kCfBytes + instCount() * kUnitBytes; }

// Op::None gives a NOP.
CfInstruction* AssemblerHw::AppendCf(Op op) {
    if (cfCursor_ == cfEnd_) CompilerAbort(compiler_, Status::ProgramTooLong);
    *cfCursor_ = {};
    if (op != Op::None) cfCursor_->set(cf::kOpcode, HwOpcodeCode(op, compiler_));
    return cfCursor_++;
}

// Until AsmFinish, addresses count from the start of the instruction area.
void AssemblerHw::AssemblerEmitExec(std::uint32_t serialize, std::uint32_t vcache, int count) {
    if (count == 1 && cfCount() == 0 && fetchCount_ == 1) serialize |= cf::wait_slot_bit(0);
    AppendCf(Op::CfExec)
        ->set(cf::kExecAddress, instCount() - count)
        .set(cf::kExecCount, count)
        .set(cf::kExecSequence, serialize)
        .set(cf::kExecVertexCache, vcache);
}

CfInstruction* AssemblerHw::AsmEmitJump(bool sense, int boolConstant, bool forced) {
    return &AppendCf(Op::CfJump)
                ->set(cf::kJumpForwardOnly, true)
                .set(cf::kForced, forced)
                .set(cf::kCondition, sense && !forced)
                .set(cf::kJumpBool, boolConstant);
}

void AssemblerHw::AsmPatchJumpHere() { state_->pendingJumps.pop()->set(cf::kTarget, cfCount()); }

void AssemblerHw::AsmElseJump() {
    CfInstruction* overElse = AsmEmitJump(false, 0, true);
    AsmPatchJumpHere();
    state_->pendingJumps.push_back(overElse);
}

void AssemblerHw::AsmEmitLoopStart(int loopId, bool repeat) {
    state_->loopStarts.push_back(
        &AppendCf(Op::CfLoopStart)->set(cf::kLoopId, loopId).set(cf::kLoopRepeat, repeat));
    state_->loopBodies.push_back(cfCount());
}

// Inside a predicated region the loop may end early, once no lane executes its body any more.
void AssemblerHw::AsmEmitLoopEnd(int loopId) {
    const int depth = predicateModes_.size();
    AppendCf(Op::CfLoopEnd)
        ->set(cf::kTarget, state_->loopBodies.pop())
        .set(cf::kLoopId, loopId)
        .set(cf::kLoopPredicateBreak, depth >= 2)
        .set(cf::kCondition, depth == 2 && currentMode() != PredicateMode::IfTrue);
    state_->loopStarts.pop()->set(cf::kLoopSkipTarget, cfCount());
}

void AssemblerHw::AsmEmitCall(int targetByteOffset) {
    AppendCf(Op::CfCall)->set(cf::kTarget, targetByteOffset / kCfBytes).set(cf::kForced, true);
}

void AssemblerHw::AsmEmitReturn() { AppendCf(Op::CfReturn); }

// Appends an empty EXEC_END, and lets each exec that can only be followed by it end the program
// itself. It goes again when nothing leads to it any more.
void AssemblerHw::AssemblerFinishExecs() {
    const int last = cfCount();
    AssemblerEmitExec(0, 0, 0);
    MakeEndForm(&cfBegin_[last]);

    bool followsEnd = true;
    bool keep = false;
    for (int i = last - 1; i >= 0; --i) {
        CfInstruction* word = &cfBegin_[i];
        const CfOp op = word->op();
        if (followsEnd && IsUnterminatedExec(op)) MakeEndForm(word);
        keep |= op == CfOp::Jump || op == CfOp::LoopStart;
        followsEnd = (microcode::ends_program(op) && word->get(cf::kExecCount) == 0) ||
                     (op == CfOp::Jump && word->get(cf::kForced) &&
                      static_cast<int>(word->get(cf::kTarget)) == last);
    }
    if (!keep && last > 0 && cfBegin_[last - 1].op() == CfOp::ExecEnd) --cfCursor_;
}

void AssemblerHw::AsmFinish() {
    if (cfCount() % kCfPerUnit != 0) AppendCf(Op::None);
    int clauses = 0;
    for (CfInstruction& word : controlFlow()) {
        if (!microcode::is_exec(word.op())) continue;
        word.set(cf::kExecAddress, word.get(cf::kExecAddress) + cfCount() / kCfPerUnit);
        ++clauses;
    }

    const int registers = RegPoolCountUsedInClass(state_->cfg, kTempClass);
    const int aluCount = instCount() - fetchCount_;
    ProgramCounts& counts = CompilerStageInfo(compiler_)->counts;
    counts.instructions = instCount() + cfCount();
    counts.registers = registers;
    counts.maxLoopDepth = maxLoopDepth_;
    counts.alu = aluCount;
    counts.fetches = fetchCount_;
    counts.controlFlow = cfCount();
    auto& counters = state_->counters;
    counters[EmitState::kWords] = instCount();
    counters[EmitState::kAluWords] = aluCount;
    counters[EmitState::kFetches] = fetchCount_;
    counters[EmitState::kControlFlow] = cfCount();
    counters[EmitState::kClauses] = clauses;
    counters[EmitState::kRegisters] = registers;
    counters[EmitState::kLoopDepth] = maxLoopDepth_;
}

void AssemblerHw::AsmWriteOutput(int* lengthDwords, int stageIndex) {
    if (AsmIsTooLong()) CompilerAbort(compiler_, Status::ProgramTooLong);
    const int bytes = AsmSizeInBytes();
    *lengthDwords = bytes / kUnitBytes * microcode::kUnitDwords;
    const std::span image(
        static_cast<std::uint32_t*>(CompilerTargetQuery(compiler_, bytes, stageIndex)),
        *lengthDwords);

    std::ranges::fill(image, 0);
    for (int i = 0; i < cfCount(); ++i) microcode::store_cf(image, i, cfBegin_[i]);
    auto next = image.begin() + cfCount() / kCfPerUnit * microcode::kUnitDwords;
    for (const MicrocodeWord& word : std::span(instBegin_, instCursor_)) {
        next = std::ranges::copy(word.words, next).out;
    }

    if (!ProgramIsVertexLike(state_->cfg)) return;
    d3dm_program_output* output = CompilerStageInfo(compiler_);
    for (std::uint32_t i = 0; i < output->vertexFetchCount; ++i) {
        output->vertexFetches[i].byteOffset += cfCount() * kCfBytes;
    }
}

}  // namespace k17::sc
