// Evaluates straight-line IR, one instruction after another.
#include "frontend/ir_runner.h"

#include <bit>
#include <cmath>

#include "model/opcode_info.h"

namespace k17::test::frontend {
namespace {

using namespace sc;

constexpr std::uint32_t kSign = 0x80000000;

Bits Read(IrRunner& runner, const IrOperand& source) {
    Bits value{};
    for (int c = 0; c < kComponents; ++c) {
        const int from = source.select[c];
        if (from >= kComponents) continue;
        value[c] = source.kind == RegKind::K
                       ? source.reg->FirstDef()->classData.literal.components[from].value
                       : runner(source.kind, source.number)[from];
        if (source.mods.has(Modifier::Absolute)) value[c] &= ~kSign;
        if (source.mods.has(Modifier::Negate)) value[c] ^= kSign;
    }
    return value;
}

std::optional<Bits> Compute(const IrInstruction& inst, const IrRunner::Sources& sources) {
    // These two have no evaluator, and differ from their twins only where the tests do not go.
    const Op op = inst.is(Op::MulAddIeee) ? Op::MulAdd : inst.is(Op::MoveS) ? Op::Move : inst.op();
    Bits result{};
    for (int c = 0; c < kComponents; ++c) {
        const ChannelValue channel[] = {0, sources[1][c], sources[2][c], sources[3][c]};
        if (!inst.dest().mask.writes(c)) continue;
        if (!OpcodeInfoGet(op)->EvaluateConstant(&result[c], channel, inst.compiler)) return {};
        if (inst.shift == 0) continue;
        result[c] =
            std::bit_cast<std::uint32_t>(std::ldexp(std::bit_cast<float>(result[c]), inst.shift));
    }
    return result;
}

}  // namespace

void IrRunner::Run(const Cfg* cfg, const Device& device) {
    ForEachInstruction(cfg, [&](const IrInstruction* inst) {
        Sources sources{};
        for (int i = 1; i <= inst->srcCount; ++i) sources.at(i) = Read(*this, inst->operand(i));

        std::optional<Bits> result = Compute(*inst, sources);
        if (!result) result = device(*inst, sources);
        const IrOperand& dest = inst->dest();
        for (int c = 0; result && c < kComponents; ++c) {
            if (dest.mask.writes(c)) (*this)(dest.kind, dest.number)[c] = (*result)[c];
        }
    });
}

}  // namespace k17::test::frontend
