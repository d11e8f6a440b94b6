// Immediate values. A source never holds one: it reads a shared constant-load instruction, whose
// components its selectors pick.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "core/instruction.h"

namespace k17::sc {

struct VRegTable;

using LiteralValues = std::array<TypedConstant, kComponents>;
using LiteralBits = std::array<std::uint32_t, kComponents>;

// By tag, then by value; nothing orders before or after a NaN.
bool CompareOrder(TypedConstant a, TypedConstant b);

// Position k of the source reads values[k], except where it read nothing before. In SSA form the
// use is counted; outside it the source only names the literal's register.
IrOperand* SetOperandImmediate(IrInstruction* inst, Cfg* cfg, int i, const LiteralValues& values);
IrOperand* SetOperandImmediateF32(IrInstruction* inst, Cfg* cfg, int i, float x, float y, float z,
                                  float w);
IrOperand* SetOperandImmediateI32(IrInstruction* inst, Cfg* cfg, int i, std::uint32_t x,
                                  std::uint32_t y, std::uint32_t z, std::uint32_t w);
IrOperand* SetOperandImmediateTag1(IrInstruction* inst, Cfg* cfg, int i, std::uint32_t x,
                                   std::uint32_t y, std::uint32_t z, std::uint32_t w);

// The literal that holds one to four values; `select` receives their positions in it. The first
// is for SSA form, the second for the time before.
IrInstruction* LiteralFindOrCreateN(VRegTable* table, std::span<const TypedConstant> values,
                                    Swizzle* select);
VReg* LiteralRegisterN(VRegTable* table, std::span<const TypedConstant> values, Swizzle* select);

inline IrInstruction* LiteralFindOrCreate1(VRegTable* table, TypedConstant a, Swizzle* select) {
    return LiteralFindOrCreateN(table, std::array{a}, select);
}
inline IrInstruction* LiteralFindOrCreate2(VRegTable* table, TypedConstant a, TypedConstant b,
                                           Swizzle* select) {
    return LiteralFindOrCreateN(table, std::array{a, b}, select);
}
inline IrInstruction* LiteralFindOrCreate3(VRegTable* table, TypedConstant a, TypedConstant b,
                                           TypedConstant c, Swizzle* select) {
    return LiteralFindOrCreateN(table, std::array{a, b, c}, select);
}
inline IrInstruction* LiteralFindOrCreate4(VRegTable* table, const LiteralValues& values,
                                           Swizzle* select) {
    return LiteralFindOrCreateN(table, values, select);
}
inline VReg* LiteralRegister1(VRegTable* table, TypedConstant a, Swizzle* select) {
    return LiteralRegisterN(table, std::array{a}, select);
}
inline VReg* LiteralRegister2(VRegTable* table, TypedConstant a, TypedConstant b, Swizzle* select) {
    return LiteralRegisterN(table, std::array{a, b}, select);
}
inline VReg* LiteralRegister3(VRegTable* table, TypedConstant a, TypedConstant b, TypedConstant c,
                              Swizzle* select) {
    return LiteralRegisterN(table, std::array{a, b, c}, select);
}
inline VReg* LiteralRegister4(VRegTable* table, const LiteralValues& values, Swizzle* select) {
    return LiteralRegisterN(table, values, select);
}

// Null when the target cannot encode the floats in an instruction.
IrInstruction* LiteralEncFindOrCreate(Cfg* cfg, const LiteralBits& values, Swizzle select);
IrInstruction* LiteralConstantRegister(VRegTable* table, RegKind kind, int number);

// These look at the positions that `skip` writes with the result.
bool OperandLiteralMatches(const IrInstruction* inst, int i, WriteMask skip,
                           const LiteralBits& values);
// Whether they all read one value, which is given with the source's modifiers applied.
bool OperandLiteralValues(const IrInstruction* inst, int i, WriteMask skip, TypedConstant* out);
bool OperandLiteralNonNegative(const IrInstruction* inst, int i);
bool FoldLiteralOperand(const IrInstruction* inst, int i, const IrInstruction* other,
                        Compiler* compiler);

// Writes the key's first `count` values into the free components of an earlier literal.
IrInstruction* LiteralPackInto(IrInstruction* start, int count, const IrInstruction* key,
                               VRegTable* table);
void LiteralPoolInsertVariants(VRegTable* table, int count, IrInstruction* literal);
void LiteralPoolRemove(VRegTable* table, IrInstruction* literal);

// Searches of the constants that the program or the target defined.
IrInstruction* LiteralFindInPool(VRegTable* table, const LiteralBits& values, Swizzle select);
IrInstruction* LiteralFindRemapped(VRegTable* table, const LiteralBits& values, Swizzle* select);
// Lists the constant; true when it was listed before with another value.
bool LiteralPoolAddUnique(VRegTable* table, IrInstruction* literal, int count,
                          const std::uint32_t* values);

// Give hardware constant registers to the literals that refer to driver values, and to the rest.
void AssignConstantSlots(Cfg* cfg, Compiler* compiler);
void AssignLiteralSlots(Cfg* cfg, Compiler* compiler);

}  // namespace k17::sc
