// Lowers IFs, loops and calls. All lanes run the same instructions, so whatever depends on a value
// becomes predication: each lane has a counter, and executes while that is 0. A skipped IF adds 1
// to it until its footer; CONTINUE and BREAK set it to values that no nesting reaches.
#include <algorithm>

#include "backend/backend.h"
#include "backend/emit/assembler_hw.h"
#include "backend/emit/emit_support.h"
#include "model/opcode_info.h"

namespace k17::sc {
namespace {

// The footers of the IFs around a jump take a little off these.
constexpr float kContinued = 10000.0f;
constexpr float kBroken = 20000.0f;

// The predicate register's x, y and z keep the counters of the outermost saved levels.
constexpr int kSavesInPredicateRegister = 3;
constexpr int kMaxSavedPredicates = kSavesInPredicateRegister + kComponents;

// A comparison with zero, as the hardware has them.
struct ZeroTest {
    IrOperand value;
    CompareKind kind;

    template <typename... Ops>
    Op choose(Ops... byKind) const {
        return std::array{byKind...}[static_cast<std::size_t>(kind)];
    }
};

// Takes the condition out of its header.
ZeroTest TakeCondition(IfHeaderBlock* header, Compiler* compiler) {
    IrInstruction* condition = header->condInst;
    ZeroTest test{condition->operand(1), condition->compareKind()};
    if (!condition->is(Op::IfZeroTest) || test.kind > CompareKind::LessEqual) {
        CompilerAbort(compiler, Status::BadProgram);
    }
    test.value.select = Swizzle::Splat(SelectedComponent(test.value, kW));
    if (IsOneOf(test.kind, CompareKind::Less, CompareKind::LessEqual)) {
        test.value.mods.toggle(Modifier::Negate);
        test.kind =
            test.kind == CompareKind::Less ? CompareKind::Greater : CompareKind::GreaterEqual;
    }
    InstRemove(condition, false, compiler);
    return test;
}

bool IsZeroOrOne(const IrOperand& value) {
    return value.def->info->IsFloatSetCompare() &&
           DestWritesComponent(value.def, value.select[kX]) && !value.mods.has(Modifier::Negate);
}

IrOperand ChannelW(IrInstruction* value) { return {.def = value, .select = Swizzle::Splat(kW)}; }

bool NeedsPredicate(const LoopHeaderBlock* loop) {
    return loop->breakCount() > 0 || loop->predicated;
}

}  // namespace

IrInstruction* AssemblerHw::AsmPredicateScratch() {
    if (!predicateScratch_) {
        predicateScratch_ = InstCreate(Op::PredicateScratch, compiler_);
        SetScratchDest(predicateScratch_, RegPoolTakeRegister(state_->cfg, kTempClass),
                       state_->cfg);
    }
    return predicateScratch_;
}

int AssemblerHw::AsmScalarScratch() {
    if (scalarScratch_ < 0) scalarScratch_ = RegPoolTakeRegister(state_->cfg, kTempClass);
    return scalarScratch_;
}

// Writes the counter, and reads `source`'s w if given. What changes the counter of a lane that is
// turned off must not be predicated.
IrInstruction* AssemblerHw::NewPredicateInst(Op op, IrInstruction* source, bool predicated) {
    IrInstruction* inst = InstCreate(op, compiler_);
    CopyDestRegister(inst, AsmPredicateScratch());
    inst->dest().mask = WriteMask::Only(kW);
    if (source) inst->operand(1) = ChannelW(source);
    inst->predicateMode = currentMode();
    inst->flags0.assign(InstFlag::Unpredicated, !predicated);
    return inst;
}

void AssemblerHw::ReadLiteral(IrInstruction* inst, int source, float value) {
    const TypedConstant constant{LiteralTag::Float, std::bit_cast<std::uint32_t>(value)};
    Swizzle positions = Swizzle::Identity();
    IrInstruction* literal = LiteralFindOrCreate1(state_->cfg->regTable, constant, &positions);
    inst->operand(source) = {.def = literal, .select = Swizzle::Splat(positions[kX])};
    RecordConstantDefinition(literal, this, compiler_);
}

// Turns every lane on.
IrInstruction* AssemblerHw::NewPredicateReset() {
    IrInstruction* reset = NewPredicateInst(Op::PredSetE, nullptr, false);
    ReadLiteral(reset, 1, 0.0f);
    return reset;
}

// One word that sets the counter to `scale` where `flag` is 1, and to 0 where it is 0.
void AssemblerHw::AppendScaledRestore(Block* block, IrInstruction* before, const IrOperand& flag,
                                      float scale, bool predicated) {
    IrInstruction* product = NewPredicateInst(Op::Mul, nullptr, predicated);
    product->operand(1) = flag;
    ReadLiteral(product, 2, scale);
    product->flags0.set(InstFlag::GroupedWithNext);
    BlockInsertBefore(block, before, product);

    IrInstruction* restore = NewPredicateInst(Op::PredSetRestore, nullptr, predicated);
    restore->operand(1) = flag;
    restore->dest().mask = WriteMask::None();
    BlockInsertBefore(block, before, restore);
}

void AssemblerHw::EnterBlock(Block* block) {
    BlockSetPredicateModes(block, currentMode());
    maxLoopDepth_ = std::max(maxLoopDepth_, block->loopDepth);
}

// A wait that found no word in the block falls to whatever runs next.
void AssemblerHw::PassOnWait(Block* block) {
    if (!serialiseNext_) return;
    BlockPassOnWait(block);
    serialiseNext_ = false;
}

void AssemblerHw::AsmBlock(Block* block) {
    EnterBlock(block);
    block->Visit(state_, maxLoopDepth_);
    PassOnWait(block);
    if (block->IsExit()) AssemblerFinishExecs();
}

// ---- IF ----

void AssemblerHw::AsmIfHeader(Block* block) {
    auto* header = static_cast<IfHeaderBlock*>(block);
    const ZeroTest test = TakeCondition(header, compiler_);
    IrInstruction* set = nullptr;
    if (inRegion()) {
        const Op op =
            test.choose(Op::PredSetEPush, Op::PredSetNePush, Op::PredSetGtPush, Op::PredSetGePush);
        set = NewPredicateInst(op, AsmPredicateScratch(), false);
        set->operand(2) = test.value;
    } else {
        const Op op = test.choose(Op::PredSetE, Op::PredSetNe, Op::PredSetGt, Op::PredSetGe);
        set = header->modeFlip ? InstCreate(op, compiler_) : NewPredicateInst(op, nullptr, false);
        if (header->modeFlip)
            set->dest() = {.number = 0, .kind = RegKind::R, .mask = WriteMask::None()};
        set->operand(1) = test.value;
    }
    set->flags0.assign(InstFlag::Wait, header->condInst->has(InstFlag::Wait));
    BlockAppendInst(header, set);
    EncodeBlock(header);
    predicateModes_.push_back(PredicateMode::IfTrue);
}

void AssemblerHw::AsmElse(Block* block) {
    auto* header = static_cast<IfHeaderBlock*>(block);
    Block* elseBlock = header->elseBlock;
    if (elseBlock->empty() && BlockSucc(elseBlock, 0) == header->footer) return;
    if (header->IsShortIf()) return AsmElseJump();
    if (header->modeFlip && predicateModes_.size() == 2) {
        predicateModes_.back() = PredicateMode::IfFalse;
    } else {
        BlockPrependInst(elseBlock, NewPredicateInst(Op::PredSetInv, AsmPredicateScratch(), false));
    }
}

void AssemblerHw::AsmIfFooter(Block* block) {
    predicateModes_.pop();
    BlockSetPredicateModes(block, currentMode());
    if (inRegion()) {
        BlockPrependInst(block, NewPredicateInst(Op::PredSetPop, AsmPredicateScratch(), false));
    }
    EncodeBlock(block);
}

// Opens no level: the lanes that take the jump get its counter value at once.
bool AssemblerHw::AsmIfBreak(Block* block, bool isContinue) {
    auto* header = static_cast<IfHeaderBlock*>(block);
    const ZeroTest test = TakeCondition(header, compiler_);
    IrInstruction* lastOwn = header->endInst->Prev();

    IrOperand flag = test.value;
    const auto appendSet = [&](Op op) {
        IrInstruction* set = InstCreate(op, compiler_);
        SetScratchDest(set, AsmScalarScratch(), state_->cfg);
        set->dest().mask = WriteMask::Only(kW);
        set->operand(1) = flag;
        BlockAppendInst(header, set);
        flag = ChannelW(set);
    };
    if (test.kind != CompareKind::NotEqual) {
        appendSet(test.choose(Op::SetES, Op::None, Op::SetGtS, Op::SetGeS));
    } else if (!IsZeroOrOne(flag)) {
        appendSet(Op::SetES);
        appendSet(Op::SetES);
    }
    AppendScaledRestore(header, header->endInst, flag, isContinue ? kContinued : kBroken, true);
    lastOwn->Next()->flags0.assign(InstFlag::Wait, header->condInst->has(InstFlag::Wait));

    for (Block* part : {block, static_cast<Block*>(header->footer)}) {
        EnterBlock(part);
        EncodeBlock(part);
    }
    PassOnWait(header->footer);
    return true;
}

// ---- Loops ----

// A subroutine cannot know which channels its callers have filled, so it takes a register too.
IrInstruction* AssemblerHw::SavePredicate(const Block* header) {
    const int level = savedPredicates_.size();
    if (level == kMaxSavedPredicates) CompilerAbort(compiler_, Status::LoopsTooDeep);
    const bool inSubroutine = header->subrEntry && header->subrEntry->IsSubrEntry();

    IrInstruction* save = NewPredicateInst(Op::Move, AsmPredicateScratch(), false);
    const bool overflows = level >= kSavesInPredicateRegister;
    if (overflows || inSubroutine) {
        SetScratchDest(save, RegPoolTakeRegister(state_->cfg, kTempClass), state_->cfg);
    }
    save->dest().mask = WriteMask::Only(overflows ? level - kSavesInPredicateRegister : level);
    savedPredicates_.push_back(save);
    return save;
}

void AssemblerHw::AsmLoopHeader(Block* block) {
    auto* loop = static_cast<LoopHeaderBlock*>(block);
    if (NeedsPredicate(loop)) {
        BlockAppendInst(loop, inRegion() ? SavePredicate(loop) : NewPredicateReset());
        if (inRegion() && loop->predicated) {
            // Lanes that are off on entry count as broken out, or the footer would turn them on.
            IrInstruction* scale = NewPredicateInst(Op::Mul, AsmPredicateScratch(), false);
            ReadLiteral(scale, 2, kBroken);
            BlockAppendInst(loop, scale);
        }
        predicateModes_.push_back(PredicateMode::IfTrue);
    }
    EncodeBlock(loop);
    AsmEmitLoopStart(BlockLoopConstNumber(loop), loop->isRep);
}

// The lanes that took a CONTINUE come back first, since the footer's copies are theirs too.
void AssemblerHw::AsmLoopFooter(Block* block) {
    const LoopHeaderBlock* loop = static_cast<LoopFooterBlock*>(block)->header;
    const bool someStayOff = loop->breakCount() > 0 || !savedPredicates_.empty();
    if (loop->predicated && someStayOff) {
        IrInstruction* broken = NewPredicateInst(Op::SetGt, AsmPredicateScratch(), false);
        ReadLiteral(broken, 2, kContinued);
        BlockPrependInst(block, broken);
        AppendScaledRestore(block, broken->Next(), ChannelW(broken), kBroken, false);
    } else if (loop->predicated) {
        BlockPrependInst(block, NewPredicateReset());
    }
    EncodeBlock(block);
    RepeatWait();
    AsmEmitLoopEnd(BlockLoopConstNumber(loop));
}

// A wait that found no word before the loop's end is owed where the body starts again too.
void AssemblerHw::RepeatWait() { WaitWhereBegins(state_->loopBodies.back()); }

// A wait owed to code emitted already, from control-flow instruction `index` on. Its first clause
// takes it when it opens that code; anything else, a jump, a call or a loop, gets a word that waits
// here.
void AssemblerHw::WaitWhereBegins(int index) {
    if (!serialiseNext_) return;
    microcode::CfInstruction* first = cfBegin_ + index;
    if (first < cfCursor_ && microcode::is_exec(first->op()) &&
        first->get(microcode::cf::kExecCount) > 0) {
        first->set(microcode::cf::kExecSequence,
                   first->get(microcode::cf::kExecSequence) | microcode::cf::wait_slot_bit(0));
        return;
    }
    EmitWaitingWord();
}

// The word goes after whatever the clause holds already, and waits in its own slot.
void AssemblerHw::EmitWaitingWord() {
    CommitWord();
    if (instCursor_ == instEnd_) CompilerAbort(compiler_, Status::ProgramTooLong);
    *instCursor_ = {microcode::alu::nop()};
    clause_.sequence |= microcode::cf::wait_slot_bit(clause_.words);
    clause_.vectorUsed = true;
    serialiseNext_ = false;
    CloseClause();
}

void AssemblerHw::AsmPostLoopFooter(Block* block) {
    if (NeedsPredicate(static_cast<PostLoopFooterBlock*>(block)->header)) {
        predicateModes_.pop();
        BlockSetPredicateModes(block, currentMode());
        if (!savedPredicates_.empty()) {
            IrInstruction* saved = savedPredicates_.pop();
            IrInstruction* restore = NewPredicateInst(Op::PredSetRestore, saved, false);
            restore->operand(1).select = Swizzle::Splat(MaskFirstWritten(saved->dest().mask));
            BlockPrependInst(block, restore);
        }
    }
    EncodeBlock(block);
}

void AssemblerHw::EncodeLoopExit(Block* block, float predicateValue) {
    IrInstruction* restore = NewPredicateInst(Op::PredSetRestore, nullptr, true);
    ReadLiteral(restore, 1, predicateValue);
    BlockAppendInst(block, restore);
    EncodeBlock(block);
}

void AssemblerHw::AsmBreak(Block* block) { EncodeLoopExit(block, kBroken); }

void AssemblerHw::AsmContinue(Block* block) { EncodeLoopExit(block, kContinued); }

// ---- Subroutines, which always run predicated ----

void AssemblerHw::AsmCallBlock(Block* block) {
    auto* call = static_cast<CallBlock*>(block);
    if (!inRegion()) {
        BlockAppendInst(call, NewPredicateReset());
        // The rest of the program stays predicated, unless a jump or an empty loop can skip the
        // reset.
        if (state_->pendingJumps.empty() && state_->loopStarts.empty()) {
            predicateModes_.push_back(PredicateMode::IfTrue);
        }
    }
    EncodeBlock(call);
    // A wait that found no word before the call is owed to the subroutine as well, which may have
    // been emitted already when another subroutine calls it.
    if (call->callee && call->calleeOffset >= 0) {
        // Its first word then waits, before anything that runs after the call.
        WaitWhereBegins(call->calleeOffset / microcode::kCfBytes);
        serialiseNext_ = false;
    } else if (serialiseNext_ && call->callee) {
        call->callee->flags.set(BlockFlag::SerialiseFirst);
    }
    call->callOffset = cfCount() * microcode::kCfBytes;
    AsmEmitCall(std::max(call->calleeOffset, 0));
}

void AssemblerHw::AsmSubroutineEntry(Block* block) {
    for (CallBlock* call : static_cast<SubrEntryBlock*>(block)->callers) {
        call->calleeOffset = cfCount() * microcode::kCfBytes;
        if (call->callOffset < 0) continue;
        cfBegin_[call->callOffset / microcode::kCfBytes].set(microcode::cf::kTarget, cfCount());
    }
    predicateModes_.push_back(PredicateMode::IfTrue);
    BlockSetPredicateModes(block, currentMode());
    EncodeBlock(block);
}

// The callers go on where they were emitted, mostly before the subroutine, so a wait still owed
// at its end is paid before it returns.
void AssemblerHw::AsmSubroutineExit(Block* block) {
    EncodeBlock(block);
    if (serialiseNext_) EmitWaitingWord();
    predicateModes_.pop();
    AsmEmitReturn();
}

}  // namespace k17::sc
