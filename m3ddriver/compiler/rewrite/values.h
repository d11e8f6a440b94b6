// What the rules share: the values that an instruction's sources are known to have, and the ways of
// turning an instruction into a simpler one.
#pragma once

#include <optional>

#include "core/ir.h"
#include "model/opcode_info.h"
#include "rewrite/rewrite.h"

namespace k17::sc {

// An ALU instruction whose only effect is the value that it defines.
bool IsRewritable(const IrInstruction* inst);

// The component of its definer that a source supplies for one channel of the result.
int ComponentRead(const IrInstruction* inst, int source, int channel);

// Of a component of a definition, as an instruction in `reader`'s place sees it. The number is 0
// when there is none to go by.
std::optional<std::uint32_t> KnownComponent(const IrInstruction* def, int component);
std::uint32_t ComponentNumber(const IrInstruction* reader, const IrInstruction* def, int component);

// The constant that a source supplies for a channel, with its modifiers applied.
std::optional<std::uint32_t> KnownSource(const IrInstruction* inst, int source, int channel);
// Sources 1 and 2 supply the same value for a channel, apart from their negation.
bool SameMagnitude(const IrInstruction* inst, int channel);

// A result after the instruction's output shift and clamp.
std::uint32_t ApplyOutputModifiers(const IrInstruction* inst, std::uint32_t bits);
// A channel of the result, when the sources determine it.
std::optional<std::uint32_t> EvaluateChannel(const IrInstruction* inst, int channel);

// Whether `test` holds for every channel that takes the result, and there is one.
template <typename Test>
bool AllChannels(const IrInstruction* inst, Test test) {
    const CompSet computed = CompSetFromMask(inst->dest().mask);
    for (int c = 0; c < kComponents; ++c) {
        if (computed.has(c) && !test(c)) return false;
    }
    return !computed.empty();
}

// The instruction becomes `op` of one of its sources, and of an integer if `op` takes two.
void ReduceToSource(IrInstruction* inst, int source, Op op = Op::Move, std::uint32_t second = 0);
// The instruction becomes a move of these final results, unless literal registers are getting
// scarce.
bool ReduceToLiteral(IrInstruction* inst, LiteralBits results);

// Makes a source read another definer, or none, and moves the use with it.
void MoveUse(IrInstruction* user, int source, IrInstruction* def);

}  // namespace k17::sc
