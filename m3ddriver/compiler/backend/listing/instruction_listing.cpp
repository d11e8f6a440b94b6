// Spells out the fields of ALU and fetch instructions.
#include "backend/listing/instruction_listing.h"

#include <array>
#include <string>

namespace k17::sc {
namespace {

using namespace microcode;

constexpr char kChannelLetters[] = "xyzw";
constexpr std::uint32_t kFullMask = 0xF;
constexpr std::uint32_t kTextureCoordinates = 3;  // The channels of a texture fetch's source.

using Names = std::span<const char* const>;

constexpr const char* kFilterNames[] = {"POINT", "LINEAR", "ARBITRARY"};
constexpr const char* kMipFilterNames[] = {"POINT", "LINEAR", "BASEMAP"};
constexpr const char* kAnisoNames[] = {"DISABLED", "MAX_1", "MAX_2", "MAX_4", "MAX_8", "MAX_16"};
constexpr const char* kArbitraryNames[] = {"FILTER2x4_SYM",  "FILTER2x4_ASYM", "FILTER4x2_SYM",
                                           "FILTER4x2_ASYM", "FILTER4x4_SYM",  "FILTER4x4_ASYM"};
constexpr const char* kVolumeFilterNames[] = {"POINT", "LINEAR"};
constexpr const char* kRegisterLodNames[] = {"lod_reg_not_used", "use_lod_reg_per_quad",
                                             "use_lod_reg_per_pixel"};
constexpr const char* kConstantSelectNames[] = {"L", "M", "H"};

// clang-format off
constexpr const char* kFormatNames[] = {
    "FMT_1_reverse", "FMT_1", "FMT_8", "FMT_1_5_5_5", "FMT_5_6_5", "FMT_6_5_5", "FMT_8_8_8_8",
    "FMT_2_10_10_10", "FMT_8_A", "FMT_8_B", "FMT_8_8", "FMT_CR", "FMT_Y1", "FMT_SHADOW",
    "FMT_8_8_8_8_A", "FMT_4_4_4_4", "FMT_10_11_11", "FMT_11_11_10", "FMT_DXT1", "FMT_DXT2_3",
    "FMT_4_5", "FMT_DXV", "FMT_24_8", "FMT_24_8_FLOAT", "FMT_16", "FMT_16_16", "FMT_16_16_16_16",
    "FMT_16_EXPAND", "FMT_16_16_EXPAND", "FMT_16_16_16_16_EXPAND", "FMT_16_FLOAT",
    "FMT_16_16_FLOAT", "FMT_16_16_16_16_FLOAT", "FMT_32", "FMT_32_32", "FMT_32_32_32_32",
    "FMT_32_FLOAT", "FMT_32_32_FLOAT", "FMT_32_32_32_32_FLOAT", "FMT_32_AS_8", "FMT_32_AS_8_8",
    "FMT_16_MPEG", "FMT_16_16_MPEG", "FMT_8_INTERLACED", "FMT_32_AS_8_INTERLACED",
    "FMT_32_AS_8_8_INTERLACED", "FMT_16_INTERLACED", "FMT_16_MPEG_INTERLACED",
    "FMT_16_16_INTERLACED", "FMT_DXN", "FMT_8_8_8_8_AS_16_16_16_16", "FMT_DXT1_AS_16_16_16_16",
    "FMT_DXT2_3_AS_16_16_16_16", "FMT_DXT4_5_AS_16_16_16_16", "FMT_2_10_10_10_AS_16_16_16_16",
    "FMT_10_11_11_AS_16_16_16_16", "FMT_11_11_10_AS_16_16_16_16", "FMT_32_32_32_FLOAT",
    "FMT_DXT3A", "FMT_DXT5A", "FMT_CTX1",
};
// clang-format on
static_assert(std::size(kFormatNames) == static_cast<std::size_t>(DataFormat::FmtCtx1) + 1);

struct TextureOpName {
    FetchOp op;
    const char* name;
};
constexpr TextureOpName kTextureOps[] = {
    {FetchOp::Sample, "SAMPLE"},
    {FetchOp::Sample3dNoise, "SAMPLE_3DNOISE"},
    {FetchOp::SampleShadowMap, "SAMPLE_SHADOWMAP"},
    {FetchOp::SampleMultisample, "SAMPLE_MS"},
    {FetchOp::GetBorderColorFraction, "GETBORDERCOLORFRACTION"},
    {FetchOp::GetComputedLod, "GETCOMPTEXLOD"},
    {FetchOp::GetGradient, "GETGRADIENT"},
    {FetchOp::GetWeights, "GETWEIGHTS"},
    {FetchOp::SetLod, "SETTEXLOD"},
    {FetchOp::SetGradientH, "SETGRADIENTH"},
    {FetchOp::SetGradientV, "SETGRADIENTV"},
    {FetchOp::SetFilter4Weights, "SETFILTER4WEIGHTS"},
};

struct FilterField {
    const char* label;
    Field field;
    Names names;
};
constexpr FilterField kFilterFields[] = {
    {"MAG_FILTER", texture_fetch::kMagFilter, kFilterNames},
    {"MIN_FILTER", texture_fetch::kMinFilter, kFilterNames},
    {"MIP_FILTER", texture_fetch::kMipFilter, kMipFilterNames},
    {"ANISO_FILTER", texture_fetch::kAnisoFilter, kAnisoNames},
    {"ARB_FILTER", texture_fetch::kArbitraryFilter, kArbitraryNames},
    {"VOL_MAG_FILTER", texture_fetch::kVolumeMagFilter, kVolumeFilterNames},
    {"VOL_MIN_FILTER", texture_fetch::kVolumeMinFilter, kVolumeFilterNames},
};

// A value without a name is shown as its number.
std::string NameOf(Names names, std::uint32_t value) {
    return value < names.size() ? names[value] : std::to_string(value);
}
std::string NameOf(std::span<const OperationInfo> operations, std::uint32_t code) {
    return code < operations.size() ? operations[code].name : std::to_string(code);
}

void PrintIf(ListingWriter* writer, bool condition, const char* text) {
    if (condition) writer->ListingWriterPrint("%s", text);
}

void DisPrintDest(ListingWriter* writer, const AluInstruction& word, const alu::Half& half,
                  const alu::Half& other) {
    const bool isExport = word.has(alu::kExport);
    const std::uint32_t reg = word.get(isExport ? alu::kVector.destination : half.destination);
    const std::uint32_t mask = word.get(half.write_mask);
    const bool relative = !isExport && word.has(half.relative);

    if (mask == 0 && reg != alu::kPreviousOnlyDestination) {
        writer->ListingWriterPrint(" -");
    } else {
        writer->ListingWriterPrint(" %s%s%u", isExport ? "export" : "R", relative ? "[" : "", reg);
    }
    PrintIf(writer, relative, "+aL]");

    if (isExport || mask != kFullMask) {
        const std::uint32_t otherMask = isExport ? word.get(other.write_mask) : 0;
        const char unwritten = isExport && word.has(alu::kExportZeroFill) ? '0' : '_';
        writer->ListingWriterPrint(".");
        for (std::uint32_t i = 0; i < kChannels; ++i) {
            const bool mine = (mask >> i) & 1, theirs = (otherMask >> i) & 1;
            writer->ListingWriterPrint(
                "%c", mine ? (theirs ? '1' : kChannelLetters[i]) : (theirs ? '_' : unwritten));
        }
    }
    writer->ListingWriterPrint(" %s= ", word.has(half.clamp) ? "CLAMP " : "");
}

void PrintSwizzle(ListingWriter* writer, std::uint32_t swizzle) {
    if (swizzle == 0) return;
    writer->ListingWriterPrint(".");
    for (std::uint32_t i = 0; i < kChannels; ++i) {
        writer->ListingWriterPrint("%c", kChannelLetters[swizzled_channel(swizzle, i)]);
    }
}

void PrintRegister(ListingWriter* writer, std::uint32_t number, bool relative, bool absolute) {
    const char* bar = absolute ? "|" : "";
    writer->ListingWriterPrint("%sR%s%u%s%s", bar, relative ? "[" : "", number,
                               relative ? "+aL]" : "", bar);
}

void DisPrintConstRel(ListingWriter* writer, const AluInstruction& word,
                      const alu::Source& source) {
    const char* bar = word.has(source.absolute) ? "|" : "";
    writer->ListingWriterPrint("%sk[%u]%s", bar, word.get(source.number), bar);
}

void DisPrintSource(ListingWriter* writer, const AluInstruction& word, std::uint32_t slot) {
    const alu::Source& source = alu::kSources[slot];
    PrintIf(writer, word.has(source.negate), "-");
    if (word.has(source.is_register)) {
        PrintRegister(writer, word.get(source.number), word.has(source.relative),
                      word.has(source.absolute));
    } else if (alu::reads_literals(word)) {
        DisPrintConstRel(writer, word, source);
    } else if (alu::constant_is_relative(word, slot)) {
        writer->ListingWriterPrint("C[%u+%s]", word.get(source.operand),
                                   word.has(alu::kIndexByAddressRegister) ? "a0" : "aL");
    } else {
        writer->ListingWriterPrint("C%u", word.get(source.operand));
    }
    PrintSwizzle(writer, word.get(source.swizzle));
}

void PrintDestinationSelects(ListingWriter* writer, const FetchInstruction& word) {
    for (std::uint32_t i = 0; i < kChannels; ++i) {
        DisPrintSel(writer, word.get(fetch::destination_select(i)), SelectorKind::Destination);
    }
}

// The address-mode bit shows as the bars of an absolute value.
void PrintFetchSource(ListingWriter* writer, const FetchInstruction& word) {
    writer->ListingWriterPrint(" = ");
    PrintRegister(writer, word.get(fetch::kSource), false, word.has(fetch::kSourceRelative));
    writer->ListingWriterPrint(".");
}

bool PrintVertexFetch(ListingWriter* writer, const FetchInstruction& word, bool vcacheBit) {
    using namespace vertex_fetch;
    writer->ListingWriterPrint("VFETCH R%u.", word.get(fetch::kDestination));
    PrintDestinationSelects(writer, word);
    PrintIf(writer, word.has(fetch::kDestinationRelative), " REL ");
    PrintFetchSource(writer, word);
    const bool valid = DisPrintSel(writer, word.get(kSourceChannel), SelectorKind::Source);
    PrintIf(writer, word.has(fetch::kValidOnly), " FETCH_VALID ");
    writer->ListingWriterPrint(" F%u.%s", word.get(fetch::kConstantIndex),
                               NameOf(kConstantSelectNames, word.get(kConstantSelect)).c_str());
    writer->ListingWriterPrint(" STRIDE(0x%x) OFFSET(0x%x)\n", word.get(kStride),
                               word.get(kOffset));
    DisPrintWord(writer, word.words[2]);
    DisPrintIndent(writer);
    writer->ListingWriterPrint("                 %s%s%s%s\n",
                               word.has(kSigned) ? "" : "FORMAT_COMP_ALL(UNSIGNED) ",
                               word.has(kInteger) ? "" : "NUM_FORMAT_ALL(REP_FRACT) ",
                               word.has(kSignedModeGl) ? "MODE(OGL) " : "MODE(DX) ",
                               word.has(kIndexNotRounded) ? "" : "INDEX_ROUND(ROUND) ");
    writer->ListingWriterPrint("                 DATA_FORMAT(%s) ",
                               NameOf(kFormatNames, word.get(kDataFormat)).c_str());
    PrintIf(writer, vcacheBit && word.has(kSingle), "BABY ");
    if (vcacheBit && !word.has(kSingle)) {
        writer->ListingWriterPrint("MOM_COUNT(%u) ", word.get(kGroupCount) + 1);
    }
    PrintIf(writer, word.has(kExponentAdjust), "EXP_ADJUST_ALL ");
    return valid;
}

void PrintSamplingOptions(ListingWriter* writer, const FetchInstruction& word) {
    using namespace texture_fetch;
    PrintIf(writer, word.has(kUnnormalized), " TEX_COORD_NORM(UNNORMALIZED) ");
    for (const auto& [label, field, names] : kFilterFields) {
        const std::uint32_t value = word.get(field);
        const bool useConstant = value == field.mask() >> field.first;
        if (!useConstant)
            writer->ListingWriterPrint("%s(%s) ", label, NameOf(names, value).c_str());
    }
    PrintIf(writer, !word.has(kUseComputedLod), "COMPUTED_LOD(UNUSED) ");
    if (word.has(kRegisterLod)) {
        writer->ListingWriterPrint("REG_LOD(%s) ",
                                   NameOf(kRegisterLodNames, word.get(kRegisterLod)).c_str());
    }
    PrintIf(writer, word.has(kRegisterGradients), "REG_GRADIENTS(USE) ");
    PrintIf(writer, !word.has(kPixelCentre), "CENTROID ");
    for (const Field field : {kUnnamed[0], kUnnamed[1], kOffsets[0], kOffsets[1], kOffsets[2]}) {
        if (word.has(field)) writer->ListingWriterPrint("%u ", word.get(field));
    }
}

bool PrintTextureFetch(ListingWriter* writer, const FetchInstruction& word, const char* name) {
    writer->ListingWriterPrint("%s R%u%s.", name, word.get(fetch::kDestination),
                               word.has(fetch::kDestinationRelative) ? "rel " : "");
    PrintDestinationSelects(writer, word);
    PrintFetchSource(writer, word);
    bool valid = true;
    for (std::uint32_t i = 0; i < kTextureCoordinates; ++i) {
        valid =
            DisPrintSel(writer, word.get(texture_fetch::source_channel(i)), SelectorKind::Source);
    }
    writer->ListingWriterPrint("%s CONST(%u) ",
                               word.has(fetch::kValidOnly) ? " FETCH_VALID(1) " : " ",
                               word.get(fetch::kConstantIndex));
    PrintSamplingOptions(writer, word);
    PrintIf(writer, writer->listFlags & kListRawWords, "\n");
    DisPrintWord(writer, word.words[2]);
    DisPrintIndent(writer);
    return valid;
}

}  // namespace

void DisPrintIndent(ListingWriter* writer) {
    PrintIf(writer, writer->listFlags & kListIndent, "    ");
}

void DisPrintWord(ListingWriter* writer, std::uint32_t word) {
    if (!(writer->listFlags & kListRawWords)) return;
    DisPrintIndent(writer);
    writer->ListingWriterPrint("0x%08X    //    ", word);
}

void DisPrintAluInst(ListingWriter* writer, const AluInstruction& word) {
    PrintIf(writer, word.has(alu::kLowPower), "LOW_POWER\n");
    if (alu::is_vector_nop(word)) return writer->ListingWriterPrint("NOPv");

    writer->ListingWriterPrint("%s", NameOf(kVectorOps, word.get(alu::kVector.opcode)).c_str());
    DisPrintDest(writer, word, alu::kVector, alu::kScalar);
    for (std::uint32_t slot = 0; slot < source_count(alu::vector_op(word)); ++slot) {
        PrintIf(writer, slot > 0, ", ");
        DisPrintSource(writer, word, slot);
    }
}

void DisPrintScalarInst(ListingWriter* writer, const AluInstruction& word) {
    if (alu::is_scalar_nop(word)) return;

    writer->ListingWriterPrint("\n               %s ",
                               NameOf(kScalarOps, word.get(alu::kScalar.opcode)).c_str());
    DisPrintDest(writer, word, alu::kScalar, alu::kVector);
    const ScalarOp op = alu::scalar_op(word);
    if (is_constant_form(op)) {
        // The channels shown are fixed, whatever the swizzle selects.
        writer->ListingWriterPrint("R%u.x,  %c%u.w", alu::spread_register(word),
                                   alu::reads_literals(word) ? 'K' : 'C',
                                   word.get(alu::kScalarSource.operand));
    } else if (source_count(op) > 0) {
        DisPrintSource(writer, word, alu::kScalarSlot);
    }
}

bool DisPrintFetchInst(ListingWriter* writer, const FetchInstruction& word, bool vcacheBit) {
    if (word.has(fetch::kPredicated)) {
        writer->ListingWriterPrint(" %s ", word.has(fetch::kPredicateSense) ? "?(p) " : "?(!p) ");
    }
    DisPrintWord(writer, word.words[1]);
    DisPrintIndent(writer);

    if (fetch::op(word) == FetchOp::Vertex) {
        return PrintVertexFetch(writer, word, vcacheBit) || writer->keepGoing;
    }
    for (const auto& [op, name] : kTextureOps) {
        if (op == fetch::op(word))
            return PrintTextureFetch(writer, word, name) || writer->keepGoing;
    }
    writer->ListingWriterPrint(" ?? some other fetch ");
    return true;
}

bool DisPrintSel(ListingWriter* writer, std::uint32_t value, SelectorKind kind) {
    const bool isDestination = kind == SelectorKind::Destination;
    const std::string_view letters = isDestination ? "xyzw01?_" : kChannelLetters;
    if (value >= letters.size()) {
        writer->ListingWriterPrint("\nDisassembler passed bad value to PrintSel( value, %s).\n",
                                   isDestination ? "IS_DST" : "IS_SRC");
        return false;
    }
    writer->ListingWriterPrint("%c", letters[value]);
    return letters[value] != '?';
}

}  // namespace k17::sc
