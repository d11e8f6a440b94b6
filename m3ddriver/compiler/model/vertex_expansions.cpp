// The sequences that this GPU adds to a vertex program, and the linking of its outputs to a pixel
// program's inputs.
#include <bitset>
#include <limits>

#include "backend/backend.h"
#include "core/client_records.h"
#include "model/shader_key.h"
#include "model/stage_expansions.h"
#include "model/target_hw.h"

namespace k17::sc {
namespace {

constexpr int kPointSizeClampBits = 5;
constexpr std::uint32_t kAllElementComponents =
    Swizzle::From([](int c) { return FetchRequest::kFirstComponent + c; }).word();
constexpr int kMemoryIndexRegister = 2;

constexpr float kDefaultOutputs[][kComponents] = {
    {0, 0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1, 0}, {1, 1, 1, 1}};

bool IsLiveExport(const IrInstruction* inst) { return inst->live() && InstIsExport(inst); }

bool ExportsKind(const Cfg* cfg, RegKind kind) {
    for (const IrInstruction* inst : cfg->exitBlock->insts) {
        if (IsLiveExport(inst) && inst->classData.decl.kind == kind) return true;
    }
    return false;
}

// The values must be ready before the exports at the head of the exit block read them.
Emitter BeforeExports(Cfg* cfg) { return {cfg, cfg->exitBlock->beginInst}; }

void AddDefaultFog(Cfg* cfg) {
    if (!ExportsKind(cfg, RegKind::INFOG))
        BeforeExports(cfg)(Op::Move, Reg(RegKind::INFOG, 0), {Floats(0, 0, 0, 1)});
}

void AddPointSizeFromStream(Cfg* cfg, Target* target) {
    int element = 0;
    StubMinusOne(&element);
    target->TargetEmitFetch(
        cfg, {.element = element,
              .destinationToken = il::RegisterToken(il::RegisterType::VertexInput, element),
              .componentCodes = kAllElementComponents,
              .block = cfg->entryBlock});
    const Reg size(
        GetVReg(cfg->regTable, RegKind::ES, 0));  // Puts its export first in the exit block.
    BeforeExports(cfg)(Op::Move, size.Only(kY), {Reg(RegKind::V, element)[kX]});
    cfg->efSeen = true;
}

bool KeyClampsPointSize(Compiler* compiler) {
    for (int bit = 0; bit < kPointSizeClampBits; ++bit) {
        if (KeyOutputBit(bit, compiler)) return true;
    }
    return false;
}

void ClampPointSize(Cfg* cfg) {
    float lower = 0, upper = 0;
    StubReturnZero(&lower);
    StubReturnZero(&upper);
    Emitter ahead = EmitterBefore(cfg, cfg->esExport);
    const Reg size(cfg->esExport->operand(1));
    ahead(Op::Max, size, {size, Float(lower)});
    ahead(Op::Min, size, {size, Float(upper)});
}

std::span<const d3dm_link_record> LinksOf(const d3dm_compile_block& block) {
    return std::span(block.links).first(std::min<std::size_t>(block.linkCount, block.links.size()));
}

// The semantic of w decides, whether or not w is written.
const d3dm_link_record* FindLink(const IrInstruction* exportInst, const d3dm_compile_block& block) {
    const Semantic semantic = exportInst->classData.decl.semantics[kW];
    for (const d3dm_link_record& link : LinksOf(block)) {
        if (link.usage == OpcodeTableD(semantic.type) &&
            link.usageIndex == OutputRegisterIndex(semantic.type, semantic.index))
            return &link;
    }
    return nullptr;
}

void ExportToSlot(IrInstruction* exportInst, int slot) {
    exportInst->dest().kind = RegKind::SLOT;
    exportInst->dest().number = slot;
}

void AddDefaultExport(Cfg* cfg, const d3dm_link_record& link) {
    Compiler* compiler = cfg->compiler;
    const auto& [x, y, z, w] = kDefaultOutputs[link.flags & d3dm_link_record::kDefaultValueMask];
    IrInstruction* exportInst =
        InstCreate(compiler->target->TargetDefaultLoadOpcode(compiler), compiler);
    SetOperandImmediateF32(exportInst, cfg, 1, x, y, z, w);
    exportInst->classData.decl.kind = RegKind::SLOT;
    for (int c = 0; c < kComponents; ++c) {
        exportInst->dest().mask[c] = link.componentMap[c] == d3dm_link_record::kComponentAbsent
                                         ? Write::Keep
                                         : Write::Result;
        InstSetFieldByType(exportInst, c, link.usage, link.usageIndex);
    }
    ExportToSlot(exportInst, link.slot);
    BlockAppendInst(cfg->exitBlock, exportInst);
    CfgRegisterInst(cfg, exportInst);
}

// Gives each output the interpolator that the pixel program reads it from, and drops the others.
void LinkOutputs(Cfg* cfg, const d3dm_compile_block& block, int* slotCount) {
    std::bitset<std::numeric_limits<std::uint8_t>::max() + 1> covered;  // By slot byte.
    const auto slotBit = [](const d3dm_link_record& link) {
        return static_cast<std::uint8_t>(link.slot);
    };

    for (IrInstruction* inst : cfg->exitBlock->insts) {
        if (!IsLiveExport(inst) ||
            IsOneOf(RegKindCanonical(inst->classData.decl.kind), RegKind::EP, RegKind::ES))
            continue;
        if (const d3dm_link_record* link = FindLink(inst, block)) {
            ExportToSlot(inst, link->slot);
            covered.set(slotBit(*link));
            *slotCount = std::max(*slotCount, link->slot + 1);
        } else {
            InstRemove(inst, false, cfg->compiler);
        }
    }

    if (!block.exportMissingOutputs) return;
    for (const d3dm_link_record& link : LinksOf(block)) {
        // Only these usages get a default value when the vertex program has no such output.
        if (!IsOneOf(link.usage, kUsageColour, kUsageFog, kUsageGeneric) ||
            covered.test(slotBit(link)))
            continue;
        AddDefaultExport(cfg, link);
        ++*slotCount;
    }
}

void MakeMemoryExport(IrInstruction* inst, Cfg* cfg) {
    InstSetDeclaredDest(inst, cfg, inst->dest().kind, 0);
    inst->flags0.set(InstFlag::Keep);
    inst->flags1.set(InstFlag1::MemoryExport);
}

// Writes the projected position, scaled into the unit cube, to memory at the vertex's index.
void ExportPositionToMemory(Cfg* cfg) {
    using enum DriverValue;
    constexpr Reg kAllocation(RegKind::M_RSC, 0), kAddress(RegKind::ADDR, 0),
        kData(RegKind::MEM, 0);
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    cfg->positionToMemory = true;
    Emitter emit(cfg, cfg->exitBlock);
    const Reg position(cfg->epExport->operand(1));

    const Reg inverseW = emit.Value(Op::Move, {Floats(1, 0, 0, 0)});
    emit(Op::RecipIeee, inverseW.Only(kY), {position[kW].Abs()});
    const Reg scaled =
        emit.Value(Op::Mul, {position, Floats(0.375f, 0.375f, 1.0f / 6, -kInfinity)});
    const Reg biased = NewTemp(cfg), packed = NewTemp(cfg);
    emit(Op::MulAdd, biased, {scaled, inverseW, Floats(0.5f, 0.5f, 0.5f, 0)})->clamp = true;
    emit(Op::MulAdd, packed.Span(kX, kZ),
         {biased, Floats(0, 0, 0.75f, 0), biased[{kX, kY, kW, kW}]});

    const Source buffer =
        DriverValues({ExportAddressX, ExportAddressY, ExportAddressZ, ExportAddressW}, 0);
    const Reg index(RegKind::SI, kMemoryIndexRegister);
    emit(Op::AllocMemory, kAllocation, {});
    MakeMemoryExport(
        emit(Op::MulAdd, kAddress, {index[kX], Floats(0, 1, 0, 0), buffer, kAllocation}), cfg);
    MakeMemoryExport(emit(Op::Move, kData.Span(kX, kZ), {packed, kAddress, kAllocation}), cfg);
}

}  // namespace

void TargetHw::TargetStage0Expansions(Cfg* cfg, Compiler* owner) {
    if (KeyFlagFogDefault(owner)) AddDefaultFog(cfg);
    if (KeyFlagPointSizeInput(owner)) AddPointSizeFromStream(cfg, this);
    if (cfg->esExport && KeyClampsPointSize(owner)) ClampPointSize(cfg);

    const d3dm_compile_block* block = CompilerStageInput(owner)->block;
    if (!block) return;
    if (block->isVertex == 1) LinkOutputs(cfg, *block, &outputDeclCount);
    if (block->positionToMemory && cfg->epExport) ExportPositionToMemory(cfg);
}

}  // namespace k17::sc
