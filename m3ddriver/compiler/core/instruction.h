// IR instructions and operands, and the helpers that create, edit and remove them. Operand 0 is the
// destination and sources count from 1. Before SSA form an operand names a register; in it, and
// from then on, a source names the instruction that defines its value.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "core/flags.h"
#include "core/list.h"
#include "core/ptr_array.h"
#include "core/reg_kinds.h"
#include "core/swizzle.h"
#include "model/ir_opcodes.h"

namespace k17::sc {

struct Block;
struct Cfg;
struct ValueRecord;
struct OpcodeInfo;

enum class InstFlag : std::uint32_t {
    Live = 0x1,
    ExportDest = 0x2,  // Writes an export, in order with the others; defines no value.
    GroupedWithNext = 0x4,
    Control = 0x8,        // Steers execution; never rewritten or merged.
    Keep = 0x10,          // Stays although nothing reads it.
    CrossesBlock = 0x20,  // The scheduler may not give it a block-local register.
    PhysicalDest = 0x40,
    ClosesClause = 0x80,
    PreviousValue = 0x100,  // The last source supplies the components that are not written.
    Wait = 0x400,
    NearLateLoad = 0x800,
    FeedsBarrier = 0x1000,
    OutputChain = 0x2000,  // The position depends on it.
    NoIssueSlot = 0x8000,
    NotEncoded = 0x10000,
    NeverPredicated = 0x80000,
    PartialWriteHandled = 0x800000,
    Unpredicated = 0x2000000,
    CoIssueFeeder = 0x4000000,
    CoIssueUser = 0x8000000,
    NeverCoalesce = 0x10000000,
    NoSpill = 0x80000000,
};

enum class InstFlag1 : std::uint32_t {
    ConstantSourced = 0x1,
    MemoryExport = 0x10,
    SpillAccess = 0x20,
    InputSpillLoad = 0x40,
};

enum class Modifier : std::uint32_t { Negate = 0x1, Absolute = 0x2, QueueRead = 0x8 };

enum class PredicateMode : std::uint8_t { None = 0, IfFalse = 2, IfTrue = 3 };

struct IrOperand {
    VReg* reg = nullptr;
    IrInstruction* def = nullptr;
    std::int32_t number = -1;
    RegKind kind = RegKind::None;
    Swizzle select = Swizzle::Identity();  // Of a source only.
    WriteMask mask;                        // Of the destination only.
    Flags<Modifier> mods;
};

enum class LiteralTag : std::uint32_t {
    None = 0,
    Reference = 1,  // To a value that the driver supplies: id in the low half, index in the high.
    Float = 2,
    Integer = 3,
    Boolean = 4,
};

// A reference's value holds the driver's id in its low half, and the index above this shift.
inline constexpr int kReferenceIndexShift = 16;

struct TypedConstant {
    LiteralTag tag = LiteralTag::None;
    std::uint32_t value = 0;

    float asFloat() const { return std::bit_cast<float>(value); }
    bool operator==(const TypedConstant&) const = default;
};

// The values of a constant load.
struct LiteralRecord {
    std::uint8_t immMask = 0;  // Bit c: component c holds a known value.
    std::uint32_t encWord = 0;
    std::array<TypedConstant, kComponents> components{};

    bool known(int c) const { return (immMask >> c & 1) != 0; }
    void setKnown(int c, bool known) { immMask = (immMask & ~(1u << c)) | unsigned{known} << c; }
};

// The fetch state of a texture fetch. The initial filters select those of the fetch constant.
struct SamplerRecord {
    // A filter field of all ones leaves the filter to the fetch constant; the anisotropic and
    // arbitrary filters have three bits, the others two.
    static constexpr std::uint16_t kFilterFromConstant = 0b11;
    static constexpr std::uint16_t kWideFilterFromConstant = 0b111;

    std::uint16_t magFilter = kFilterFromConstant;
    std::uint16_t minFilter = kFilterFromConstant;
    std::uint16_t mipFilter = kFilterFromConstant;
    std::uint16_t anisoFilter = kWideFilterFromConstant;
    std::uint16_t arbitraryFilter = kWideFilterFromConstant;
    std::uint16_t volumeMagFilter = kFilterFromConstant;
    std::uint16_t volumeMinFilter = kFilterFromConstant;
    std::uint16_t useComputedLod = 1;
    std::uint16_t registerLod = 0;
    std::uint16_t sampleLocation = 1;
    std::uint16_t registerGradients = 0;
    std::int16_t lodBias = 0;
    std::array<std::uint16_t, 3> texelOffset{};
    std::int32_t resource = 0;
};

// Where the driver finds the value of an integer constant.
struct FetchDescriptor {
    static constexpr std::int32_t kAbsent = -1;
    static constexpr std::int32_t kAllComponents = 255;

    std::int32_t reg = 0;
    std::int32_t index = kAbsent;
    std::int32_t indexFlag = 0;
    std::int32_t detail = 0;
    std::int32_t components = 0;  // kAllComponents for all
    std::int32_t pairedReg = kAbsent;
    std::int32_t secondIndex = kAbsent;
    std::int32_t reserved = 0;
    std::int32_t offset = kAbsent;
};

// What one component of an input or export stands for.
struct Semantic {
    // The semantic types that the compiler itself acts on.
    static constexpr std::uint8_t kGeneric = 6;
    static constexpr std::uint8_t kPrimaryColour = 7;  // The two colours' indexes interleave.
    static constexpr std::uint8_t kSecondaryColour = 8;
    // The pixel input that takes the window position and the face.
    static constexpr std::uint8_t kGeneratedParameter = 10;

    // Modes 1 and 2 give the component a default of 0 and 1; mode 3 declares it without one.
    static constexpr std::uint8_t kModeDeclared = 3;

    std::uint16_t index = 0;
    std::uint8_t type = 0;
    std::uint8_t mode = 0;  // 0 for an undeclared component.

    bool operator==(const Semantic&) const = default;
};

// Of exports and input declarations.
struct Declaration {
    RegKind kind = RegKind::R;  // The register as the program names it.
    std::int32_t index = 0;
    std::uint32_t inputFlags = 0;
    bool chained = false;  // An export fed by the copies of relatively indexed outputs.
    std::array<Semantic, kComponents> semantics{};
};

// Of vertex fetches and memory accesses.
struct FetchFields {
    // The dimension codes of a texture fetch.
    static constexpr std::int32_t kDimension1D = 0;
    static constexpr std::int32_t kDimension2D = 1;
    static constexpr std::int32_t kDimension3D = 2;

    std::int32_t fetchConstant = 0;
    std::int32_t elementOffset = 0;
    IrInstruction* partner = nullptr;  // Takes the result of the fetch that heads a group.
    std::int32_t groupSpan = 0;
    std::int32_t loadWord = 0;
    std::int32_t dimension = kDimension1D;
    bool unnormalised = false;
    std::uint8_t addressMode = 0;
};

// Of temporary-array declarations and of the loads and stores that address one.
struct ArrayFields {
    std::int32_t number = 0;
    std::int32_t offset = 0;
    std::int32_t size = 0;
};

// A run of constant registers that the loads of a block share.
struct ConstantWindow {
    enum class Addressing : std::int32_t { None = 0, Direct = 1, ByLoop = 2 };

    std::int32_t constantSlot = -1;  // Negative while the window is free.
    std::int32_t base = 0;
    std::int32_t size = 0;
    Addressing kindCode = Addressing::None;
    IrInstruction* indexSource = nullptr;
};

// The two bytes of ClassData::marks. An address load or an Op::SetIndex: whether the address
// rounds rather than floors, and whether it is an integer already.
inline constexpr int kMarkRoundsAddress = 0;
inline constexpr int kMarkIntegerAddress = 1;
// A fetch: the loads that may travel with texture fetches; class LoadC keeps its mark apart.
inline constexpr int kMarkFetchOrder = 0;
inline constexpr int kMarkLoadCOrder = 1;

// Everything that depends on the opcode's class; each class uses only its own members.
struct ClassData {
    // The comparison or branch kind of a condition, the size of an allocation, the resource of a
    // fetch, the input number of an input load.
    std::int32_t auxWord = 0;
    std::int32_t slotNumber = 0;  // A sampler, resource or constant slot; -1 for none.
    std::array<std::uint8_t, 2> marks{};
    LiteralRecord literal;
    Declaration decl;
    SamplerRecord* sampler = nullptr;
    const FetchDescriptor* descriptor = nullptr;
    FetchFields fetch;
    ArrayFields array;
    ConstantWindow window;
};

struct IrInstruction : ListItem<IrInstruction> {
    static constexpr int kInlineOperands = 6;

    Compiler* compiler = nullptr;
    CompSet aux;  // Scratch of the passes; the scheduler keeps the written components here.
    PtrArray<IrInstruction*>* uses = nullptr;  // An entry per reading operand; pass arena.
    ClassData classData;
    Flags<InstFlag> flags0;
    Flags<InstFlag1> flags1;
    std::int32_t dstCount = 0;
    std::int32_t srcCount = 0;
    const OpcodeInfo* info = nullptr;
    std::array<IrOperand, kInlineOperands> ops{};
    PtrArray<IrOperand*>* moreOps = nullptr;
    std::int32_t resultSlot = 0;
    bool clamp = false;
    std::int32_t shift = 0;      // Output scale as a power of two.
    std::int32_t indexBase = 0;  // The base register of a relatively addressed destination.
    std::int32_t serial = 0;
    std::int32_t visitMark = 0;                  // Compared with Cfg::stamp.
    std::int32_t nodeIndex = 0;                  // In the scheduler's graph.
    Swizzle resultSelect = Swizzle::Identity();  // The component map of a fetch or a load.
    PredicateMode predicateMode = PredicateMode::None;
    Block* block = nullptr;
    PtrArray<ValueRecord*>* valueRecords = nullptr;  // Pass arena.
    std::int32_t useStamp = 0;                       // The use count, above Cfg::useBase.

    Op op() const;
    OpClass opClass() const;
    template <typename... Rest>
    bool is(Op first, Rest... rest) const {
        return IsOneOf(op(), first, rest...);
    }
    template <typename... Rest>
    bool is(OpClass first, Rest... rest) const {
        return IsOneOf(opClass(), first, rest...);
    }
    bool has(InstFlag flag) const { return flags0.has(flag); }
    bool live() const { return has(InstFlag::Live); }

    IrOperand& dest() { return ops[0]; }
    const IrOperand& dest() const { return ops[0]; }
    // The changeable form makes operands beyond the inline ones as needed.
    IrOperand& operand(int i) { return i < kInlineOperands ? ops[i] : ExtraOperand(i); }
    const IrOperand& operand(int i) const { return i < kInlineOperands ? ops[i] : ExtraOperand(i); }
    IrInstruction* def(int i) const { return operand(i).def; }
    // The definer of the previous-value source, or null.
    IrInstruction* previousValue() const {
        return has(InstFlag::PreviousValue) ? def(srcCount) : nullptr;
    }

    CompareKind compareKind() const { return static_cast<CompareKind>(classData.auxWord); }
    void setCompareKind(CompareKind kind) { classData.auxWord = static_cast<std::int32_t>(kind); }

private:
    IrOperand& ExtraOperand(int i);
    const IrOperand& ExtraOperand(int i) const;
};

// Creation and copying. A new instruction is live and in no block.

IrInstruction* InstCreate(Op op, Compiler* compiler);
// Constructs an unlinked instruction anew under another opcode; only its serial stays.
void InstReinit(IrInstruction* inst, Op op, Compiler* compiler);
// A null source register leaves that source for an immediate.
IrInstruction* InstBuildUnary(Op op, VReg* dest, WriteMask mask, VReg* a, Swizzle selectA,
                              Cfg* cfg);
IrInstruction* InstBuildBinary(Op op, VReg* dest, WriteMask mask, VReg* a, Swizzle selectA, VReg* b,
                               Swizzle selectB, Cfg* cfg);
IrInstruction* InstBuildTernary(Op op, VReg* dest, WriteMask mask, VReg* a, Swizzle selectA,
                                VReg* b, Swizzle selectB, VReg* c, Swizzle selectC, Cfg* cfg);
// A copy without users; the use counts of its sources' definers are not raised.
IrInstruction* InstNew(const IrInstruction* from, Compiler* compiler, bool keepSerial = false);
// Copies everything but the target's serial, users and value records.
void InstClone(IrInstruction* to, const IrInstruction* from, Compiler* compiler);

struct InstSequence {
    static constexpr unsigned kUseStamp = 2, kSerial = 4;

    unsigned saved = 0;
    std::int32_t useStamp = 0;
    std::int32_t serial = 0;
};
void InstSaveSequence(const IrInstruction* inst, InstSequence* record, unsigned what);
void InstRestoreSequence(IrInstruction* inst, InstSequence* record);

// Operands.

inline IrOperand* InstOperandAt(IrInstruction* inst, int i) { return &inst->operand(i); }
inline IrInstruction* InstSourceDef(const IrInstruction* inst, int i) { return inst->def(i); }
// The kind of the definer's destination when the operand has one, else the operand's own.
RegKind InstOperandKind(const IrInstruction* inst, int i);
void InstSetOperand(IrInstruction* inst, int i, VReg* reg);
void InstSetOperandDef(IrInstruction* inst, int i, IrInstruction* def, Compiler* compiler);
void InstSetOperandFull(IrInstruction* inst, int i, IrOperand operand, Compiler* compiler);
// All but the modifier bits other than negate and absolute.
void InstCopyFlag(IrOperand* to, const IrOperand* from);
// The selectors, negate and absolute.
void InstCopyFlagFrom(IrOperand* to, const IrOperand* from);
// Despite the name, the whole operand.
void InstCopyModifiers(IrInstruction* inst, int i, const IrInstruction* from, int j);
inline void InstOperandSetFlag(IrOperand* operand, Modifier bit, bool on) {
    operand->mods.assign(bit, on);
}
void InstOperandClear(IrInstruction* inst, int i);
bool InstOperandNegated(const IrInstruction* inst, int i);
bool InstOperandAbsolute(const IrInstruction* inst, int i);
bool InstOperandModified(const IrInstruction* inst, int i);
IndexCode InstOperandIndexCode(const IrInstruction* inst, int i);
// The base register of a relatively addressed operand.
int InstOperandIndexInst(const IrInstruction* inst, int i);

// Adds a last source; the destination's own register becomes the previous-value source.
void InstAppendSource(IrInstruction* inst, VReg* reg);
// These two keep a previous-value source last, and leave phis, gathers and combines alone.
void InstAppendSourceReg(IrInstruction* inst, VReg* reg);
// Answers the new source's index, or 0. Counts the use, and lists it while use lists are kept.
int InstAppendSourceDef(IrInstruction* inst, IrInstruction* def, Compiler* compiler);

struct SourceRef {
    IrInstruction* def = nullptr;
    Swizzle select;
};
void InstSetPreviousValue(IrInstruction* inst, IrInstruction* def, bool track, Compiler* compiler);
void InstSetPreviousValueFrom(IrInstruction* inst, SourceRef source, bool track,
                              Compiler* compiler);
SourceRef InstGetLastSource(const IrInstruction* inst);

// Does not run the new opcode's initialiser; extra sources move to follow its fixed ones.
void InstChangeOpcode(IrInstruction* inst, Op op);
bool InstFoldThroughTarget(IrInstruction* inst, int i, IrInstruction* def, bool absolute,
                           bool negate, Swizzle select, Compiler* compiler);
// Makes a source read the constant register (kind, number).
void InstExpandSpecial(IrInstruction* inst, int i, RegKind kind, int number);
// Makes the instruction write a fixed export or hardware register in place of a value.
void InstSetDeclaredDest(IrInstruction* inst, Cfg* cfg, RegKind kind, int number);

inline void InstSetPackedByType(IrInstruction* inst, int c, int mode, int type, int index) {
    inst->classData.decl.semantics[c] = {static_cast<std::uint16_t>(index),
                                         static_cast<std::uint8_t>(type),
                                         static_cast<std::uint8_t>(mode)};
}
inline void InstSetFieldByType(IrInstruction* inst, int c, int type, int index) {
    InstSetPackedByType(inst, c, 0, type, index);
}
inline int NodeGetFieldByType(const IrInstruction* inst, int c) {
    return inst->classData.decl.semantics[c].type;
}
inline int InstGetFieldByType(const IrInstruction* inst, int c) {
    return inst->classData.decl.semantics[c].index;
}

int FixedFromFloat(float value, int integerBits, int fractionBits);
// Stores a texture fetch's LOD bias.
void InstPackFloatA(IrInstruction* inst, float bias);
inline void InstPackFloatB(IrInstruction* inst, float bias) { InstPackFloatA(inst, bias); }
// The part of a vertex element that a fetch reads.
void InstDefaultSwizzle(const IrInstruction* inst, int* position, int* offset, int* size);

// Uses. With `track`, use lists and counts follow the change; without it neither does.

void InstAddUse(IrInstruction* user, int i, IrInstruction* def, bool track, Compiler* compiler);
void InstAddUseByKind(IrInstruction* user, IrInstruction* def, bool track, Compiler* compiler);
void InstAddUseKind3(IrInstruction* user, IrInstruction* def, bool track, Compiler* compiler);
// Works in and outside SSA form, and always counts the new use.
void InstAddUseIfTracked(IrInstruction* user, int i, IrInstruction* def, Cfg* cfg);
void InstRemoveUse(IrInstruction* user, int i, Cfg* cfg);
// Raises the count alone.
void InstCountUse(IrInstruction* def, const Cfg* cfg);
// These three act only while use lists are kept.
void InstUnhookSources(IrInstruction* inst, Cfg* cfg);
void InstDropSourceUses(IrInstruction* inst, Cfg* cfg);
void InstDetachSources(IrInstruction* inst, Cfg* cfg);
int InstUseCount(const IrInstruction* inst, const Cfg* cfg);
bool InstIsUnused(const IrInstruction* inst, const Cfg* cfg);
bool InstHasOneUse(const IrInstruction* inst, const Cfg* cfg);
bool InstHasSoleUse(const IrInstruction* inst, const Cfg* cfg);

// Removal. A removed instruction stays readable, and keeps its list links.

void InstUnlink(IrInstruction* inst);
void InstRemove(IrInstruction* inst, bool track, Compiler* compiler);
void InstRemoveKeepCounts(IrInstruction* inst, Compiler* compiler);
void InstRemoveConstantLoad(IrInstruction* inst, bool track, Compiler* compiler);
bool InstRemoveIfUnused(IrInstruction* inst, Compiler* compiler, bool track);
void InstReleaseUse(IrInstruction* inst, Compiler* compiler);

}  // namespace k17::sc
