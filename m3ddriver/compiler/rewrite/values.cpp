// Looks up the known values of sources, and simplifies instructions for the rules.
#include "rewrite/values.h"

#include <bit>
#include <cmath>

#include "model/opcode_info.h"
#include "model/opcode_properties.h"
#include "model/target.h"

namespace k17::sc {
namespace {

const ValueRecord* RecordOf(const IrInstruction* inst) {
    return inst->valueRecords && !inst->valueRecords->empty() ? inst->valueRecords->front()
                                                              : nullptr;
}

// The selector position that each source is read at by the scalar unit.
int PositionRead(const IrInstruction* inst, int source, int channel) {
    if (!OpInfoIsScalar(inst->compiler, inst)) return channel;
    return source == 1 ? kW : kX;
}

std::optional<std::uint32_t> EvaluateDotProduct(const IrInstruction* inst) {
    ChannelValue vectors[3][kComponents] = {};
    Cfg* cfg = inst->compiler->cfg;
    for (int i = 1; i <= InstFixedSourceCount(inst); ++i) {
        const CompSet read = OperandComponentsRead(inst, i, cfg, WriteMask::All());
        for (int c = 0; c < kComponents; ++c) {
            if (!read.has(c)) continue;
            const std::optional<std::uint32_t> value = KnownSource(inst, i, c);
            if (!value) return {};
            vectors[i - 1][c] = *value;
        }
    }
    ChannelValue result = 0;
    return inst->info->EvaluateVector(&result, vectors[0], vectors[1], vectors[2], inst->compiler);
}

std::optional<std::uint32_t> EvaluateComponentwise(const IrInstruction* inst, int channel) {
    ChannelValue sources[4] = {};
    if (InstFixedSourceCount(inst) >= std::ssize(sources)) return {};
    for (int i = 1; i <= InstFixedSourceCount(inst); ++i) {
        const std::optional<std::uint32_t> value = KnownSource(inst, i, channel);
        if (!value) return {};
        sources[i] = *value;
    }
    ChannelValue result = 0;
    if (!inst->info->EvaluateConstant(&result, sources, inst->compiler)) return {};
    // The evaluation of the clamped and zero forms ignores what they put in place of an infinity.
    if (inst->is(Op::RecipClamp, Op::RecipFf, Op::RsqClamp, Op::RsqFf, Op::LogClamp) &&
        std::isinf(std::bit_cast<float>(result)))
        return {};
    return result;
}

// Every literal of the program exists by now. Folding may use up registers that they leave, but for
// a few that later passes need; the count includes the built-in literals, which take none.
bool LiteralRegistersToSpare(const Compiler* compiler) {
    const Target* target = compiler->target;
    const int made = -compiler->cfg->regTable->word48 - 1;
    return made <= std::abs(target->lastScratchConstant - target->firstScratchConstant);
}

void DropSource(IrInstruction* inst, int source) {
    MoveUse(inst, source, nullptr);
    InstOperandClear(inst, source);
    inst->operand(source).select = Swizzle::Identity();
}

}  // namespace

bool IsRewritable(const IrInstruction* inst) {
    return inst->is(OpClass::Unary, OpClass::Binary, OpClass::Ternary, OpClass::Move) &&
           InstWritesAllocatable(inst) && !inst->flags0.hasAny(InstFlag::Keep, InstFlag::Control);
}

int ComponentRead(const IrInstruction* inst, int source, int channel) {
    return inst->operand(source).select[PositionRead(inst, source, channel)];
}

std::optional<std::uint32_t> KnownComponent(const IrInstruction* def, int component) {
    if (!def || component >= kComponents) return {};
    if (InstConstantComponent(def, component))
        return def->classData.literal.components[component].value;
    const ValueRecord* record = RecordOf(def);
    // A record has numbers once its results are valid.
    if (!record || record->values[component] == 0 ||
        record->results[component] == kUnresolvedChannel) {
        return {};
    }
    return record->results[component];
}

std::uint32_t ComponentNumber(const IrInstruction* reader, const IrInstruction* def,
                              int component) {
    // An instruction of a subroutine defines another value with each call.
    if (!def || component >= kComponents || !def->block || !reader->block) return 0;
    if (def->block->subrEntry != reader->block->subrEntry) return 0;
    const ValueRecord* record = RecordOf(def);
    return record ? record->values[component] : 0;
}

std::optional<std::uint32_t> KnownSource(const IrInstruction* inst, int source, int channel) {
    std::optional<std::uint32_t> bits =
        KnownComponent(inst->def(source), ComponentRead(inst, source, channel));
    if (bits && InstOperandAbsolute(inst, source)) *bits &= ~kSignBit;
    if (bits && InstOperandNegated(inst, source)) *bits ^= kSignBit;
    return bits;
}

bool SameMagnitude(const IrInstruction* inst, int channel) {
    const int first = ComponentRead(inst, 1, channel);
    const int second = ComponentRead(inst, 2, channel);
    if (!inst->def(1) || InstOperandAbsolute(inst, 1) != InstOperandAbsolute(inst, 2)) return false;
    if (inst->def(1) == inst->def(2) && first == second) return true;
    const std::uint32_t number = ComponentNumber(inst, inst->def(1), first);
    return number != 0 && number == ComponentNumber(inst, inst->def(2), second);
}

std::uint32_t ApplyOutputModifiers(const IrInstruction* inst, std::uint32_t bits) {
    if (inst->shift == 0 && !inst->clamp) return bits;
    float value = std::ldexp(std::bit_cast<float>(bits), inst->shift);
    if (inst->clamp) value = value > 0 ? std::min(value, 1.0f) : 0;
    return std::bit_cast<std::uint32_t>(value);
}

std::optional<std::uint32_t> EvaluateChannel(const IrInstruction* inst, int channel) {
    const std::optional<std::uint32_t> bits = inst->info->hooks.evaluateVector
                                                  ? EvaluateDotProduct(inst)
                                                  : EvaluateComponentwise(inst, channel);
    if (!bits) return {};
    return ApplyOutputModifiers(inst, *bits);
}

void MoveUse(IrInstruction* user, int source, IrInstruction* def) {
    Cfg* cfg = user->compiler->cfg;
    const bool track = cfg->has(CfgFlag::UseLists);
    if (!track) InstRemoveUse(user, source, cfg);
    InstAddUse(user, source, def, track, user->compiler);
    if (!track && def) InstCountUse(def, cfg);
}

void ReduceToSource(IrInstruction* inst, int source, Op op, std::uint32_t second) {
    const Swizzle select = Swizzle::From([&](int c) { return ComponentRead(inst, source, c); });
    SwapOperands(inst, 1, source, inst->compiler);
    for (int i = 2; i <= InstFixedSourceCount(inst); ++i) DropSource(inst, i);
    InstChangeOpcode(inst, op);
    inst->operand(1).select = select;
    if (InstFixedSourceCount(inst) > 1) {
        SetOperandImmediateI32(inst, inst->compiler->cfg, 2, second, second, second, second);
    }
}

bool ReduceToLiteral(IrInstruction* inst, LiteralBits results) {
    // What the GPU cannot run folds whatever it takes; should the literal registers run out, the
    // program is refused for their number, as any other that needs too many.
    if (TargetHasOpcode(inst->op(), inst->compiler) && !LiteralRegistersToSpare(inst->compiler))
        return false;
    // The other channels repeat a value, so as to take no room in the literal.
    const CompSet computed = CompSetFromMask(inst->dest().mask);
    const std::uint32_t filler = results[std::countr_zero(computed.bits())];
    for (int c = 0; c < kComponents; ++c) {
        if (!computed.has(c)) results[c] = filler;
    }
    for (int i = 1; i <= InstFixedSourceCount(inst); ++i) DropSource(inst, i);
    InstChangeOpcode(inst, Op::Move);
    inst->clamp = false;
    inst->shift = 0;
    SetOperandImmediateI32(inst, inst->compiler->cfg, 1, results[kX], results[kY], results[kZ],
                           results[kW]);
    return true;
}

}  // namespace k17::sc
