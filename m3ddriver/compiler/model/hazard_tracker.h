// Follows, cycle by cycle, which results are still in flight, and gives the wait flag to an
// instruction that must not start before they have arrived.
#pragma once

namespace k17::sc {

struct DependencyNode;
struct IrInstruction;
struct IssueGroup;

class HazardTracker {
public:
    virtual ~HazardTracker() = default;

    virtual void HazardHook() {}
    virtual void HazardReset();
    virtual bool HazardCanIssue(const IrInstruction*) { return true; }
    virtual void HazardIssue(DependencyNode* node);
    virtual void HazardEndGroup(const IssueGroup&) {}
    virtual int HazardWindowStart() { return windowStart; }
    // True when the block ends with a fetch in flight.
    virtual bool HazardBlockDone() { return lastFetchCycle >= windowStart; }

    virtual bool HazardIsFetch(const IrInstruction* inst);
    virtual bool HazardIsOtherFetch(const IrInstruction*) { return false; }
    // Sets fetch state, which no ALU instruction may come between.
    virtual bool HazardIsOrderedA(const IrInstruction*) { return false; }
    // Opens an export buffer, which must be filled before any fetch or other allocation.
    virtual bool HazardIsOrderedB(const IrInstruction*) { return false; }

    // Whether the node reads the result of a fetch that issued since the latest wait.
    bool ReadsFetchInFlight(const DependencyNode* node) const;

    int windowStart = 1;  // The cycle of the latest wait: whatever issued before it has arrived.
    int lastFetchCycle = 0;

protected:
    void Wait(DependencyNode* node);
};

// This GPU also waits at every change between fetching and computing.
class HazardTrackerHw : public HazardTracker {
public:
    enum class State { Fetching, Computing, FetchStatePending, AllocationPending };

    void HazardReset() override;
    bool HazardCanIssue(const IrInstruction* inst) override;
    void HazardIssue(DependencyNode* node) override;
    void HazardEndGroup(const IssueGroup& group) override;
    bool HazardIsFetch(const IrInstruction* inst) override;
    bool HazardIsOrderedA(const IrInstruction* inst) override;
    bool HazardIsOrderedB(const IrInstruction* inst) override;

    DependencyNode* pendingGroup = nullptr;  // The ordered nodes whose readers have yet to issue.
    State state = State::Fetching;

private:
    bool IsPending() const {
        return state == State::FetchStatePending || state == State::AllocationPending;
    }
    void DropFinishedChain();
    void JoinChain(DependencyNode* node, State pendingState);
};

}  // namespace k17::sc
