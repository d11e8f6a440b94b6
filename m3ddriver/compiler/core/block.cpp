// Construction, cloning and emission dispatch of the block kinds, and instruction placement.
#include "core/block.h"

#include "backend/emit/assembler.h"
#include "core/ir.h"
#include "model/target.h"

namespace k17::sc {
namespace {

constexpr int kBlockIdStep = 1024;
// The bounds of a copied loop, until its maker sets them.
constexpr std::int32_t kUnknownBound = 0x7ffffffe;

int AllocateBlockId(Cfg* cfg) {
    BitVector*& ids = cfg->blockIdBits;
    int id = BitVectorFindFreeRun(ids, 1);
    if (id < 0) {
        id = ids->bitCount;
        if (!BitVectorGrow(ids, 1)) {
            ids = BitVectorEnlarged(ids, id + kBlockIdStep, cfg->compiler->irArena());
        }
    }
    ids->set(id);
    return id;
}

template <typename Kind>
Kind* CloneOf(const Kind& block) {
    return ArenaNew<Kind>(block.compiler->irArena(), block);
}

template <typename Kind>
Kind* CloneOfLoopPart(const Kind& block) {
    Kind* clone = CloneOf(block);
    clone->flags.set(BlockFlag::LoopCopy);
    return clone;
}

template <typename Header, typename Footer>
IfHeaderBlock* NewIf(IrInstruction* condInst, IfHeaderBlock* ifData, Block* thenBlock,
                     Compiler* compiler) {
    IfHeaderBlock* header = BlockNew<Header>(compiler);
    header->condInst = condInst;
    header->ifData = ifData;
    header->thenBlock = thenBlock ? thenBlock : BlockNew(compiler);
    BlockAddEdge(header, header->thenBlock);
    BlockAppendInst(header, condInst);
    header->footer = BlockNew<Footer>(compiler, header);
    return header;
}

// All loops without a count of their own share one constant, whose count is -1.
VReg* EndlessLoopConstant(Compiler* compiler) {
    if (compiler->loopConstantSlot < 0) {
        compiler->loopConstantSlot = compiler->target->TargetAllocConstant(
            RegKind::KI, kLoopConstantComponents, -1, false, compiler);
    }
    VReg* constant = GetVReg(compiler->cfg->regTable, RegKind::KI, compiler->loopConstantSlot);
    LiteralRecord& literal = constant->FirstDef()->classData.literal;
    literal.components[kX] = {LiteralTag::Integer, ~0u};
    literal.setKnown(kX, true);
    return constant;
}

bool SerialisesFirst(const Block* block) { return block->flags.has(BlockFlag::SerialiseFirst); }

}  // namespace

Block::Block(Compiler* owner) : compiler(owner) { Construct(owner->cfg); }

Block::Block(const Block& from)
    : ListItem(),
      flags(from.flags),
      compiler(from.compiler),
      cfg(from.cfg),
      loopDepth(from.loopDepth),
      orderIndex(from.orderIndex),
      subrEntry(from.subrEntry),
      callContext(from.callContext),
      nestLevel(from.nestLevel) {
    Construct(cfg ? cfg : compiler->cfg);
}

void Block::Construct(Cfg* owner) {
    Arena* arena = compiler->irArena();
    number = compiler->blockCounter++;
    ArenaArrayInit(&definedRegs, arena);
    ArenaArrayInit(&currentDefs, arena);
    ArenaArrayInit(&extraList, arena);
    for (auto* list : {&domFrontier, &domChildren, &succs, &preds}) ArenaArrayInit(list, arena);

    beginInst = InstCreate(Op::BlockBegin, compiler);
    endInst = InstCreate(Op::BlockEnd, compiler);
    for (IrInstruction* marker : {beginInst, endInst}) {
        ListAppend(&insts, marker);
        marker->block = this;
    }
    idBit = AllocateBlockId(owner);
}

Block::~Block() { ListDeleteAll(&insts); }

LoopHeaderBlock::LoopHeaderBlock(const LoopHeaderBlock& from)
    : Block(from),
      loopLink(from.loopLink),
      isRep(from.isRep),
      loopLink2(from.loopLink2),
      loopFlagA(from.loopFlagA),
      loopFlagB(from.loopFlagB),
      predicated(from.predicated),
      usesKiConst(from.usesKiConst),
      start(kUnknownBound),
      step(kUnknownBound) {}

IfHeaderBlock::IfHeaderBlock(const IfHeaderBlock& from)
    : Block(from), ifFlagA(from.ifFlagA), ifFlagB(from.ifFlagB), ifWord(from.ifWord) {}

Block* Block::Clone() const { return CloneOf(*this); }
Block* LoopHeaderBlock::Clone() const { return CloneOfLoopPart(*this); }
Block* LoopFooterBlock::Clone() const { return CloneOfLoopPart(*this); }
Block* PostLoopFooterBlock::Clone() const { return CloneOfLoopPart(*this); }
Block* IfHeaderBlock::Clone() const { return CloneOf(*this); }
Block* ShortIfHeaderBlock::Clone() const { return CloneOf(*this); }
Block* IfFooterBlock::Clone() const { return CloneOf(*this); }
Block* ShortIfFooterBlock::Clone() const { return CloneOf(*this); }
Block* JumpTableBlock::Clone() const { return CloneOf(*this); }
Block* JumpTableFooterBlock::Clone() const { return CloneOf(*this); }
Block* BreakBlock::Clone() const { return CloneOf(*this); }
Block* ContinueBlock::Clone() const { return CloneOf(*this); }
Block* BarrierBlock::Clone() const { return CloneOf(*this); }
Block* CallBlock::Clone() const { return CloneOf(*this); }
Block* InlineFuncEndBlock::Clone() const { return CloneOf(*this); }

void Block::Visit(EmitState* state, int) {
    state->assembler->AssemblerBuildClauses(this, SerialisesFirst(this));
}
void ShortIfFooterBlock::Visit(EmitState* state, int) {
    VisitorCall(state, this, SerialisesFirst(this));
}
void LoopHeaderBlock::Visit(EmitState* state, int) { state->assembler->AsmLoopHeader(this); }
void LoopFooterBlock::Visit(EmitState* state, int) { state->assembler->AsmLoopFooter(this); }
void PostLoopFooterBlock::Visit(EmitState* state, int) {
    state->assembler->AsmPostLoopFooter(this);
}
void IfHeaderBlock::Visit(EmitState* state, int) { state->assembler->AsmIfHeader(this); }
void ShortIfHeaderBlock::Visit(EmitState* state, int) { state->assembler->AsmShortIfHeader(this); }
void IfFooterBlock::Visit(EmitState* state, int) { state->assembler->AsmIfFooter(this); }
void JumpTableBlock::Visit(EmitState* state, int) { state->assembler->AsmJumpTable(this); }
void JumpTableFooterBlock::Visit(EmitState* state, int) {
    state->assembler->AsmJumpTableFooter(this);
}
void BreakBlock::Visit(EmitState* state, int) { state->assembler->AsmBreak(this); }
void ContinueBlock::Visit(EmitState* state, int) { state->assembler->AsmContinue(this); }
void BarrierBlock::Visit(EmitState* state, int) { state->assembler->AsmBarrier(this); }
void CallBlock::Visit(EmitState* state, int) { state->assembler->AsmCallBlock(this); }
void SubrEntryBlock::Visit(EmitState* state, int) { state->assembler->AsmSubroutineEntry(this); }
void SubrExitBlock::Visit(EmitState* state, int) { state->assembler->AsmSubroutineExit(this); }

bool BlockVisitCondJump(IfHeaderBlock* header, EmitState* state, bool* isContinue) {
    return state->assembler->AsmIfBreak(header, *isContinue);
}

void EntryBlock::AddDeclaration(IrInstruction* inst) {
    BlockInsertAfter(this, declMark, inst);
    if (inst->srcCount == 0 && InstIsKind31To34Or45(inst)) declMark = inst;
}

LoopHeaderBlock* LoopBlocksCtor(int constRegNumber, LoopHeaderBlock* parentLoop, bool usesKiConst,
                                Compiler* compiler) {
    auto* header = BlockNew<LoopHeaderBlock>(compiler);
    header->usesKiConst = usesKiConst;
    header->parentLoop = parentLoop;
    header->footer = BlockNew<LoopFooterBlock>(compiler, header);
    header->postFooter = BlockNew<PostLoopFooterBlock>(compiler, header);

    Cfg* cfg = compiler->cfg;
    VReg* counter = GetVReg(cfg->regTable, RegKind::LOOP, 0);
    header->setupInst = usesKiConst
                            ? InstBuildUnary(Op::LoopSetup, counter, WriteMask::All(),
                                             EndlessLoopConstant(compiler), Swizzle::Splat(kX), cfg)
                            : InstBuildUnary(Op::LoopCounter, counter, WriteMask::All(),
                                             GetVReg(cfg->regTable, RegKind::I, constRegNumber),
                                             Swizzle::Identity(), cfg);
    BlockAppendInst(header, header->setupInst);
    return header;
}

IfHeaderBlock* IfHeaderBlockCtor(IrInstruction* condInst, IfHeaderBlock* ifData, Block* thenBlock,
                                 Compiler* compiler) {
    return NewIf<IfHeaderBlock, IfFooterBlock>(condInst, ifData, thenBlock, compiler);
}

IfHeaderBlock* IfHeaderSBlockCtor(IrInstruction* condInst, IfHeaderBlock* ifData,
                                  Compiler* compiler) {
    return NewIf<ShortIfHeaderBlock, ShortIfFooterBlock>(condInst, ifData, nullptr, compiler);
}

JumpTableBlock* JumpTableBlockCtor(IrInstruction* jumpInst, Compiler* compiler) {
    auto* block = BlockNew<JumpTableBlock>(compiler);
    block->jumpInst = jumpInst;
    BlockAppendInst(block, jumpInst);
    return block;
}

AnyBlock* AnyBlockCtor(Compiler* compiler) { return BlockNew<AnyBlock>(compiler); }

BreakBlock* BreakBlockCtor(LoopHeaderBlock* loop, int loopData, Compiler* compiler) {
    return BlockNew<BreakBlock>(compiler, loop, loopData);
}

ContinueBlock* ContinueBlockCtor(LoopHeaderBlock* loop, int loopData, Compiler* compiler) {
    return BlockNew<ContinueBlock>(compiler, loop, loopData);
}

BarrierBlock* BarrierBlockCtor(IrInstruction* barrierInst, Compiler* compiler) {
    auto* block = BlockNew<BarrierBlock>(compiler);
    block->SetBarrierInst(barrierInst);
    BlockAppendInst(block, barrierInst);
    return block;
}

void BlockInsertAfter(Block* block, IrInstruction* where, IrInstruction* inst) {
    ListLinkAfter(inst, where);
    inst->block = block;
}

void BlockInsertBefore(Block* block, IrInstruction* where, IrInstruction* inst) {
    ListLinkBefore(inst, where);
    inst->block = block;
}

void BlockAppendInst(Block* block, IrInstruction* inst) {
    BlockInsertBefore(block, block->endInst, inst);
}

void BlockPrependInst(Block* block, IrInstruction* inst) {
    BlockInsertAfter(block, block->beginInst, inst);
}

void BlockInsertAfterPhis(Block* block, IrInstruction* inst) {
    BlockInsertBefore(block, BlockFirstNonPhi(block), inst);
}

IrInstruction* BlockFirstNonPhi(const Block* block) {
    IrInstruction* inst = block->beginInst->Next();
    while (inst->is(Op::Phi)) inst = inst->Next();
    return inst;
}

}  // namespace k17::sc
