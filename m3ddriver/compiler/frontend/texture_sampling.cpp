// The sampling instructions: one texture fetch, with its coordinates and arguments in temporaries.
#include "core/literals.h"
#include "frontend/code_maps.h"
#include "frontend/fixed_sequences.h"
#include "frontend/translator.h"
#include "model/target.h"

namespace k17::sc {
namespace {

using il::Opcode;
using il::Token;

enum SamplingFlag : std::uint32_t {
    kFlatOffsets = 0x1,  // No texel offset in z.
    kRegisterLod = 0x2,
    kGradients = 0x4,
    kMultisample = 0x8,
    kWeights = 0x10,
    kSeparateResource = 0x20,
    kCompares = 0x40,
    kReferenceThenLod = 0x80,
    kReferenceArgument = 0x100,
    kExplicitLod = 0x200,
    kLodArgument = 0x400,
    kLodInSecondSource = 0x800,
    kOffsetArgument = 0x1000,
    kUnfiltered = 0x2000,
    kGathers = 0x4000,
};

struct SamplingRow {
    Opcode opcode;
    std::uint32_t flags;
    Op plain;
    Op withSlice;  // With one more source.
    Op indexed;    // With two more.
};

constexpr std::uint32_t kCompareForm = kSeparateResource | kCompares | kReferenceArgument;
constexpr std::uint32_t kLodForm = kSeparateResource | kExplicitLod | kLodArgument;
constexpr std::uint32_t kCompareLodForm = kLodForm | kCompares | kReferenceThenLod;
constexpr std::uint32_t kGatherForm = kSeparateResource | kGathers;

// The first row also serves an opcode that has none. This GPU's translation table leads only to the
// five rows without kSeparateResource.
// clang-format off
constexpr SamplingRow kSamplingTable[] = {
    {Opcode::ResourceSampleGradients, kSeparateResource | kGradients, Op::FetchGradientsA, Op::IndexedFetchC, Op::DoublyIndexedFetchC},
    {Opcode::ResourceLod, kSeparateResource, Op::FetchK, Op::FetchK, Op::None},
    {Opcode::ResourceSampleBias, kSeparateResource | kLodArgument | kRegisterLod, Op::SampleBias, Op::IndexedFetchB, Op::DoublyIndexedFetchB},
    {Opcode::Sample, 0, Op::Sample, Op::Sample, Op::None},
    {Opcode::ResourceSample, kSeparateResource, Op::Sample, Op::IndexedFetchA, Op::DoublyIndexedFetchA},
    {Opcode::ResourceGather, kGatherForm, Op::FetchI, Op::IndexedFetchK, Op::DoublyIndexedFetchK},
    {Opcode::ResourceGatherOffset, kGatherForm | kOffsetArgument, Op::FetchPairA, Op::FetchPairA, Op::DoublyIndexedFetchL},
    {Opcode::ResourceGatherCompare, kGatherForm | kCompareForm, Op::FetchJ, Op::FetchJ, Op::DoublyIndexedFetchM},
    {Opcode::ResourceGatherOffsetCompare, kGatherForm | kCompareForm | kOffsetArgument, Op::FetchPairB, Op::FetchPairB, Op::DoublyIndexedFetchN},
    {Opcode::ResourceSampleLod, kLodForm, Op::FetchC, Op::IndexedFetchD, Op::DoublyIndexedFetchD},
    {Opcode::ResourceLoad, kSeparateResource | kUnfiltered, Op::FetchA, Op::FetchA, Op::ResourceQueryA},
    {Opcode::ResourceSampleCompare, kCompareForm, Op::FetchB, Op::IndexedFetchF, Op::DoublyIndexedFetchF},
    {Opcode::ResourceSampleCompareLodZero, kCompareForm, Op::FetchE, Op::IndexedFetchG, Op::DoublyIndexedFetchG},
    {Opcode::ResourceSampleCompareLod, kCompareLodForm, Op::FetchF, Op::IndexedFetchH, Op::DoublyIndexedFetchH},
    {Opcode::ResourceSampleCompareGradients, kCompareForm | kGradients, Op::FetchGradientsB, Op::IndexedFetchI, Op::DoublyIndexedFetchI},
    {Opcode::ResourceSampleCompareBias, kCompareLodForm, Op::FetchG, Op::IndexedFetchJ, Op::DoublyIndexedFetchJ},
    {Opcode::SampleBias, kLodInSecondSource | kRegisterLod, Op::SampleBias, Op::SampleBias, Op::None},
    {Opcode::SampleGradients, kGradients, Op::SampleGradients, Op::SampleGradients, Op::None},
    {Opcode::SampleMultisample, kMultisample | kFlatOffsets, Op::SampleMs, Op::SampleMs, Op::None},
    {Opcode::SampleWeights, kWeights, Op::GetWeights, Op::GetWeights, Op::None},
};
// clang-format on

constexpr MacroWord kSourceWords[IlReader::kMaxSources] = {
    MacroWord::Src0, MacroWord::Src1, MacroWord::Src2,
    MacroWord::Src3, MacroWord::Src4, MacroWord::Src5,
};

const SamplingRow& RowFor(Opcode opcode) {
    for (const SamplingRow& row : kSamplingTable) {
        if (row.opcode == opcode) return row;
    }
    return kSamplingTable[0];
}

void SetFilters(SamplerRecord& record, Token settings) {
    namespace field = il::sampling;
    record.magFilter = IlAddressModeCode(field::kMagFilter.get(settings));
    record.minFilter = IlAddressModeCode(field::kMinFilter.get(settings));
    record.mipFilter = IlAddressModeCode(field::kMipFilter.get(settings));
    record.volumeMagFilter = IlAddressModeCode(field::kVolumeMagFilter.get(settings));
    record.volumeMinFilter = IlAddressModeCode(field::kVolumeMinFilter.get(settings));
    record.anisoFilter = IlAddressModeCode(field::kAnisotropy.get(settings));
    record.lodBias = field::kLodBias.get(settings);
}

void SetOffsets(SamplerRecord& record, Token offsets, unsigned axes) {
    for (unsigned axis = 0; axis < axes; ++axis) {
        record.texelOffset[axis] = il::sampling::TexelOffset(axis).get(offsets);
    }
}

SamplerRecord BuildSamplerRecord(const IlReader* reader, const SamplingRow& row, int resource) {
    namespace field = il::instruction;
    const Token token = reader->instruction();
    const Token* head = &reader->buffer[1];
    SamplerRecord record;
    if (field::kFirstHead.test(token)) SetFilters(record, *head++);
    if (field::kSecondHead.test(token))
        SetOffsets(record, *head++, row.flags & kFlatOffsets ? 2 : 3);
    if (reader->extraWord) SetOffsets(record, head[field::kIndexedResource.test(token)], 3);
    record.useComputedLod = !field::kAbsoluteLod.test(token);
    record.sampleLocation = field::kSampleAtCentre.test(token);
    record.registerLod = (row.flags & kRegisterLod) != 0;
    record.resource = resource;
    return record;
}

Reg CopyToTemp(Translator& t, MacroWord source) {
    const Reg temp = NewTemp(t.cfg);
    IrInstruction* move = BuildInst(t.cfg, Op::Move, temp, {});
    PendingOperand plain;
    TranslateOperandByLayout(t.cfg, source, 1, t.reader, move, &plain, t.current);
    t.emitter().Add(move);
    return temp;
}

void WriteResult(Translator& t, IrInstruction* inst, MacroWord destination) {
    PendingOperand plain;
    IrInstruction* followUp =
        TranslateOperandByLayout(t.cfg, destination, 0, t.reader, inst, &plain, t.current);
    if (followUp) ListPrepend(&t.post, followUp);
    AppendMainInst(t, inst);
}

Op FetchOpcode(const Translator& t, const SamplingRow& row, bool withSlice) {
    if (t.cfg->il.projectedSampling) return Op::SampleBiasA;
    if ((row.flags & kRegisterLod) && il::instruction::kAbsoluteLod.test(t.token()))
        return Op::SampleLod;
    return withSlice ? row.withSlice : row.plain;
}

}  // namespace

SamplerInfo& SamplerOf(Cfg* cfg, int sampler) {
    if (sampler < 0 || sampler >= cfg->compiler->target->loopLimit) {
        CompilerAbort(cfg->compiler, Status::BadSampler);
    }
    return cfg->inputTable[sampler];
}

void NameSampler(Cfg* cfg, IrInstruction* fetch, int sampler) {
    SamplerOf(cfg, sampler);
    fetch->classData.slotNumber = fetch->classData.auxWord = fetch->classData.sampler->resource =
        sampler;
}

void UseSampler(Cfg* cfg, IrInstruction* fetch, int sampler) {
    NameSampler(cfg, fetch, sampler);
    cfg->highestSampler = std::max(cfg->highestSampler, sampler);
    StageMarkInput(sampler, cfg->compiler);
    switch (SamplerOf(cfg, sampler).dimensionCode) {
    case SamplerInfo::kOneDimension:
        fetch->classData.fetch.dimension = FetchFields::kDimension1D;
        break;
    case SamplerInfo::kTwoDimensions:
        fetch->classData.fetch.dimension = FetchFields::kDimension2D;
        break;
    default:
        fetch->classData.fetch.dimension = FetchFields::kDimension3D;
    }
}

void TranslateSampling(Translator& t) {
    Cfg* cfg = t.cfg;
    Target* target = t.compiler->target;
    Emitter emit = t.emitter();
    const SamplingRow& row = RowFor(t.opcode());
    const int resource = AddIndexedReserveB(cfg, target->TargetByteQueryZero(t.token()));
    const int sampler = AddIndexedReserveA(cfg, target->TargetInstByteQuery(0, t.token()));
    const SamplerInfo& declared = SamplerOf(cfg, sampler);
    if (StageInputUsed(sampler, t.compiler)) {
        return WriteResult(t, BuildInst(cfg, Op::Move, {}, {Float(0)}), MacroWord::Dst);
    }
    StageMarkSampler(resource, t.compiler);

    std::array<Reg, IlReader::kMaxSources> arguments;
    for (int i = 0; i < IlOpInfoLow16(t.opcode(), target->ilTranslation); ++i) {
        arguments[i] = CopyToTemp(t, kSourceWords[i]);
    }
    const Reg coordinates = arguments[0];
    const auto gradients = std::span(arguments).subspan(1, row.flags & kGradients ? 2 : 0);

    Reg slice;
    if (declared.type == Dimension::Cube) {
        if (CompilerOption(t.compiler, Option::CubeArraySlice)) {
            slice = emit.Value(Op::Move, {Int(0)}, WriteMask::Only(kZ));
        }
        EmitCubeCoordinates(cfg, t.opcode(), coordinates, gradients, t.current);
        target->TargetSampleHook(sampler, t.compiler);
    }
    if (row.flags & kLodInSecondSource) emit(Op::Move, coordinates.Only(kW), {arguments[1][kW]});

    IrInstruction* fetch = BuildInst(cfg, FetchOpcode(t, row, bool(slice)), {}, {coordinates});
    int sources = 1;
    for (const Reg& gradient : gradients) SetSource(cfg, fetch, ++sources, gradient);
    if (slice) SetSource(cfg, fetch, ++sources, slice[kZ]);
    UseSampler(cfg, fetch, sampler);
    *fetch->classData.sampler = BuildSamplerRecord(t.reader, row, resource);
    if (!declared.scale) return WriteResult(t, fetch, MacroWord::DstViaTemp);

    using enum DriverValue;
    const Reg texel = NewTemp(cfg);
    SetDestination(fetch, texel);
    emit.Add(fetch);
    emit(Op::Mul, texel,
         {texel, DriverValues({TextureScale, TextureScale, TextureScale, TextureScale}, sampler)});
    WriteResult(t, BuildInst(cfg, Op::Move, {}, {texel}), MacroWord::DstViaTemp);
}

}  // namespace k17::sc
