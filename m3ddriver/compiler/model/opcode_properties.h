// The tables that tie IR opcodes to this GPU: on which unit each runs, and which code the microcode
// carries for it.
#pragma once

#include <cstdint>

#include "model/ir_opcodes.h"

namespace k17::sc {

struct Compiler;
struct IrInstruction;

// The bits of OpcodeProperties::flags.
inline constexpr std::uint32_t kOpCommutative = 0x1;
inline constexpr std::uint32_t kOpVectorUnit = 0x2;
inline constexpr std::uint32_t kOpScalarUnit = 0x4;
inline constexpr std::uint32_t kOpLeavesSourceSlot =
    0x8;  // An ALU opcode without it occupies both units.
inline constexpr std::uint32_t kOpReduces = 0x40;
inline constexpr std::uint32_t kOpChannelsInteract = 0x80;
inline constexpr std::uint32_t kOpReplicatesResult = 0x100;
inline constexpr std::uint32_t kOpFixedChannels = 0x200;

enum class IssueClass : std::int32_t {
    Plain = 0,
    Splittable = 3,
    ScalarForm = 5,
    Control = 7,
    ScalarExport = 9,
};

struct OpcodeProperties {
    std::uint32_t flags;
    Op counterpart;  // Does the same on the other unit, or Op::None.
    Op opcode;
    std::int32_t latency;
    IssueClass issueClass;
};
static_assert(sizeof(OpcodeProperties) == 20);

inline constexpr int kHwOpcodeRows = static_cast<int>(Op::ConstantWindow) + 1;

// The kHwOpcodeRows rows of this GPU.
const OpcodeProperties* HwOpcodeInfoTable();

// These two abort the compile for an opcode beyond their table.
const OpcodeProperties* HwOpcodeInfo(Op opcode, Compiler* compiler);
std::uint32_t HwOpcodeCode(Op opcode, Compiler* compiler);

// The scalar code of an add, subtract or multiply with a constant operand, or -1 for any other
// opcode. The code itself carries the lowest bit of `index`.
int HwScalarConstOpcode(Op opcode, int index);

// Tests on the current target's table. An opcode beyond it has no property.
bool TargetHasOpcode(Op opcode, Compiler* compiler);
bool TargetOpFlag(Op opcode, std::uint32_t mask, Compiler* compiler);
Op TargetOpCounterpart(Op opcode, Compiler* compiler);
int TargetOpLatency(Op opcode, Compiler* compiler);
IssueClass TargetOpClass(Op opcode, Compiler* compiler);

inline bool TargetOpFlag0(Op opcode, Compiler* compiler) {
    return TargetOpFlag(opcode, kOpCommutative, compiler);
}
inline bool TargetOpIsVector(Op opcode, Compiler* compiler) {
    return TargetOpFlag(opcode, kOpVectorUnit, compiler);
}
inline bool TargetOpIsScalar(Op opcode, Compiler* compiler) {
    return TargetOpFlag(opcode, kOpScalarUnit, compiler);
}
inline bool TargetOpFlag3(Op opcode, Compiler* compiler) {
    return TargetOpFlag(opcode, kOpLeavesSourceSlot, compiler);
}
inline bool TargetOpFlag6(Op opcode, Compiler* compiler) {
    return TargetOpFlag(opcode, kOpReduces, compiler);
}
inline bool TargetOpFlag7(Op opcode, Compiler* compiler) {
    return TargetOpFlag(opcode, kOpChannelsInteract, compiler);
}
inline bool TargetOpFlag8(Op opcode, Compiler* compiler) {
    return TargetOpFlag(opcode, kOpReplicatesResult, compiler);
}
inline bool TargetOpFlagWord(Op opcode, Compiler* compiler) {
    return TargetOpFlag(opcode, kOpFixedChannels, compiler);
}

// TargetOpIsScalar, on targets whose scalar opcodes write one channel only.
bool TargetOpIsScalarIf(Compiler* compiler, const IrInstruction* inst);

}  // namespace k17::sc
