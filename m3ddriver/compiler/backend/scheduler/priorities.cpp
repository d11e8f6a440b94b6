// The figures by which the nodes of a block are ranked, and the choice of how the block is ordered.
#include <bitset>
#include <functional>

#include "backend/scheduler/scheduler_state.h"
#include "passes/passes.h"
#include "rewrite/rewrite.h"

namespace k17::sc {
namespace {

constexpr int kLookAhead = 32;
constexpr int kCountedLevels = 4;
constexpr int kFetchConstants = 256;

// What the block's fetches look like.
struct FetchProfile {
    std::array<int, kCountedLevels> levels{};  // Fetches by their depth.
    int maxLevel = 0;
    int fetches = 0;
    int moveFetches = 0;
    bool deepFetch = false;
    std::bitset<kFetchConstants> constants;
};

void CountFetch(SchedulerState* state, const DependencyNode* node, FetchProfile* profile) {
    const IrInstruction* inst = node->instruction;
    if (node->fetchDepth < kCountedLevels) ++profile->levels[node->fetchDepth];
    profile->deepFetch |= node->fetchDepth > 0;
    ++(IsMoveLikeInst(inst) ? profile->moveFetches : profile->fetches);
    if (!inst->is(OpClass::FetchAlu, OpClass::TextureFetchMulti, OpClass::TextureFetch)) return;
    if (inst->classData.slotNumber >= kFetchConstants)
        CompilerAbort(state->compiler, Status::BadSampler);
    if (inst->classData.slotNumber >= 0) profile->constants.set(inst->classData.slotNumber);
}

void ReserveIndexedRegister(SchedulerState* state, const IrInstruction* inst) {
    if (!inst->is(OpClass::SetIndex) || inst->dest().kind != RegKind::TBI) return;
    if (state->target->has(Capability::SharedIndexRegisters) &&
        !state->target->has(Capability::ReservedIndexRegisters))
        return;
    const int reg = InstOperandIndexInst(inst, 0);
    if (state->freeRegisters->holds(reg)) state->freeRegisters->clear(reg);
}

// Bit k of a node's `reach` says that the node k + 1 places after it depends on it.
void TakeFromSuccessors(DependencyNode* node, std::uint32_t* reach) {
    for (const DependencyEdge* edge : node->successors) {
        DependencyNode* successor = edge->to;
        ++successor->unissuedPredecessors;
        node->height = std::max(node->height, successor->height + edge->latency);
        const int distance = successor->index - node->index;
        if (distance > 0 && distance <= kLookAhead)
            reach[node->index] |= (reach[successor->index] << 1 | 1) << (distance - 1);
    }
}

void PassToProducers(SchedulerState* state, const DependencyNode* node) {
    const bool isFetch = state->isFetchNode(node);
    for (const DependencyEdge* edge : node->predecessors) {
        if (!edge->isData()) continue;
        DependencyNode* producer = edge->from;
        producer->pendingUses.add(edge->channels, 1);
        producer->positionChain |= node->positionChain;
        const bool opensLevel =
            isFetch && !state->hazards->HazardIsOtherFetch(producer->instruction);
        producer->fetchDepth = std::max(producer->fetchDepth, node->fetchDepth + opensLevel);
    }
}

void CountDescendants(const SchedulerState* state, DependencyNode* node, std::uint32_t reach) {
    for (; reach != 0; reach &= reach - 1) {
        const DependencyNode* descendant = state->nodes[node->index + 1 + std::countr_zero(reach)];
        if (descendant->vectorUnit) {
            ++node->vectorDescendants;
        } else {
            node->unit1Descendants += descendant->unitKind == UnitKind::Vector;
            node->unit2Descendants += descendant->unitKind == UnitKind::Scalar;
        }
    }
}

bool IsUrgent(SchedulerState* state, const IrInstruction* inst) {
    return IsPositionExportWrite(inst) ||
           (inst->has(InstFlag::OutputChain) && state->cfg->stage == Stage::Vertex &&
            !state->enabled(Option::OrderAllocations));
}

// The size of the runs into which `count` fetches divide, but no less than `floor`.
int RunLength(int count, int runs, int floor) {
    const int length = std::max(count / runs, floor);
    return length * runs < count ? length + 1 : length;
}

// On a target with few fetch phases, the phases to spare go to the widest levels.
int FetchLimitForFewPhases(FetchProfile profile, int phases) {
    auto& levels = profile.levels;
    std::sort(levels.begin(), levels.begin() + std::min(profile.maxLevel + 1, kCountedLevels),
              std::greater());
    const int spare = phases - profile.maxLevel - 1;
    if (spare <= 0) return levels[0];
    const int limit = RunLength(levels[0], spare + 1, levels[1]);
    return spare == 2 && levels[0] < 2 * levels[1]
               ? std::min(limit, RunLength(levels[0], 2, levels[2]))
               : limit;
}

void ChooseOrdering(SchedulerState* state, const FetchProfile& profile, int valueCount) {
    constexpr int kUnlimitedRun = 1024;
    constexpr std::size_t kFewConstants = 6;

    MachineModel* model = state->model;
    state->parallelism = model->ModelParallelism();
    state->parallelMode = state->parallelism >= state->maxHeight;
    state->registerMode =
        model->ModelChooseRegisterMode({std::ranges::max(profile.levels), state->maxHeight,
                                        state->parallelism, valueCount, profile.fetches});

    const int phases = state->target->schedNodeLimit;
    if (phases > kCountedLevels) {
        state->fetchGroupLimit = state->registerMode
                                     ? model->ModelRegisterModeFetchLimit()
                                     : state->target->TargetDefaultLatency(state->compiler);
    } else {
        const bool keepRunsShort =
            state->registerMode || (profile.deepFetch && profile.constants.count() > kFewConstants);
        state->fetchGroupLimit =
            std::max(FetchLimitForFewPhases(profile, phases), keepRunsShort ? 1 : kUnlimitedRun);
    }

    state->totalFetches += profile.fetches;
    state->totalMoveFetches += profile.moveFetches;
    state->blockFlag = model->ModelBlockFlag(state->totalCycles + state->parallelism,
                                             state->totalFetches, state->totalMoveFetches);
}

void AddToCoIssueSet(SchedulerState* state, DependencyNode* node) {
    if (!std::exchange(node->coIssue, true)) ++state->coIssueSetCount;
}

// Latest first; equals stay in program order.
PtrArray<DependencyNode*> ExportsByStartDepth(SchedulerState* state) {
    PtrArray<DependencyNode*> exports(state->arena);
    for (DependencyNode* node : state->nodes) {
        for (const DependencyEdge* edge : node->predecessors)
            node->startDepth = std::max(node->startDepth, edge->from->startDepth + edge->latency);
        if (!node->instruction->has(InstFlag::ExportDest)) continue;
        const auto earlier = std::ranges::find_if(exports, [&](const DependencyNode* other) {
            return other->startDepth < node->startDepth;
        });
        *PtrArrayInsertAt(&exports, static_cast<int>(earlier - exports.begin())) = node;
    }
    return exports;
}

}  // namespace

void ClassifyUnit(SchedulerState* state, DependencyNode* node) {
    node->vectorUnit =
        state->enabled(Option::VectorUnitPriority) && state->model->ModelIsVectorNode(node);
    node->unitKind = state->model->ModelUnitKind(node->instruction);
}

void ComputeNodePriorities(SchedulerState* state, int valueCount) {
    MachineModel* model = state->model;
    MachineModelReset(model);
    model->ModelBeginCycle();  // Forgets the last scalar result of the block before.
    auto* reach = ArenaArray<std::uint32_t>(state->arena, state->nodes.size());
    FetchProfile profile;
    state->maxHeight = 0;

    for (int i = state->nodes.size() - 1; i >= 0; --i) {
        DependencyNode* node = state->nodes[i];
        ClassifyUnit(state, node);
        model->ModelTimingB(node);
        model->ModelTimingA(node);
        ReserveIndexedRegister(state, node->instruction);
        model->ModelAddNode(node);
        TakeFromSuccessors(node, reach);

        profile.maxLevel = std::max(profile.maxLevel, node->fetchDepth);
        if (profile.maxLevel >= state->target->schedNodeLimit)
            CompilerAbort(state->compiler, Status::SchedulerLimit);
        if (state->isFetchNode(node)) CountFetch(state, node, &profile);

        node->programIndex = i;
        node->positionChain |= IsUrgent(state, node->instruction);
        PassToProducers(state, node);
        CountDescendants(state, node, reach[i]);
        state->maxHeight = std::max(state->maxHeight, node->height);
    }
    ChooseOrdering(state, profile, valueCount);
}

// The exports that can share a cycle are held back until all of them are ready.
void FormCoIssueSets(SchedulerState* state) {
    const PtrArray<DependencyNode*> exports = ExportsByStartDepth(state);
    for (int i = 0; i < exports.size(); ++i) {
        DependencyNode* leader = exports[i];
        if (leader->coIssue) continue;
        state->model->ModelBeginCycle();
        state->model->ModelIssue(leader->instruction);
        for (int j = i + 1; j < exports.size(); ++j) {
            if (exports[j]->coIssue || !state->model->ModelCanIssue(exports[j]->instruction))
                continue;
            state->model->ModelIssue(exports[j]->instruction);
            AddToCoIssueSet(state, exports[j]);
            AddToCoIssueSet(state, leader);
        }
    }
}

void MarkCoIssueSetNodes(SchedulerState* state) {
    for (DependencyNode* node : state->nodes) {
        if (node->instruction->has(InstFlag::ExportDest)) AddToCoIssueSet(state, node);
    }
}

}  // namespace k17::sc
