// Which components of its sources an instruction reads, by the channel rule of its opcode.
#include <initializer_list>

#include "core/cfg.h"
#include "core/inst_result.h"
#include "core/inst_tests.h"
#include "model/opcode_info.h"
#include "model/target.h"

namespace k17::sc {
namespace {

constexpr CompSet kSetX = CompSet::Only(kX), kSetY = CompSet::Only(kY);
constexpr CompSet kSetZ = CompSet::Only(kZ), kSetW = CompSet::Only(kW);
constexpr CompSet kSetXY = kSetX | kSetY, kSetXYZ = kSetXY | kSetZ;
constexpr CompSet kAll = CompSet::All(), kNone = CompSet::None();

// By Dimension.
constexpr struct {
    const char* name;
    CompSet coordinates;
} kDimensions[] = {
    {"unknown", kSetXYZ},
    {"1d", kSetX},
    {"2d", kSetXY},
    {"3d", kSetXYZ},
    {"cubemap", kSetXYZ},
    {"2dmsaa", kSetXY},
    {"4c", kAll},
    {"buffer", kSetX},
    {"1darray", kSetX | kSetZ},
    {"2darray", kSetXYZ},
    {"2d_plus_w", kSetXY | kSetW},
    {"cubemap_plus_w", kAll},
    {"cubemaparray", kSetXYZ},
};

CompSet Coordinates(Dimension dimension) {
    const auto row = static_cast<std::size_t>(dimension);
    return row < std::size(kDimensions) ? kDimensions[row].coordinates : kAll;
}

ResourceInfo ResourceAt(const Cfg* cfg, int slot) {
    return slot >= 0 && slot < cfg->extraTableSize ? cfg->extraTable[slot] : ResourceInfo{};
}

// The sets of sources 1, 2, ... in turn, and of any other.
CompSet BySource(int i, std::initializer_list<CompSet> sets, CompSet others) {
    return i >= 1 && i <= static_cast<int>(sets.size()) ? sets.begin()[i - 1] : others;
}

Dimension OfFetchCode(int code) {
    switch (code) {
    case FetchFields::kDimension1D:
        return Dimension::D1;
    case FetchFields::kDimension2D:
        return Dimension::D2;
    case FetchFields::kDimension3D:
        return Dimension::D3;
    default:
        return Dimension::Unknown;
    }
}

Dimension FetchDimension(const IrInstruction* inst, const Cfg* cfg) {
    if (OpInfoIsTextureOp2(inst->info)) return OfFetchCode(inst->classData.fetch.dimension);
    const int sampler = inst->classData.slotNumber;
    if (sampler < 0 || sampler >= cfg->inputTableSize) return Dimension::Unknown;
    return cfg->inputTable[sampler].type;
}

CompSet TextureComponents(const IrInstruction* inst, int i, const Cfg* cfg, CompSet componentwise) {
    if (InRange(inst->op(), Op::FetchAluA, Op::FetchAluBS)) return componentwise;
    if (OpInfoIsTextureOp(inst->info) && i == InstFixedSourceCount(inst)) return kSetX;
    const Dimension dimension = FetchDimension(inst, cfg);
    CompSet read = Coordinates(dimension) | CompSet::FromBits(inst->info->ExtraReadChannels());
    if (dimension == Dimension::Unknown && cfg->compiler->target->TargetIlOpcodeFlag())
        read[kW] = 1;
    return read;
}

CompSet WideComponents(const IrInstruction* inst, int i) {
    if (inst->is(Op::WideF)) return i == 1 ? kSetXY : kSetX;
    return inst->is(Op::WideE) ? kSetX : kSetXY;
}

// Each half of the result depends on the same half of the source.
CompSet Halves(CompSet written) {
    const bool low = written.has(kX) || written.has(kY), high = written.has(kZ) || written.has(kW);
    return {low, low, high, high};
}

}  // namespace

CompSet OperandComponentsRead(const IrInstruction* inst, int i, Cfg* cfg, WriteMask written) {
    if (i > 0 && IsOneOf(InstOperandKind(inst, i), RegKind::SMB, RegKind::TPL)) return kSetX;

    const CompSet componentwise = CompSetFromMask(written);
    switch (OpInfoChannelRule(inst->info, inst, cfg)) {
        using enum ChannelRule;
    case Componentwise:
        // A cube-face choice and a four-way maximum read all four components, whatever they write.
        return inst->is(Op::Cube, Op::Max4) ? kAll : componentwise;
    case ResourceReturn:
        return componentwise;
    case Scalar:
        return i >= 1 && i <= kScalarSources ? CompSet::Only(ScalarReadPosition(i)) : kNone;
    case Lit:
        return kSetXY | kSetW;
    case Dot2:
        return i == 3 ? kSetZ : kSetXY;
    case Dot3:
        return kSetXYZ;
    case Dot4:
        if (!inst->is(OpClass::DotPairs)) return kAll;
        return BySource(i, {kSetX, kSetX, kSetY, kSetY, kSetZ, kSetZ, kSetW, kSetW}, kNone);
    case ExportPrevious:
        return i == 1 ? WrittenLanes(inst) : kAll;
    case Dot3Add:
        return i <= 2 ? kSetXYZ : kSetW;
    case SampleComponentwise:
        return cfg->compiler->target->has(Capability::ComponentwiseSampling) ? componentwise : kAll;
    case TextureFetch:
        return TextureComponents(inst, i, cfg, componentwise);
    case VertexFetch:
    case LocalMemory:
        return kSetX;
    case Gather:
        return componentwise & CompSetFromMask(MaskOfSwizzlePositions2(inst->operand(i).select));
    case Load:
    case ResourceAccessB:
        return i == 2 ? kSetX : kAll;
    case Store:
        return BySource(i, {componentwise, kSetX, kAll}, kNone);
    case Wide:
        return WideComponents(inst, i);
    case ResourceLoad:
        return i == 2 ? kSetXY : kAll;
    case Synchronise:
        if (!inst->is(OpClass::Synchronise) || inst->classData.auxWord == 0) return kAll;
        return BySource(i, {kSetXYZ, kSetX}, kAll);
    case ResourceAccessA:
        return i == 1 ? kAll : ResourceCoordComponents(cfg, inst->classData.auxWord);
    case ResourceStore:
        return i == 1 ? FetchOperandComponents(cfg, inst)
                      : ResourceCoordComponents(cfg, inst->classData.auxWord);
    case ResourceUnary:
        return Halves(componentwise);
    case ResourceCounter:
        return inst->is(Op::ResourceCounterA, Op::ResourceCounterB) ? kSetY : kSetXY;
    case All:
        return inst->is(Op::TernaryByOperand) ? BySource(i, {kSetXY, kSetZ, kSetW, kAll}, kNone)
                                              : kAll;
    default:
        return kAll;
    }
}

CompSet OperandComponentsForMask(const IrInstruction* inst, int i, CompSet wanted, Cfg* cfg) {
    const CompSet positions =
        OperandComponentsRead(inst, i, cfg, MaskRestrict(inst->dest().mask, wanted));
    return MaskFromSwizzle(SwizzleRestrictToMask(inst->operand(i).select, positions));
}

IrOperand* OperandRestrictToRead(IrInstruction* inst, int i, Cfg* cfg) {
    IrOperand& source = inst->operand(i);
    source.select = SwizzleRestrictToMask(source.select,
                                          OperandComponentsRead(inst, i, cfg, inst->dest().mask));
    return &source;
}

bool OperandFullyDefinedBy(const IrInstruction* inst, int i, const IrInstruction* def, Cfg* cfg) {
    return (OperandComponentsForMask(inst, i, kAll, cfg) & ~WrittenLanes(def)).empty();
}

bool OperandReadsOnlyWritten(const IrInstruction* inst, int i) {
    return (MaskFromSwizzle(inst->operand(i).select) & ~WrittenLanes(inst->def(i))).empty();
}

bool OperandReadsOnlyUnwritten(const IrInstruction* inst, int i) {
    return (MaskFromSwizzle(inst->operand(i).select) & WrittenLanes(inst->def(i))).empty();
}

bool InstMasksOverlap(const IrInstruction* a, const IrInstruction* b) {
    const CompSet other = InstIsOutputA(b) ? WrittenLanes(b) : MaskSelect(b->dest().mask, kAll);
    return !(WrittenLanes(a) & other).empty();
}

void DestMaskCombine(IrInstruction* to, const IrInstruction* base, const IrInstruction* over) {
    to->dest().mask = WriteMask::From(
        [&](int k) { return (DestWritesComponent(over, k) ? over : base)->dest().mask[k]; });
}

void InstNormalizeMask(IrInstruction* inst) {
    for (int i = InstFixedSourceCount(inst); i >= 1; --i) {
        inst->operand(i).select =
            SwizzleRestrictToMask(inst->operand(i).select, WrittenLanes(inst));
    }
}

CompSet ResourceCoordComponents(const Cfg* cfg, int slot) {
    const ResourceInfo resource = ResourceAt(cfg, slot);
    return resource.kind == ResourceKind::Raw ? kSetX : Coordinates(resource.dimension);
}

CompSet FetchOperandComponents(const Cfg* cfg, const IrInstruction* inst) {
    if (inst->is(Op::ResourceStoreA)) {
        return ResourceAt(cfg, inst->classData.auxWord).kind == ResourceKind::Structured ? kAll
                                                                                         : kSetX;
    }
    return {!inst->is(Op::ResourceStoreN), inst->classData.slotNumber != 0, 0,
            inst->is(Op::ResourceStoreL)};
}

}  // namespace k17::sc
