// Encodes vertex and texture fetches.
#include "backend/backend.h"
#include "backend/emit/assembler_hw.h"
#include "backend/emit/emit_support.h"
#include "core/client_records.h"
#include "model/shader_key.h"
#include "model/target_hw.h"

namespace k17::sc {
namespace {

using microcode::FetchSelect;
namespace fetch = microcode::fetch;

ElementFormat ElementFormatOf(int element, Compiler* compiler) {
    std::array<std::uint32_t, kKeyBlockWords> block{};
    KeyDataBlock(element, block.data(), compiler);
    return std::bit_cast<ElementFormat>(block);
}

// The head of a group delivers its result to the register of its partner.
void TakePartnerDestination(IrInstruction* head) {
    const IrInstruction* partner = head->classData.fetch.partner;
    if (partner->live()) CopyDestRegister(head, partner);
    head->dest().mask = partner->live() ? partner->dest().mask : WriteMask::None();
}

}  // namespace

FetchSelect FetchDstSelect(Write write, int component) {
    if (write == Write::Keep) return FetchSelect::Keep;
    if (write != Write::Result) return FetchSelect::X;
    if (component < kComponents) return static_cast<FetchSelect>(component);
    if (component == kSelectZero) return FetchSelect::Zero;
    return component == kSelectOne ? FetchSelect::One : FetchSelect::X;
}

void AssemblerHw::EncodeFetchCommon(IrInstruction* inst, MicrocodeWord* word) {
    const bool readsRegister = inst->def(1) && !OperandKindHasFlag7(inst, 1);
    if (!readsRegister || InstOperandModified(inst, 1) || inst->clamp) Unencodable(inst);
    Cfg* cfg = state_->cfg;
    word->set(fetch::kOpcode, HwOpcodeCode(inst->op(), compiler_));

    const bool sourceRelative = IsKindCode1(InstOperandIndexCode(inst, 1));
    word->set(fetch::kSourceRelative, sourceRelative);
    word->set(fetch::kSource,
              sourceRelative ? InstOperandIndexInst(inst, 1) : InstDestPhysReg(cfg, inst->def(1)));

    const bool destRelative = IsKindCode1(RegKindIndexCode(inst->dest().kind));
    word->set(fetch::kDestinationRelative, destRelative);
    word->set(fetch::kDestination, destRelative ? inst->indexBase : InstDestPhysReg(cfg, inst));
    for (int c = 0; c < kComponents; ++c) {
        word->set(fetch::destination_select(c),
                  FetchDstSelect(inst->dest().mask[c], inst->resultSelect[c]));
    }

    const PredicateMode mode = EffectivePredicateMode(inst);
    word->set(fetch::kPredicated, mode != PredicateMode::None);
    word->set(fetch::kPredicateSense, mode == PredicateMode::IfTrue);
}

void AssemblerHw::AsmEncodeVertexFetch(IrInstruction* inst, MicrocodeWord* word) {
    using namespace microcode::vertex_fetch;
    constexpr std::uint32_t kDwordBytes = 4;
    const FetchFields& fields = inst->classData.fetch;
    if (fields.partner) {
        TakePartnerDestination(inst);
        word->set(kGroupCount, std::max(fields.groupSpan, 1) - 1);
    }
    EncodeFetchCommon(inst, word);

    const ElementFormat format = ElementFormatOf(fields.fetchConstant, compiler_);
    word->set(fetch::kConstantIndex, fields.fetchConstant)
        .set(kConstantSelect, fields.fetchConstant)
        .set(fetch::kValidOnly, true)
        .set(kSourceChannel, SelectedComponent(inst->operand(1), kX))
        .set(kSigned, format.isSigned)
        .set(kInteger, format.isInteger)
        .set(kSignedModeGl, format.signedModeGl)
        .set(kIndexNotRounded, format.indexNotRounded)
        .set(kDataFormat, format.dataFormat)
        .set(kExponentAdjust, format.exponentAdjust)
        .set(kSingle, !fields.partner)
        .set(kStride, format.strideBytes / kDwordBytes)
        .set(kOffset, fields.elementOffset + format.offsetBytes / kDwordBytes);

    // The record bounds how many fetches a program may hold, as the image bounds its length; the
    // same answer lets the retries give up the inlining that copied a subroutine's fetches.
    d3dm_program_output* output = CompilerStageInfo(compiler_);
    if (output->vertexFetchCount == output->vertexFetches.size()) {
        CompilerAbort(compiler_, Status::ProgramTooLong);
    }
    output->vertexFetches[output->vertexFetchCount++] = {
        .fetchConstant = fields.fetchConstant,
        .byteOffset = instCount() * microcode::kUnitBytes,
        .elementOffset = static_cast<std::uint32_t>(fields.elementOffset),
        .componentMap = {kX, kY, kZ, kW}};
}

// The records list a vertex program's fetches. A pixel program's records are its interpolated
// inputs, which the driver links to the vertex program's outputs, and a fetch is none of them.
void AssemblerHw::AsmAddFetchInputRecord(const IrInstruction* inst) {
    if (state_->cfg->stage != Stage::Vertex) return;
    target_->TargetAddPixelInputRecordB(inst->classData.fetch.fetchConstant,
                                        InstDestPhysReg(state_->cfg, inst), inst->dest().mask);
}

// The word can offset by half texels only and the record holds whole ones, so offsets stay 0. It
// has no place for the record's LOD bias, and always samples at the pixel's centre.
void AssemblerHw::AsmEncodeTextureFetch(IrInstruction* inst, MicrocodeWord* word) {
    using namespace microcode::texture_fetch;
    const bool setsState = InRange(inst->op(), Op::SetTexLod, Op::SetFilter4Weights);
    if (setsState) inst->dest().mask = WriteMask::None();
    EncodeFetchCommon(inst, word);
    for (int c = kX; c <= kZ; ++c)
        word->set(source_channel(c), SelectedComponent(inst->operand(1), c));

    const SamplerRecord sampler =
        inst->classData.sampler ? *inst->classData.sampler : SamplerRecord{};
    word->set(fetch::kConstantIndex, std::max(inst->classData.slotNumber, 0))
        .set(kUnnormalized, inst->classData.fetch.unnormalised)
        .set(kMagFilter, sampler.magFilter)
        .set(kMinFilter, sampler.minFilter)
        .set(kMipFilter, sampler.mipFilter)
        .set(kAnisoFilter, sampler.anisoFilter)
        .set(kArbitraryFilter, sampler.arbitraryFilter)
        .set(kVolumeMagFilter, sampler.volumeMagFilter)
        .set(kVolumeMinFilter, sampler.volumeMinFilter)
        .set(kUseComputedLod, setsState || sampler.useComputedLod)
        .set(kRegisterLod, setsState ? 0 : sampler.registerLod)
        .set(kRegisterGradients, inst->is(Op::SampleGradients))
        .set(kPixelCentre, true);
}

}  // namespace k17::sc
