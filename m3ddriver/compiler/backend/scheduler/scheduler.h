// What other passes ask of the scheduler; the pass itself is RunScheduler, in backend.h.
#pragma once

namespace k17::sc {

struct Compiler;
struct IrInstruction;
struct OpcodeInfo;

// A fetch with an explicit level of detail.
bool IsListedLatencyOpcode(const OpcodeInfo* info);

// A fetch that all pixels of a quad must reach together.
bool IsSchedulingBarrier(const IrInstruction* inst, Compiler* compiler);

}  // namespace k17::sc
