// The list scheduler. It orders each block, top down and cycle by cycle, from a graph of its
// dependences. On the way it pairs and splits instructions, loads the address register, and gives
// block-local values their registers.
//
// A node passes from `waiting` through a ready list into the cycle's `group`, which is then written
// back into the emptied block. The `aux` of an instruction holds the components that it writes.
#pragma once

#include <array>

#include "backend/scheduler/dependency_node.h"
#include "core/inst_result.h"
#include "core/ir.h"
#include "model/hazard_tracker.h"
#include "model/opcode_info.h"
#include "model/target.h"

namespace k17::sc {

inline constexpr int kUnitClasses = 3;
inline constexpr int kMaxSlots = 4;
inline constexpr int kNoOrder = 0x10000000;

using ChannelOwners = std::array<DependencyNode*, kComponents>;

struct SchedulerState {
    explicit SchedulerState(Cfg* program);

    bool enabled(Option option) const { return CompilerOption(compiler, option); }
    bool isFetchNode(const DependencyNode* node) const {
        return hazards->HazardIsFetch(node->instruction) ||
               hazards->HazardIsOtherFetch(node->instruction);
    }
    NodeList& phaseList() { return fetchMode ? fetchReady : aluReady; }

    Compiler* compiler;
    Cfg* cfg;
    Target* target;
    Arena* arena;
    MachineModel* model;
    HazardTracker* hazards;
    // The partial writes of a block-local value then share a register: each takes as its previous
    // value whichever issued before it, and the `def` of its destination leads on to the next.
    bool assignsRegisters;
    bool reordersPartialWrites;
    IrInstruction* undefinedValue = nullptr;

    // The graph of the block.
    Block* block = nullptr;
    PtrArray<DependencyNode*> externalNodes;
    PtrArray<DependencyNode*> nodes;
    int issuedCount = 0;

    // How ready nodes are ranked.
    bool registerMode = false;
    bool parallelMode = false;
    bool blockFlag = false;
    int modelInitialValue = 0;
    int maxHeight = 0;
    int parallelism = 0;

    // The cycle.
    int previousCycle = 0;
    int cycle = 0;
    IssueGroup group;
    NodeList fetchReady;  // Best first, like `aluReady`.
    NodeList aluReady;
    NodeList waiting;  // Their predecessors have issued, but not long enough ago.
    NodeList holding;  // Passed over in this cycle.
    // Passed over, unless a part can be split off.
    std::array<NodeList, kUnitClasses> unitDeferred;
    NodeList combineNodes;
    NodeList coIssueSet;  // Held back until all `coIssueSetCount` can issue together.
    int coIssueSetCount = 0;

    // Fetches issue in runs, in phases that alternate with ALU work.
    bool fetchMode = false;
    int fetchGroupLimit = 0;
    int minAluOrder = kNoOrder;
    int minFetchOrder = kNoOrder;
    int maxAluDepth = -1;
    int maxFetchDepth = -1;
    int modeStartCycle = 0;  // Of the ALU phase.
    int modeDepth = -1;
    int modeFetchCount = 0;

    // Local-memory operations whose results have yet to be taken from their queue, and the next two
    // readers.
    PtrArray<DependencyNode*> pendingLocalResults;
    DependencyNode* pendingNodeA = nullptr;
    DependencyNode* pendingNodeB = nullptr;

    // Registers. Those of `owners` beyond `registerCount` stand in for virtual ones until their
    // last use.
    int registerCount;
    int extraSize;
    BitVector* freeRegisters;
    PtrArray<ChannelOwners> owners;
    // When each channel was last released; only with an extra file.
    ChannelCounts* freeTimeTemp = nullptr;
    ChannelCounts* freeTimeExtra = nullptr;
    int highTemp = -1;
    int highKind1 = -1;
    int highAssignedTemp = -1;
    int highAssignedExtra = -1;

    // Address registers and constant windows, by the nodes that loaded them.
    std::array<DependencyNode*, kMaxSlots> sourceSlots{};
    IrInstruction* scratchInstruction = nullptr;
    int sourceSlotCount = -1;
    std::array<DependencyNode*, kMaxSlots> windowNodes{};
    NodeList constantLoads;  // Issued, but not yet given a window.
    List<FreeSlotRecord> freeSlots;
    int constantSlotCount = 0;
    int* constantUses = nullptr;  // How many of `constantLoads` read each constant slot.

    // The program so far.
    int totalCycles = 0;
    int totalFetches = 0;
    int totalMoveFetches = 0;
    int splitCount = 0;
    int coIssueCount = 0;
};

// A value that lives and dies in one block.
inline bool IsLocalValue(const IrInstruction* inst) {
    return InstWritesAllocatable(inst) && !inst->has(InstFlag::CrossesBlock);
}
inline bool IsCombine(const IrInstruction* inst) {
    return inst->is(OpClass::CombineUnary, OpClass::CombineBinary);
}

// Null when the list is empty.
inline DependencyNode* TakeFirst(NodeList& list) {
    DependencyNode* node = list.first();
    if (node) node->Unlist();
    return node;
}

inline void MoveTo(NodeList& list, DependencyNode* node) {
    node->Unlist();
    ListAppend(&list, node);
}

// Calls visit(reader, index) for what source `i` really reads: itself, or the sources of the
// gathers and combines behind it.
template <typename Visitor>
void ForEachRealSource(IrInstruction* inst, int i, Visitor visit) {
    IrInstruction* definer = inst->def(i);
    if (!definer) return;
    if (!InstIsLookedThrough(definer)) return visit(inst, i);
    for (int j = 1; j <= definer->srcCount; ++j) ForEachRealSource(definer, j, visit);
}

// scheduler.cpp
void PrepareScheduling(SchedulerState* state);

// preparation.cpp
void PrepareInstructionsForScheduling(SchedulerState* state);
// Leaves in each block's `liveOut` the physical registers that later blocks may read.
void ComputeBlockRegisterLiveness(SchedulerState* state);

// dependency_graph.cpp
bool IsUngraphedInstruction(const IrInstruction* inst);
void BuildDependencyGraph(SchedulerState* state, Block* block);
void ReleaseBlockGraph(SchedulerState* state);
int EdgeLatency(SchedulerState* state, const IrInstruction* from, const IrInstruction* to,
                int operandIndex, EdgeKind kind);
// While the graph is built: adds an edge and leaves the counts to ComputeNodePriorities.
DependencyEdge* LinkNodes(SchedulerState* state, DependencyNode* from, DependencyNode* to,
                          EdgeKind kind, int operandIndex = 0);
// While the block is scheduled: these keep the counts. An added edge makes its target wait.
DependencyEdge* AddDependencyEdge(SchedulerState* state, DependencyNode* from, DependencyNode* to,
                                  int operandIndex, int level, CompSet channels);
DependencyNode* CreateNodeForInstruction(SchedulerState* state, IrInstruction* inst,
                                         const DependencyNode* model, int earliest);
// These three keep the pending uses, but not the target's count of predecessors.
void ChangeEdgeSource(DependencyEdge* edge, DependencyNode* from);
void ChangeEdgeTarget(DependencyEdge* edge, DependencyNode* to);
void RemoveEdge(DependencyEdge* edge);
// Takes a node that may have been ready out of its list.
void AwaitOneMore(DependencyNode* node);

// ordering_edges.cpp
bool WritesFixedRegister(const IrInstruction* inst);
void AddOrderingEdges(SchedulerState* state);

// register_groups.cpp
void FormRegisterGroups(SchedulerState* state);
void JoinGroup(DependencyNode* node, RegisterGroup* group);
// Whether the node can write its group's register without destroying a value that is still needed.
bool GroupRegisterReusable(SchedulerState* state, const DependencyNode* node);
bool HasAssignedSibling(const DependencyNode* producer, const DependencyNode* user);
// Gives the node a group of its own, with what its readers need beside it.
void SplitRegisterGroup(SchedulerState* state, DependencyNode* node);

// priorities.cpp
void ComputeNodePriorities(SchedulerState* state, int valueCount);
void ClassifyUnit(SchedulerState* state, DependencyNode* node);
void FormCoIssueSets(SchedulerState* state);
void MarkCoIssueSetNodes(SchedulerState* state);

// ready_lists.cpp
// Positive when `a` goes first.
int CompareReadyNodes(SchedulerState* state, const DependencyNode* a, const DependencyNode* b);
void InsertByRank(SchedulerState* state, NodeList& list, DependencyNode* node);
void MakeNodeReady(SchedulerState* state, DependencyNode* node);
bool NodeMayEnterReadyList(SchedulerState* state, const DependencyNode* node);
void InsertReadyNode(SchedulerState* state, DependencyNode* node);
void ReleaseSuccessors(SchedulerState* state, DependencyNode* node);
void ReleaseCoIssueSetIfComplete(SchedulerState* state);

// block_scheduling.cpp
void ScheduleBlock(SchedulerState* state, Block* block);
void IssueNode(SchedulerState* state, DependencyNode* node);
void IssueDeadNode(SchedulerState* state, DependencyNode* node);
// Issues a node whose instruction the caller places, or which needs no place.
void IssueOutsideGroup(SchedulerState* state, DependencyNode* node, int cycle);

// cycle_advance.cpp
int AdvanceCycle(SchedulerState* state);
// Takes a candidate's depth and order into the figures of its kind.
void NoteCandidate(SchedulerState* state, const DependencyNode* node);

// node_selection.cpp
DependencyNode* SelectReadyNode(SchedulerState* state, int window);

// node_splitting.cpp
DependencyNode* SplitNodeAcrossUnits(SchedulerState* state, DependencyNode* node, int pairIndex);

// inserted_moves.cpp
DependencyNode* InsertMoveNode(SchedulerState* state, IrInstruction* source, CompSet channels,
                               int earliest, const DependencyNode* model);
// Makes the operand that an edge feeds read `to` if it read `from`.
void RedirectOperand(const DependencyEdge* edge, const IrInstruction* from, IrInstruction* to);
void SplitLiveRangeWithMove(SchedulerState* state, DependencyNode* node);
DependencyNode* SplitNodeForLateUsers(SchedulerState* state, DependencyNode* node, CompSet channels,
                                      int slot);
DependencyNode* InsertSourceMoveForNode(SchedulerState* state, DependencyNode* node);
DependencyNode* MaterialiseCombineNode(SchedulerState* state);

// local_registers.cpp
void BeginBlockRegisters(SchedulerState* state, int* liveInValues);
void FinishBlockRegisters(SchedulerState* state);
void GiveVirtualRegister(SchedulerState* state, IrInstruction* inst);
void CommitNodeRegisters(SchedulerState* state, DependencyNode* node);
void AssignGroupRegisters(SchedulerState* state, const IssueGroup& group);
CompSet ChannelsToReserve(SchedulerState* state, const DependencyNode* node);
int FindRegisterForValue(SchedulerState* state, RegKind kind, CompSet channels);
// The first of the two forwarding registers, which end the register table; -1 on a target that
// has not the pair.
int FirstForwardingRegister(SchedulerState* state);

// issue_groups.cpp
// Writes the cycle's instructions into the block; the answer is the last of them, or null.
IrInstruction* EmitIssueGroup(SchedulerState* state);
void ClearIssueGroup(IssueGroup* group);
bool IssueGroupIsEmpty(const IssueGroup& group);

// index_slots.cpp
bool AttachToSourceSlot(SchedulerState* state, DependencyNode* node, bool existingOnly);
void ExpireSourceSlots(SchedulerState* state);
void ReissueSlotUsers(SchedulerState* state, DependencyNode* window);
// Copies what the slots' readers still have to deliver into temporaries, so that the slots come
// free.
void SpillSlotReaders(SchedulerState* state);
void ChainSlotReader(DependencyNode* holder, DependencyNode* reader);
int LatestUseCycle(const DependencyNode* node, int channel);

// window_slots.cpp
bool ReadsConstantLoad(const IrInstruction* inst);
bool NeedsWindow(const IrInstruction* inst);
bool NodeConstantsFitWindows(SchedulerState* state, const DependencyNode* node);
void IssueConstantLoad(SchedulerState* state, DependencyNode* load);
void PromoteConstantLoads(SchedulerState* state, int maximum);
void OfferFreeSlot(SchedulerState* state, IrInstruction* last);

// local_results.cpp
bool QueuesLocalResult(const IrInstruction* inst);
DependencyNode* SelectQueueReader(SchedulerState* state);
bool MergeIntoFetchResult(SchedulerState* state, DependencyNode* node);
void RetireLocalResults(SchedulerState* state);
void DrainLocalResults(SchedulerState* state);

}  // namespace k17::sc
