// What the scheduler asks about the GPU's units: what may issue together in one cycle, how loaded
// the units are in a block, and how an instruction must be rewritten to fit the operand rules.
#pragma once

#include <array>

#include "model/ir_opcodes.h"

namespace k17::sc {

struct Cfg;
struct Compiler;
struct DependencyNode;
struct FreeSlotRecord;
struct IrInstruction;
struct IssueGroup;

enum class UnitKind {
    None = 0,  // Takes no slot.
    Vector = 1,
    Scalar = 2,
    Both = 3,
};

// Part of an instruction, made to issue in a slot that the whole does not fit.
struct SplitProposal {
    IrInstruction* part = nullptr;  // Null when there is nothing to split off.
    int position = 0;               // The term or channel of the whole that the part computes.
    int channel = 0;                // The channel in which the part delivers it.
};

// What the choice of a block's ordering mode is based on.
struct BlockProfile {
    int widestFetchLevel = 0;
    int height = 0;
    int parallelism = 0;
    int liveInValues = 0;
    int fetches = 0;
};

class MachineModel {
public:
    explicit MachineModel(Compiler* owner) : compiler(owner) {}
    virtual ~MachineModel() = default;

    virtual void ModelHook() {}
    virtual void ModelBeginProgram(Cfg*) {}
    virtual bool ModelLegalises() { return false; }
    // True when it inserted moves for the sake of the constant ports.
    virtual bool ModelLegaliseSources(IrInstruction*) { return false; }

    // ---- One cycle ----

    virtual void ModelBeginCycle() { issued = 0; }
    virtual bool ModelCanIssue(const IrInstruction* inst) = 0;
    virtual UnitKind ModelIssue(IrInstruction* inst) = 0;
    virtual void ModelEndCycle() { ModelBeginCycle(); }
    virtual bool ModelCycleFull() { return false; }
    virtual bool ModelCycleEmpty() { return issued == 0; }
    virtual void ModelIdle() {}
    virtual bool ModelFetchPending() { return false; }
    virtual void ModelAddToGroup(DependencyNode* node, IssueGroup* group);

    // ---- Choice of unit ----

    virtual UnitKind ModelUnitKind(const IrInstruction*) { return UnitKind::Both; }
    virtual bool ModelUnitKindMayChange(DependencyNode*) { return false; }
    // Whether either unit can execute it.
    virtual bool ModelScalarCapable(const IrInstruction*) { return false; }
    virtual bool ModelIsVectorNode(const DependencyNode*) { return false; }
    virtual void ModelMoveToOtherUnit(DependencyNode*) {}
    // Moves the node to the other unit if it can issue there in this cycle.
    virtual bool ModelTryCoIssue(DependencyNode*, int /*cycle*/) { return false; }
    virtual DependencyNode* ModelPairNode(DependencyNode*, int /*nextIndex*/) { return nullptr; }
    virtual bool ModelCoIssueScalar(DependencyNode*, int /*slot*/) { return false; }
    virtual bool ModelMergeFetchResult(DependencyNode* /*result*/, DependencyNode*) {
        return false;
    }
    // 1 to 3 for an instruction that is worth splitting, in the order in which the classes get
    // their turn; else 0.
    virtual int ModelUnitClass(const IrInstruction*) { return 0; }
    virtual SplitProposal ModelSplitInstruction(IrInstruction*) { return {}; }

    // ---- Latencies and ranks ----

    virtual void ModelTimingA(DependencyNode*) {}
    virtual void ModelTimingB(DependencyNode*) {}
    virtual bool ModelEdgeLatency(const IrInstruction* /*from*/, const IrInstruction* /*to*/,
                                  int /*operand*/, int* /*latency*/) {
        return false;
    }
    virtual int ModelDataLatency() { return 1; }
    virtual int ModelRankA(const DependencyNode* node);
    virtual int ModelRankB(const DependencyNode* node);

    // ---- The load of a block ----

    virtual void ModelAddNode(const DependencyNode* node);
    virtual void ModelRemoveNode(const DependencyNode* node);
    virtual void ModelAddInstruction(const IrInstruction* inst);
    // The cycles that the units need for what is left of the block.
    virtual int ModelParallelism();
    virtual bool ModelEitherFits() { return either < vectorOnly - scalarOnly; }
    // Whether to order the block for few registers rather than few cycles.
    virtual bool ModelChooseRegisterMode(const BlockProfile& profile);
    virtual int ModelRegisterModeFetchLimit() { return 8; }
    virtual bool ModelBlockFlag(int /*cycles*/, int /*fetches*/, int /*moveFetches*/) {
        return false;
    }
    virtual int ModelInitialValue() { return 1024; }
    // How far ahead of program order the register mode may look.
    virtual int ModelWindow() { return 10000; }
    virtual void ModelClearOut(int* out) { *out = 0; }
    // Whether the instruction exports through the position buffer.
    virtual bool ModelAllocationTest(const IrInstruction* inst);

    // ---- Index slots and constant windows ----

    // The load of an address register: `existing` if there is one, else a new instruction.
    virtual IrInstruction* ModelMakeSourceInstruction(IrInstruction* existing, bool rounds);
    virtual bool ModelSharesSources() { return false; }
    virtual bool ModelSameConstantBank(int /*slotA*/, int /*slotB*/) { return false; }
    virtual bool ModelSharedWindowUsable() { return false; }
    virtual bool ModelNoteFreeSlot(FreeSlotRecord*) { return false; }
    virtual bool ModelCanIssueChannels(int /*count*/, bool /*includesY*/) { return false; }
    virtual void ModelIssueChannels(int /*count*/) {}

    int issued = 0;  // The unit models keep their state here.
    Compiler* compiler;

    // The block's unissued instructions, by the unit that they need.
    int vectorOnly = 0;
    int scalarOnly = 0;
    int either = 0;
    std::array<int, 4> componentWrites{};

protected:
    IrInstruction* MakeAddressLoad(IrInstruction* existing, Op op, bool rounds);

private:
    void Count(const IrInstruction* inst, UnitKind kind, bool eitherUnit, int amount);
};

// Clears the block counts.
void MachineModelReset(MachineModel* model);

}  // namespace k17::sc
