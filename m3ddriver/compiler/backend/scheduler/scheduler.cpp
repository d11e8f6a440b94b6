// The scheduling pass over a whole program.
#include "backend/backend.h"
#include "backend/scheduler/scheduler_state.h"

namespace k17::sc {
namespace {

bool IsMarker(const IrInstruction* inst) {
    return inst->is(OpClass::BlockBegin, OpClass::BlockEnd);
}

// Declarations and exports are scheduled together with the code next to them.
void MergeEntryIntoBody(Cfg* cfg) {
    EntryBlock* entry = cfg->entryBlock;
    if (BlockSuccCount(entry) != 1 || BlockSucc(entry, 0)->IsExit()) return;
    Block* body = BlockSucc(entry, 0);
    while (!entry->empty()) {
        IrInstruction* inst = entry->endInst->Prev();
        ListUnlink(inst);
        BlockPrependInst(body, inst);
    }
    entry->declMark = entry->beginInst;
    cfg->firstBodyBlock = body;
}

void MergeExitIntoBody(Cfg* cfg) {
    Block* exit = cfg->exitBlock;
    if (BlockPredCount(exit) != 1) return;
    for (IrInstruction* inst : exit->insts) {
        if (IsMarker(inst) || inst->is(OpClass::Synchronise)) continue;
        ListUnlink(inst);
        BlockAppendInst(BlockPred(exit, 0), inst);
    }
}

void MarkRegistersUsed(SchedulerState* state) {
    const auto markRun = [&](int first, int highest) {
        for (int offset = 0; offset <= highest; ++offset)
            RegPoolMarkUsed(state->cfg, first + offset);
    };
    markRun(0, state->extraSize > 0 ? state->highAssignedTemp : state->highTemp);
    markRun(state->target->TargetMaxTemps(state->compiler), state->highKind1);
    markRun(state->registerCount, state->highAssignedExtra);
    markRun(state->registerCount + state->extraSize,
            state->target->TargetRegFileSizeC(state->compiler) - 1);
}

}  // namespace

SchedulerState::SchedulerState(Cfg* program)
    : compiler(program->compiler),
      cfg(program),
      target(compiler->target),
      arena(compiler->passArena()),
      model(CompilerMachineModel(compiler)),
      hazards(CompilerHazardTracker(compiler)),
      assignsRegisters(enabled(Option::ScheduleRegisters)),
      reordersPartialWrites(assignsRegisters && enabled(Option::ForwardPartialWrites)),
      externalNodes(arena),
      nodes(arena),
      modelInitialValue(model->ModelInitialValue()),
      pendingLocalResults(arena),
      registerCount(target->TargetMaxTemps(compiler) + target->TargetRegFileSizeB(compiler)),
      extraSize(target->TargetRegFileSizeA(compiler)),
      freeRegisters(BitVectorNew(registerCount, arena)),
      owners(arena) {
    if (extraSize > 0) {
        freeTimeTemp = ArenaArray<ChannelCounts>(arena, registerCount);
        freeTimeExtra = ArenaArray<ChannelCounts>(arena, extraSize);
    }
}

void PrepareScheduling(SchedulerState* state) {
    Cfg* cfg = state->cfg;
    MergeEntryIntoBody(cfg);
    MergeExitIntoBody(cfg);
    state->model->ModelBeginProgram(cfg);
    PrepareInstructionsForScheduling(state);
    ComputeBlockRegisterLiveness(state);
    state->constantUses = ArenaArray<int>(state->arena, state->constantSlotCount);

    for (Block* block : cfg->blocks) {
        if (block->empty()) continue;
        ScheduleBlock(state, block);
        state->totalCycles += state->cycle;
        block->visitStamp = cfg->stamp;
    }

    MarkRegistersUsed(state);
    cfg->flags.clear(CfgFlag::OutputLowering);
    for (Block* block : cfg->blocks) {
        block->liveOut() = nullptr;
        block->usedIn() = nullptr;
    }
}

void RunScheduler(Cfg* cfg) {
    if (CompilerOption(cfg->compiler, Option::TreeHeightReduction)) RunTreeHeightReduction(cfg);
    if (CompilerOption(cfg->compiler, Option::RebalanceBlocks)) RebalanceAllBlocks(cfg);
    SchedulerState state(cfg);
    PrepareScheduling(&state);
}

bool IsListedLatencyOpcode(const OpcodeInfo* info) {
    return IsOneOf(info->opcode, Op::SampleLod, Op::FetchC, Op::FetchF, Op::IndexedFetchD,
                   Op::IndexedFetchH, Op::DoublyIndexedFetchD, Op::DoublyIndexedFetchH);
}

bool IsSchedulingBarrier(const IrInstruction* inst, Compiler* compiler) {
    return (inst->info->infoFlags & kInfoSchedulingBarrier) != 0 ||
           (compiler->target->has(Capability::LodFetchBarrier) &&
            IsListedLatencyOpcode(inst->info));
}

}  // namespace k17::sc
