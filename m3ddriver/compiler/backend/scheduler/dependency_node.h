// The dependency graph of one block, as the scheduler and the machine model see it.
#pragma once

#include <array>
#include <cstdint>

#include "core/containers.h"
#include "core/swizzle.h"
#include "model/machine_model.h"

namespace k17::sc {

struct DependencyNode;
struct IrInstruction;

inline constexpr int kNever = INT32_MAX;

// A number for each of x, y, z and w.
struct ChannelCounts : std::array<int, kComponents> {
    void add(CompSet channels, int amount) {
        for (int c = 0; c < kComponents; ++c) (*this)[c] += channels.has(c) ? amount : 0;
    }
    CompSet positive() const {
        return CompSet::From([this](int c) { return (*this)[c] > 0; });
    }
};

enum class EdgeKind {
    Data = 0,  // The only kind that carries a value.
    Order = 1,
    Anti = 2,
    PreviousValue = 3,
    Hazard = 4,
    IndexOperand = 5,
    SpecialRegister = 6,
};

struct DependencyEdge {
    DependencyNode* from = nullptr;
    DependencyNode* to = nullptr;
    EdgeKind kind = EdgeKind::Data;
    int latency = 1;
    int operandIndex = 0;
    // For a value that the operand reads through a combine or an index: that instruction's source.
    int level = 0;
    CompSet channels = CompSet::All();
    bool fromIsFetch = false;
    // A preference, which gives way when the block cannot be finished with it.
    bool programOrderOnly = false;

    bool isData() const { return kind == EdgeKind::Data; }
    bool feedsSameOperand(const DependencyEdge* other) const {
        return isData() && other->isData() && operandIndex == other->operandIndex &&
               level == other->level;
    }
};

// The partial writes that some operand reads as one register.
struct RegisterGroup {
    CompSet mask;
    ChannelCounts uses{};
    int reg = -1;
    DependencyNode* owner = nullptr;         // The member that issued last.
    WriteMask selector = WriteMask::None();  // What the members of the owner's cycle write.
    int references = 0;
    int earliestCycle = kNever;
};

void RegisterGroupAdd(RegisterGroup* group, CompSet mask);
void RegisterGroupRemove(RegisterGroup* group, CompSet mask);

// A node is in at most one of the scheduler's lists.
struct DependencyNode : ListItem<DependencyNode> {
    DependencyNode(IrInstruction* inst, int position, Arena* arena)
        : instruction(inst), index(position), successors(arena), predecessors(arena) {}

    bool issued() const { return issueCycle >= 0; }
    // Stands for a definer outside the graph.
    bool isProxy() const { return issueCycle == 0; }
    bool hasPendingUses() const { return !pendingUses.positive().empty(); }
    bool listed() const { return prev != nullptr; }
    void Unlist() {
        ListUnlink(this);
        prev = next = nullptr;
    }

    int fetchDepth = 0;  // Levels of dependent fetches below it.
    int programIndex = 0;
    int height = 1;      // The longest path to the end of the block, in cycles.
    int startDepth = 1;  // The same from its start.
    bool positionChain = false;
    // Among the nodes within the priorities' look-ahead that depend on this one, by the unit that
    // they need: either, vector, scalar.
    int vectorDescendants = 0;
    int unit1Descendants = 0;
    int unit2Descendants = 0;

    int issueCycle = -1;
    int earliestCycle = 0;
    int unissuedPredecessors = 0;

    IrInstruction* instruction;
    int index;
    PtrArray<DependencyEdge*> successors;
    PtrArray<DependencyEdge*> predecessors;
    ChannelCounts pendingUses{};  // Data edges whose user has not issued.

    UnitKind unitKind = UnitKind::None;
    bool vectorUnit = false;  // Either unit can execute it.
    int registersFreed = 0;
    RegisterGroup* group = nullptr;
    bool insertedMove = false;
    bool copiesForGroup = false;  // A move made by splitting a register group.
    bool coIssue = false;
    // Of a slot's holder, the latest reader; of a reader, the one before.
    DependencyNode* slotReaders = nullptr;
    DependencyNode* hazardChain = nullptr;  // The next node that the hazard tracker awaits.
    bool exportFeeder = false;              // A kill depends on it.
};

using NodeList = List<DependencyNode>;

// What issues in one cycle. Where the model pairs a vector and a scalar unit, their halves take the
// first two slots.
struct IssueGroup {
    static constexpr int kSlots = 5;
    static constexpr int kVectorSlot = 0, kScalarSlot = 1;

    std::array<DependencyNode*, kSlots> slots{};
    NodeList slotless;
};

// Room in a cycle that has been written, where a constant load may still go.
struct FreeSlotRecord : ListItem<FreeSlotRecord> {
    CompSet channels;
    bool takesSingleChannel = false;
    bool takesBefore = false;
    int cycle = 0;
    IrInstruction* last = nullptr;
};

}  // namespace k17::sc
