// Where each ALU operand lies in the scratch memory (workspace.h): a register without modifiers
// where it is kept, a constant in lanes that a draw spreads it over once, and anything else in the
// staging lanes where the executor puts it together for each use.
#pragma once

#include "decoder.h"
#include "gpu/microcode_program.h"

namespace gpu {
struct Bypass;
}

namespace k17::gpu::mc {

// Sets the step's operand offsets and the positions that it stages, adding the constants that it
// reads where they lie to the program's constant lanes.
void place_operands(AluStep& step, Code& code, const MicrocodeConstants& program_constants,
                    const ::gpu::Bypass& bypass);

// Whether each operand position that the step reads is where its offset leads. What the executors
// check in the sanitizer builds, apart from the placing itself.
bool operands_placed(const AluStep& step, const Code& code);

}  // namespace k17::gpu::mc
