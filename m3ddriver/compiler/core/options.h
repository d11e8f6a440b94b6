// The compile options. One is on when the compile's bitmap has it and the target supports it; the
// bitmap also keeps numbers that no pass tests, which have no name here.
#pragma once

#include <array>
#include <cstdint>

namespace k17::sc {

enum class Option : std::int32_t {
    IgnoreLiteralDeclarations = 0,
    StaticConditions = 1,
    NoTargetFeature = 2,
    LoopConstantsInSlots = 4,  // Integer constants live in compiler-allocated registers.
    InlineSubroutines = 5,
    ValueNumbering = 9,
    SimplifyOperands = 11,
    IntegerRules = 13,
    AddSelfToShift = 16,
    KeepChannelOrder = 18,
    LiveMarking = 21,
    SourceForwarding = 22,
    OutputOrdering = 23,
    InstructionPacking = 24,
    FoldMoves = 26,
    Reassociate = 27,
    LateCombining = 31,
    Speculation = 32,
    LatePasses = 34,
    CombineMoves = 35,
    FoldOutputShift = 36,
    CombineRewrite = 37,
    SimplifyCfg = 42,
    MergePosition = 44,
    Reorder = 45,
    ScheduleRegisters = 46,
    ForwardPartialWrites = 47,  // The partial writes of one register may issue in any order.
    UnitDeferral = 48,
    VectorUnitPriority = 49,
    ForceRegisterMode = 50,
    ForbidRegisterMode = 51,
    NoIndexedTempFallback = 52,
    ArenaFreeLast = 53,
    AlgebraicRules = 54,
    UnrollLoops = 56,
    LowerInputs = 58,
    SeparateAlpha = 60,
    SplitAlphaExports = 61,
    NoCombineRewrite = 62,
    SplitExportsPerComponent = 63,
    ChannelRemap = 64,
    SharedSourceMerge = 65,
    MergeInputDecls = 67,
    FoldMoveIntoUser = 68,
    FoldClamp = 69,
    FoldMoveChains = 70,
    FoldMultiplyAdd = 71,
    MarkBarrierFeeders = 74,
    KeepInputLoads = 75,
    PackExports = 76,
    TreeHeightReduction = 79,
    RebalanceBlocks = 80,
    NoConditionRewrite = 81,
    StaticLoops = 83,
    LateConstantLoads = 84,
    SelectRules = 86,
    ScalarCoIssue = 87,
    CoIssueSets = 88,
    RetryColouring = 89,
    TargetRuleA = 90,
    SpeculationMode = 91,
    ClientHintA = 95,
    ClientHintB = 96,
    FetchOrderMarks = 97,
    FetchOrderMarksAlways = 98,
    OrderAllocations = 99,
    ClientHintC = 100,
    ClientHintD = 101,
    CubeArrays = 102,
    CubeGradients = 103,
    ClientHintE = 104,
    ClientHintF = 105,
    ClientHintG = 107,
    ClientHintH = 108,
    SpillInputs = 109,
    PlaceTempArrays = 110,
    TargetRuleB = 116,
    TargetRuleC = 117,
    IntegerKillRewrite = 121,
    ConditionRewrite = 122,
    TargetRuleD = 125,
    PairLocalStores = 133,
    ClientHintI = 134,
    ClientHintJ = 135,
    ClientHintK = 136,
    ClientHintL = 137,
    CubeArraySlice = 138,
    ThreadIdsByDivision = 140,
    ThreadIdsFlat = 141,
    ClientHintM = 142,
    ClientHintN = 143,
    CanonicalMemoryIndex = 144,
    ClientHintO = 145,
    ClientHintP = 146,
    ClientHintQ = 147,
    ReserveFirstWindow = 148,
};

inline constexpr int kOptionCount = 152;

struct OptionSet {
    std::array<std::uint8_t, kOptionCount / 8> bytes{};

    constexpr bool has(Option option) const { return (bytes[Byte(option)] & Bit(option)) != 0; }
    constexpr void set(Option option) { bytes[Byte(option)] |= Bit(option); }
    constexpr void clear(Option option) { bytes[Byte(option)] &= ~Bit(option); }

private:
    static constexpr unsigned Byte(Option option) { return static_cast<unsigned>(option) / 8; }
    static constexpr unsigned Bit(Option option) { return 1u << static_cast<unsigned>(option) % 8; }
};

// The client's option bits, named for what they change; CompileOptions says how. Bits 0 to 4, 10,
// 21, 26 and 27 change nothing.
enum class InterfaceBit : std::int32_t {
    ClientHintC = 5,
    ClientHintD = 6,
    CubeArrays = 7,
    CubeGradients = 8,
    NoPackExports = 9,
    NoMergeInputDecls = 11,
    KeepInputLoads = 12,
    ClientHintE = 13,
    ClientHintF = 14,
    RetryColouring = 15,
    NoSpeculation = 16,
    SpeculateInMode0 = 17,
    SpeculateInMode1 = 18,
    SpeculateInMode2 = 19,
    SpeculateInMode3 = 20,
    NoStaticLoops = 22,
    NoAlgebraicRules = 23,
    NoReassociation = 24,
    NoFolding = 25,
    OrderAllocations = 28,
    ClientHintA = 29,
    ClientHintB = 30,
    LoopConstantsInSlots = 31,
    ClientHintG = 32,
    ClientHintH = 33,
    ForceRegisterMode = 34,
    ForbidRegisterMode = 35,
    NoReorder = 36,
    NoScheduleRegisters = 37,
    NoCombineRewrite = 38,
    NoSelectRules = 39,
    RebalanceBlocks = 40,
    KeepChannelOrder = 41,
    NoInlining = 42,
    ClientHintI = 43,
    ClientHintJ = 44,
    ClientHintK = 45,
    ClientHintL = 46,
    CubeArraySlice = 47,
    NoTargetFeature = 48,
    LateCombining = 49,
    ThreadIdsByDivision = 50,
    ThreadIdsFlat = 51,
    ClientHintM = 52,
    ClientHintN = 53,
    ClientHintO = 54,
    ClientHintP = 55,
    ClientHintQ = 56,
    ReserveFirstWindow = 57,
};

inline constexpr int kInterfaceBitCount = 58;

}  // namespace k17::sc
