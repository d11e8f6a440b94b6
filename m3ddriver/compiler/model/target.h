// What the passes may ask about the GPU: limits, permissions, factories, and hooks at fixed points
// of a compile. Every operation has a neutral default unless it is pure; TargetHw (target_hw.h)
// overrides what this GPU needs.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>

#include "core/client.h"
#include "core/containers.h"
#include "core/options.h"
#include "core/reg_kinds.h"
#include "core/swizzle.h"
#include "frontend/il_opcode_table.h"
#include "model/ir_opcodes.h"
#include "model/opcode_properties.h"

namespace k17::sc {

class Assembler;
class HazardTracker;
class MachineModel;
struct Block;
struct Cfg;
struct Compiler;
struct IlReader;
struct InterferenceGraph;
struct IrInstruction;
struct RegisterGroupRecord;
struct RewritePass;
struct ValueRecord;
struct d3dm_program_output;

// The bits of Target::capabilityFlags.
enum class Capability : std::uint32_t {
    PackLiterals = 0x1,
    BaseProfile = 0x2,
    FlowRewrites = 0x4,
    ExtendedOperands = 0x8,
    SingleChannelScalars = 0x10,
    VertexFetch = 0x40,
    FoldTextureInputType = 0x80,
    ExtraFolds = 0x100,
    PairedSlots = 0x200,
    FoldMoves = 0x800,
    ComponentwiseSampling = 0x1000,
    UnplacedInputRanges = 0x2000,
    ExpandDepthStencil = 0x4000,
    IndexedTemps = 0x8000,
    ExtraLatePasses = 0x20000,
    FoldIntoProducers = 0x40000,
    IndexedTempRange = 0x80000,
    Predication = 0x100000,
    BinaryFetchAlu = 0x200000,
    BinaryPredicateSet = 0x400000,
    LodFetchBarrier = 0x800000,
    SharedIndexRegisters = 0x1000000,
    ReservedIndexRegisters = 0x2000000,
    LowerBreaks = 0x10000000,
    ExtraSsaPasses = 0x20000000,
    ExtendedIl = 0x40000000,
};

// One bit for each of 256 constant registers.
using RegisterBits = RegisterSet<256>;

// The first set bit met when walking from `start` by `step`, or -1.
int BitArrayNextSet(const RegisterBits& bits, int start, int step);

// What the shader key can be asked. A code of the first group tests the bit that its argument
// names.
enum class KeyQuery : std::int32_t {
    BitSetA = 16,
    BitSetB = 17,
    PixelKill = 18,
    BitSetC = 39,
    BitSetD = 7,
    BitSetE = 35,
    BitSetF = 1,
    BitSetG = 0,
    BitSetH = 2,
    BitSetI = 3,
    SteppedElement = 30,
    Output = 40,

    FlagA = 31,
    FlagB = 32,
    FlagC = 33,
    FogDefault = 5,
    AlphaKill = 9,
    FlagD = 20,
    PointSizeInput = 19,
    PixelSkip = 4,
    FlagE = 36,
    FlagF = 10,
    FlagG = 11,
    FlagH = 12,
    FlagI = 37,
    FlagJ = 13,
    FlagK = 14,
    FlagL = 15,
    PixelPosition = 41,

    Stage0Extra = 8,  // Never set.
};

enum class KeyData : std::int32_t {
    ElementDivisor = 13,  // One word.
    ElementFormat = 44,   // kKeyBlockWords words.
};
inline constexpr int kKeyBlockWords = 10;

// An input or output that the driver must know about.
struct InterfaceRecord {
    // The client's link records carry the component map as it stands.
    static constexpr std::uint8_t kUnmapped = d3dm_link_record::kComponentAbsent;

    std::int32_t usage = 0;
    std::int32_t usageIndex = 0;
    std::int32_t index = 0;
    std::int32_t inUse = 0;
    std::int32_t flagC = 0;
    std::int32_t flagAClear = 0;
    std::int32_t interpolation = 0;
    std::array<std::uint8_t, 4> slot{};
    std::array<std::uint8_t, 4> componentMap{};
};

struct InterfaceDeclaration {
    int slot = 0;
    int usage = 0;
    int usageIndex = 0;
    Swizzle select{};
    bool flagA = false;
    bool flagB = false;
    bool flagC = false;
    bool flagD = false;
    unsigned componentMask = 0;  // Bit 0 x to bit 3 w.
    int index = 0;
    std::array<std::uint8_t, 4> interpolationCodes{kUnused, kUnused, kUnused, kUnused};
};

// A register as an IL operand names it.
struct IlRegisterRef {
    int number = 0;
    int type = 0;
};

// A vertex fetch, as the IL declares it.
struct FetchRequest {
    // What one channel takes: its own component, nothing (it is not written), 0, 1, or from
    // kFirstComponent on the element's component of that number less kFirstComponent.
    enum ComponentCode : std::uint8_t {
        kOwn = 0,
        kSkip = 1,
        kZero = 2,
        kOne = 3,
        kFirstComponent = 4
    };

    int element = 0;
    std::uint32_t destinationToken = 0;
    std::uint32_t componentCodes = 0;  // One ComponentCode for each channel.
    Block* block = nullptr;
    // The IL source group of the index, or null for the vertex index.
    std::uint32_t* indexTokens = nullptr;
};

class Target {
public:
    static constexpr int kPixelRecordLimit = 64;
    static constexpr int kVertexRecordLimit = 48;

    virtual ~Target() = default;

    const RegKind* ilRegisterTypes = nullptr;  // By IL register type, for the stage being compiled.
    std::uint32_t capabilityFlags = 0;
    IlTranslationTable ilTranslation{};
    OpcodeProperties* opcodeProperties = nullptr;
    int registerClassCount = 1;

    int schedIssueDefault = 0;  // Index slots.
    int exportAllocThreshold = 0;
    int boolConstantCount = 0;
    int intConstantCount = 0;
    int floatConstantCount = 0;
    int firstScratchConstant = 0;
    int lastScratchConstant = 0;
    int programSizeLimit = 0;
    int unrollInstructionLimit = 512;
    int loopDepthLimit = 0;
    int loopLimit = 0;
    int schedNodeLimit = 0;  // Bounds a block's depth of dependent fetches.
    int outputShiftMin = 0;
    int outputShiftMax = 0;
    int resourceLimit = 0;  // Entries of the resource table.

    MachineModel* machineModel = nullptr;
    HazardTracker* hazardTracker = nullptr;

    RegisterBits freeFloatConstants{};
    RegisterBits freeIntConstants{};
    RegisterBits freeBoolConstants{};
    // Where the search for a free register goes on; -1 once the set is exhausted.
    int intCursor = 0;
    int floatCursor = 0;
    int boolCursor = 0;

    std::bitset<kOptionCount> optionSupport;

    std::array<InterfaceRecord, kPixelRecordLimit> pixelRecords{};
    std::array<InterfaceRecord, kVertexRecordLimit> vertexRecords{};
    int pixelRecordCount = 0;
    int vertexRecordCount = 0;

    bool has(Capability capability) const {
        return (capabilityFlags & static_cast<std::uint32_t>(capability)) != 0;
    }

    void TargetSetOption(Option option) { optionSupport[static_cast<std::size_t>(option)] = true; }
    void TargetResetOptions();
    bool TargetHasCap(Option option) const {
        return optionSupport[static_cast<std::size_t>(option)];
    }

    // Takes a declared constant register out of the free sets.
    void TargetReserveRegister(RegKind kind, int number, Compiler* compiler);

    // ---- Life cycle ----

    virtual void TargetCreateMachineModels(Compiler* compiler) = 0;
    virtual void TargetLoadOpcodeTable() = 0;
    virtual void TargetCopyOpcodeTable(Compiler* compiler);
    virtual void TargetPassHook() {}
    virtual void TargetBeginCompile(Compiler* compiler);
    virtual void TargetBeginTranslation(Compiler*) {}
    virtual void TargetLoadBuiltinLiterals(IlReader*, Compiler*) {}
    virtual void TargetIlBeginHook(IlReader*, Compiler*) {}
    virtual void TargetTranslationEndHook(Compiler*) {}
    virtual void TargetStageExpansions(int /*stage*/, Compiler*) {}
    virtual void TargetLowerStageOutputs(IrInstruction* positionExport, Cfg* cfg,
                                         Compiler* compiler);
    virtual void TargetFrontEndResult() {}
    virtual void TargetPixelLateHook(Compiler*) {}
    virtual void TargetLatePassHook(Cfg*) {}
    virtual void TargetFinalizeCfg(Cfg*, Compiler*) {}
    virtual void TargetFinishProgram(Compiler*) {}
    virtual Assembler* TargetCreateAssembler(Compiler* compiler) = 0;
    virtual void* TargetAlloc(std::size_t bytes, int programIndex, Compiler* compiler);
    virtual void TargetReportProgramInfo(int /*programIndex*/, Compiler*) {}
    virtual void TargetFinishRegisterCount(Compiler*) {}
    virtual void TargetWriteProgramInterface(d3dm_program_output* output, const void* microcode,
                                             Compiler* compiler) = 0;

    // ---- Opcodes ----

    virtual int TargetOpcodeTableSize() = 0;
    virtual const OpcodeProperties* TargetOpcodeTable(Compiler*) { return opcodeProperties; }
    virtual const OpcodeProperties* TargetOpcodeTableInfo(std::size_t* bytes) = 0;
    // Op::Lit takes one source.
    virtual bool TargetOpcodeInfoFlag(Compiler*) { return false; }
    // Op::Load is of class LoadC.
    virtual bool TargetOpcodeInfoQuery() { return false; }
    virtual Op TargetDefaultLoadOpcode(Compiler*) { return Op::Export; }
    virtual Op TargetIndexedMoveOpcode(int /*value*/) { return Op::MovAIndexed; }
    virtual bool TargetFeature() { return false; }

    // ---- The shader key ----

    virtual bool TargetQueryKey(KeyQuery, int /*argument*/, Compiler*) { return false; }
    virtual void TargetQueryKeyData(KeyData, int /*index*/, std::uint32_t* /*buffer*/, Compiler*) {}

    // ---- Constants and literals ----

    // `kind` is K, KI or KB. Without a free register the answer is -1 if `mayFail`, else the
    // compile aborts.
    virtual int TargetAllocConstant(RegKind kind, int count, int wanted, bool mayFail,
                                    Compiler* compiler);
    virtual bool TargetConstantsDirect() { return true; }
    virtual void TargetNoteConstantBufferLoad() {}
    virtual bool TargetUsesConstantBuffers() { return false; }
    virtual int TargetConstantBufferRegister(Compiler*) { return -1; }
    virtual int TargetConstantBufferLimit() { return 0; }
    virtual IrInstruction* TargetLiteralLookup(Cfg* cfg, const float* values, Swizzle* select) = 0;
    // Whether four floats have an inline encoding.
    virtual bool TargetLiteralMatch(const float* values, std::uint32_t* encoding, Swizzle select,
                                    Compiler*) = 0;
    virtual bool TargetLiteralAllowed(std::uint32_t bits) = 0;
    virtual bool TargetLiteralFits(Swizzle select) = 0;

    // ---- IL translation ----

    // A buffer slot for the translator's sampling sequences, or -1: A the resource view of an array
    // (and it may replace the resource number), B an indexed read's table entry, C the array's
    // limits.
    virtual int TargetMacroSourceA(int* value, Compiler*) { return *value = -1; }
    virtual int TargetMacroSourceB(Compiler*) { return -1; }
    virtual int TargetMacroSourceC(Compiler*) { return -1; }
    // The constant-buffer register that indexed operand translation gives an IL operand of type
    // THIS.
    virtual int TargetIlCbRegisterB(Compiler*) { return -1; }
    virtual int TargetStageCbRegister(Compiler*) { return -1; }
    // Where stage-4 and stage-5 prologues of the operand translator find their layout words in the
    // stage's constant buffer: a register index (Value) and its component (Select), -1 without one.
    // 4ValueA/StageSelectA the control-point stride, 4ValueB/4SelectB the patch count,
    // CbIndexValueA/B the stride of a stage-5 program; 5ValueA-D stride and start of the input
    // base, 5ValueE-H of the stage-4 base.
    virtual int TargetStage4ValueA(Compiler*) { return -1; }
    virtual int TargetStageSelectA(Compiler*) { return -1; }
    virtual int TargetStage4ValueB(Compiler*) { return -1; }
    virtual int TargetStage4SelectB(Compiler*) { return -1; }
    virtual int TargetCbIndexValueA(Compiler*) { return -1; }
    virtual int TargetCbIndexValueB(Compiler*) { return -1; }
    virtual int TargetStage5ValueA(Compiler*) { return -1; }
    virtual int TargetStage5ValueB(Compiler*) { return -1; }
    virtual int TargetStage5ValueC(Compiler*) { return -1; }
    virtual int TargetStage5ValueD(Compiler*) { return -1; }
    virtual int TargetStage5ValueE(Compiler*) { return -1; }
    virtual int TargetStage5ValueF(Compiler*) { return -1; }
    virtual int TargetStage5ValueG(Compiler*) { return -1; }
    virtual int TargetStage5ValueH(Compiler*) { return -1; }
    virtual void TargetNoteSourceRegister(int /*ilType*/, Compiler*) {}

    // These append a comparison to `block` and return the condition that tests it, which they do
    // not append. `relation` is the IL's; `select` is composed with both operands' selectors.
    virtual IrInstruction* TargetBuildCondition(int relation, IlRegisterRef a, IlRegisterRef b,
                                                Swizzle select, IlReader* reader, Block* block,
                                                Compiler* compiler);
    virtual IrInstruction* TargetBuildConditionLiteral(int relation, IlRegisterRef a,
                                                       std::uint32_t literal, Swizzle select,
                                                       IlReader* reader, Block* block,
                                                       Compiler* compiler);
    virtual IrInstruction* TargetEmitFetch(Cfg* cfg, const FetchRequest& request);
    virtual IrInstruction* TargetCreateInputLoad(int number, Compiler* compiler);

    virtual bool TargetIndexedFetchFlag(std::uint32_t /*cfgFlags*/, std::uint32_t /*token*/) {
        return false;
    }
    // The sampler and the resource that a sampling instruction's token names.
    virtual int TargetInstByteQuery(int /*which*/, std::uint32_t token) {
        return static_cast<int>(token >> 16 & 0xff);
    }
    virtual int TargetByteQueryZero(std::uint32_t token) { return TargetInstByteQuery(0, token); }
    virtual void TargetSampleHook(int /*sampler*/, Compiler*) {}
    virtual int TargetSamplerIndex(int /*sampler*/, Compiler*) { return 0; }
    virtual Swizzle TargetSamplerComponents(int sampler, Compiler* compiler);
    virtual void TargetFetchHook(int) {}
    virtual bool TargetNeedsIndexMaterialise(IrInstruction* inst, Block* block) = 0;
    virtual int TargetAlignWidth(Compiler*) { return 0; }
    virtual bool TargetIlOpcodeFlag() { return false; }
    virtual bool TargetIlDeclFlag() { return false; }
    // Whether an input gets its special definition; core input set-up asks (VRegInput).
    virtual bool TargetIlOpcodeCheckA(Cfg*, Compiler*) { return false; }
    virtual bool TargetFrontEndFlag(Compiler*) { return true; }
    virtual bool TargetKindAllowsClamp(RegKind kind) = 0;
    virtual bool TargetSupportsClamp() = 0;
    virtual bool TargetDestClampFlag() { return false; }
    // Added to a sampler (A), resource (B) or constant-buffer (C) number by the translator's
    // indexed-reserve sums, once for indexed constants and once for indexed temporaries.
    virtual int TargetIndexedTempsA(Cfg*, int) { return 0; }
    virtual int TargetIndexedTempsB(Cfg*, int) { return 0; }
    virtual int TargetIndexedTempsC(Cfg*, int) { return 0; }

    // ---- Inputs and outputs ----

    virtual WriteMask TargetInputComponentMask();  // Of the fog output.
    // Of the depth export; the core's export set-up asks for A, B and C.
    virtual WriteMask TargetOutputComponentMaskA();
    // Of the coverage export.
    virtual WriteMask TargetOutputComponentMaskB();
    // Of the depth and stencil export.
    virtual WriteMask TargetOutputComponentMaskC();
    // The parameter registers of system values; these may change the selector.
    virtual int TargetInputSlotIndex(Swizzle*, RegKind, Compiler*) { return -1; }
    virtual int TargetQuadRegisterIndex(Swizzle*, Compiler*) { return 0; }
    // Parameter registers of system values, asked by the core when it makes the register: A the
    // geometry instance (also by the translator's vertex-stream fetch), B the domain point, C the
    // control-point id.
    virtual int TargetKindAIndex(Swizzle*, Compiler*) { return 0; }
    virtual int TargetKindBIndex(Swizzle*, Compiler*) { return 0; }
    virtual int TargetKindCIndex(Swizzle*, Compiler*) { return 0; }
    virtual bool TargetInputModeFlag() { return false; }
    virtual int TargetInputRegisterLimit(Compiler*) { return 0; }
    virtual bool TargetConstantLoadFlag(const IrInstruction*) { return false; }
    virtual void TargetNoteVReg(IrInstruction* /*colourExport*/) {}
    virtual void TargetRecordEpsFogInst(IrInstruction*) {}
    virtual void TargetDeclareOutput(const InterfaceDeclaration&, Cfg*) {}
    virtual void TargetOrderExports(PtrArray<IrInstruction*>* /*barycentricInputs*/, Compiler*) {}
    virtual int TargetExportOrderCount() { return 0; }
    virtual bool TargetReorderExports() { return false; }
    virtual bool TargetExportFlag() { return false; }
    // The end of the program is split in two.
    virtual bool TargetCfgFinalizeFlag() { return false; }
    // Whether registers have fixed locations; asked by the core's Cfg fix-ups and indexed ranges.
    virtual bool TargetCfgFlagA() { return true; }
    virtual int TargetOutputLowerCount() { return 0; }
    virtual bool TargetOutputLowerCheck(int /*renderTarget*/) { return false; }
    // Whether the instruction may write an export register itself.
    virtual bool TargetInstQualifies(IrInstruction* inst) = 0;
    virtual void TargetPixelInputHook(Cfg* cfg) = 0;
    virtual void TargetVertexInputHook(Cfg* cfg) = 0;
    virtual void TargetEmitOutputDecls(Cfg* cfg) = 0;

    // ---- Optimisation ----

    virtual void TargetSsaHook(Cfg*) {}
    // SSA renaming calls A before it numbers the values and B after.
    virtual void TargetSsaHookA(Compiler* compiler) = 0;
    virtual void TargetSsaHookB(Compiler* compiler) = 0;
    // SSA renaming: A whether it classifies and packs exports, B whether colour exports are packed
    // too.
    virtual bool TargetSsaRenameFlagA(Cfg*) { return false; }
    virtual bool TargetSsaRenameFlagB() { return false; }
    // The argument of a sine or cosine, in radians.
    virtual std::uint32_t TargetRemapValue(std::uint32_t value, Compiler*) { return value; }
    virtual bool TargetOutputShiftInRange(int shift) {
        return outputShiftMin <= shift && shift <= outputShiftMax;
    }
    virtual bool TargetMaskRewritable(const IrInstruction* inst) = 0;
    virtual bool TargetModifierFoldAllowed(IrInstruction* inst, int source, Swizzle select) = 0;
    virtual bool TargetFoldCheck() = 0;
    // Whether source `index` may read `definer` with these modifiers.
    virtual bool TargetFoldThroughTarget(IrInstruction* inst, int index, IrInstruction* definer,
                                         bool absolute, bool negate) = 0;
    virtual void TargetCombineHook(IrInstruction* inst, RewritePass* pass) = 0;
    // `user` may be null. True when something changed.
    virtual bool TargetFoldHook(IrInstruction* user, int index, IrInstruction* definition,
                                RewritePass* pass) = 0;
    virtual void TargetIfCleanupHook(Cfg* cfg, Compiler* compiler) = 0;

    // ---- Scheduling ----

    virtual MachineModel* TargetMachineModel() { return machineModel; }
    // The scheduler's dependency rules. A: the dependency builder gives a write that
    // IsPositionExportWrite accepts an order edge to each ordered export met before it. B:
    // preparation lets Op::Lit take a block-local register. C: block scheduling and cycle advance
    // lose the index slots at a wait, and the dependency graph looks through loads of output kinds.
    virtual bool TargetSchedDepFlagA() { return false; }
    virtual bool TargetSchedDepFlagB() { return false; }
    virtual bool TargetSchedFlagC() { return false; }
    virtual int TargetDefaultLatency(Compiler*) { return 8; }
    virtual int TargetSchedUnitCount() { return 0; }  // Constant windows.
    virtual int TargetSchedConstantWindow(const IrInstruction*) { return 0; }

    // ---- Registers ----

    virtual int TargetMaxTemps(Compiler*) { return 0; }
    // Sizes of the register files behind the temporaries, asked by the Cfg builder and the
    // scheduler: A the extra file, B a second file, C a third (the scheduler's forwarding
    // registers when it holds exactly that many).
    virtual int TargetRegFileSizeA(Compiler*) { return 0; }
    virtual int TargetRegFileSizeB(Compiler*) { return 0; }
    virtual int TargetRegFileSizeC(Compiler*) { return 0; }
    virtual void TargetNoteTempArray(IrInstruction*, int /*reg*/, Compiler*) {}
    virtual bool TargetTempArrayFlag() { return false; }
    // The first register for indexed ranges, in vertex and in pixel programs.
    virtual int TargetTempCount(Cfg*) { return 0; }
    virtual int TargetTempArrayBound(Cfg*) { return 0; }
    virtual void TargetGraphVerifyHook(int* available, Compiler* compiler) = 0;
    virtual void TargetReservedRegisters(int* perClass, Compiler*) { perClass[0] = 0; }
    // The core's register-group collection before register assignment (TargetLowerShaderInfo): A
    // for vertex-like and geometry programs, B for pixel programs, C for every program, last.
    virtual void TargetRegisterGroupsA(PtrArray<RegisterGroupRecord*>*, Compiler*) {}
    virtual void TargetRegisterGroupsB(PtrArray<RegisterGroupRecord*>*, Compiler*) {}
    virtual void TargetRegisterGroupsC(PtrArray<RegisterGroupRecord*>*, Compiler*) {}
    // Register assignment calls A and then B at the start of every round.
    virtual bool TargetRegAssignHookA(Cfg*, InterferenceGraph*) { return false; }
    virtual bool TargetRegAssignHookB(Cfg*, InterferenceGraph*) { return false; }
    virtual void TargetSpillHook(IrInstruction*, Compiler*) {}

    // The bodies of these lie with liveness and coalescing, in the back end.
    virtual bool TargetIsChainedPrevValueOperand(int index, const IrInstruction* inst);
    virtual void TargetComputeLiveness(InterferenceGraph* graph, Cfg* cfg, Compiler* compiler);
    virtual bool TargetBuildInterference(InterferenceGraph* graph, Cfg* cfg, bool merged,
                                         Compiler* compiler);
    virtual bool TargetCoalesceMoves(InterferenceGraph* graph, Cfg* cfg, bool retry,
                                     PtrArray<IrInstruction*>* removedA,
                                     PtrArray<IrInstruction*>* removedB, Block** blocksByWeight,
                                     Compiler* compiler);
    virtual bool TargetCanCoalesceCopy(IrInstruction* inst, Cfg* cfg);

    // ---- Slots that no pass calls ----
    //
    // The description is one table that a target for another GPU fills as a whole, so these stay.
    // The interface names the translator, value numbering and the control-flow passes as the
    // places that would ask the first group, and none of them asks here; the second group has no
    // use named at all. TargetHw answers the required ones, and overrides TargetLiteralFitsB,
    // TargetAllowVnRuleB, TargetMarkEpsFogInst, TargetLoopInstCheck and TargetReservedFlagH.
    virtual bool TargetKindSupported(Op opcode, Compiler* compiler) {
        return TargetOpLatency(opcode, compiler) != -1;
    }
    // Whether the combining rules may encode a literal inline.
    virtual bool TargetLiteralFitsB(Swizzle select) = 0;
    virtual bool TargetAllowLiteralRule() { return false; }
    virtual int TargetIlCbRegister(Compiler*) { return -1; }
    virtual bool TargetIlInstOverride(IrInstruction*) { return false; }
    virtual void TargetIlInstHook(IrInstruction*) {}
    virtual bool TargetIlRegisterCheck(std::uint32_t /*token*/) { return false; }
    // Whether the translator hands IL opcode 220 to the target's own handling. The opcode means
    // nothing in this GPU's IL table: it has no row in kIlTranslationTable, so it is skipped
    // (IlClass::Skipped) before the translator could ask.
    virtual bool TargetIlOpcodeFlagB() { return false; }
    // The translator's checks of an IL operand value (B, C) and of the compile (D).
    virtual bool TargetIlOpcodeCheckB(int) { return false; }
    virtual bool TargetIlOpcodeCheckC(int) { return false; }
    virtual bool TargetIlOpcodeCheckD(Compiler*) { return false; }
    virtual bool TargetIlMoveCheck(IrInstruction*) { return false; }
    virtual bool TargetIlFetchFlag() { return false; }
    virtual int TargetIlIndexLimit() { return 0; }
    virtual bool TargetIlMaskCheck(std::uint32_t /*mask*/, int) { return false; }
    virtual bool TargetIlMaskEnabled() { return false; }
    virtual void TargetIlMaskHook(std::uint32_t /*mask*/) {}
    virtual int TargetInputDefault() { return 0; }
    virtual void TargetMarkEpsFogInst(Cfg*) {}
    virtual void TargetChannelValueHook(std::uint32_t value, ValueRecord* record) = 0;
    virtual bool TargetRemapChannelValid(std::uint32_t) { return true; }
    virtual std::uint32_t TargetRemapChannel(std::uint32_t value, int /*channel*/) { return value; }
    virtual bool TargetAllowChannelRewrite() { return true; }
    virtual bool TargetAllowSpecialLowering() { return true; }
    // Whether value numbering may apply two of its rules, which the interface does not name: A is
    // allowed unless a target forbids it, B forbidden unless a target allows it, as TargetHw does.
    // The value numbering of rewrite/ has neither rule, so nothing asks.
    virtual bool TargetAllowVnRuleA() { return true; }
    virtual bool TargetAllowVnRuleB() { return false; }
    virtual bool TargetAllowOutputShift(int /*shift*/, IrInstruction*) { return false; }
    virtual bool TargetOutputShiftAllowed(IrInstruction*) { return true; }
    virtual bool TargetLoopTooLarge(Block* /*header*/) { return false; }
    virtual bool TargetLoopInstCheck(IrInstruction*, Block*) { return false; }
    virtual void TargetLoopHook(Block* /*header*/) {}
    virtual IrInstruction* TargetLoopInstHook(Compiler*, IrInstruction*) { return nullptr; }
    virtual int TargetBlockCost(Block* block);

    // Reserved slots, with no use named: they keep the table whole for a target that fills them.
    virtual int TargetSpareCount() { return 32; }
    virtual int TargetReservedCountA() { return 0; }
    virtual int TargetReservedCountB() { return 0; }
    virtual bool TargetReservedFlagB() { return false; }
    virtual bool TargetReservedFlagC() { return false; }
    virtual bool TargetReservedFlagE() { return false; }
    virtual bool TargetReservedFlagF() { return true; }
    virtual bool TargetReservedFlagG() = 0;
    virtual bool TargetReservedFlagH() { return true; }
    virtual bool TargetReservedFlagI() = 0;
    virtual bool TargetReservedFlagJ() { return false; }
    virtual void TargetReservedHookA() {}
    virtual void TargetReservedHookB() {}
    virtual void TargetReservedHookC() {}
    virtual void TargetReservedHookE() {}
    virtual void TargetReservedHookF() {}
    virtual void TargetReservedHookG() {}
    virtual void TargetReservedHookH() {}
    virtual void TargetReservedHookI() {}
    virtual void TargetReservedHookK() {}
    virtual void TargetReservedHookM() = 0;
    virtual void TargetReservedHookN() = 0;

protected:
    // The next free register from the cursor on, or -1.
    static int TakeConstant(const RegisterBits& free, int* cursor, int step);
};

// Owns the targets of one compiler, and prepares the one of a program's stage.
class TargetHolder {
public:
    // Makes the hardware target, as the compiler's current one. An abort leaves nothing of it
    // behind.
    explicit TargetHolder(Compiler* compiler);
    virtual ~TargetHolder() = default;

    virtual void TargetHolderSetupPixel();
    virtual void TargetHolderSetupVertex();
    virtual void TargetHolderSetupStage2() {}
    virtual void TargetHolderSetupStage3() {}

    Target* stage0Target = nullptr;
    Target* stage1Target = nullptr;
    Target* stage2Target = nullptr;
    Target* stage3Target = nullptr;
};

// Returns the holder's targets to the client; the holder's own memory stays the caller's.
void TargetHolderDtor(TargetHolder* holder, Compiler* compiler);

// Returns one target, with its models and its opcode table, to the client.
void TargetDestroy(Target* target, Compiler* compiler);

MachineModel* CompilerMachineModel(Compiler* compiler);
HazardTracker* CompilerHazardTracker(Compiler* compiler);

// What the program uses, as the translator meets it. All but StageInputUsed and StageMarkConstant
// do nothing in a compile that the core runs for its own purposes.
bool StageInputUsed(int number, Compiler* compiler);
void StageMarkInput(int number, Compiler* compiler);
void StageMarkOutput(int number, Compiler* compiler);
void StageMarkSampler(int number, Compiler* compiler);
void StageMarkResource(int number, Compiler* compiler);
void StageMarkInputComponent(int input, int index, Compiler* compiler);
void StageCountOutput(int output, Compiler* compiler);
void StageMarkOutputComponent(int output, int index, Compiler* compiler);
void StageMarkConstant(int number, Compiler* compiler);

}  // namespace k17::sc
