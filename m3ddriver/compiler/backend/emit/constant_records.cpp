// Reports the constant registers that a program reads, and the values that it expects in them.
#include <algorithm>

#include "backend/emit/emit_support.h"
#include "core/client_records.h"

namespace k17::sc {
namespace {

// A value that the driver supplies: which one, and for what sampler or element.
struct Reference {
    explicit Reference(std::uint32_t word)
        : id(static_cast<std::int16_t>(word)),
          index(static_cast<std::int16_t>(word >> kReferenceIndexShift)) {}

    int id;
    int index;
};

bool IsReference(const IrInstruction* definition, int channel) {
    return definition->classData.literal.components[channel].tag == LiteralTag::Reference;
}

bool IsDefined(const IrInstruction* definition, int channel) {
    return definition->classData.literal.known(channel) || IsReference(definition, channel);
}

// A channel that is already listed is not listed again.
void RecordLiteral(const IrInstruction* definition, int channel, Compiler* compiler) {
    OutputList<ConstantEntry>& table = CompilerStageInfo(compiler)->floatLiterals;
    const int reg = definition->dest().number;
    const auto listed = [&](const ConstantEntry& entry) {
        return entry.reg == reg && entry.component == channel;
    };
    if (std::any_of(table.begin(), table.end(), listed)) return;
    ConstantEntry* entry = table.append();
    if (!entry) CompilerAbort(compiler, Status::BadProgram);

    const std::uint32_t value = definition->classData.literal.components[channel].value;
    *entry = {.reg = reg, .component = channel, .kind = EntryKind::Float, .value = value};
    if (!IsReference(definition, channel)) return;
    const Reference reference(value);
    entry->kind = static_cast<EntryKind>(reference.id);
    entry->index = reference.index;
    entry->value = std::bit_cast<std::uint32_t>(static_cast<float>(reference.index));
}

void RegAllocHookA(Compiler* compiler, int reg, std::uint32_t value, int channel, bool literal) {
    OutputAddConstant(compiler->handle, reg, value, channel, CompilerStageInfo(compiler), literal);
}

void RegAllocHookB(Compiler* compiler, int reg, std::uint32_t value, int channel, bool literal) {
    OutputAddIntConstant(compiler->handle, reg, value, channel, CompilerStageInfo(compiler),
                         literal);
}

void RegAllocHookC(Compiler* compiler, int reg, bool value, int channel) {
    OutputAddBoolConstant(compiler->handle, reg, value, channel, CompilerStageInfo(compiler),
                          false);
}

void RegAllocHookD(Compiler* compiler, int reg, Reference reference, int channel) {
    OutputAddLiteral(compiler->handle, reg, reference.id, reference.index, channel,
                     CompilerStageInfo(compiler));
}

void AsmRecordRegisterUse(const IrInstruction* definition, int channel, Assembler* assembler,
                          Compiler* compiler) {
    const RegKind kind = definition->dest().kind;
    const int reg = definition->dest().number;
    const std::uint32_t value = assembler->AsmLiteralWord(definition, channel);
    switch (kind) {
    case RegKind::C:
        if (IsReference(definition, channel)) {
            return RegAllocHookD(compiler, reg, Reference(value), channel);
        }
        return RegAllocHookA(compiler, reg, value, channel, false);
    case RegKind::B:
        return RegAllocHookC(compiler, reg, value != 0, channel);
    case RegKind::I:
    case RegKind::KI:
        if (definition->classData.literal.components[channel].tag == LiteralTag::Integer) {
            return RegAllocHookB(compiler, reg, value, channel, kind == RegKind::KI);
        }
        OutputAddInput(compiler->handle, definition, channel, CompilerStageInfo(compiler));
        return;
    default:
        return;
    }
}

}  // namespace

void Assembler::AsmRecordConstantUse(IrInstruction* definition) {
    const IrOperand& dest = definition->dest();
    if (dest.mask == WriteMask::None()) return;
    if (IsOneOf(dest.kind, RegKind::C, RegKind::K)) CompilerMarkInput(compiler_, dest.number);
    if (IsOneOf(dest.kind, RegKind::I, RegKind::KI)) CompilerMarkTemp(compiler_, dest.number);
    if (dest.kind == RegKind::B) CompilerMarkOutput(compiler_, dest.number);
}

std::uint32_t Assembler::AsmLiteralWord(const IrInstruction* definition, int channel) {
    return definition->classData.literal.components[channel].value;
}

void RecordConstantDefinition(IrInstruction* definition, Assembler* assembler, Compiler* compiler) {
    assembler->AsmRecordConstantUse(definition);
    for (int channel = 0; channel < kComponents; ++channel) {
        if (!IsDefined(definition, channel)) continue;
        if (definition->dest().kind == RegKind::K) {
            RecordLiteral(definition, channel, compiler);
        } else {
            AsmRecordRegisterUse(definition, channel, assembler, compiler);
        }
    }
}

}  // namespace k17::sc
