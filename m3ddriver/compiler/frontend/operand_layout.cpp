// Fills the operands of a macro's instructions from the operands of the IL instruction.
#include <utility>

#include "core/inst_tests.h"
#include "frontend/il_reader.h"
#include "frontend/macro_words.h"
#include "frontend/operands.h"
#include "model/opcode_properties.h"

namespace k17::sc {
namespace {

using il::RegisterType;

constexpr int kDestination = -1;

struct LayoutRow {
    int source;  // Or kDestination.
    int replica;
    // Otherwise a partial destination, or a constant source, goes through a temporary.
    bool direct = true;
};

// By macro word, from MacroWord::Dst.
// clang-format off
constexpr LayoutRow kLayout[] = {
    {kDestination, 0}, {kDestination, 1}, {kDestination, 2}, {kDestination, 3},
    {kDestination, 0, false},
    {0, 0}, {0, 0, false}, {0, 1}, {0, 2}, {0, 3},
    {1, 0}, {1, 1}, {1, 2}, {1, 3},
    {2, 0}, {3, 0}, {4, 0}, {5, 0},
    {0, 0},
};
// clang-format on

std::size_t RowNumber(MacroWord word) {
    return static_cast<std::uint32_t>(word) - static_cast<std::uint32_t>(MacroWord::Dst);
}

// For Targets whose scalar unit writes one component: the others copy it.
IrInstruction* NarrowToLastComponent(Cfg* cfg, IrInstruction* inst) {
    WriteMask others = inst->dest().mask;
    int last = kW;
    while (!others.writes(last)) --last;
    others[last] = Write::Keep;
    inst->dest().mask = WriteMask::Only(last);
    const Reg reg(inst->dest());
    return BuildInst(cfg, Op::Move, reg.Masked(others), {reg[last]});
}

IrInstruction* WriteThroughTemp(Cfg* cfg, IrInstruction* inst) {
    const Reg temp = NewTemp(cfg);
    IrInstruction* move =
        BuildInst(cfg, Op::Move, Reg(inst->dest()).Masked(inst->dest().mask), {temp});
    move->clamp = std::exchange(inst->clamp, false);
    SetDestination(inst, temp);
    return move;
}

IrInstruction* FillDestination(Cfg* cfg, const LayoutRow& row, const il::Token* group,
                               IrInstruction* inst, const PendingOperand& pending) {
    SetDestination(inst, RegisterOf(cfg, group));
    TranslateDestMask(cfg, group, inst, pending.mask, pending.maskOverridesModes);
    // The fetch unit does not clamp.
    if ((!row.direct && DestIsPartial(inst)) || (inst->clamp && InstIsKind38(inst))) {
        return WriteThroughTemp(cfg, inst);
    }
    if (TargetOpIsScalarIf(cfg->compiler, inst) && OperandMaskCount(inst) > 1) {
        return NarrowToLastComponent(cfg, inst);
    }
    return nullptr;
}

Source ReadOperand(Cfg* cfg, const LayoutRow& row, il::Token* group, const IrInstruction* inst,
                   Block* block) {
    if (row.source == kDestination) return RegisterOf(cfg, group);
    // The two colours count as consecutive registers.
    if (il::TypeOf(*group) == RegisterType::PrimaryColour && row.replica > 0) {
        IlRewriteRegister(group, RegisterType::SecondaryColour, 0, cfg->compiler);
    }
    const bool constant =
        IsOneOf(il::TypeOf(*group), RegisterType::FloatConstant, RegisterType::ConstantByAddress);
    // The fetch unit has neither negation nor absolute value.
    if ((constant && !row.direct) || (InstIsKind38(inst) && IlSourceChangesSign(group))) {
        MoveSourceToTemp(cfg, group, block);
    }
    return SourceOf(cfg, group);
}

}  // namespace

void MoveSourceToTemp(Cfg* cfg, il::Token* group, Block* block) {
    const Reg temp = Emitter(cfg, block).Value(Op::Move, {SourceOf(cfg, group)});
    il::reg::kHasModifier.clear(*group);
    RewriteToTemp(cfg, group, temp);
}

bool IsLayoutWord(MacroWord word) { return RowNumber(word) < std::size(kLayout); }

IrInstruction* TranslateOperandByLayout(Cfg* cfg, MacroWord word, int index, IlReader* reader,
                                        IrInstruction* inst, PendingOperand* pending,
                                        Block* block) {
    const LayoutRow& row = kLayout[RowNumber(word)];
    il::Token* group = row.source == kDestination ? reader->destinations[row.replica]
                                                  : reader->sources[row.replica][row.source];
    if (!group) CompilerAbort(cfg->compiler, Status::BadProgram);
    if (index == 0 && row.source == kDestination)
        return FillDestination(cfg, row, group, inst, *pending);

    const Swizzle select = std::exchange(pending->select, Swizzle::Identity());
    SetSource(cfg, inst, index, ReadOperand(cfg, row, group, inst, block)[select]);
    return nullptr;
}

}  // namespace k17::sc
