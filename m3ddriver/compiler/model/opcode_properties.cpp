// This GPU's opcode-property and opcode-code tables, and the tests that read the current target's
// properties.
#include "model/opcode_properties.h"

#include "core/compiler.h"
#include "core/instruction.h"
#include "microcode.h"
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

using microcode::CfOp;
using microcode::FetchOp;
using microcode::ScalarOp;
using microcode::VectorOp;

// A code of the microcode, of whichever kind of instruction.
struct HwCode {
    constexpr HwCode(std::uint8_t pseudo) : value(pseudo) {}
    constexpr HwCode(CfOp op) : value(static_cast<std::uint8_t>(op)) {}
    constexpr HwCode(VectorOp op) : value(static_cast<std::uint8_t>(op)) {}
    constexpr HwCode(ScalarOp op) : value(static_cast<std::uint8_t>(op)) {}
    constexpr HwCode(FetchOp op) : value(static_cast<std::uint8_t>(op)) {}

    std::uint8_t value;
};

// By IR opcode: the code of the hardware instruction that the opcode becomes. Codes above 127
// belong to no hardware instruction: the assembler encodes those opcodes as others.
// clang-format off
constexpr HwCode HwOpcodeCodes[] = {
    255, 160, 161, 162, 163,
    // Control flow, from CfExec.
    CfOp::Exec, CfOp::ExecEnd, CfOp::CondExec, CfOp::CondExecEnd, CfOp::CondPredExec,
    CfOp::CondPredExecEnd, CfOp::LoopStart, CfOp::LoopEnd, CfOp::Call, CfOp::Return, CfOp::Jump,
    CfOp::Alloc,
    // The vector unit, from Add.
    VectorOp::Add, VectorOp::Mul, VectorOp::MulAdd, VectorOp::Floor, VectorOp::Frac, VectorOp::Max,
    VectorOp::Max4, VectorOp::Min, VectorOp::Trunc, VectorOp::Cube, VectorOp::Dot3, VectorOp::Dot4,
    VectorOp::Dot2Add, VectorOp::Dst, VectorOp::KillE, VectorOp::KillGt, VectorOp::KillGte,
    VectorOp::KillNe, VectorOp::CndE, VectorOp::CndGte, VectorOp::CndGt, VectorOp::SetE,
    VectorOp::SetGt, VectorOp::SetGte, VectorOp::SetNe, VectorOp::MovA, VectorOp::PredSetEPush,
    VectorOp::PredSetNePush, VectorOp::PredSetGtPush, VectorOp::PredSetGtePush, 176, 177, 178,
    // The scalar unit, from AddS.
    ScalarOp::Add, ScalarOp::Sub, ScalarOp::Mul, ScalarOp::ExpIeee, ScalarOp::Floor, ScalarOp::Frac,
    ScalarOp::LogClamp, ScalarOp::LogIeee, ScalarOp::Max, ScalarOp::Min, ScalarOp::RecipClamp,
    ScalarOp::RecipFf, ScalarOp::RecipIeee, ScalarOp::RecipSqClamp, ScalarOp::RecipSqFf,
    ScalarOp::RecipSqIeee, ScalarOp::SqrtIeee, ScalarOp::Trunc, ScalarOp::AddConst0,
    ScalarOp::MulConst0, ScalarOp::SubConst0, ScalarOp::AddConst1, ScalarOp::MulConst1,
    ScalarOp::SubConst1, ScalarOp::Sin, ScalarOp::Cos, ScalarOp::KillE, ScalarOp::KillGt,
    ScalarOp::KillGte, ScalarOp::KillNe, ScalarOp::KillOne, ScalarOp::PredSetE, ScalarOp::PredSetNe,
    ScalarOp::PredSetGt, ScalarOp::PredSetGte, ScalarOp::PredSetInv, ScalarOp::PredSetPop,
    ScalarOp::PredSetClr, ScalarOp::PredSetRestore, ScalarOp::SetE, ScalarOp::SetGt,
    ScalarOp::SetGte, ScalarOp::SetNe, ScalarOp::AddPrev, ScalarOp::MulPrev, ScalarOp::MulPrev2,
    ScalarOp::SubPrev, ScalarOp::MovA, ScalarOp::MovAFloor, 181, 182,
    // Fetches, from VertexFetch.
    FetchOp::Vertex, FetchOp::Sample, FetchOp::Sample3dNoise, FetchOp::SampleShadowMap,
    FetchOp::SampleMultisample, FetchOp::GetBorderColorFraction, FetchOp::GetComputedLod,
    FetchOp::GetGradient, FetchOp::GetWeights, FetchOp::SetLod, FetchOp::SetGradientH,
    FetchOp::SetGradientV, FetchOp::SetFilter4Weights,
    // The biased and the componentwise samples carry code 0.
    0, 0, 0, FetchOp::Sample,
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

bool TargetHasOpcode(Op opcode, Compiler* compiler) { return TargetRow(opcode, compiler); }

const OpcodeProperties* HwOpcodeInfo(Op opcode, Compiler* compiler) {
    if (!InRange(opcode, None, Op::ConstantWindow)) CompilerAbort(compiler, Status::BadProgram);
    return &kHwProperties[Row(opcode)];
}

std::uint32_t HwOpcodeCode(Op opcode, Compiler* compiler) {
    if (!InRange(opcode, None, SampleGradients)) CompilerAbort(compiler, Status::BadProgram);
    return HwOpcodeCodes[Row(opcode)].value;
}

int HwScalarConstOpcode(Op opcode, int index) {
    const bool odd = (index & 1) != 0;
    switch (opcode) {
    case AddS:
        return HwOpcodeCodes[Row(odd ? AddConst1 : AddConst0)].value;
    case MulS:
        return HwOpcodeCodes[Row(odd ? MulConst1 : MulConst0)].value;
    case SubS:
        return HwOpcodeCodes[Row(odd ? SubConst1 : SubConst0)].value;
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
