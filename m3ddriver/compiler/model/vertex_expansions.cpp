// The sequences that this GPU adds to a vertex program, and the linking of its outputs to a pixel
// program's inputs.
#include <bitset>
#include <limits>

#include "backend/backend.h"
#include "core/client_records.h"
#include "model/sequence_builder.h"
#include "model/shader_key.h"
#include "model/target_hw.h"

namespace k17::sc {
namespace {

constexpr WriteMask kXyz = MaskFromCompSet({1, 1, 1, 0});
constexpr int kPointSizeClampBits = 5;
constexpr std::uint32_t kAllElementComponents = 0x07060504;
constexpr int kMemoryIndexRegister = 2;

// The driver's four words of a memory-export address.
constexpr std::array<std::uint32_t, kComponents> kMemoryAddressIds = {19, 18, 17, 16};

// The usages that get a default value when the vertex program has no such output.
constexpr int kUsageColour = 2, kUsageFog = 4, kUsageGeneric = 6;
constexpr float kDefaultOutputs[][kComponents] = {
    {0, 0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1, 0}, {1, 1, 1, 1}};

bool IsLiveExport(const IrInstruction* inst) { return inst->live() && InstIsExport(inst); }

bool ExportsKind(const Cfg* cfg, RegKind kind) {
    for (const IrInstruction* inst : cfg->exitBlock->insts) {
        if (IsLiveExport(inst) && inst->decl.kind == kind) return true;
    }
    return false;
}

// The values must be ready before the exports at the head of the exit block read them.
SequenceBuilder BeforeExports(Cfg* cfg) { return {cfg, cfg->exitBlock->beginInst->Next()}; }

void AddDefaultFog(Cfg* cfg) {
    if (ExportsKind(cfg, RegKind::INFOG)) return;
    VReg* fog = GetVReg(cfg->regTable, RegKind::INFOG, 0);
    BeforeExports(cfg).Emit(Op::Move, fog, WriteMask::All(), {Source::Floats(0, 0, 0, 1)});
}

void AddPointSizeFromStream(Cfg* cfg, Target* target) {
    int element = 0;
    StubMinusOne(&element);
    target->TargetEmitFetch(
        cfg, {.element = element,
              .destinationToken = il::RegisterToken(il::RegisterType::VertexInput, element),
              .componentCodes = kAllElementComponents,
              .block = cfg->entryBlock});
    VReg* size = GetVReg(cfg->regTable, RegKind::ES, 0);
    VReg* fetched = GetVReg(cfg->regTable, RegKind::V, element);
    BeforeExports(cfg).Emit(Op::Move, size, WriteMask::Only(kY), {{fetched, Swizzle::Splat(kX)}});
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
    const SequenceBuilder ahead(cfg, cfg->esExport);
    VReg* size = cfg->esExport->operand(1).reg;
    ahead.Emit(Op::Max, size, WriteMask::All(), {size, Source::Splat(lower)});
    ahead.Emit(Op::Min, size, WriteMask::All(), {size, Source::Splat(upper)});
}

std::span<const d3dm_link_record> LinksOf(const d3dm_compile_block& block) {
    return std::span(block.links).first(std::min<std::size_t>(block.linkCount, block.links.size()));
}

// The semantic of w decides, whether or not w is written.
const d3dm_link_record* FindLink(const IrInstruction* exportInst, const d3dm_compile_block& block) {
    const Semantic semantic = exportInst->decl.semantics[kW];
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
    exportInst->decl.kind = RegKind::SLOT;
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
    std::bitset<256> covered;
    const auto slotBit = [](const d3dm_link_record& link) {
        return static_cast<std::uint8_t>(link.slot);
    };

    for (IrInstruction* inst : cfg->exitBlock->insts) {
        if (!IsLiveExport(inst) ||
            IsOneOf(RegKindCanonical(inst->decl.kind), RegKind::EP, RegKind::ES))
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
        if (!IsOneOf(link.usage, kUsageColour, kUsageFog, kUsageGeneric) ||
            covered.test(slotBit(link)))
            continue;
        AddDefaultExport(cfg, link);
        ++*slotCount;
    }
}

void MakeMemoryExport(IrInstruction* inst, RegKind kind, Cfg* cfg) {
    InstSetDeclaredDest(inst, cfg, kind, 0);
    inst->flags0.set(InstFlag::Keep);
    inst->flags1.set(InstFlag1::MemoryExport);
}

// Writes the projected position, scaled into the unit cube, to memory at the vertex's index.
void ExportPositionToMemory(Cfg* cfg) {
    cfg->positionToMemory = true;
    const SequenceBuilder exit(cfg, cfg->exitBlock);
    VReg* position = cfg->epExport->operand(1).reg;

    VReg* inverseW = exit.Compute(Op::Move, WriteMask::All(), {Source::Floats(1, 0, 0, 0)});
    exit.Emit(Op::RecipIeee, inverseW, WriteMask::Only(kY),
              {Source(position, Swizzle::Splat(kW)).with(Modifier::Absolute)});
    VReg* scaled = exit.Compute(
        Op::Mul, WriteMask::All(),
        {position,
         Source::Floats(0.375f, 0.375f, 1.0f / 6, -std::numeric_limits<float>::infinity())});
    VReg* biased = exit.Compute(Op::MulAdd, WriteMask::All(),
                                {scaled, inverseW, Source::Floats(0.5f, 0.5f, 0.5f, 0)}, true);
    VReg* packed = exit.Compute(
        Op::MulAdd, kXyz, {biased, Source::Floats(0, 0, 0.75f, 0), {biased, {kX, kY, kW, kW}}});

    VReg* allocation = exit.Register(RegKind::M_RSC);
    VReg* address = exit.Register(RegKind::ADDR);
    const Source index(exit.Register(RegKind::SI, kMemoryIndexRegister), Swizzle::Splat(kX));
    exit.Emit(Op::AllocMemory, allocation, WriteMask::All(), {});
    IrInstruction* addressExport = exit.Emit(
        Op::MulAdd, address, WriteMask::All(),
        {index, Source::Floats(0, 1, 0, 0), Source::References(kMemoryAddressIds)}, {allocation});
    IrInstruction* dataExport =
        exit.Emit(Op::Move, exit.Register(RegKind::MEM), kXyz, {packed}, {address, allocation});
    MakeMemoryExport(addressExport, RegKind::ADDR, cfg);
    MakeMemoryExport(dataExport, RegKind::MEM, cfg);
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
