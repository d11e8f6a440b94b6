// The target's defaults, its bookkeeping of constant registers, and the marks of what a program
// uses.
#include "model/target.h"

#include <cstring>

#include "core/client_records.h"
#include "core/ir.h"
#include "core/pipeline.h"
#include "model/hazard_tracker.h"
#include "model/machine_model.h"

namespace k17::sc {
namespace {

// Null while the core compiles for its own purposes.
ProgramUsage* UsageToMark(Compiler* compiler) {
    if (CfgUsesIndexedTemps(compiler->cfg) || CfgUsesIndexedConsts(compiler->cfg)) return nullptr;
    return &CompilerStageInfo(compiler)->usage;
}

template <typename Array>
bool Holds(const Array& array, int index) {
    return index >= 0 && index < std::ssize(array);
}

template <typename T>
void Destroy(T* object, Compiler* compiler) {
    if (!object) return;
    object->~T();
    CompilerFree(compiler, object);
}

}  // namespace

int BitArrayNextSet(const RegisterBits& bits, int start, int step) {
    for (int number = start; RegisterBits::holds(number); number += step) {
        if (bits.test(number)) return number;
    }
    return -1;
}

void Target::TargetResetOptions() {
    optionSupport.reset();
    for (int option = 0; option <= static_cast<int>(Option::UnrollLoops); ++option)
        optionSupport.set(option);
}

void Target::TargetReserveRegister(RegKind kind, int number, Compiler* compiler) {
    if (kind == RegKind::C) freeFloatConstants.clear(number);
    if (kind == RegKind::B) freeBoolConstants.clear(number);
    if (kind == RegKind::I && !CompilerOption(compiler, Option::LoopConstantsInSlots))
        freeIntConstants.clear(number);
}

void Target::TargetCopyOpcodeTable(Compiler* compiler) {
    std::size_t bytes = 0;
    const OpcodeProperties* table = TargetOpcodeTableInfo(&bytes);
    Destroy(std::exchange(opcodeProperties, nullptr), compiler);
    opcodeProperties = static_cast<OpcodeProperties*>(
        std::memcpy(CompilerAllocOrAbort(compiler, bytes), table, bytes));
}

void Target::TargetBeginCompile(Compiler* compiler) {
    pixelRecords = {};
    vertexRecords = {};
    pixelRecordCount = vertexRecordCount = 0;

    const d3dm_compile_input* input = CompilerStageInput(compiler);
    freeFloatConstants = input->freeFloatConstants;
    freeIntConstants = input->freeIntConstants;
    freeBoolConstants = input->freeBoolConstants;
    intCursor = floatCursor = boolCursor = 0;
}

int Target::TakeConstant(const RegisterBits& free, int* cursor, int step) {
    const int found = BitArrayNextSet(free, *cursor, step);
    *cursor = found < 0 ? -1 : found + step;
    return found;
}

int Target::TargetAllocConstant(RegKind kind, int, int wanted, bool mayFail, Compiler* compiler) {
    int found = -1;
    switch (kind) {
    case RegKind::K:
        found = TakeConstant(freeFloatConstants, &floatCursor, 1);
        break;
    case RegKind::KI:
        found = TakeConstant(freeIntConstants, &intCursor, 1);
        break;
    case RegKind::KB:
        found = TakeConstant(freeBoolConstants, &boolCursor, 1);
        break;
    default:
        return wanted;
    }
    if (found < 0 && !mayFail) CompilerAbort(compiler, Status::OutOfConstants);
    return found;
}

void Target::TargetLowerStageOutputs(IrInstruction* positionExport, Cfg* cfg, Compiler* compiler) {
    CfgCheckPositionExport(this, positionExport, cfg, compiler);
}

// The pass arena would be emptied before the microcode is copied out.
void* Target::TargetAlloc(std::size_t bytes, int, Compiler* compiler) {
    return ArenaAlloc(compiler->irArena(), bytes);
}

IrInstruction* Target::TargetBuildCondition(int, IlRegisterRef, IlRegisterRef, Swizzle, IlReader*,
                                            Block*, Compiler* compiler) {
    if (compiler->cfg) CompilerAbort(compiler, Status::UnsupportedCondition);
    return nullptr;
}

IrInstruction* Target::TargetBuildConditionLiteral(int, IlRegisterRef, std::uint32_t, Swizzle,
                                                   IlReader*, Block*, Compiler* compiler) {
    if (compiler->cfg) CompilerAbort(compiler, Status::UnsupportedCondition);
    return nullptr;
}

IrInstruction* Target::TargetEmitFetch(Cfg* cfg, const FetchRequest&) {
    CompilerAbort(cfg->compiler, Status::BadProgram);
}

IrInstruction* Target::TargetCreateInputLoad(int number, Compiler* compiler) {
    IrInstruction* load = InstCreate(Op::InputLoad, compiler);
    load->classData.auxWord = number;
    load->flags0.clear(InstFlag::NoIssueSlot);
    return load;
}

Swizzle Target::TargetSamplerComponents(int, Compiler*) { return Swizzle::Splat(kX); }
WriteMask Target::TargetInputComponentMask() { return WriteMask::Only(kW); }
WriteMask Target::TargetOutputComponentMaskA() { return WriteMask::Only(kW); }
WriteMask Target::TargetOutputComponentMaskB() { return WriteMask::Only(kW); }
WriteMask Target::TargetOutputComponentMaskC() { return WriteMask::All(); }

int Target::TargetBlockCost(Block* block) { return ListLength(&block->insts); }

void TargetDestroy(Target* target, Compiler* compiler) {
    if (!target) return;
    Destroy(target->TargetMachineModel(), compiler);
    Destroy(target->opcodeProperties, compiler);
    Destroy(target->hazardTracker, compiler);
    if (compiler->target == target) compiler->target = nullptr;
    Destroy(target, compiler);
}

void TargetHolderDtor(TargetHolder* holder, Compiler* compiler) {
    if (holder->stage1Target != holder->stage0Target) TargetDestroy(holder->stage1Target, compiler);
    TargetDestroy(holder->stage0Target, compiler);
    holder->stage0Target = holder->stage1Target = nullptr;
}

MachineModel* CompilerMachineModel(Compiler* compiler) {
    return compiler->target->TargetMachineModel();
}
HazardTracker* CompilerHazardTracker(Compiler* compiler) { return compiler->target->hazardTracker; }

bool StageInputUsed(int number, Compiler* compiler) {
    return CompilerStageInput(compiler)->disabledSamplers.test(number);
}

void StageMarkInput(int number, Compiler* compiler) {
    if (ProgramUsage* usage = UsageToMark(compiler)) usage->inputs.set(number);
}

void StageMarkOutput(int number, Compiler* compiler) {
    if (ProgramUsage* usage = UsageToMark(compiler)) usage->outputs.set(number);
}

void StageMarkSampler(int number, Compiler* compiler) {
    if (ProgramUsage* usage = UsageToMark(compiler)) usage->samplers.set(number);
}

void StageMarkResource(int number, Compiler* compiler) {
    if (ProgramUsage* usage = UsageToMark(compiler)) usage->resources.set(number);
}

void StageMarkInputComponent(int input, int index, Compiler* compiler) {
    ProgramUsage* usage = UsageToMark(compiler);
    if (usage && Holds(usage->inputComponents, input)) usage->inputComponents[input].set(index);
}

void StageCountOutput(int output, Compiler* compiler) {
    ProgramUsage* usage = UsageToMark(compiler);
    if (usage && Holds(usage->outputUseCounts, output)) ++usage->outputUseCounts[output];
}

void StageMarkOutputComponent(int output, int index, Compiler* compiler) {
    ProgramUsage* usage = UsageToMark(compiler);
    if (usage && Holds(usage->outputComponents, output)) usage->outputComponents[output].set(index);
}

void StageMarkConstant(int number, Compiler* compiler) {
    CompilerStageInfo(compiler)->usage.constantsUsed.set(number);
}

}  // namespace k17::sc
