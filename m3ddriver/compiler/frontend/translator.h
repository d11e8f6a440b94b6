// The state of one IL translation, and the steps that work on it.
#pragma once

#include "frontend/il_opcode_table.h"
#include "frontend/il_reader.h"
#include "frontend/macro_words.h"
#include "frontend/operands.h"

namespace k17::sc {

struct Translator {
    Translator(Cfg* cfg, IlReader* reader);

    il::Token token() const { return reader->instruction(); }
    il::Opcode opcode() const { return IlTokenLow16(reader); }
    il::Token* destination() const { return reader->destinations[0]; }
    il::Token* source(int index) const { return reader->sources[0][index]; }
    Emitter emitter() const { return {cfg, current}; }
    // Aborts the compile of a malformed program.
    void Require(bool condition) const {
        if (!condition) CompilerAbort(compiler, Status::BadProgram);
    }

    Cfg* const cfg;
    Compiler* const compiler;
    IlReader* const reader;

    Block* current = nullptr;  // Takes the next instruction.
    Block* anchor = nullptr;   // The next new block goes behind it.
    LoopStack loops;
    PtrArray<IfHeaderBlock*> ifs;
    HashMap<std::uint32_t, SubrEntryBlock*> labels;
    SubrEntryBlock* subroutine = nullptr;  // The latest one begun.
    bool bodyEnded = false;                // Of the main program or of that subroutine.
    int unreachableNesting = 0;            // Constructs open inside code that is being passed over.

    InstList pre;  // Before and after the main instruction.
    InstList post;
    Reg namedDestination;  // Of a macro, before a modifier redirected it.
    int emitNumber = 0;
    FetchCorrection fetchCorrection;
};

// ---- Instructions ----

// The IR instruction of a direct translation, without its operands.
IrInstruction* TranslateAluOpcode(Cfg* cfg, il::Token instruction);
// The form without the zero rule, for Targets that have one.
Op IeeeVariant(Op op);
// Reduces a source, and appends what that takes to the current block.
void PrepareSource(Translator& t, il::Token* group);
// Appends an instruction to the current block, unless its mask leaves it nothing to write.
void AppendMainInst(Translator& t, IrInstruction* inst);

void RunMacroProgram(Translator& t, const MacroWord* program);

struct MacroFrame {
    const MacroWord* resumeAt;
    Block* block;  // Becomes current again on return, unless null.
};
// Answers `callee`.
const MacroWord* PushMacroFrame(const MacroWord* resumeAt, Block* block, const MacroWord* callee,
                                PtrArray<MacroFrame>* frames);

void TranslateSampling(Translator& t);
// Aborts for a sampler that the Target lacks.
SamplerInfo& SamplerOf(Cfg* cfg, int sampler);
void NameSampler(Cfg* cfg, IrInstruction* fetch, int sampler);
// Also records the sampler as used, and gives the fetch its dimension.
void UseSampler(Cfg* cfg, IrInstruction* fetch, int sampler);

// ---- Declarations and constants ----

// False for an opcode that is no declaration.
bool TranslateDeclaration(Translator& t);
void TranslateFetch(Translator& t);
void TranslateMemoryExport(Translator& t);

void IlPrefillConstants(Cfg* cfg, IlReader* reader);
// Without `create`, only a register that the program reads is defined, and a definition of the
// program's own that differs stays.
void DefineConstantRegister(Cfg* cfg, il::RegisterType type, int number,
                            std::span<const std::uint32_t> values, bool create);
void DefineClientConstants(Cfg* cfg);

// ---- Control flow ----

void BeginProgramBody(Translator& t);
void EndProgramBody(Translator& t);
// Whether nothing can reach the current instruction, which is then passed over.
bool SkipUnreachable(Translator& t);

void TranslateIf(Translator& t, MacroIf kind, Swizzle select);
// An IF whose condition instruction tests the first source of the IL instruction as it is.
IfHeaderBlock* OpenIfBlock(Translator& t, IrInstruction* condition);
void TranslateElse(Translator& t);
void TranslateEndIf(Translator& t);
void TranslateLoop(Translator& t);
void TranslateEndLoop(Translator& t);
void TranslateBreak(Translator& t);
void TranslateContinue(Translator& t);

void TranslateCall(Translator& t);
void TranslateLabel(Translator& t);
void TranslateEndSubroutine(Translator& t);
void TranslateEndMain(Translator& t);
void TranslateReturnMarker(Translator& t);
void TranslateEmit(Translator& t, Op op);

// At the seam between two chained programs: turns the exports of the first into values for the
// second.
void JoinChainedPrograms(Translator& t);

}  // namespace k17::sc
