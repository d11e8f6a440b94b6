// What the rest of the compiler calls in the IL front end.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "frontend/il_tokens.h"

namespace k17::sc {

struct Block;
struct Cfg;
struct Compiler;
struct IlReader;
struct IrInstruction;
struct SparseSet;
struct Swizzle;
struct TargetHolder;
struct VReg;
struct WriteMask;
enum class Stage : std::int32_t;

// A whole IL program, framing words included.
using IlProgram = std::span<const il::Token>;

// ---- Compile input ----

enum StageFlag : std::uint16_t {
    kStageFlagVertex = 0x2,
    kStageFlagPixel = 0x4,
    kStageFlagGeometry = 0x10,
    kStageFlagChained = 0x20,  // the next program is read as the continuation of this one
    kStageFlagCompute = 0x40,
    kStageFlagDomain = 0x80,
    kStageFlagHull = 0x100,
};

// The client's token array for one compile.
struct CompileInput {
    // Aborts the compile when the array is too short to hold its framing words.
    CompileInput(IlProgram tokens, Compiler* compiler);

    IlProgram Program(int index) const {
        return index < 2 ? programs[index] : morePrograms[index - 2];
    }

    Compiler* compiler;
    std::uint16_t stageFlags = 0;  // 0 for an unknown stage code
    int programCount = 1;
    IlProgram programs[2];
    IlProgram* morePrograms = nullptr;
};

void CompileInputRelease(CompileInput* input);

// The first stage, in stage order, that `stageFlags` names and the holder has a Target for.
std::optional<Stage> CompileInputStage(const CompileInput& input, const TargetHolder& holder);

// ---- Reading and translating a program ----

// Constructs a reader in the pass arena, which also makes the program's stage and its Target
// current. The translator notes in `writtenTemps` every temporary that
// the program writes.
IlReader* IlReaderCreate(IlProgram tokens, SparseSet* writtenTemps, Compiler* compiler);
void IlReaderSetNext(IlReader* reader, IlProgram next);
void IlReaderDtor(IlReader* reader);

// Builds the blocks and instructions between the Cfg's ENTRY and EXIT blocks.
void TranslateIl(Cfg* cfg, IlReader* reader);

// ---- Services for the Target's builders and the core ----

// The register group of source `index` (from 0) of the instruction being translated.
const il::Token* IlSourceGroup(const IlReader* reader, int index);

int IlRegisterNumber(const il::Token* group, const Compiler* compiler);

// Applies what is left of a source group's modifiers (the group may be null) to operand `index`,
// whose selectors become the group's seen through `*swizzle`. Resets `*swizzle` to the identity.
void TranslateSourceModifiers(Swizzle* swizzle, const il::Token* group, int index,
                              IrInstruction* inst);

// Appends an instruction to a block and registers it with the Cfg. BREAK and CONTINUE blocks take
// nothing.
void AppendTranslatedInst(Cfg* cfg, IrInstruction* inst, Block* block);

// Unsigned quotient or remainder; the last instruction carries copies of both operands, for
// constant folding.
void EmitUnsignedDivide(Cfg* cfg, VReg* destination, WriteMask mask, VReg* numerator,
                        Swizzle numeratorSelect, VReg* denominator, Swizzle denominatorSelect,
                        bool quotient, Block* block);

}  // namespace k17::sc
