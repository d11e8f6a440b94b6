// The inputs and outputs that a program declares, and their hand-over to the driver with the
// microcode.
#include <cstring>
#include <span>

#include "backend/backend.h"
#include "core/inst_result.h"
#include "core/ir.h"
#include "model/target_hw.h"

namespace k17::sc {
namespace {

constexpr unsigned kAllComponents = 0b1111;

// The default value that the four interpolation codes spell: (0, 0, 0, 1), (1, 1, 1, 0) or
// (1, 1, 1, 1), numbered from 1; any other spelling is 0.
int InterpolationOf(std::array<std::uint8_t, 4> codes) {
    constexpr std::uint8_t k0 = kSelectZero, k1 = kSelectOne;
    constexpr std::array<std::uint8_t, 4> kPatterns[] = {
        {k0, k0, k0, k1}, {k1, k1, k1, k0}, {k1, k1, k1, k1}};
    const auto* found = std::ranges::find(kPatterns, codes);
    return found == std::end(kPatterns) ? 0 : static_cast<int>(found - kPatterns) + 1;
}

InterfaceRecord RecordOf(const InterfaceDeclaration& declaration) {
    InterfaceRecord record{.usage = declaration.usage,
                           .usageIndex = declaration.usageIndex,
                           .index = declaration.index,
                           .inUse = 1,
                           .flagAClear = !declaration.flagA};
    record.slot.fill(static_cast<std::uint8_t>(declaration.slot));
    for (int c = 0; c < kComponents; ++c) {
        record.componentMap[c] =
            declaration.componentMask >> c & 1 ? c : InterfaceRecord::kUnmapped;
    }
    return record;
}

void Append(std::span<InterfaceRecord> records, int* count, const InterfaceRecord& record,
            Compiler* compiler) {
    if (*count >= std::ssize(records)) CompilerAbort(compiler, Status::BadProgram);
    records[(*count)++] = record;
}

void DeclareVertexOutput(Target* target, int slot, int semanticType, int index, unsigned components,
                         Cfg* cfg) {
    target->TargetDeclareOutput({.slot = slot,
                                 .usage = OpcodeTableD(semanticType),
                                 .usageIndex = index,
                                 .select = Swizzle::Identity(),
                                 .componentMask = components,
                                 .index = index},
                                cfg);
}

// The two colours of the front face come first, then those of the back face.
int UsageIndexOf(RegKind kind, int semanticIndex) {
    if (kind == RegKind::INC0) return semanticIndex != 0 ? 2 : 0;
    if (kind == RegKind::INC1) return semanticIndex != 0 ? 3 : 1;
    return semanticIndex;
}

// One declaration for each semantic among the written components.
void DeclareComponents(Target* target, const IrInstruction* exportInst, Cfg* cfg) {
    const auto& semantics = exportInst->classData.decl.semantics;
    unsigned remaining = WrittenLanes(exportInst).bits();
    while (remaining != 0) {
        const Semantic first = semantics[std::countr_zero(remaining)];
        const CompSet alike = CompSet::From([&](int c) {
            return semantics[c].type == first.type && semantics[c].index == first.index;
        });
        DeclareVertexOutput(target, exportInst->dest().number, first.type,
                            UsageIndexOf(exportInst->classData.decl.kind, first.index),
                            alike.bits() & remaining, cfg);
        remaining &= ~alike.bits();
    }
}

d3dm_link_record LinkOf(const InterfaceRecord& record, int slot, int flags) {
    d3dm_link_record link{static_cast<std::uint8_t>(record.usage),
                          static_cast<std::int8_t>(record.usageIndex),
                          static_cast<std::int8_t>(slot),
                          static_cast<std::uint8_t>(flags),
                          {}};
    std::ranges::copy(record.componentMap, link.componentMap.begin());
    return link;
}

std::span<InterfaceRecord> InUse(std::span<InterfaceRecord> records, int count, int limit) {
    return records.first(std::min(count, limit));
}

void WritePixelInputs(std::span<const InterfaceRecord> records, d3dm_program_output* output) {
    std::ranges::transform(records, output->inputs.begin(), [](const InterfaceRecord& record) {
        const int flags = record.interpolation | (record.flagC ? d3dm_link_record::kFlagC : 0) |
                          (record.flagAClear ? d3dm_link_record::kFlagAClear : 0);
        return LinkOf(record, record.slot[0], flags);
    });
    output->pixelInputCount = output->entryCount = static_cast<std::uint32_t>(records.size());
}

// The client's table names the stream elements by fetch constant; it is read whole before it is
// overwritten.
void WriteVertexInputs(std::span<InterfaceRecord> fetches, d3dm_program_output* output,
                       Compiler* compiler) {
    for (InterfaceRecord& fetch : fetches) {
        const int element = fetch.usageIndex;
        if (element < 0 || element >= std::ssize(output->inputs))
            CompilerAbort(compiler, Status::BadProgram);
        fetch.usage = output->inputs[element].usage;
        fetch.usageIndex = output->inputs[element].usageIndex;
        fetch.slot[0] = static_cast<std::uint8_t>(element);
    }
    std::ranges::transform(fetches, output->inputs.begin(), [](const InterfaceRecord& fetch) {
        return LinkOf(fetch, fetch.index, fetch.slot[0]);
    });
    output->vertexInputCount = static_cast<std::uint32_t>(fetches.size());
}

void WriteVertexOutputs(std::span<const InterfaceRecord> records, d3dm_program_output* output) {
    std::ranges::transform(
        records, output->vertexOutputs.begin(),
        [](const InterfaceRecord& record) { return LinkOf(record, record.slot[0], 0); });
    output->vertexOutputCount = output->entryCount = static_cast<std::uint32_t>(records.size());
}

}  // namespace

void TargetHw::TargetDeclareOutput(const InterfaceDeclaration& declaration, Cfg* cfg) {
    if (cfg->stage == Stage::Pixel) return TargetAddPixelInputRecord(declaration);
    InterfaceRecord record = RecordOf(declaration);
    if (declaration.usage == kUsageFog) record.componentMap.fill(kX);
    Append(vertexRecords, &vertexRecordCount, record, compiler);
}

void TargetHw::TargetAddPixelInputRecord(const InterfaceDeclaration& declaration) {
    InterfaceRecord record = RecordOf(declaration);
    record.flagC = declaration.flagC;
    record.interpolation = InterpolationOf(declaration.interpolationCodes);
    Append(pixelRecords, &pixelRecordCount, record, compiler);
}

void TargetHw::TargetAddPixelInputRecordB(int constantIndex, int reg, WriteMask written) {
    const InterfaceDeclaration fetch{.slot = reg,
                                     .usage = kUsageGeneric,
                                     .usageIndex = constantIndex,
                                     .flagA = true,
                                     .componentMask = MaskFromWriteMask(written).bits(),
                                     .index = reg};
    Append(pixelRecords, &pixelRecordCount, RecordOf(fetch), compiler);
}

void TargetHw::TargetEmitOutputDecls(Cfg* cfg) {
    const auto takeNextSlot = [&](IrInstruction* exportInst) {
        exportInst->dest().kind = RegKind::SLOT;
        return exportInst->dest().number = outputDeclCount++;
    };

    IrInstruction* fog = nullptr;
    for (IrInstruction* inst : cfg->exitBlock->insts) {
        if (!inst->live() || !InstIsExport(inst)) continue;
        const Semantic first = inst->classData.decl.semantics[kX];
        if (inst->classData.decl.kind == RegKind::INFOG) {
            fog = inst;
        } else if (IsOneOf(RegKindCanonical(inst->classData.decl.kind), RegKind::EP, RegKind::ES)) {
            DeclareVertexOutput(this, 0, first.type, first.index, kAllComponents, cfg);
        } else {
            if (inst->dest().kind != RegKind::SLOT) takeNextSlot(inst);
            DeclareComponents(this, inst, cfg);
        }
    }
    if (fog)
        DeclareVertexOutput(this, takeNextSlot(fog), fog->classData.decl.semantics[kX].type, 0,
                            kAllComponents, cfg);
}

void TargetHw::TargetPixelInputHook(Cfg* cfg) { AssignPixelInputs(this, cfg); }

void TargetHw::TargetVertexInputHook(Cfg* cfg) {
    int reg = TargetTempCount(cfg);
    for (IrInstruction* inst : cfg->entryBlock->insts) {
        if (!inst->live() || !inst->is(Op::InputLoad) || inst->has(InstFlag::PhysicalDest))
            continue;
        while (reg < TargetMaxTemps(compiler) && !RegPoolIsFree(cfg, reg)) ++reg;
        RegPoolMarkUsed(cfg, reg);  // Aborts when none is left.
        inst->dest().number = reg;
        inst->flags0.set(InstFlag::PhysicalDest);
    }
}

void TargetHw::TargetWriteProgramInterface(d3dm_program_output* output, const void* microcode,
                                           Compiler* owner) {
    const std::uint32_t words = owner->programLength[owner->programIndex];
    if (words > output->microcode.size()) CompilerAbort(owner, Status::ProgramTooLong);
    output->microcodeBytes = words * sizeof(std::uint32_t);
    std::memcpy(output->microcode.data(), microcode, output->microcodeBytes);

    if (owner->cfg->stage != Stage::Vertex)
        return WritePixelInputs(InUse(pixelRecords, pixelRecordCount, kMaxLinkRecords), output);
    WriteVertexInputs(InUse(pixelRecords, pixelRecordCount, kMaxVertexInputs), output, owner);
    WriteVertexOutputs(InUse(vertexRecords, vertexRecordCount, kMaxLinkRecords), output);
}

}  // namespace k17::sc
