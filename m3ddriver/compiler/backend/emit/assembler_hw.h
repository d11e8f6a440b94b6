// The assembler of this GPU. Its operations lie in the files of this folder, by topic.
#pragma once

#include <span>

#include "backend/emit/assembler.h"
#include "core/ir.h"

namespace k17::sc {

class TargetHw;

// A swizzle byte for IR selectors. Unused positions complete a broadcast where they can.
std::uint32_t HwSwizzle(Swizzle select);
microcode::FetchSelect FetchDstSelect(Write write, int component);
bool HwOpcodeIsVector(const IrInstruction* inst, Compiler* compiler);
bool HwOpcodeIsScalar(const IrInstruction* inst, Compiler* compiler);

// The component that an operation on one channel takes from a source: the one at `position`, or
// else the first that the source reads.
int SelectedComponent(const IrOperand& source, int position);

class AssemblerHw : public Assembler {
public:
    bool AsmIsTooLong() const override;
    void AsmFinish() override;
    void AsmInit(EmitState* state, Compiler* compiler) override;
    void AsmBegin() override;
    void AsmHookEnd() override {}
    int AsmSizeInBytes() const override;
    void AsmWriteOutput(int* lengthDwords, int stageIndex) override;

    void AsmEncodeAlu(IrInstruction* inst, MicrocodeWord* word) override;
    void AsmEncodeExportMove(IrInstruction* inst, MicrocodeWord* word) override;
    void AsmEncodeMove(IrInstruction* inst, MicrocodeWord* word) override;
    void AsmEncodeAddressLoad(IrInstruction* inst, MicrocodeWord* word) override;
    void AsmEncodeScalarKill(IrInstruction* inst, MicrocodeWord* word) override;
    void AsmEncodeVectorKill(IrInstruction* inst, MicrocodeWord* word) override;
    void AsmEncodeVertexFetch(IrInstruction* inst, MicrocodeWord* word) override;
    void AsmEncodeTextureFetch(IrInstruction* inst, MicrocodeWord* word) override;
    // All but the swizzle. Slots count from 0.
    virtual void AsmEncodeSource(IrInstruction* inst, MicrocodeWord* word, int source, int slot);

    void AsmBlock(Block* block) override;
    void AssemblerBuildClauses(Block* block, bool serialiseFirst) override;
    void AsmLoopHeader(Block* block) override;
    void AsmIfHeader(Block* block) override;
    bool AsmIfBreak(Block* header, bool isContinue) override;
    void AsmIfFooter(Block* block) override;
    void AsmPatchJumpHere() override;
    void AsmJumpTable(Block*) override { Unencodable(nullptr); }
    void AsmJumpTableFooter(Block*) override { Unencodable(nullptr); }
    void AsmLoopFooter(Block* block) override;
    void AsmPostLoopFooter(Block* block) override;
    void AsmBreak(Block* block) override;
    void AsmContinue(Block* block) override;
    void AsmCallBlock(Block* block) override;
    void AsmSubroutineEntry(Block* block) override;
    void AsmSubroutineExit(Block* block) override;
    void AsmElse(Block* header) override;
    void AsmElseJump() override;

    microcode::CfInstruction* AsmEmitJump(bool sense, int boolConstant, bool forced) override;
    void AsmEmitLoopStart(int loopId, bool repeat) override;
    void AsmEmitLoopEnd(int loopId) override;
    void AsmEmitCall(int targetByteOffset) override;
    void AsmEmitReturn() override;

private:
    // What a source slot of the open word reads. The word has one set of flags for all of them.
    enum class SlotUse { Register, AnyConstant, Literal, Constant, ByLoopIndex, ByAddress };

    struct Clause {
        int words = 0;  // Committed.
        std::uint32_t sequence = 0;
        bool vectorUsed = false;
        bool scalarUsed = false;
        std::array<SlotUse, microcode::alu::kSources.size()> slots{};

        bool wordIsOpen() const { return vectorUsed || scalarUsed; }
    };

    // The image.
    int cfCount() const { return static_cast<int>(cfCursor_ - cfBegin_); }
    int instCount() const { return static_cast<int>(instCursor_ - instBegin_); }
    std::span<microcode::CfInstruction> controlFlow() const { return {cfBegin_, cfCursor_}; }
    microcode::CfInstruction* AppendCf(Op op);
    void AssemblerEmitExec(std::uint32_t serialize, std::uint32_t vcache, int count);
    void AssemblerFinishExecs();

    // Clauses.
    void EncodeBlock(Block* block);
    void NoteUnencoded(IrInstruction* inst);
    void EmitAllocation(const IrInstruction* inst);
    bool DropRedundantCopy(IrInstruction* inst);
    void EncodeIntoWord(IrInstruction* inst);
    void CommitWord();
    void CloseClause();

    // Words.
    void EncodeVectorSources(IrInstruction* inst, MicrocodeWord* word, int count, bool repeatFirst);
    void EncodeScalarOperation(IrInstruction* inst, MicrocodeWord* word);
    void EncodeCopy(IrInstruction* inst, MicrocodeWord* word);
    void EncodeScalarZero(IrInstruction* inst, MicrocodeWord* word);
    void EncodeScalarExport(IrInstruction* inst, MicrocodeWord* word);
    void EncodeKill(IrInstruction* inst, MicrocodeWord* word);
    void AsmEncodeDest(IrInstruction* inst, MicrocodeWord* word);
    void UseSlot(MicrocodeWord* word, int slot, SlotUse use);
    void EncodeFetchCommon(IrInstruction* inst, MicrocodeWord* word);
    void AsmAddFetchInputRecord(const IrInstruction* inst);

    // Predication.
    PredicateMode currentMode() const { return predicateModes_.back(); }
    bool inRegion() const { return currentMode() != PredicateMode::None; }
    IrInstruction* AsmPredicateScratch();
    int AsmScalarScratch();
    IrInstruction* NewPredicateInst(Op op, IrInstruction* source, bool predicated);
    void ReadLiteral(IrInstruction* inst, int source, float value);
    IrInstruction* NewPredicateReset();
    IrInstruction* SavePredicate(const Block* header);
    void AppendScaledRestore(Block* block, IrInstruction* before, const IrOperand& flag,
                             float scale, bool predicated);
    void EncodeLoopExit(Block* block, float predicateValue);
    void EnterBlock(Block* block);
    void PassOnWait(Block* block);
    void RepeatWait();
    void WaitWhereBegins(int index);
    void EmitWaitingWord();

    int scalarScratch_ = -1;
    IrInstruction* predicateScratch_ = nullptr;  // Its w holds the predicate's counter.
    PtrArray<PredicateMode> predicateModes_;
    PtrArray<IrInstruction*> savedPredicates_;  // One for each open loop that lies in a region.
    microcode::CfInstruction* cfBegin_ = nullptr;
    microcode::CfInstruction* cfCursor_ = nullptr;
    microcode::CfInstruction* cfEnd_ = nullptr;
    MicrocodeWord* instBegin_ = nullptr;
    MicrocodeWord* instCursor_ = nullptr;
    MicrocodeWord* instEnd_ = nullptr;
    int fetchCount_ = 0;
    int maxLoopDepth_ = 0;
    TargetHw* target_ = nullptr;

    Clause clause_;
    bool serialiseNext_ = false;  // The next word waits for all earlier results.
};

}  // namespace k17::sc
