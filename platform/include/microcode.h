// The GPU's shader microcode: image layout, instruction fields and operation codes. The assembler,
// the disassembler, the interpreter and the 2D programs all take them from here. docs/microcode.md
// says what they mean.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace k17::microcode {

// An image is a run of units: first the control-flow program, two instructions to a unit, then ALU
// and fetch instructions, one to a unit.
inline constexpr uint32_t kUnitDwords = 3;
inline constexpr uint32_t kUnitBytes = kUnitDwords * sizeof(uint32_t);
inline constexpr uint32_t kCfBytes = 6;
inline constexpr uint32_t kCfPerUnit = 2;
inline constexpr uint32_t kMaxClauseLength = 6;

inline constexpr uint32_t kChannels = 4;
inline constexpr uint32_t kRegisterCount = 64;
inline constexpr uint32_t kFloatConstantCount = 256;
inline constexpr uint32_t kLiteralCount = 64;
inline constexpr uint32_t kLoopConstantCount = 32;
inline constexpr uint32_t kBoolConstantCount = 256;
inline constexpr uint32_t kFetchConstantCount = 32;
inline constexpr uint32_t kMaxLoopDepth = 4;

// Export registers with a fixed meaning; the low numbers are interpolants or colours.
inline constexpr uint32_t kExportMemoryAddress = 32;
inline constexpr uint32_t kExportMemoryData = 33;
inline constexpr uint32_t kExportDepth = 61;
inline constexpr uint32_t kExportPosition = 62;
inline constexpr uint32_t kExportPointSize = 63;

// Reads `width` bits (1 to 32) of a little-endian buffer; `position` counts from 1.
constexpr uint32_t DisReadBits(const uint8_t* bytes, uint32_t position, uint32_t width) {
    uint32_t value = 0;
    for (uint32_t i = 0; i < width; ++i) {
        const uint32_t bit = position - 1 + i;
        value |= ((uint32_t{bytes[bit / 8]} >> (bit % 8)) & 1u) << i;
    }
    return value;
}

// Stores the low `width` bits of `value` and leaves every other bit alone.
constexpr void DisWriteBits(uint8_t* bytes, uint32_t position, uint32_t width, uint32_t value) {
    for (uint32_t i = 0; i < width; ++i) {
        const uint32_t bit = position - 1 + i;
        const uint32_t kept = bytes[bit / 8] & ~(1u << (bit % 8));
        bytes[bit / 8] = static_cast<uint8_t>(kept | ((value >> i) & 1u) << (bit % 8));
    }
}

// ---- Control flow ----

enum class CfOp : uint8_t {
    Nop,
    Exec,
    ExecEnd,
    CondExec,
    CondExecEnd,
    CondPredExec,
    CondPredExecEnd,
    LoopStart,
    LoopEnd,
    Call,
    Return,
    Jump,
    Alloc,
};

enum class AllocType : uint8_t { None, Position, Parameter, Memory };

constexpr bool is_exec(CfOp op) { return op >= CfOp::Exec && op <= CfOp::CondPredExecEnd; }
constexpr bool ends_program(CfOp op) {
    return op == CfOp::ExecEnd || op == CfOp::CondExecEnd || op == CfOp::CondPredExecEnd;
}

struct CfField {
    uint8_t first;
    uint8_t width;
};

namespace cf {
inline constexpr CfField kOpcode{44, 4};
inline constexpr CfField kAddressing{43, 1};

inline constexpr CfField kExecAddress{0, 12};  // in units from the start of the image
inline constexpr CfField kExecCount{12, 4};
inline constexpr CfField kExecSequence{16, 12};  // see fetch_slot_bit and wait_slot_bit
inline constexpr CfField kExecVertexCache{28, 6};
inline constexpr CfField kExecReserved{34, 9};

inline constexpr CfField kTarget{0, 13};  // loops, calls and jumps: a control-flow index

inline constexpr CfField kLoopSkipTarget{0, 11};  // what the assembler writes of a loop's target
inline constexpr CfField kLoopRepeat{13, 1};
inline constexpr CfField kLoopReserved{13, 3};
inline constexpr CfField kLoopId{16, 5};
inline constexpr CfField kLoopStartReserved2{21, 22};
inline constexpr CfField kLoopPredicateBreak{21, 1};
inline constexpr CfField kLoopEndReserved2{22, 12};
inline constexpr CfField kLoopPredicateVector{34, 2};
inline constexpr CfField kLoopEndReserved3{36, 6};

inline constexpr CfField kForced{13, 1};  // calls and jumps
inline constexpr CfField kJumpReserved{14, 19};
inline constexpr CfField kJumpForwardOnly{33, 1};
inline constexpr CfField kJumpBool{34, 8};
inline constexpr CfField kCondition{42, 1};  // jumps and LOOP_END

inline constexpr CfField kAllocSize{0, 3};
inline constexpr CfField kAllocType{41, 2};
inline constexpr CfField kAllocDebug{43, 1};

// Bits of kExecSequence: the slot holds a fetch; the slot waits for all earlier results.
constexpr uint32_t fetch_slot_bit(uint32_t slot) { return 1u << (2 * slot); }
constexpr uint32_t wait_slot_bit(uint32_t slot) { return 2u << (2 * slot); }
}  // namespace cf

struct CfInstruction {
    std::array<uint8_t, kCfBytes> bytes{};

    constexpr uint32_t get(CfField field) const {
        return DisReadBits(bytes.data(), field.first + 1u, field.width);
    }
    template <typename Value>
    constexpr CfInstruction& set(CfField field, Value value) {
        DisWriteBits(bytes.data(), field.first + 1u, field.width, static_cast<uint32_t>(value));
        return *this;
    }
    constexpr CfOp op() const { return static_cast<CfOp>(get(cf::kOpcode)); }
};
static_assert(sizeof(CfInstruction) == kCfBytes);

// ---- ALU and fetch words ----

struct Field {
    uint8_t word;
    uint8_t first;
    uint8_t width;

    constexpr uint32_t mask() const { return ((1u << width) - 1u) << first; }
    // The index-th of the equal parts that the field consists of.
    constexpr Field part(uint32_t index, uint8_t part_width) const {
        return {word, static_cast<uint8_t>(first + index * part_width), part_width};
    }
};

// One unit of the instruction area. Only the clause's sequence mask tells which kind it is.
struct Instruction {
    std::array<uint32_t, kUnitDwords> words{};

    constexpr uint32_t get(Field field) const {
        return (words[field.word] & field.mask()) >> field.first;
    }
    constexpr bool has(Field field) const { return get(field) != 0; }
    template <typename Value>
    constexpr Instruction& set(Field field, Value value) {
        const uint32_t bits = (static_cast<uint32_t>(value) << field.first) & field.mask();
        words[field.word] = (words[field.word] & ~field.mask()) | bits;
        return *this;
    }
};
static_assert(sizeof(Instruction) == kUnitBytes);

using AluInstruction = Instruction;
using FetchInstruction = Instruction;

// The values are those of alu::kPredicateMode.
enum class PredicateMode : uint8_t { Always = 0, WhenFalse = 2, WhenTrue = 3 };

enum class VectorOp : uint8_t {
    Add,
    Mul,
    Max,
    Min,
    SetE,
    SetGt,
    SetGte,
    SetNe,
    Frac,
    Trunc,
    Floor,
    MulAdd,
    CndE,
    CndGte,
    CndGt,
    Dot4,
    Dot3,
    Dot2Add,
    Cube,
    Max4,
    PredSetEPush,
    PredSetNePush,
    PredSetGtPush,
    PredSetGtePush,
    KillE,
    KillGt,
    KillGte,
    KillNe,
    Dst,
    MovA,
};

enum class ScalarOp : uint8_t {
    Add,
    AddPrev,
    Mul,
    MulPrev,
    MulPrev2,
    Max,
    Min,
    SetE,
    SetGt,
    SetGte,
    SetNe,
    Frac,
    Trunc,
    Floor,
    ExpIeee,
    LogClamp,
    LogIeee,
    RecipClamp,
    RecipFf,
    RecipIeee,
    RecipSqClamp,
    RecipSqFf,
    RecipSqIeee,
    MovA,
    MovAFloor,
    Sub,
    SubPrev,
    PredSetE,
    PredSetNe,
    PredSetGt,
    PredSetGte,
    PredSetInv,
    PredSetPop,
    PredSetClr,
    PredSetRestore,
    KillE,
    KillGt,
    KillGte,
    KillNe,
    KillOne,
    SqrtIeee,
    Unassigned,
    MulConst0,
    MulConst1,
    AddConst0,
    AddConst1,
    SubConst0,
    SubConst1,
    Sin,
    Cos,
};

struct OperationInfo {
    const char* name;
    uint8_t sources;
};

// clang-format off
inline constexpr std::array<OperationInfo, 30> kVectorOps{{
    {"ADDv", 2}, {"MULv", 2}, {"MAXv", 2}, {"MINv", 2}, {"SETEv", 2}, {"SETGTv", 2}, {"SETGTEv", 2}, {"SETNEv", 2},
    {"FRACv", 1}, {"TRUNCv", 1}, {"FLOORv", 1}, {"MULADDv", 3}, {"CNDEv", 3}, {"CNDGTEv", 3}, {"CNDGTv", 3},
    {"DOT4v", 2}, {"DOT3v", 2}, {"DOT2ADDv", 3}, {"CUBEv", 2}, {"MAX4v", 1},
    {"PRED_SETE_PUSHv", 2}, {"PRED_SETNE_PUSHv", 2}, {"PRED_SETGT_PUSHv", 2}, {"PRED_SETGTE_PUSHv", 2},
    {"KILLEv", 2}, {"KILLGTv", 2}, {"KILLGTEv", 2}, {"KILLNEv", 2}, {"DSTv", 2}, {"MOVAv", 1},
}};

// Both operands of ADDs and its like are channels of source 3, so they count as one source.
inline constexpr std::array<OperationInfo, 50> kScalarOps{{
    {"ADDs", 1}, {"ADD_PREVs", 1}, {"MULs", 1}, {"MUL_PREVs", 1}, {"MUL_PREV2s", 1}, {"MAXs", 1}, {"MINs", 1},
    {"SETEs", 1}, {"SETGTs", 1}, {"SETGTEs", 1}, {"SETNEs", 1}, {"FRACs", 1}, {"TRUNCs", 1}, {"FLOORs", 1},
    {"EXP_IEEEs", 1}, {"LOG_CLAMPs", 1}, {"LOG_IEEEs", 1}, {"RECIP_CLAMPs", 1}, {"RECIP_FFs", 1}, {"RECIP_IEEEs", 1},
    {"RECIPSQ_CLAMPs", 1}, {"RECIPSQ_FFs", 1}, {"RECIPSQ_IEEEs", 1}, {"MOVAs", 1}, {"MOVA_FLOORs", 1},
    {"SUBs", 1}, {"SUB_PREVs", 1}, {"PRED_SETEs", 1}, {"PRED_SETNEs", 1}, {"PRED_SETGTs", 1}, {"PRED_SETGTEs", 1},
    {"PRED_SET_INVs", 1}, {"PRED_SET_POPs", 1}, {"PRED_SET_CLRs", 0}, {"PRED_SET_RESTOREs", 1},
    {"KILLEs", 1}, {"KILLGTs", 1}, {"KILLGTEs", 1}, {"KILLNEs", 1}, {"KILLONEs", 1}, {"SQRT_IEEE", 1},
    {"opcode_41", 0}, {"MUL_CONST_0s", 2}, {"MUL_CONST_1s", 2}, {"ADD_CONST_0s", 2}, {"ADD_CONST_1s", 2},
    {"SUB_CONST_0s", 2}, {"SUB_CONST_1s", 2}, {"SINs", 1}, {"COSs", 1},
}};
// clang-format on

constexpr uint32_t source_count(VectorOp op) {
    const auto code = static_cast<size_t>(op);
    return code < kVectorOps.size() ? kVectorOps[code].sources : 0;
}
constexpr uint32_t source_count(ScalarOp op) {
    const auto code = static_cast<size_t>(op);
    return code < kScalarOps.size() ? kScalarOps[code].sources : 0;
}
constexpr bool is_constant_form(ScalarOp op) {
    return op >= ScalarOp::MulConst0 && op <= ScalarOp::SubConst1;
}

// A swizzle byte holds, for each output channel, the distance to the source channel, so 0 is xyzw.
constexpr uint32_t swizzle_field(uint32_t output, uint32_t source) {
    return (source - output) & 3u;
}
constexpr uint32_t swizzled_channel(uint32_t swizzle, uint32_t output) {
    return ((swizzle >> (2 * output)) + output) & 3u;
}
constexpr uint32_t make_swizzle(uint32_t x, uint32_t y, uint32_t z, uint32_t w) {
    return swizzle_field(0, x) | swizzle_field(1, y) << 2 | swizzle_field(2, z) << 4 |
           swizzle_field(3, w) << 6;
}

namespace alu {
// Where one half of the word keeps its destination.
struct Half {
    Field destination;
    Field relative;
    Field write_mask;
    Field clamp;
    Field opcode;
};
inline constexpr Half kVector{{0, 0, 6}, {0, 6, 1}, {0, 16, 4}, {0, 24, 1}, {2, 24, 5}};
inline constexpr Half kScalar{{0, 8, 6}, {0, 14, 1}, {0, 20, 4}, {0, 25, 1}, {0, 26, 6}};

inline constexpr Field kLowPower{0, 7, 1};
inline constexpr Field kExportZeroFill = kScalar.relative;  // channels in neither mask get 0.0
inline constexpr Field kExport{0, 15, 1};  // both halves then write kVector.destination

inline constexpr Field kPredicateSense{1, 27, 1};
inline constexpr Field kPredicated{1, 28, 1};
inline constexpr Field kPredicateMode{1, 27, 2};
inline constexpr Field kIndexByAddressRegister{1, 29, 1};  // else by the loop index
inline constexpr Field kSecondConstantRelative{1, 30, 1};
inline constexpr Field kFirstConstantRelative{1, 31, 1};
// The three bits above together. Naming a0 without a relative constant selects the literal bank.
inline constexpr Field kConstantMode{1, 29, 3};
inline constexpr uint32_t kLiteralBank = 1;

struct Source {
    Field operand;  // a constant index, or a register byte made of the next three fields
    Field number;
    Field relative;
    Field absolute;
    Field is_register;
    Field swizzle;
    Field negate;

    constexpr Field swizzle_of(uint32_t channel) const { return swizzle.part(channel, 2); }
};
inline constexpr std::array<Source, 3> kSources{{
    {{2, 16, 8}, {2, 16, 6}, {2, 22, 1}, {2, 23, 1}, {2, 31, 1}, {1, 16, 8}, {1, 26, 1}},
    {{2, 8, 8}, {2, 8, 6}, {2, 14, 1}, {2, 15, 1}, {2, 30, 1}, {1, 8, 8}, {1, 25, 1}},
    {{2, 0, 8}, {2, 0, 6}, {2, 6, 1}, {2, 7, 1}, {2, 29, 1}, {1, 0, 8}, {1, 24, 1}},
}};

// The scalar half reads two channels of the third source.
inline constexpr uint32_t kScalarSlot = 2;
inline constexpr Source kScalarSource = kSources[kScalarSlot];
inline constexpr uint32_t kScalarFirstChannel = 3;
inline constexpr uint32_t kScalarSecondChannel = 0;

// A scalar constant form spreads its register number over bits that it has no other use for.
inline constexpr Field kSpreadBit0 = kScalar.opcode.part(0, 1);
inline constexpr Field kSpreadBit1 = kScalarSource.is_register;
inline constexpr Field kSpreadHighBits{1, 2, 4};

constexpr uint32_t spread_register(const AluInstruction& word) {
    return word.get(kSpreadBit0) | word.get(kSpreadBit1) << 1 | word.get(kSpreadHighBits) << 2;
}
constexpr void set_spread_register(AluInstruction& word, uint32_t number) {
    word.set(kSpreadBit0, number).set(kSpreadBit1, number >> 1).set(kSpreadHighBits, number >> 2);
}

constexpr VectorOp vector_op(const AluInstruction& word) {
    return static_cast<VectorOp>(word.get(kVector.opcode));
}
constexpr ScalarOp scalar_op(const AluInstruction& word) {
    return static_cast<ScalarOp>(word.get(kScalar.opcode));
}
constexpr bool reads_literals(const AluInstruction& word) {
    return word.get(kConstantMode) == kLiteralBank;
}

constexpr bool is_vector_nop(const AluInstruction& word) {
    return vector_op(word) == VectorOp::Max && !word.has(kVector.write_mask);
}
// A MAXs that writes nothing still sets the previous scalar result when it names this register.
inline constexpr uint32_t kPreviousOnlyDestination = 16;
constexpr bool is_scalar_nop(const AluInstruction& word) {
    return scalar_op(word) == ScalarOp::Max && !word.has(kScalar.write_mask) &&
           word.get(kScalar.destination) != kPreviousOnlyDestination;
}

constexpr uint32_t constants_before(const AluInstruction& word, uint32_t slot) {
    uint32_t count = 0;
    for (uint32_t i = 0; i < slot; ++i) count += word.has(kSources[i].is_register) ? 0 : 1;
    return count;
}
// The flags go by order among the word's constants; a third constant has none.
constexpr Field constant_relative_flag(const AluInstruction& word, uint32_t slot) {
    return constants_before(word, slot) == 0 ? kFirstConstantRelative : kSecondConstantRelative;
}
constexpr bool constant_is_relative(const AluInstruction& word, uint32_t slot) {
    return constants_before(word, slot) < 2 && word.has(constant_relative_flag(word, slot));
}

constexpr AluInstruction nop() {
    AluInstruction word;
    word.set(kVector.opcode, VectorOp::Max).set(kScalar.opcode, ScalarOp::Max);
    for (const Source& source : kSources) word.set(source.is_register, true);
    return word;
}
}  // namespace alu

enum class FetchOp : uint8_t {
    Vertex = 0,
    Sample = 1,
    Sample3dNoise = 2,
    SampleShadowMap = 3,
    SampleMultisample = 4,
    GetBorderColorFraction = 16,
    GetComputedLod = 17,
    GetGradient = 18,
    GetWeights = 19,
    SetLod = 24,
    SetGradientH = 25,
    SetGradientV = 26,
    SetFilter4Weights = 27,
};

// What a fetch writes to one destination channel.
enum class FetchSelect : uint8_t { X, Y, Z, W, Zero, One, Invalid, Keep };

enum class RegisterLod : uint8_t { Unused, PerQuad, PerPixel };

// Formats of vertex elements and, in fetch constants, of textures.
// clang-format off
enum class DataFormat : uint8_t {
  Fmt1Reverse, Fmt1, Fmt8, Fmt1_5_5_5, Fmt5_6_5, Fmt6_5_5, Fmt8_8_8_8, Fmt2_10_10_10, Fmt8A, Fmt8B, Fmt8_8, FmtCr,
  FmtY1, FmtShadow, Fmt8_8_8_8A, Fmt4_4_4_4, Fmt10_11_11, Fmt11_11_10, FmtDxt1, FmtDxt2_3, Fmt4_5, FmtDxv, Fmt24_8,
  Fmt24_8Float, Fmt16, Fmt16_16, Fmt16_16_16_16, Fmt16Expand, Fmt16_16Expand, Fmt16_16_16_16Expand, Fmt16Float,
  Fmt16_16Float, Fmt16_16_16_16Float, Fmt32, Fmt32_32, Fmt32_32_32_32, Fmt32Float, Fmt32_32Float,
  Fmt32_32_32_32Float, Fmt32As8, Fmt32As8_8, Fmt16Mpeg, Fmt16_16Mpeg, Fmt8Interlaced, Fmt32As8Interlaced,
  Fmt32As8_8Interlaced, Fmt16Interlaced, Fmt16MpegInterlaced, Fmt16_16Interlaced, FmtDxn, Fmt8_8_8_8Wide,
  FmtDxt1Wide, FmtDxt2_3Wide, FmtDxt4_5Wide, Fmt2_10_10_10Wide, Fmt10_11_11Wide, Fmt11_11_10Wide, Fmt32_32_32Float,
  FmtDxt3A, FmtDxt5A, FmtCtx1,
};
// clang-format on
static_assert(static_cast<int>(DataFormat::FmtCtx1) == 60);

namespace fetch {
inline constexpr Field kOpcode{0, 0, 5};
inline constexpr Field kSource{0, 5, 6};
inline constexpr Field kSourceRelative{0, 11, 1};
inline constexpr Field kDestination{0, 12, 6};
inline constexpr Field kDestinationRelative{0, 18, 1};
inline constexpr Field kValidOnly{0, 19, 1};
inline constexpr Field kConstantIndex{0, 20, 5};
inline constexpr Field kDestinationSelects{1, 0, 12};
inline constexpr Field kPredicated{1, 31, 1};
inline constexpr Field kPredicateSense{2, 31, 1};

constexpr Field destination_select(uint32_t channel) {
    return kDestinationSelects.part(channel, 3);
}
constexpr FetchOp op(const FetchInstruction& word) {
    return static_cast<FetchOp>(word.get(kOpcode));
}
}  // namespace fetch

namespace texture_fetch {
inline constexpr Field kUnnormalized{0, 25, 1};
inline constexpr Field kSourceSwizzle{0, 26, 6};
// A filter field of all ones leaves the choice to the fetch constant.
inline constexpr Field kMagFilter{1, 12, 2};
inline constexpr Field kMinFilter{1, 14, 2};
inline constexpr Field kMipFilter{1, 16, 2};
inline constexpr Field kAnisoFilter{1, 18, 3};
inline constexpr Field kArbitraryFilter{1, 21, 3};
inline constexpr Field kVolumeMagFilter{1, 24, 2};
inline constexpr Field kVolumeMinFilter{1, 26, 2};
inline constexpr Field kAllFilters{1, 12, 16};
inline constexpr Field kUseComputedLod{1, 28, 1};
inline constexpr Field kRegisterLod{1, 29, 2};
inline constexpr Field kRegisterGradients{2, 0, 1};
inline constexpr Field kPixelCentre{2, 1, 1};
inline constexpr std::array<Field, 2> kUnnamed{{{2, 2, 7}, {2, 9, 7}}};
inline constexpr std::array<Field, 3> kOffsets{{{2, 16, 5}, {2, 21, 5}, {2, 26, 5}}};

// Unlike an ALU swizzle, this names the source channel outright.
constexpr Field source_channel(uint32_t coordinate) { return kSourceSwizzle.part(coordinate, 2); }
}  // namespace texture_fetch

namespace vertex_fetch {
inline constexpr Field kConstantSelect{0, 25, 2};
inline constexpr Field kGroupCount{0, 27, 3};  // one less than the count
inline constexpr Field kSourceChannel{0, 30, 2};
inline constexpr Field kSigned{1, 12, 1};
inline constexpr Field kInteger{1, 13, 1};
inline constexpr Field kSignedModeGl{1, 14, 1};
inline constexpr Field kIndexNotRounded{1, 15, 1};
inline constexpr Field kDataFormat{1, 16, 6};
inline constexpr Field kExponentAdjust{1, 24, 6};
inline constexpr Field kSingle{1, 30, 1};  // not the head of a group
inline constexpr Field kStride{2, 0, 8};   // in dwords
inline constexpr Field kOffset{2, 8, 23};  // in dwords
}  // namespace vertex_fetch

// ---- Images ----

// Control-flow instructions are byte strings laid over the image's dwords, lowest byte first.
constexpr uint32_t dword_of_byte(uint32_t byte) { return byte / sizeof(uint32_t); }
constexpr uint32_t shift_of_byte(uint32_t byte) { return 8 * (byte % sizeof(uint32_t)); }

// Puts control-flow instruction `index` into an image that is still zero there.
constexpr void store_cf(std::span<uint32_t> dwords, uint32_t index,
                        const CfInstruction& instruction) {
    for (uint32_t i = 0; i < kCfBytes; ++i) {
        const uint32_t byte = index * kCfBytes + i;
        dwords[dword_of_byte(byte)] |= uint32_t{instruction.bytes[i]} << shift_of_byte(byte);
    }
}

// A view of an image. Indexes must lie below the counts, which follow from the length alone.
class Image {
public:
    constexpr explicit Image(std::span<const uint32_t> dwords) : dwords_(dwords) {}

    constexpr uint32_t unit_count() const {
        return static_cast<uint32_t>(dwords_.size() / kUnitDwords);
    }
    constexpr uint32_t cf_capacity() const { return unit_count() * kCfPerUnit; }

    constexpr Instruction unit(uint32_t index) const {
        const auto words = dwords_.subspan(size_t{index} * kUnitDwords, kUnitDwords);
        return {{words[0], words[1], words[2]}};
    }

    constexpr CfInstruction cf(uint32_t index) const {
        CfInstruction instruction;
        for (uint32_t i = 0; i < kCfBytes; ++i) {
            const uint32_t byte = index * kCfBytes + i;
            instruction.bytes[i] =
                static_cast<uint8_t>(dwords_[dword_of_byte(byte)] >> shift_of_byte(byte));
        }
        return instruction;
    }

    // The control-flow program ends where the first exec's clause begins; without an exec, with the
    // image.
    constexpr uint32_t cf_count() const {
        for (uint32_t i = 0; i < cf_capacity(); ++i) {
            const CfInstruction instruction = cf(i);
            if (!is_exec(instruction.op())) continue;
            const uint32_t count = instruction.get(cf::kExecAddress) * kCfPerUnit;
            return count > i && count <= cf_capacity() ? count : cf_capacity();
        }
        return cf_capacity();
    }

private:
    std::span<const uint32_t> dwords_;
};

}  // namespace k17::microcode
