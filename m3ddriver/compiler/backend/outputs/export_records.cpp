// Records exports while values are numbered, and renumbers their registers.
#include "backend/outputs/export_records.h"

#include <algorithm>

#include "rewrite/rewrite.h"

namespace k17::sc {
namespace {

// Exports of no class go with the general ones.
PtrArray<ExportRecord*>* ListFor(ExportClass kindClass, const Cfg* cfg) {
    switch (kindClass) {
    case ExportClass::Fog:
        return cfg->fogExportList;
    case ExportClass::Colour:
        return cfg->colourExportList;
    default:
        return cfg->generalExportList;
    }
}

}  // namespace

ExportClass ExportKindClass(RegKind kind) {
    if (kind == RegKind::INFOG) return ExportClass::Fog;
    if (RegKindCanonical(kind) == RegKind::INTEX) return ExportClass::General;
    return RegKindCanonical(kind) == RegKind::INC0 ? ExportClass::Colour : ExportClass::Other;
}

void ClassifyExport(Cfg* cfg, ValueRecord* value) {
    Compiler* compiler = cfg->compiler;
    IrInstruction* inst = value->inst;
    const RegKind kind = inst->classData.decl.kind;
    if (!InstIsExport(inst) || IsOneOf(kind, RegKind::EP, RegKind::ES)) return;
    if (inst->dest().mask == WriteMask::None()) {
        CfgRemoveInst(cfg, inst);
        return InstRemove(inst, false, compiler);
    }

    auto* record = ArenaNew<ExportRecord>(compiler->irArena());
    record->inst = inst;
    record->kindClass = ExportKindClass(kind);
    ListFor(record->kindClass, cfg)->push_back(record);
    const bool numbered = CompilerOption(compiler, Option::ValueNumbering);
    if (numbered) ValueRecordWriteMask(value);

    const int reg = inst->dest().number;
    for (int c = 0; c < kComponents; ++c) {
        if (!DestWritesComponent(inst, c)) continue;
        if (numbered) {
            record->values[c] = value->values[c];
            ++record->liveCount;
        }
        cfg->exportComponentList->push_back(ArenaNew<ExportComponentRecord>(
            compiler->irArena(),
            ExportComponentRecord{value->values[c], NodeGetFieldByType(inst, c),
                                  InstGetFieldByType(inst, c), reg, c, reg, c, record->kindClass}));
    }
}

void RenumberExportRegisters(Cfg* cfg, ExportClass, PtrArray<ExportRecord*>* exports) {
    for (int reg = 0; reg < exports->size(); ++reg) {
        IrInstruction* inst = (*exports)[reg]->inst;
        if (inst->dest().number == reg) continue;
        inst->dest().number = reg;
        for (int c = 0; c < kComponents; ++c) {
            const auto found = std::ranges::find_if(
                *cfg->exportComponentList, [&](const ExportComponentRecord* r) {
                    return r->semanticType == NodeGetFieldByType(inst, c) &&
                           r->semanticIndex == InstGetFieldByType(inst, c) &&
                           r->packedComponent == c;
                });
            if (found != cfg->exportComponentList->end())
                (*found)->reg = (*found)->packedRegister = reg;
        }
    }
}

}  // namespace k17::sc
