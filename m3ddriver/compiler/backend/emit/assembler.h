// What code emission, the blocks' Visit and OpInfoDispatch ask of a target's assembler.
#pragma once

#include <array>
#include <cstdint>

#include "core/containers.h"
#include "microcode.h"

namespace k17::sc {

class Assembler;
struct Block;
struct Cfg;
struct Compiler;
struct IrInstruction;

struct MicrocodeWord : microcode::Instruction {};

// Lives for one EmitProgram call.
struct EmitState {
    // What one emission counts, in the order of the program's running totals.
    enum Counter : std::size_t {
        kWords,
        kAluWords,
        kFetches,
        kControlFlow,
        kClauses,
        kRegisters,
        kLoopDepth,
        kCounters
    };

    Compiler* compiler = nullptr;
    Assembler* assembler = nullptr;
    PtrArray<microcode::CfInstruction*> pendingJumps;  // Waiting for their address.
    PtrArray<microcode::CfInstruction*> loopStarts;    // Likewise.
    PtrArray<int> loopBodies;  // The control-flow index at which each open loop repeats.
    int scratchRegister = -1;  // For partial writes; taken on first need.
    Cfg* cfg = nullptr;
    std::array<std::int32_t, kCounters> counters{};
};

void EmitStateInit(EmitState* state, Cfg* cfg);
void EmitStateRelease(EmitState* state);
// Adds the counters to the program's totals, and tells the assembler that the program has ended.
void AccumulateStats(Cfg* cfg, EmitState* state);

class Assembler {
public:
    virtual ~Assembler() = default;

    virtual bool AsmIsTooLong() const = 0;
    virtual void AsmFinish() = 0;
    virtual void AsmInit(EmitState* state, Compiler* compiler) = 0;
    virtual void AsmBegin() = 0;
    virtual void AsmHookEnd() = 0;
    virtual int AsmSizeInBytes() const = 0;
    virtual void AsmWriteOutput(int* lengthDwords, int stageIndex) = 0;

    // ---- Instructions ----

    // Jump tables, loads, stores, synchronisation and local memory. A GPU that has them overrides
    // these; here they abort the compile.
    virtual void AsmEncodeClass63(IrInstruction* inst, MicrocodeWord*) { Unencodable(inst); }
    virtual void AsmEncodeClass41(IrInstruction* inst, MicrocodeWord*) { Unencodable(inst); }
    virtual void AsmEncodeClass43(IrInstruction* inst, MicrocodeWord*) { Unencodable(inst); }
    virtual void AsmEncodeClass50(IrInstruction* inst, MicrocodeWord*) { Unencodable(inst); }
    virtual void AsmEncodeClass48(IrInstruction* inst, MicrocodeWord*) { Unencodable(inst); }
    virtual void AsmEncodeClass49(IrInstruction* inst, MicrocodeWord*) { Unencodable(inst); }
    virtual void AsmEncodeClass52(IrInstruction* inst, MicrocodeWord*) { Unencodable(inst); }
    virtual void AsmEncodeClass51(IrInstruction* inst, MicrocodeWord*) { Unencodable(inst); }
    virtual void AsmEncodeClass54(IrInstruction* inst, MicrocodeWord*) { Unencodable(inst); }
    virtual void AsmEncodeClass39(IrInstruction* inst, MicrocodeWord*) { Unencodable(inst); }
    virtual void AsmEncodeClass40(IrInstruction* inst, MicrocodeWord*) { Unencodable(inst); }
    virtual void AsmEncodeClass42(IrInstruction* inst, MicrocodeWord*) { Unencodable(inst); }
    virtual void AsmEncodeExportPrevious(IrInstruction* inst, MicrocodeWord*) { Unencodable(inst); }

    virtual void AsmEncodeAlu(IrInstruction* inst, MicrocodeWord* word) = 0;
    virtual void AsmEncodeExportMove(IrInstruction* inst, MicrocodeWord* word) = 0;
    virtual void AsmEncodeMove(IrInstruction* inst, MicrocodeWord* word) = 0;
    virtual void AsmEncodeAddressLoad(IrInstruction* inst, MicrocodeWord* word) = 0;
    virtual void AsmEncodeScalarKill(IrInstruction* inst, MicrocodeWord* word) = 0;
    virtual void AsmEncodeVectorKill(IrInstruction* inst, MicrocodeWord* word) = 0;
    virtual void AsmEncodeVertexFetch(IrInstruction* inst, MicrocodeWord* word) = 0;
    virtual void AsmEncodeTextureFetch(IrInstruction* inst, MicrocodeWord* word) = 0;

    // Marks the constant register that a constant definition writes as used.
    virtual void AsmRecordConstantUse(IrInstruction* definition);
    virtual std::uint32_t AsmLiteralWord(const IrInstruction* definition, int channel);

    // ---- Blocks; each operation takes a block of the kind that it is named for ----

    virtual void AsmBlock(Block* block) = 0;
    virtual void AssemblerBuildClauses(Block* block, bool serialiseFirst) = 0;
    virtual void AsmLoopHeader(Block* block) = 0;
    virtual void AsmIfHeader(Block* block) = 0;
    virtual void AsmShortIfHeader(Block* block);
    // Encodes a whole IF whose body is one BREAK or CONTINUE, up to and including its footer.
    virtual bool AsmIfBreak(Block* header, bool isContinue) = 0;
    virtual void AsmIfFooter(Block* block) = 0;
    virtual void AsmPatchJumpHere() = 0;
    virtual void AsmJumpTable(Block* block) = 0;
    virtual void AsmJumpTableFooter(Block* block) = 0;
    virtual void AsmLoopFooter(Block* block) = 0;
    virtual void AsmPostLoopFooter(Block* block) = 0;
    virtual void AsmBreak(Block* block) = 0;
    virtual void AsmContinue(Block* block) = 0;
    virtual void AsmBarrier(Block*) {}
    virtual void AsmCallBlock(Block*) {}
    virtual void AsmSubroutineEntry(Block*) {}
    virtual void AsmSubroutineExit(Block*) {}
    // Before the ELSE block of `header`.
    virtual void AsmElse(Block* header) = 0;
    virtual void AsmElseJump() = 0;

    // ---- Control-flow instructions ----

    // A conditional jump is taken when the boolean constant equals `sense`.
    virtual microcode::CfInstruction* AsmEmitJump(bool sense, int boolConstant, bool forced) = 0;
    virtual void AsmEmitLoopStart(int loopId, bool repeat) = 0;
    virtual void AsmEmitLoopEnd(int loopId) = 0;
    virtual void AsmEmitCall(int targetByteOffset) = 0;
    virtual void AsmEmitReturn() = 0;

protected:
    [[noreturn]] void Unencodable(const IrInstruction* inst) const;

    Compiler* compiler_ = nullptr;
    EmitState* state_ = nullptr;
};

// The visit of a jump IF's footer: the pending jump lands here.
void VisitorCall(EmitState* state, Block* block, bool serialiseFirst);

}  // namespace k17::sc
