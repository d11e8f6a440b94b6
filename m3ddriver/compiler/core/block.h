// Blocks of the control-flow graph. The plain class is a basic block; the others mark the
// structured control flow that code emission turns into loops, jumps and predication.
#pragma once

#include <array>
#include <cstdint>

#include "core/bit_vector.h"
#include "core/compiler.h"
#include "core/instruction.h"

namespace k17::sc {

struct EmitState;
struct InlineFuncEndBlock;

enum class BlockFlag : std::uint32_t {
    // The export allocation must not move above a block with one of these three.
    FeedsPosition = 0x1,
    ExportsToMemory = 0x2,
    AllocationFence = 0x4,
    AfterAllocation = 0x8,  // Its instructions may write exports.
    LoopCopy = 0x20,
    RegionMark = 0x2000,
    SerialiseFirst = 0x4000,
    FeedsBarrier = 0x8000,
    NeedsBarrier = 0x20000,
};

inline constexpr std::int32_t kNoDfsNumber = INT32_MAX;

struct Block : ListItem<Block> {
    explicit Block(Compiler* compiler);
    // A copy starts without instructions and edges.
    Block(const Block& from);
    Block& operator=(const Block&) = delete;
    ~Block() override;

    virtual Block* Clone() const;
    virtual void AddDeclaration(IrInstruction*) {}
    virtual InlineFuncEndBlock* AsInlineFuncEnd() { return nullptr; }
    virtual bool IsAny() const { return false; }
    virtual bool IsMirror() const { return false; }
    virtual bool IsEntry() const { return false; }
    virtual bool IsExit() const { return false; }
    virtual bool IsIfHeader() const { return false; }
    virtual bool IsIfFooter() const { return false; }
    virtual bool IsJumpTable() const { return false; }
    virtual bool IsJumpTableFooter() const { return false; }
    virtual bool IsLoopHeader() const { return false; }
    virtual bool IsLoopFooter() const { return false; }
    virtual bool IsPostLoopFooter() const { return false; }
    virtual bool IsBreak() const { return false; }
    virtual bool IsContinue() const { return false; }
    virtual bool IsBarrier() const { return false; }
    virtual bool IsShortIf() const { return false; }
    virtual bool IsCallBlock() const { return false; }
    virtual bool IsSubrEntry() const { return false; }
    virtual bool IsSubrExit() const { return false; }
    virtual bool IsInlineFuncEnd() const { return false; }
    // Hands the block to the assembler's operation for its kind.
    virtual void Visit(EmitState* state, int maxDepth);
    virtual bool Verify() const { return true; }
    virtual const char* KindName() const { return "SIMPLE"; }

    // Holds nothing but its two markers.
    bool empty() const { return beginInst->next == endInst; }

    InstList insts;  // From `beginInst` to `endInst`.
    Flags<BlockFlag> flags;
    Compiler* compiler;
    Cfg* cfg = nullptr;  // Set when the block joins the block list.
    std::int32_t number = 0;
    std::int32_t idBit = 0;
    std::int32_t loopDepth = 0;
    std::int32_t domDepth = 0;
    std::int32_t orderIndex = -1;
    Block* subrEntry = nullptr;     // The entry of the main program or subroutine that holds it.
    std::int32_t callContext = -1;  // Which of that entry's callers SSA renaming came through.
    PtrArray<VReg*> definedRegs;
    PtrArray<IrInstruction*> currentDefs;  // Parallel to `definedRegs`.
    PtrArray<VReg*> extraList;             // Of a subroutine entry: the registers it takes in.
    IrInstruction* beginInst = nullptr;
    IrInstruction* endInst = nullptr;
    PtrArray<Block*> succs;
    PtrArray<Block*> preds;  // A phi has one source for each, in this order.
    std::int32_t dfsNumber = kNoDfsNumber;
    std::int32_t savedDfsNumber = kNoDfsNumber;
    Block* idom = nullptr;
    PtrArray<Block*> domChildren;
    PtrArray<Block*> domFrontier;
    bool frontEndFlag = false;

    // Three bit vectors that one pass at a time fills, reads and frees again; each pass reaches
    // them only through the accessors below, named for what it keeps there.
    //
    //   field     scheduler preparation              register assignment's liveness
    //   liveSet1  usedIn: hardware registers that    liveIn: value components live on entry; the
    //             this block or a later one reads    mirror step adds the values of its ANY block's
    //                                                partner lists to a MIRROR block's
    //   liveSet2  liveOut: hardware registers that   liveOut: value components live on exit, which
    //             a later block reads                interference and coalescing read
    //   liveSet3  not used                           liveDef: value components the block writes; a
    //                                                SUBR_ENTRY gathers its subroutine's, and the
    //                                                mirror step adds the ANY block's own partners
    //                                                to the block after the region
    //
    // The scheduler's sets hold one bit for each register of the temporary file, the liveness'
    // one bit for each component of each graph node (4 * node + component).
    BitVector* liveSet1 = nullptr;
    BitVector* liveSet2 = nullptr;
    BitVector* liveSet3 = nullptr;

    BitVector*& usedIn() { return liveSet1; }
    BitVector* usedIn() const { return liveSet1; }
    BitVector*& liveIn() { return liveSet1; }
    BitVector* liveIn() const { return liveSet1; }
    BitVector*& liveOut() { return liveSet2; }
    BitVector* liveOut() const { return liveSet2; }
    BitVector*& liveDef() { return liveSet3; }
    BitVector* liveDef() const { return liveSet3; }

    std::int32_t nestLevel = 0;    // 0 to 24; see CfgBlockLevels.
    std::int32_t visitStamp = -1;  // Compared with Cfg::stamp.
    std::int32_t visited = 0;

private:
    void Construct(Cfg* owner);
};

struct EntryBlock : Block {
    explicit EntryBlock(Compiler* compiler) : Block(compiler), declMark(beginInst) {}
    // Declarations stay together at the top in the order added; anything else follows them.
    void AddDeclaration(IrInstruction* inst) override;
    bool IsEntry() const override { return true; }
    const char* KindName() const override { return "ENTRY"; }

    IrInstruction* declMark;
};

struct ExitBlock : Block {
    using Block::Block;
    bool IsExit() const override { return true; }
    const char* KindName() const override { return "EXIT"; }
};

struct LoopFooterBlock;
struct PostLoopFooterBlock;

enum class LoopBounds : std::int32_t { Unusable = 0, Integer = 1, Float = 2 };

// Its own instructions run once, before the hardware loop starts.
struct LoopHeaderBlock : Block {
    using Block::Block;
    LoopHeaderBlock(const LoopHeaderBlock& from);
    Block* Clone() const override;
    bool IsLoopHeader() const override { return true; }
    void Visit(EmitState* state, int maxDepth) override;
    const char* KindName() const override { return isRep ? "REP_HEADER" : "LOOP_HEADER"; }

    // The translator counts in `loopLink` the IFs open in the body while it reads the body, and
    // in `loopLink2` the body's BREAKs, which emission and the control-flow passes read.
    std::int32_t& openIfCount() { return loopLink; }
    std::int32_t openIfCount() const { return loopLink; }
    std::int32_t& breakCount() { return loopLink2; }
    std::int32_t breakCount() const { return loopLink2; }

    std::int32_t loopLink = 0;
    bool isRep = false;
    std::int32_t loopLink2 = 0;
    bool loopFlagA = false;   // Has a CONTINUE.
    bool loopFlagB = false;   // The counter indexes registers.
    bool predicated = false;  // The footer has to re-enable what a CONTINUE turned off.
    bool usesKiConst = false;
    IrInstruction* setupInst = nullptr;
    std::int32_t firstSerial = 0;  // Of the first instruction made for the body.
    std::int32_t start = 0;
    std::int32_t step = 1;
    LoopBounds boundsKind = LoopBounds::Integer;
    LoopHeaderBlock* parentLoop = nullptr;
    LoopFooterBlock* footer = nullptr;
    PostLoopFooterBlock* postFooter = nullptr;
};

struct IfFooterBlock;

struct IfHeaderBlock : Block {
    using Block::Block;
    IfHeaderBlock(const IfHeaderBlock& from);
    Block* Clone() const override;
    bool IsIfHeader() const override { return true; }
    void Visit(EmitState* state, int maxDepth) override;
    const char* KindName() const override { return "IF_HEADER"; }

    IrInstruction* condInst = nullptr;  // The last instruction before the end marker.
    Block* thenBlock = nullptr;
    Block* elseBlock = nullptr;
    IfFooterBlock* footer = nullptr;
    IfHeaderBlock* ifData = nullptr;  // The enclosing IF.
    bool ifFlagA = true;              // Holds no other IF and no call.
    bool ifFlagB = true;              // Lies in no other IF.
    bool modeFlip = false;  // ELSE flips the predicate's sense instead of inverting the predicate.
    std::int32_t ifWord = 0;
    bool chained = false;
    IfHeaderBlock* chainPrev = nullptr;
};

// An IF on a boolean constant, which becomes a jump.
struct ShortIfHeaderBlock : IfHeaderBlock {
    using IfHeaderBlock::IfHeaderBlock;
    Block* Clone() const override;
    bool IsShortIf() const override { return true; }
    void Visit(EmitState* state, int maxDepth) override;
    const char* KindName() const override { return "IF_HEADER_S"; }
};

// The end of a construct. A copy has no header until its maker gives it one.
template <typename Header>
struct FooterBlock : Block {
    FooterBlock(Header* opener, Compiler* compiler) : Block(compiler), header(opener) {}
    FooterBlock(const FooterBlock& from) : Block(from) {}

    Header* header = nullptr;
};

struct IfFooterBlock : FooterBlock<IfHeaderBlock> {
    using FooterBlock::FooterBlock;
    Block* Clone() const override;
    bool IsIfFooter() const override { return true; }
    void Visit(EmitState* state, int maxDepth) override;
    const char* KindName() const override { return "IF_FOOTER"; }
};

struct ShortIfFooterBlock : IfFooterBlock {
    using IfFooterBlock::IfFooterBlock;
    Block* Clone() const override;
    bool IsShortIf() const override { return true; }
    void Visit(EmitState* state, int maxDepth) override;
    const char* KindName() const override { return "IF_FOOTER_S"; }
};

struct LoopFooterBlock : FooterBlock<LoopHeaderBlock> {
    using FooterBlock::FooterBlock;
    Block* Clone() const override;
    bool IsLoopFooter() const override { return true; }
    void Visit(EmitState* state, int maxDepth) override;
    const char* KindName() const override { return "LOOP_FOOTER"; }
};

struct PostLoopFooterBlock : FooterBlock<LoopHeaderBlock> {
    using FooterBlock::FooterBlock;
    Block* Clone() const override;
    bool IsPostLoopFooter() const override { return true; }
    void Visit(EmitState* state, int maxDepth) override;
    const char* KindName() const override { return "POST_LOOP_FOOTER"; }
};

struct JumpTableBlock : Block {
    explicit JumpTableBlock(Compiler* compiler) : Block(compiler), targets(compiler->irArena()) {}
    JumpTableBlock(const JumpTableBlock& from) : Block(from), targets(compiler->irArena()) {}
    Block* Clone() const override;
    bool IsJumpTable() const override { return true; }
    void Visit(EmitState* state, int maxDepth) override;
    const char* KindName() const override { return "JUMP_TABLE"; }

    IrInstruction* jumpInst = nullptr;
    PtrArray<Block*> targets;
};

struct JumpTableFooterBlock : FooterBlock<JumpTableBlock> {
    using FooterBlock::FooterBlock;
    Block* Clone() const override;
    bool IsJumpTableFooter() const override { return true; }
    void Visit(EmitState* state, int maxDepth) override;
    const char* KindName() const override { return "JUMP_TABLE_FOOTER"; }
};

// Opens a region whose fetches were hoisted, and lists the values that the region uses.
struct AnyBlock : Block {
    explicit AnyBlock(Compiler* compiler)
        : Block(compiler), partnersA(compiler->irArena()), partnersB(compiler->irArena()) {}
    bool IsAny() const override { return true; }
    const char* KindName() const override { return "ANY"; }

    PtrArray<IrInstruction*> partnersA;  // Defined in the blocks around it.
    PtrArray<IrInstruction*> partnersB;  // Defined in the block itself.
};

struct MirrorBlock : Block {
    MirrorBlock(AnyBlock* mirrored, Compiler* compiler) : Block(compiler), any(mirrored) {}
    bool IsMirror() const override { return true; }
    const char* KindName() const override { return "MIRROR"; }

    AnyBlock* any;
};

struct JumpBlock : Block {
    JumpBlock(LoopHeaderBlock* target, int openIfs, Compiler* compiler)
        : Block(compiler), loop(target), loopData(openIfs) {}

    LoopHeaderBlock* loop;
    std::int32_t loopData;  // The IFs open between the loop and the jump.
};

struct BreakBlock : JumpBlock {
    using JumpBlock::JumpBlock;
    Block* Clone() const override;
    bool IsBreak() const override { return true; }
    void Visit(EmitState* state, int maxDepth) override;
    const char* KindName() const override { return "BREAK"; }
};

struct ContinueBlock : JumpBlock {
    using JumpBlock::JumpBlock;
    Block* Clone() const override;
    bool IsContinue() const override { return true; }
    void Visit(EmitState* state, int maxDepth) override;
    const char* KindName() const override { return "CONTINUE"; }
};

struct BarrierBlock : Block {
    using Block::Block;
    Block* Clone() const override;
    bool IsBarrier() const override { return true; }
    void Visit(EmitState* state, int maxDepth) override;
    const char* KindName() const override { return "BARRIER"; }
    virtual void SetBarrierInst(IrInstruction* inst) { barrierInst = inst; }
    virtual IrInstruction* BarrierInst() const { return barrierInst; }

    IrInstruction* barrierInst = nullptr;
};

struct SubrEntryBlock;
struct SubrExitBlock;

// Its instructions run before the call; its one successor is the point of return.
struct CallBlock : Block {
    CallBlock(int label, Compiler* compiler) : Block(compiler), callData(label) {}
    CallBlock(const CallBlock& from) : Block(from), callee(from.callee), callData(from.callData) {}
    Block* Clone() const override;
    bool IsCallBlock() const override { return true; }
    void Visit(EmitState* state, int maxDepth) override;
    const char* KindName() const override { return "CALL_BLOCK"; }

    SubrEntryBlock* callee = nullptr;
    bool ctxFlag = false;            // SSA renaming is inside this call.
    std::int32_t calleeOffset = -1;  // Bytes into the control-flow program; -1 until emitted.
    std::int32_t callOffset = -1;
    std::int32_t callData;  // The label called.
};

struct InlineFuncEndBlock : Block {
    InlineFuncEndBlock(void* owner, Compiler* compiler) : Block(compiler), link(owner) {}
    Block* Clone() const override;
    InlineFuncEndBlock* AsInlineFuncEnd() override { return this; }
    bool IsInlineFuncEnd() const override { return true; }
    const char* KindName() const override { return "INLINE_FUNC_END"; }

    void* link;
};

// Its phis have one source for each of `callers`, not for each predecessor.
struct SubrEntryBlock : Block {
    SubrEntryBlock(int ilLabel, Compiler* compiler)
        : Block(compiler), callers(compiler->irArena()), label(ilLabel) {}
    bool IsSubrEntry() const override { return true; }
    void Visit(EmitState* state, int maxDepth) override;
    const char* KindName() const override { return "SUBR_ENTRY"; }

    SubrExitBlock* exitBlock = nullptr;
    PtrArray<CallBlock*> callers;
    std::int32_t label;
};

struct SubrExitBlock : Block {
    SubrExitBlock(SubrEntryBlock* entry, Compiler* compiler) : Block(compiler), entryBlock(entry) {}
    bool IsSubrExit() const override { return true; }
    void Visit(EmitState* state, int maxDepth) override;
    const char* KindName() const override { return "SUBR_EXIT"; }

    SubrEntryBlock* entryBlock;
};

// The block as one of the kinds above, or null: BlockAs<IfHeaderBlock>(block).
template <typename Kind>
Kind* BlockAs(Block* block) {
    return dynamic_cast<Kind*>(block);
}

// An unconnected block; `args` are those of the kind's constructor before the compiler.
template <typename Kind = Block, typename... Args>
Kind* BlockNew(Compiler* compiler, Args... args) {
    return ArenaNew<Kind>(compiler->irArena(), args..., compiler);
}

// The header comes with its two footers and its set-up instruction, which is not yet registered.
LoopHeaderBlock* LoopBlocksCtor(int constRegNumber, LoopHeaderBlock* parentLoop, bool usesKiConst,
                                Compiler* compiler);
// The header comes with its footer, and with a THEN block unless one is given.
IfHeaderBlock* IfHeaderBlockCtor(IrInstruction* condInst, IfHeaderBlock* ifData, Block* thenBlock,
                                 Compiler* compiler);
IfHeaderBlock* IfHeaderSBlockCtor(IrInstruction* condInst, IfHeaderBlock* ifData,
                                  Compiler* compiler);
JumpTableBlock* JumpTableBlockCtor(IrInstruction* jumpInst, Compiler* compiler);
AnyBlock* AnyBlockCtor(Compiler* compiler);
BreakBlock* BreakBlockCtor(LoopHeaderBlock* loop, int loopData, Compiler* compiler);
ContinueBlock* ContinueBlockCtor(LoopHeaderBlock* loop, int loopData, Compiler* compiler);
BarrierBlock* BarrierBlockCtor(IrInstruction* barrierInst, Compiler* compiler);

// Placement between the markers; each sets the instruction's block.
void BlockAppendInst(Block* block, IrInstruction* inst);
void BlockPrependInst(Block* block, IrInstruction* inst);
void BlockInsertAfter(Block* block, IrInstruction* where, IrInstruction* inst);
void BlockInsertBefore(Block* block, IrInstruction* where, IrInstruction* inst);
void BlockInsertAfterPhis(Block* block, IrInstruction* inst);
IrInstruction* BlockFirstNonPhi(const Block* block);

// Emits an IF that IfHeaderIsCondJump accepts; true when the assembler took the whole construct.
bool BlockVisitCondJump(IfHeaderBlock* header, EmitState* state, bool* isContinue);

}  // namespace k17::sc
