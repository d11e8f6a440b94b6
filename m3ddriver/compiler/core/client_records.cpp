// Readers of the client's input record and writers of its output record.
#include "core/client_records.h"

#include <algorithm>

#include "core/cfg.h"

namespace k17::sc {
namespace {

enum HandleSlot { kPixelSlot, kVertexSlot, kGeometrySlot, kComputeSlot, kNoSlot };

HandleSlot SlotOfStage(const Compiler* compiler) {
    switch (compiler->cfg->stage) {
    case Stage::Pixel:
        return kPixelSlot;
    case Stage::Vertex:
    case Stage::Hull:
    case Stage::Domain:
        return kVertexSlot;
    case Stage::Geometry:
        return kGeometrySlot;
    case Stage::Compute:
        return kComputeSlot;
    }
    return kNoSlot;
}

const d3dm_compile_input& InputOf(const CompilerHandle* handle, bool vertex) {
    return *handle->inputs[vertex ? kVertexSlot : kPixelSlot];
}

// The slots of the input record's constant tables that a stage reads.
enum ConstantTable { kVertexTable = 0, kOtherStagesTable = 1 };

int TableOf(bool vertex) { return vertex ? kVertexTable : kOtherStagesTable; }

// A table without an array is empty, whatever its count says.
int CountOf(const void* array, std::uint32_t count) {
    return array ? static_cast<int>(std::min<std::uint32_t>(count, INT32_MAX)) : 0;
}

bool AddValue(OutputList<ConstantEntry>& literals, OutputList<ConstantRow>& rows, EntryKind kind,
              int reg, std::uint32_t value, int component, bool literal) {
    if (literal) {
        ConstantEntry* entry = literals.append();
        if (entry) *entry = {.reg = reg, .component = component, .kind = kind, .value = value};
        return entry != nullptr;
    }
    if (!rows.items) return false;
    ConstantRow* row = std::ranges::find(rows, reg, &ConstantRow::reg);
    if (row == rows.end()) row = rows.append();
    if (!row) return false;
    row->reg = reg;
    row->values[component] = value;
    return true;
}

constexpr int kAbsent = FetchDescriptor::kAbsent;

EntryKind FetchEntryKind(const FetchDescriptor& fetch) {
    using enum EntryKind;
    if (fetch.index == kAbsent) {
        const bool whole = fetch.components == FetchDescriptor::kAllComponents;
        if (fetch.pairedReg == kAbsent) return whole ? FetchWhole : FetchPart;
        return whole ? FetchWholePaired : FetchPartPaired;
    }
    const bool flagged = fetch.indexFlag != 0;
    if (fetch.secondIndex == kAbsent) return flagged ? FetchIndexedFlagged : FetchIndexed;
    return flagged ? FetchDoublyIndexedFlagged : FetchDoublyIndexed;
}

int OrZero(int field) { return field == kAbsent ? 0 : field; }

}  // namespace

d3dm_program_output* CompilerStageInfo(const Compiler* compiler) {
    const HandleSlot slot = SlotOfStage(compiler);
    return slot == kNoSlot ? nullptr : compiler->handle->outputs[slot];
}

const d3dm_compile_input* CompilerStageInput(const Compiler* compiler) {
    const HandleSlot slot = SlotOfStage(compiler);
    return slot == kNoSlot ? nullptr : compiler->handle->inputs[slot];
}

int StageInfoCountA(const CompilerHandle* handle, bool vertex) {
    const d3dm_compile_input& input = InputOf(handle, vertex);
    return CountOf(input.intConstants[TableOf(vertex)], input.intCount[TableOf(vertex)]);
}

int StageInfoCountB(const CompilerHandle* handle, bool vertex) {
    const d3dm_compile_input& input = InputOf(handle, vertex);
    return CountOf(input.floatConstants[TableOf(vertex)], input.floatCount[TableOf(vertex)]);
}

int StageInfoCountC(const CompilerHandle* handle, bool vertex) {
    const d3dm_compile_input& input = InputOf(handle, vertex);
    return CountOf(input.boolConstants[TableOf(vertex)], input.boolCount[TableOf(vertex)]);
}

const IntConstantRecord& StageInfoEntry(const CompilerHandle* handle, bool vertex, int index) {
    return InputOf(handle, vertex).intConstants[TableOf(vertex)][index];
}

const ConstantVector& StageInfoVector(const CompilerHandle* handle, bool vertex, int index) {
    return InputOf(handle, vertex).floatConstants[TableOf(vertex)][index];
}

std::uint32_t StageInfoWord(const CompilerHandle* handle, bool vertex, int index) {
    return InputOf(handle, vertex).boolConstants[TableOf(vertex)][index];
}

bool OutputAddConstant(CompilerHandle*, int reg, std::uint32_t value, int component,
                       d3dm_program_output* output, bool literal) {
    return AddValue(output->floatLiterals, output->floatDefinitions, EntryKind::Float, reg, value,
                    component, literal);
}

bool OutputAddIntConstant(CompilerHandle*, int reg, std::uint32_t value, int component,
                          d3dm_program_output* output, bool literal) {
    return AddValue(output->intLiterals, output->intDefinitions, EntryKind::Integer, reg, value,
                    component, literal);
}

bool OutputAddBoolConstant(CompilerHandle*, int reg, std::uint32_t value, int component,
                           d3dm_program_output* output, bool literal) {
    return AddValue(output->boolLiterals, output->boolDefinitions, EntryKind::Boolean, reg, value,
                    component, literal);
}

bool OutputAddLiteral(CompilerHandle*, int reg, int lowHalf, int highHalf, int component,
                      d3dm_program_output* output) {
    ConstantEntry* entry = output->floatLiterals.append();
    if (!entry) return false;
    *entry = {.reg = reg,
              .component = component,
              .kind = static_cast<EntryKind>(lowHalf),
              .index = highHalf};
    return true;
}

bool OutputAddInput(CompilerHandle*, const IrInstruction* inst, int component,
                    d3dm_program_output* output) {
    if (!inst->classData.descriptor) return false;
    ConstantEntry* entry = output->intLiterals.append();
    if (!entry) return false;

    const FetchDescriptor& fetch = *inst->classData.descriptor;
    *entry = {
        .reg = inst->dest().number,
        .component = component,
        .kind = FetchEntryKind(fetch),
        .detail = fetch.detail,
        .index = fetch.reg,
        .secondIndex = fetch.index,
        .extra = {0, OrZero(fetch.offset), OrZero(fetch.pairedReg), OrZero(fetch.secondIndex)}};
    if (fetch.index == kAbsent) output->usage.loadedRegisters.set(fetch.reg);
    if (fetch.pairedReg != kAbsent) output->usage.loadedRegisters.set(fetch.pairedReg);
    return true;
}

void OutputMarkRegister(CompilerHandle* handle, bool vertex, int reg) {
    ProgramUsage& usage = handle->outputs[vertex ? kVertexSlot : kPixelSlot]->usage;
    ++usage.markCount;
    usage.loadedRegisters.set(reg);
}

void OutputResetResults(d3dm_program_output* output) {
    static_cast<CompiledProgram&>(*output) = {};
    for (auto* list : {&output->floatLiterals, &output->intLiterals, &output->boolLiterals}) {
        list->count = 0;
    }
    for (auto* table :
         {&output->floatDefinitions, &output->intDefinitions, &output->boolDefinitions}) {
        table->count = 0;
    }
}

void CompilerMarkInput(Compiler* compiler, int reg) {
    CompilerStageInfo(compiler)->usage.floatConstantsRead.set(reg);
}

void CompilerMarkTemp(Compiler* compiler, int reg) {
    CompilerStageInfo(compiler)->usage.intConstantsRead.set(reg);
}

void CompilerMarkOutput(Compiler* compiler, int reg) {
    CompilerStageInfo(compiler)->usage.boolConstantsRead.set(reg);
}

void CompilerMarkSourceRegister(Compiler* compiler, const IrInstruction* inst, int source,
                                IndexCode code) {
    const IrInstruction* def = inst->def(source);
    if (def && def->is(OpClass::Gather)) def = def->def(1);
    if (!def) return;

    RegisterSet<256>& bases = CompilerStageInfo(compiler)->usage.indexBases;
    if (code == IndexCode::ConstantByLoop) {
        bases.set(InstOperandIndexInst(inst, source));
    } else if (code == IndexCode::ConstantByAddress && def->def(2)) {
        bases.set(def->def(2)->dest().number);
    }
}

}  // namespace k17::sc
