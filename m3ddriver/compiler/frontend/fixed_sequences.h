// Operations that have no single IR instruction. All work before SSA form, take their temporaries
// from the compiler, and append to the given block unless they say otherwise.
#pragma once

#include <span>

#include "frontend/ir_emitter.h"

namespace k17::sc {

// Turns a direction into the coordinates on a cube face, and the face's number. For the sampling
// opcodes that need it, also takes the two `gradients` into the face's plane.
void EmitCubeCoordinates(Cfg* cfg, il::Opcode opcode, Reg coordinates,
                         std::span<const Reg> gradients, Block* block);

// A read from one of the Target's own buffers; `code` is the map of the components read.
void EmitTargetSequence(Reg destination, Reg source, int targetInstruction, Swizzle code,
                        Block* block, Cfg* cfg);
// Limits an array slice to those that the resource has; answers `coordinates`.
Reg EmitArraySliceClamp(Cfg* cfg, Reg coordinates, int value, int resource, Block* block);
// Reads entry `source` of the table that `valueRegister`, or else `value`, selects.
void EmitTargetIndexedRead(Reg destination, Reg source, bool targetMayReplace, int value,
                           Block* block, Cfg* cfg, Reg valueRegister = {});

// Puts a sample with an explicit level of detail behind a sample with gradients, and answers it.
// The caller removes the original.
IrInstruction* LowerGradientSample(Cfg* cfg, IrInstruction* sample);

// Makes the result 0 when the index lies beyond the resource; answers `result`.
Reg EmitRangeCheckedResult(Cfg* cfg, Reg result, Reg index, int resource, Block* block);

// Makes a source read the program's one literal whose value the driver supplies.
void AttachSharedConstant(IrInstruction* inst, int index, Cfg* cfg);

// These two append to the entry block. The first answers the load of the address register.
IrInstruction* EmitThreadAddress(Cfg* cfg, Compiler* compiler, IrInstruction** move);
void EmitResourceCounterBase(int resource, Cfg* cfg, Compiler* compiler);

// A barrier that follows the local-memory write `store`, whose address is in `temp`. Not appended.
IrInstruction* BuildSyncInstruction(Reg temp, IrInstruction* store, Cfg* cfg, Compiler* compiler);

}  // namespace k17::sc
