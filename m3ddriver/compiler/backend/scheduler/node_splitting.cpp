// Splitting an instruction that does not fit the current cycle, so that a part of it fills the idle
// unit. The machine model proposes the part; this file rewrites what remains and mends the graph.
#include "backend/scheduler/scheduler_state.h"

namespace k17::sc {
namespace {

Swizzle OnlyAt(int position, int component) {
    Swizzle select = Swizzle::None();
    select[position] = static_cast<std::uint8_t>(component);
    return select;
}

// Lets the hazard tracker see the fetch behind a part that has no edges of its own.
void CopyOrderedEdge(SchedulerState* state, const DependencyNode* node, DependencyNode* part) {
    const auto found = std::ranges::find_if(node->predecessors, &DependencyEdge::fromIsFetch);
    if (found == node->predecessors.end()) return;
    auto* copy = ArenaNew<DependencyEdge>(state->arena, **found);
    copy->to = part;
    copy->from->pendingUses.add(copy->channels, 1);
    part->predecessors.push_back(copy);
}

// Whether writing one channel early would destroy an operand of the rest.
bool ReadsOwnRegister(const DependencyNode* node, int channel) {
    const IrInstruction* inst = node->instruction;
    const int reg = inst->has(InstFlag::PhysicalDest) ? inst->dest().number
                    : node->group                     ? node->group->reg
                                                      : -1;
    return std::ranges::any_of(node->predecessors, [&](const DependencyEdge* edge) {
        const IrInstruction* producer = edge->from->instruction;
        return edge->isData() && edge->channels.has(channel) && IsPhysicalValue(producer) &&
               producer->dest().number == reg;
    });
}

void DuplicateEdge(SchedulerState* state, const DependencyEdge* edge, DependencyNode* from,
                   CompSet channels) {
    auto* copy = ArenaNew<DependencyEdge>(state->arena, *edge);
    copy->from = from;
    copy->channels = channels;
    from->successors.push_back(copy);
    copy->to->predecessors.push_back(copy);
    ++copy->to->unissuedPredecessors;
}

void ShareSuccessors(SchedulerState* state, DependencyNode* node, DependencyNode* part,
                     CompSet taken) {
    for (int i = node->successors.size() - 1; i >= 0; --i) {
        DependencyEdge* edge = node->successors[i];
        if (!edge->isData()) {
            DuplicateEdge(state, edge, part, edge->channels);
        } else if (edge->channels == taken) {
            RedirectOperand(edge, node->instruction, part->instruction);
            ChangeEdgeSource(edge, part);
        } else if (!(edge->channels & taken).empty()) {
            edge->channels = edge->channels & ~taken;
            node->pendingUses.add(taken, -1);
            part->pendingUses.add(taken, 1);
            DuplicateEdge(state, edge, part, taken);
        }
    }
}

// The part writes one channel first, and the node the others on top of it.
void SplitComponentIntoNode(SchedulerState* state, DependencyNode* node, DependencyNode* part,
                            int channel) {
    IrInstruction* rest = node->instruction;
    const CompSet taken = CompSet::Only(channel);
    if (!node->group) JoinGroup(node, ArenaNew<RegisterGroup>(state->arena));
    part->group = node->group;
    ++part->group->references;

    part->instruction->aux = taken;
    rest->aux = rest->aux & ~taken;
    rest->dest().mask[channel] = Write::Keep;
    InstNormalizeMask(rest);
    ShareSuccessors(state, node, part, taken);
    CopyOrderedEdge(state, node, part);

    if (IrInstruction* previous = rest->previousValue())
        InstSetPreviousValue(part->instruction, previous, false, state->compiler);
    InstSetPreviousValue(rest, part->instruction, false, state->compiler);
}

// Rewrites an instruction that adds up products to read one term, or several, from the part.
class TermSplit {
public:
    TermSplit(SchedulerState* state, DependencyNode* node, DependencyNode* part,
              const SplitProposal& proposal)
        : state_(state),
          node_(node),
          part_(part),
          inst_(node->instruction),
          position_(proposal.position),
          channel_(proposal.channel) {}

    void Run(int pairIndex) {
        const IrInstruction* part = part_->instruction;
        if (inst_->is(Op::MulAdd) && part->is(Op::Mul, Op::MulS, Op::MulPrev))
            return LeaveAddition();
        if (inst_->is(OpClass::DotPairs)) return LeavePairs(pairIndex);
        if (part->is(Op::Dot3)) return LeaveOneProduct(kW, kX);
        if (part->is(Op::MulAdd) && inst_->is(Op::Dot2Add))
            return LeaveOneProduct(1 - position_, channel_);
        if ((part->is(Op::Mul) && inst_->is(Op::Dot3)) ||
            (part->is(Op::MulAdd) && inst_->is(Op::Dot3Add)))
            return LeaveShorterDot(Op::Dot2Add, kZ);
        if (part->is(Op::Mul) && inst_->is(Op::Dot4)) LeaveShorterDot(Op::Dot3Add, kW);
    }

private:
    // The edges of an operand go to another operand, or for 0 to the part.
    void MoveOperandEdges(int from, int to) {
        for (int i = node_->predecessors.size() - 1; i >= 0; --i) {
            DependencyEdge* edge = node_->predecessors[i];
            if (!edge->isData() || edge->operandIndex != from) continue;
            if (to == 0) {
                ChangeEdgeTarget(edge, part_);
            } else {
                edge->operandIndex = to;
            }
        }
    }

    void ReadPart(int operandIndex, Swizzle select) {
        inst_->operand(operandIndex) = {.def = part_->instruction, .select = select};
        const DependencyEdge* edge =
            AddDependencyEdge(state_, part_, node_, operandIndex, 0, MaskFromSwizzle(select));
        node_->earliestCycle = std::max(node_->earliestCycle, state_->cycle + edge->latency);
    }

    void LeaveAddition() {
        MoveOperandEdges(1, 0);
        MoveOperandEdges(2, 0);
        MoveOperandEdges(3, 2);
        InstCopyModifiers(inst_, 2, inst_, 3);
        InstChangeOpcode(inst_, Op::Add);
        ReadPart(1, Swizzle::Splat(channel_));
    }

    // An addend that the instruction had goes into the part with the term.
    void TakeAddend(Op op, Swizzle select) {
        if (InstFixedSourceCount(inst_) > 2) MoveOperandEdges(3, 0);
        InstChangeOpcode(inst_, op);
        CopyOrderedEdge(state_, node_, part_);
        ReadPart(3, select);
    }

    void LeaveOneProduct(int term, int partChannel) {
        for (int i : {1, 2})
            inst_->operand(i).select = Swizzle::Splat(inst_->operand(i).select[term]);
        TakeAddend(Op::MulAdd, Swizzle::Splat(partChannel));
    }

    void LeaveShorterDot(Op op, int addendPosition) {
        for (int i : {1, 2}) {
            Swizzle& select = inst_->operand(i).select;
            for (int k = position_; k < addendPosition; ++k) select[k] = select[k + 1];
            select[addendPosition] = kUnused;
        }
        TakeAddend(op, OnlyAt(addendPosition, channel_));
    }

    void ReadLiteral(int operandIndex, int position, float value) {
        inst_->operand(operandIndex) = {.select = OnlyAt(position, position)};
        SetOperandImmediateF32(inst_, state_->cfg, operandIndex, value, value, value, value);
    }

    // Pair p is operands 2p + 1 and 2p + 2, read at position p. The part has the product of pair
    // `position_` and, if it is a multiply-add, the partial sum that stood behind `pair`. Its
    // result takes the place of `pair`, times one.
    void LeavePairs(int pair) {
        constexpr int kLastPair = 3;
        const int taken = 2 * position_ + 1;
        const int replaced = 2 * pair + 1;
        const bool takesSum =
            part_->instruction->is(Op::MulAdd, Op::MulAddIeee) && pair < kLastPair;

        MoveOperandEdges(taken, 0);
        MoveOperandEdges(taken + 1, 0);
        if (takesSum) MoveOperandEdges(replaced + 2, 0);
        for (int side = 0; side < 2 && pair != position_; ++side) {
            MoveOperandEdges(replaced + side, taken + side);
            InstCopyModifiers(inst_, taken + side, inst_, replaced + side);
            inst_->operand(taken + side).select =
                OnlyAt(position_, inst_->operand(replaced + side).select[pair]);
        }

        ReadPart(replaced, OnlyAt(pair, channel_));
        ReadLiteral(replaced + 1, pair, 1.0f);
        if (takesSum) {
            ReadLiteral(replaced + 2, pair + 1, 0.0f);
            ReadLiteral(replaced + 3, pair + 1, 0.0f);
        }
        if (pair == 1) CollapsePairs();
    }

    void CollapsePairs() {
        InstChangeOpcode(inst_, inst_->is(Op::DotPairs) ? Op::MulAdd : Op::MulAddIeee);
        for (int i : {1, 2, 3})
            inst_->operand(i).select = Swizzle::Splat(inst_->operand(i).select[(i - 1) / 2]);
    }

    SchedulerState* state_;
    DependencyNode* node_;
    DependencyNode* part_;
    IrInstruction* inst_;
    int position_;
    int channel_;
};

}  // namespace

DependencyNode* SplitNodeAcrossUnits(SchedulerState* state, DependencyNode* node, int pairIndex) {
    IrInstruction* inst = node->instruction;
    MachineModel* model = state->model;
    if (state->splitCount >= state->compiler->limits.splitLimit) return nullptr;
    if (ReadsConstantLoad(inst) && !NodeConstantsFitWindows(state, node)) return nullptr;

    const SplitProposal proposal = model->ModelSplitInstruction(inst);
    if (!proposal.part) return nullptr;
    const bool takesChannel = OpInfoCanFold(state->compiler, inst) &&
                              InstFixedSourceCount(proposal.part) == InstFixedSourceCount(inst);
    if (takesChannel && ReadsOwnRegister(node, proposal.channel)) return nullptr;

    ++state->splitCount;
    DependencyNode* part =
        CreateNodeForInstruction(state, proposal.part, node, node->earliestCycle);
    model->ModelRemoveNode(node);
    if (takesChannel) {
        SplitComponentIntoNode(state, node, part, proposal.channel);
    } else {
        TermSplit(state, node, part, proposal).Run(pairIndex);
    }
    ClassifyUnit(state, node);
    model->ModelTimingB(node);
    model->ModelAddNode(node);
    return part;
}

}  // namespace k17::sc
