// The passes between code generation and execution.
#pragma once

#include "code/instructions.h"

namespace k17::glsl {

// Drops the instructions, and single results, that no output, discard or jump depends on.
void remove_dead_code(Code& code);

// Shares registers between values that are never needed at once. An instruction's results never
// share one with its operands.
void allocate_registers(Code& code);

// Drops the labels, and makes each jump name a position in the body.
void resolve_jumps(Code& code);

}  // namespace k17::glsl
