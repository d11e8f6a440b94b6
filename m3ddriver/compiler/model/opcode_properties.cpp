// This GPU's opcode-property and opcode-code tables, and the tests that read the current target's
// properties.
#include "model/opcode_properties.h"

#include "core/compiler.h"
#include "core/instruction.h"
#include "model/opcode_table.h"
#include "model/target.h"

namespace k17::sc {
namespace {

using enum Op;

constexpr std::uint32_t kVector = kOpVectorUnit | kOpLeavesSourceSlot;
constexpr std::uint32_t kScalarForm = kOpScalarUnit | kOpLeavesSourceSlot;
constexpr std::uint32_t kScalar = kScalarForm | kOpReplicatesResult;
constexpr std::uint32_t kDotProduct =
    kOpCommutative | kOpVectorUnit | kOpReduces | kOpChannelsInteract | kOpReplicatesResult;

struct PropertyRow {
    OpRange opcodes;
    std::uint32_t flags;
    IssueClass issueClass = IssueClass::Plain;
};

// A later row overrides an earlier one.
constexpr PropertyRow kPropertyRows[] = {
    {{None, Op::ConstantWindow}, kOpLeavesSourceSlot},
    {{Add, Move}, kVector},
    {{Add, Mul}, kVector | kOpCommutative},
    {MulAdd, kOpVectorUnit | kOpCommutative},
    {Max, kVector | kOpCommutative},
    {Max4, kVector | kOpChannelsInteract | kOpReplicatesResult},
    {Min, kVector | kOpCommutative},
    {Cube, kVector | kOpChannelsInteract | kOpFixedChannels, IssueClass::Splittable},
    {{Dot3, Dot4}, kDotProduct | kOpLeavesSourceSlot},
    {Dot2Add, kDotProduct},
    {{CndE, CndGt}, kOpVectorUnit},
    {SetE, kVector | kOpCommutative},
    {SetNe, kVector | kOpCommutative},
    {Lit, kOpVectorUnit | kOpReduces | kOpChannelsInteract | kOpFixedChannels},
    {{AddS, MoveS}, kScalar},
    {{VertexFetch, SampleGradients}, kOpChannelsInteract},
    {LoopCounter, kOpLeavesSourceSlot, IssueClass::Control},
    {{IfZeroTest, IfRegister}, kOpLeavesSourceSlot | kOpChannelsInteract, IssueClass::Control},
    {{AllocPosition, ReservedK}, 0},
    {VectorTernary, kOpVectorUnit},
    {FetchAluA, kVector},
    {FetchAluAS, kScalarForm},
    {FetchAluB, kVector},
    {FetchAluBS, kScalarForm},
    {Gather, kVector},
    {Dot3Add, kDotProduct | kOpLeavesSourceSlot, IssueClass::Splittable},
    {ReservedL, kOpLeavesSourceSlot, IssueClass::ScalarForm},
    {MovAFloorV, kVector},
    {{ScalarUnaryA, CndGtS}, kScalarForm, IssueClass::ScalarForm},
    {{SampleLod, SampleUnruled}, kOpChannelsInteract},
    {{CompareFormA, CompareFormD}, kOpVectorUnit},
    {{Load, Store}, kOpChannelsInteract},
    {{ExportScalar, ExportFogBlend}, 0, IssueClass::ScalarExport},
};

struct Counterparts {
    Op vector;
    Op scalar;
};

constexpr Counterparts kMutualCounterparts[] = {
    {Add, AddS},
    {Mul, MulS},
    {Floor, FloorS},
    {Frac, FracS},
    {Max, MaxS},
    {Min, MinS},
    {Trunc, TruncS},
    {KillE, KillES},
    {KillGt, KillGtS},
    {KillGe, KillGeS},
    {KillNe, KillNeS},
    {MovA, MovAS},
    {Move, MoveS},
    {FetchAluA, FetchAluAS},
    {FetchAluB, FetchAluBS},
};

// These scalar opcodes go back to the vector one, which does not come to them.
constexpr Counterparts kScalarOnlyCounterparts[] = {
    {Add, SubS},       {Add, AddPrev}, {Mul, MulPrev},  {Add, SubPrev},
    {MulAdd, MulAddS}, {CndE, CndES},  {CndGe, CndGeS}, {CndGt, CndGtS},
};

constexpr int Row(Op opcode) { return static_cast<int>(opcode); }

constexpr auto kHwProperties = [] {
    std::array<OpcodeProperties, kHwOpcodeRows> table{};
    for (const PropertyRow& row : kPropertyRows) {
        for (int id = Row(row.opcodes.first); id <= Row(row.opcodes.last); ++id) {
            table[id] = {row.flags, None, static_cast<Op>(id), -1, row.issueClass};
        }
    }
    for (const auto [vector, scalar] : kMutualCounterparts) {
        table[Row(vector)].counterpart = scalar;
        table[Row(scalar)].counterpart = vector;
    }
    for (const auto [vector, scalar] : kScalarOnlyCounterparts)
        table[Row(scalar)].counterpart = vector;
    return table;
}();

// By IR opcode. Codes above 127 belong to no hardware instruction: the assembler encodes those
// opcodes as others.
// clang-format off
constexpr std::uint8_t HwOpcodeCodes[] = {
    255, 160, 161, 162, 163,
    // Control flow, from CfExec.
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
    // The vector unit, from Add.
    0, 1, 11, 10, 8, 2, 19, 3, 9, 18, 16, 15, 17, 28, 24, 25, 26, 27, 12, 13, 14, 4, 5, 6, 7, 29, 20, 21, 22, 23,
    176, 177, 178,
    // The scalar unit, from AddS.
    0, 25, 2, 14, 13, 11, 15, 16, 5, 6, 17, 18, 19, 20, 21, 22, 40, 12, 44, 42, 46, 45, 43, 47, 48, 49,
    35, 36, 37, 38, 39, 27, 28, 29, 30, 31, 32, 33, 34, 7, 8, 9, 10, 1, 3, 4, 26, 23, 24,
    181, 182,
    // Fetches, from VertexFetch.
    0, 1, 2, 3, 4, 16, 17, 18, 19, 24, 25, 26, 27, 0, 0, 0, 1,
};
// clang-format on
static_assert(std::size(HwOpcodeCodes) == Row(SampleGradients) + 1);

const OpcodeProperties* TargetRow(Op opcode, Compiler* compiler) {
    Target* target = compiler->target;
    return Row(opcode) < target->TargetOpcodeTableSize()
               ? &target->TargetOpcodeTable(compiler)[Row(opcode)]
               : nullptr;
}

}  // namespace

const OpcodeProperties* HwOpcodeInfoTable() { return kHwProperties.data(); }

const OpcodeProperties* HwOpcodeInfo(Op opcode, Compiler* compiler) {
    if (!InRange(opcode, None, Op::ConstantWindow)) CompilerAbort(compiler, Status::BadProgram);
    return &kHwProperties[Row(opcode)];
}

std::uint32_t HwOpcodeCode(Op opcode, Compiler* compiler) {
    if (!InRange(opcode, None, SampleGradients)) CompilerAbort(compiler, Status::BadProgram);
    return HwOpcodeCodes[Row(opcode)];
}

int HwScalarConstOpcode(Op opcode, int index) {
    const bool odd = (index & 1) != 0;
    switch (opcode) {
    case AddS:
        return HwOpcodeCodes[Row(odd ? AddConst1 : AddConst0)];
    case MulS:
        return HwOpcodeCodes[Row(odd ? MulConst1 : MulConst0)];
    case SubS:
        return HwOpcodeCodes[Row(odd ? SubConst1 : SubConst0)];
    default:
        return -1;
    }
}

bool TargetOpFlag(Op opcode, std::uint32_t mask, Compiler* compiler) {
    const OpcodeProperties* row = TargetRow(opcode, compiler);
    return row && (row->flags & mask) != 0;
}

Op TargetOpCounterpart(Op opcode, Compiler* compiler) {
    const OpcodeProperties* row = TargetRow(opcode, compiler);
    return row ? row->counterpart : None;
}

int TargetOpLatency(Op opcode, Compiler* compiler) {
    const OpcodeProperties* row = TargetRow(opcode, compiler);
    return row ? row->latency : -1;
}

IssueClass TargetOpClass(Op opcode, Compiler* compiler) {
    const OpcodeProperties* row = TargetRow(opcode, compiler);
    return row ? row->issueClass : IssueClass::Plain;
}

bool TargetOpIsScalarIf(Compiler* compiler, const IrInstruction* inst) {
    return compiler->target->has(Capability::SingleChannelScalars) &&
           TargetOpIsScalar(inst->info->opcode, compiler);
}

}  // namespace k17::sc
