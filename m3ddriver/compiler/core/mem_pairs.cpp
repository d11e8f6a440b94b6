// Joins two chained local-memory stores to nearby addresses into one store of two values.
#include "core/mem_pairs.h"

#include <cstdlib>

#include "core/ir.h"
#include "model/opcode_info.h"

namespace k17::sc {
namespace {

constexpr int kPairReach = 256;  // Bytes.
constexpr int kBytesPerWord = 4;

int AddressSource(const IrInstruction* inst) { return inst->is(Op::LocalStore) ? 1 : 2; }

bool IsKnownConstant(const IrInstruction* inst, int i) {
    return OperandKindHasFlag7(inst, i) && inst->def(i) && InstConstantComponent(inst->def(i), kX);
}

int ConstantOf(const IrInstruction* inst, int i) {
    const Swizzle select = inst->operand(i).select;
    return static_cast<int>(
        inst->def(i)->classData.literal.components[select.uses(kX) ? select[kX] : kX].value);
}

// The addition of a constant that computes the address, or null.
const IrInstruction* OffsetAddition(const IrInstruction* inst) {
    const IrInstruction* address = InstChainLinkB(inst);
    return address && address->is(Op::IntAdd) && IsKnownConstant(address, 2) ? address : nullptr;
}

// How far this store lies behind the earlier one; false when that is not known.
bool Distance(const IrInstruction* store, const IrInstruction* earlier, std::int64_t* distance) {
    const std::int64_t offset = MemAddrOffset(store);
    IrInstruction* base = nullptr;
    const bool bothConstant = MemAddrIsConst(store) && MemAddrIsConst(earlier);
    if (bothConstant ||
        (MemAddrBase(store, &base) && OffsetAddition(earlier) && MemAddrBase(earlier, &base))) {
        *distance = offset - MemAddrOffset(earlier);
        return true;
    }
    *distance = offset;
    return base && base == InstChainLinkB(earlier) && offset >= 0;
}

}  // namespace

bool MemAddrIsConst(const IrInstruction* inst) {
    return IsKnownConstant(inst, AddressSource(inst));
}

bool MemAddrBase(const IrInstruction* inst, IrInstruction** base) {
    const IrInstruction* addition = OffsetAddition(inst);
    if (addition && !*base) *base = addition->def(1);
    return *base == (addition ? addition->def(1) : InstChainLinkB(inst));
}

int MemAddrOffset(const IrInstruction* inst) {
    if (MemAddrIsConst(inst)) return ConstantOf(inst, AddressSource(inst));
    if (const IrInstruction* addition = OffsetAddition(inst)) return ConstantOf(addition, 2);
    return InstChainLinkB(inst) ? 0 : -1;
}

bool CombineMemPair(IrInstruction* inst, Compiler* compiler) {
    IrInstruction* earlier = InstChainNext(inst);
    std::int64_t distance = 0;
    if (!inst->is(Op::LocalStore) || !earlier || !earlier->is(Op::LocalStore) ||
        !Distance(inst, earlier, &distance) || std::abs(distance) >= kPairReach) {
        return false;
    }

    // The pair names the lower address, its value, and then the other value.
    InstChangeOpcode(inst, Op::LocalStorePair);
    if (distance > 0) {
        InstCopyModifiers(inst, 1, earlier, 1);
        InstCopyModifiers(inst, 3, inst, 2);
        InstCopyModifiers(inst, 2, earlier, 2);
    } else {
        InstCopyModifiers(inst, 3, earlier, 2);
    }
    inst->classData.array.offset = static_cast<int>(std::abs(distance)) / kBytesPerWord;
    InstAddUse(inst, 4, InstChainNext(earlier), false, compiler);
    InstRemove(earlier, false, compiler);
    return true;
}

}  // namespace k17::sc
