// Structured control flow becomes blocks and edges. Constructs that do not nest abort the compile.
#include "core/block_graph.h"
#include "frontend/code_maps.h"
#include "frontend/translator.h"
#include "model/target.h"

namespace k17::sc {
namespace {

using il::Opcode;

// The branch kind of an Op::IfRegister that takes the THEN part for a true boolean.
constexpr int kBranchWhenSet = 1;

bool IsJump(const Block* block) { return block->IsBreak() || block->IsContinue(); }

template <typename T>
T Innermost(const PtrArray<T>& stack) {
    return stack.empty() ? nullptr : stack.back();
}

// Puts a block into the list behind the anchor, which it then is.
Block* Place(Translator& t, Block* block) {
    block->loopDepth = t.loops.size();
    CfgInsertBlockAfter(t.cfg, t.anchor, block);
    return t.anchor = block;
}

// The same, for a block that the anchor leads to.
Block* Follow(Translator& t, Block* block) {
    BlockAddEdge(t.anchor, block);
    return Place(t, block);
}

void ContinueInNewBlock(Translator& t) { t.current = Follow(t, BlockNew(t.compiler)); }

void RequireNoOpenConstruct(const Translator& t) { t.Require(t.ifs.empty() && t.loops.empty()); }

// ---- IF ----

void NoteFlowInsideIf(Translator& t) {
    if (!t.ifs.empty()) t.ifs.back()->ifFlagA = false;
}

void PushIf(Translator& t, IfHeaderBlock* header) {
    BlockSetLoopDepth(header, t.loops.size());
    CfgRegisterInst(t.cfg, header->condInst);
    if (!t.ifs.empty()) header->ifFlagB = false;
    t.ifs.push_back(header);
    if (!t.loops.empty()) ++t.loops.back()->openIfCount();
}

IfHeaderBlock* RelationHeader(Translator& t, Swizzle select) {
    const unsigned relation = il::instruction::kRelation.get(t.token());
    t.Require(relation <= static_cast<unsigned>(il::Relation::Less));
    const auto side = [&](int index) {
        return IlRegisterRef{IlRegisterNumber(t.source(index), t.compiler),
                             static_cast<int>(il::TypeOf(*t.source(index)))};
    };
    IrInstruction* condition = t.compiler->target->TargetBuildCondition(
        static_cast<int>(relation), side(0), side(1), select, t.reader, t.current, t.compiler);
    return IfHeaderBlockCtor(condition, Innermost(t.ifs), nullptr, t.compiler);
}

IfHeaderBlock* BooleanHeader(Translator& t) {
    t.Require(il::TypeOf(*t.source(0)) == il::RegisterType::BoolConstant);
    IrInstruction* condition =
        BuildInst(t.cfg, Op::IfRegister, {}, {RegisterOf(t.cfg, t.source(0))});
    condition->classData.auxWord = kBranchWhenSet;
    return IfHeaderSBlockCtor(condition, Innermost(t.ifs), t.compiler);
}

// The innermost construct, which has to be an IF.
IfHeaderBlock* OpenIf(const Translator& t) {
    t.Require(!t.ifs.empty() && (t.loops.empty() || t.loops.back()->openIfCount() > 0));
    return t.ifs.back();
}

void BeginElsePart(Translator& t, IfHeaderBlock* header) {
    header->elseBlock = BlockNew(t.compiler);
    BlockAddEdge(header, header->elseBlock);
    t.current = Place(t, header->elseBlock);
}

// ---- Subroutines ----

SubrEntryBlock* SubroutineOf(Translator& t, il::Token label) {
    SubrEntryBlock* entry = HashMapFind(&t.labels, label);
    if (entry) return entry;
    entry = BlockNew<SubrEntryBlock>(t.compiler, static_cast<int>(label));
    HashMapInsert(&t.labels, label, entry);
    t.cfg->subroutines.push_back(entry);
    return entry;
}

}  // namespace

void BeginProgramBody(Translator& t) {
    t.anchor = t.cfg->entryBlock;
    ContinueInNewBlock(t);
}

void EndProgramBody(Translator& t) {
    RequireNoOpenConstruct(t);
    for (const SubrEntryBlock* entry : t.cfg->subroutines) t.Require(entry->exitBlock != nullptr);
    if (t.cfg->subroutines.empty()) BlockAddEdge(t.current, t.cfg->exitBlock);
}

// The reader ends its dead code at the end of any IF, even of one that it decided itself and that
// never arrives here; and it hands on what follows a return.
bool SkipUnreachable(Translator& t) {
    if (!t.bodyEnded && !IsJump(t.current) && BlockHasPreds(t.current)) return false;
    switch (t.opcode()) {
    case Opcode::If:
    case Opcode::IfBool:
    case Opcode::IfZero:
    case Opcode::IfNonZero:
    case Opcode::Loop:
    case Opcode::While:
        ++t.unreachableNesting;
        return true;
    case Opcode::Else:
        return t.unreachableNesting > 0;
    case Opcode::EndIf:
    case Opcode::EndLoop:
        if (t.unreachableNesting == 0) return false;
        --t.unreachableNesting;
        return true;
    case Opcode::Label:
        t.Require(t.unreachableNesting == 0);
        return false;
    default:
        return true;
    }
}

void TranslateIf(Translator& t, MacroIf kind, Swizzle select) {
    NoteFlowInsideIf(t);
    IfHeaderBlock* header = kind == MacroIf::Boolean ? BooleanHeader(t) : RelationHeader(t, select);
    PushIf(t, header);
    Follow(t, header);
    t.current = Place(t, header->thenBlock);
}

IfHeaderBlock* OpenIfBlock(Translator& t, IrInstruction* condition) {
    IfHeaderBlock* header = IfHeaderBlockCtor(condition, Innermost(t.ifs), nullptr, t.compiler);
    PendingOperand firstComponent{.select = Swizzle::Splat(kX), .maskOverridesModes = true};
    TranslateOperandByLayout(t.cfg, MacroWord::Src0, 1, t.reader, condition, &firstComponent,
                             header);
    PushIf(t, header);
    return header;
}

void TranslateElse(Translator& t) {
    IfHeaderBlock* header = OpenIf(t);
    t.Require(header->elseBlock == nullptr);
    BeginElsePart(t, header);
}

void TranslateEndIf(Translator& t) {
    IfHeaderBlock* header = OpenIf(t);
    if (!header->elseBlock) BeginElsePart(t, header);
    Block* join = Place(t, header->footer);
    for (Block* last : {RegionFirstExit(header), RegionLastExit(header)}) {
        if (!IsJump(last)) BlockAddEdge(last, join);
    }
    t.current = Place(t, BlockNew(t.compiler));
    if (BlockHasPreds(join)) BlockAddEdge(join, t.current);

    IlPtrArrayPop(&t.ifs);
    if (!t.loops.empty()) --t.loops.back()->openIfCount();
}

void TranslateLoop(Translator& t) {
    const bool counted = t.opcode() == Opcode::While;
    const int constant = counted ? 0 : static_cast<int>(il::reg::kNumber.get(*t.source(0)));
    t.Require(constant <= INT16_MAX);
    LoopHeaderBlock* header = LoopBlocksCtor(constant, Innermost(t.loops), counted, t.compiler);
    header->isRep = il::instruction::kRepeat.test(t.token());
    CfgRegisterInst(t.cfg, header->setupInst);
    Follow(t, header);
    t.loops.push_back(header);
    ContinueInNewBlock(t);
    header->firstSerial = t.compiler->instSerial;
}

// The loop is left from its header, through a block of its own that can take the copies of phis.
void TranslateEndLoop(Translator& t) {
    t.Require(!t.loops.empty() && t.loops.back()->openIfCount() == 0);
    LoopHeaderBlock* header = t.loops.back();
    if (!IsJump(t.anchor) && BlockHasPreds(t.anchor)) BlockAddEdge(t.anchor, header->footer);
    Place(t, header->footer);
    if (BlockHasPreds(header->footer)) BlockAddEdge(header->footer, header);

    IlPtrArrayPop(&t.loops);
    BlockAddEdge(header, Place(t, BlockNew(t.compiler)));
    Follow(t, header->postFooter);
    ContinueInNewBlock(t);
}

void TranslateBreak(Translator& t) {
    LoopHeaderBlock* loop = Innermost(t.loops);
    if (!loop) return;
    t.current = Follow(t, BreakBlockCtor(loop, loop->openIfCount(), t.compiler));
    BlockAddEdge(t.current, loop->postFooter);
    ++loop->breakCount();
}

void TranslateContinue(Translator& t) {
    LoopHeaderBlock* loop = Innermost(t.loops);
    if (!loop) return;
    t.current = Follow(t, ContinueBlockCtor(loop, loop->openIfCount(), t.compiler));
    BlockAddEdge(t.current, loop->footer);
    loop->loopFlagA = true;
}

void TranslateCall(Translator& t) {
    const il::Token label = t.reader->trailing();
    auto* call = BlockNew<CallBlock>(t.compiler, static_cast<int>(label));
    Follow(t, call);
    NoteFlowInsideIf(t);
    call->callee = SubroutineOf(t, label);
    call->callee->callers.push_back(call);
    ContinueInNewBlock(t);
}

void TranslateLabel(Translator& t) {
    t.Require(t.bodyEnded);
    t.subroutine = SubroutineOf(t, t.reader->trailing());
    t.Require(t.subroutine->exitBlock == nullptr);
    t.bodyEnded = false;
    Follow(t, t.subroutine);
    ContinueInNewBlock(t);
}

void TranslateEndSubroutine(Translator& t) {
    if (!t.subroutine) return TranslateEndMain(t);
    RequireNoOpenConstruct(t);
    t.subroutine->exitBlock = BlockNew<SubrExitBlock>(t.compiler, t.subroutine);
    t.current = Follow(t, t.subroutine->exitBlock);
    t.bodyEnded = true;
}

// Subroutines come to lie behind the exit block, with an edge from it.
void TranslateEndMain(Translator& t) {
    RequireNoOpenConstruct(t);
    t.Require(t.subroutine == nullptr);
    BlockAddEdge(t.current, t.cfg->exitBlock);
    t.anchor = t.cfg->exitBlock;
    t.bodyEnded = true;
}

void TranslateReturnMarker(Translator& t) {
    RequireExtendedIl(t.cfg);
    const bool returns = t.opcode() == Opcode::Return;
    IrInstruction* marker = t.emitter()(returns ? Op::ReturnA : Op::ReturnB, {}, {});
    if (returns && t.reader->trailingCount > 0)
        marker->classData.auxWord = static_cast<int>(t.reader->trailing());
    t.cfg->returnInsts.push_back(marker);
}

void TranslateEmit(Translator& t, Op op) {
    if (op == Op::None) CompilerAbort(t.compiler, Status::UnsupportedOpcode);
    Flags<CfgFlag>& flags = t.cfg->flags;
    ++t.emitNumber;
    if (t.loops.empty()) {
        flags.clear(CfgFlag::FirstEmitInLoop);
    } else {
        flags.set(CfgFlag::EmitInLoop);
        if (t.emitNumber == 1) flags.set(CfgFlag::FirstEmitInLoop);
    }
    if (!t.ifs.empty()) flags.set(CfgFlag::EmitInIf);

    constexpr Reg kStream(RegKind::MEM, 0);
    t.emitter()(op, kStream.Only(kX), {kStream[kX]});
    if (flags.has(CfgFlag::EmitEndsBlock)) ContinueInNewBlock(t);
}

}  // namespace k17::sc
