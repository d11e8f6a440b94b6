// Encodes one instruction into its half of an ALU word.
#include <algorithm>
#include <bit>

#include "backend/backend.h"
#include "backend/emit/assembler_hw.h"
#include "backend/emit/emit_support.h"
#include "core/client_records.h"
#include "model/opcode_info.h"
#include "model/operand_copies.h"
#include "model/target_hw.h"

namespace k17::sc {
namespace {

namespace alu = microcode::alu;

constexpr int kScalarSlot = alu::kScalarSlot;

// The distance from b up to a on a circle of n.
int SubtractWrap(int a, int b, int n) { return a < b ? a - b + n : a - b; }

void SetScalarChannel(MicrocodeWord* word, int position, int component) {
    word->set(alu::kScalarSource.swizzle_of(position),
              SubtractWrap(component, position, kComponents));
}

int ScalarComponent(const IrInstruction* inst, int source, int position) {
    return SelectedComponent({.select = FixLiteralSwizzle(inst, source)}, position);
}

// For a relatively addressed operand, its base.
int OperandRegister(const IrInstruction* inst, int i, Cfg* cfg) {
    if (InstOperandIndexCode(inst, i) != IndexCode::None) return InstOperandIndexInst(inst, i);
    return InstDestPhysReg(cfg, i == 0 ? inst : inst->def(i));
}

int ExportRegister(const IrInstruction* inst, Cfg* cfg) {
    switch (RegKindCanonical(inst->dest().kind)) {
    case RegKind::EP:
        return microcode::kExportPosition;
    case RegKind::ES:
        return microcode::kExportPointSize;
    case RegKind::EZ:
    case RegKind::EZLE:
    case RegKind::EZGE:
        return microcode::kExportDepth;
    case RegKind::EZS:
    case RegKind::OMSK:
        // This GPU has no export for them, and their own number is that of the colour.
        CompilerAbort(cfg->compiler, Status::UnsupportedOperand);
    case RegKind::ADDR:
        return microcode::kExportMemoryAddress;
    case RegKind::MEM:
        return microcode::kExportMemoryData;
    default:
        return OperandRegister(inst, 0, cfg);
    }
}

// A channel in both masks becomes 1.0; with the zero-fill bit, one in neither becomes 0.0.
void EncodeExportMask(WriteMask mask, const alu::Half& half, MicrocodeWord* word) {
    for (int c = 0; c < kComponents; ++c) {
        switch (mask[c]) {
        case Write::Result:
            word->set(half.write_mask.part(c, 1), true);
            break;
        case Write::Keep:
            word->set(alu::kExportZeroFill, false);
            break;
        case Write::Zero:
            word->set(alu::kExportZeroFill, true);
            break;
        case Write::One:
            word->set(alu::kVector.write_mask.part(c, 1), true);
            word->set(alu::kScalar.write_mask.part(c, 1), true);
            break;
        }
    }
}

void EncodePredicate(const IrInstruction* inst, MicrocodeWord* word) {
    word->set(alu::kPredicateMode, EffectivePredicateMode(inst));
}

// The previous-result forms name that result as a second source, but the word does not.
bool HasSecondScalarOperand(const IrInstruction* inst) {
    return inst->is(Op::AddS, Op::SubS, Op::MulS, Op::MaxS, Op::MinS, Op::MulPrev2);
}

void DiscardResult(IrInstruction* inst) {
    inst->dest().number = 0;
    inst->dest().mask = WriteMask::None();
}

// The last literal channel of the program that holds 1.0, or no definition.
SourceRef FindLiteralOne(const Cfg* cfg) {
    SourceRef found;
    ForEachInstruction(cfg, [&](IrInstruction* inst) {
        if (!InstIsConstant(inst) || inst->dest().kind != RegKind::K) return;
        for (int c = 0; c < kComponents; ++c) {
            const TypedConstant& value = inst->classData.literal.components[c];
            if (inst->classData.literal.known(c) && value.tag == LiteralTag::Float &&
                value.asFloat() == 1) {
                found = {inst, Swizzle::Splat(c)};
            }
        }
    });
    return found;
}

}  // namespace

std::uint32_t HwSwizzle(Swizzle select) {
    const int single = SwizzleSingleSelector(select);
    const Swizzle full = SwizzleIsSplat(select) ? Swizzle::Splat(std::max(single, 0))
                                                : SwizzleFillFrom(select, Swizzle::Identity());
    return microcode::make_swizzle(full[kX], full[kY], full[kZ], full[kW]);
}

bool HwOpcodeIsVector(const IrInstruction* inst, Compiler* compiler) {
    return HwOpcodeInfo(inst->op(), compiler)->flags & kOpVectorUnit;
}

bool HwOpcodeIsScalar(const IrInstruction* inst, Compiler* compiler) {
    return HwOpcodeInfo(inst->op(), compiler)->flags & kOpScalarUnit;
}

int SelectedComponent(const IrOperand& source, int position) {
    if (source.select.uses(position)) return source.select[position];
    return std::max(SwizzleFirstSelector(source.select), 0);
}

Swizzle FixLiteralSwizzle(const IrInstruction* inst, int source) {
    const IrInstruction* def = inst->def(source);
    const Swizzle select = inst->operand(source).select;
    const bool literal = def && InstIsConstant(def) && def->dest().kind == RegKind::K;
    return literal ? SwizzleCompose(def->resultSelect, select) : select;
}

// Sets the word's constant flags anew from all its slots, whichever half came first. The machine
// model lets through only what they can express.
void AssemblerHw::UseSlot(MicrocodeWord* word, int slot, SlotUse use) {
    auto& slots = clause_.slots;
    slots[slot] = use;
    const auto any = [&](SlotUse wanted) { return std::ranges::count(slots, wanted) > 0; };
    const bool byLoop = any(SlotUse::ByLoopIndex), byAddress = any(SlotUse::ByAddress);
    const bool literals = any(SlotUse::Literal);
    if ((byLoop && byAddress) || (literals && (byLoop || byAddress || any(SlotUse::Constant)))) {
        Unencodable(nullptr);
    }

    word->set(alu::kConstantMode, literals ? alu::kLiteralBank : 0);
    if (byAddress) word->set(alu::kIndexByAddressRegister, true);
    for (std::uint32_t i = 0; i < slots.size(); ++i) {
        if (slots[i] != SlotUse::ByLoopIndex && slots[i] != SlotUse::ByAddress) continue;
        if (alu::constants_before(*word, i) >= 2) Unencodable(nullptr);
        word->set(alu::constant_relative_flag(*word, i), true);
    }
}

void AssemblerHw::AsmEncodeSource(IrInstruction* inst, MicrocodeWord* word, int source, int slot) {
    if (!inst->def(source)) Unencodable(inst);
    const alu::Source& fields = alu::kSources[slot];
    const RegKind kind = InstOperandKind(inst, source);
    const IndexCode code = InstOperandIndexCode(inst, source);
    const bool isConstant = RegKindHasFlag7(kind);
    const bool absolute = InstOperandAbsolute(inst, source);
    CompilerMarkSourceRegister(compiler_, inst, source, code);

    word->set(fields.operand, OperandRegister(inst, source, state_->cfg));
    word->set(fields.is_register, !isConstant);
    word->set(fields.negate, InstOperandNegated(inst, source));
    if (!isConstant) {
        if (IsKindCode2(code)) CompilerAbort(compiler_, Status::UnsupportedIndexing);
        word->set(fields.relative, IsKindCode1(code)).set(fields.absolute, absolute);
        return UseSlot(word, slot, SlotUse::Register);
    }
    if (absolute) Unencodable(inst);
    UseSlot(word, slot,
            IsKindCode2(code)    ? SlotUse::ByAddress
            : IsKindCode1(code)  ? SlotUse::ByLoopIndex
            : kind == RegKind::K ? SlotUse::Literal
                                 : SlotUse::Constant);
}

void AssemblerHw::AsmEncodeDest(IrInstruction* inst, MicrocodeWord* word) {
    const alu::Half& half = HwOpcodeIsScalar(inst, compiler_) ? alu::kScalar : alu::kVector;
    const IndexCode code = RegKindIndexCode(inst->dest().kind);
    if (IsKindCode2(code)) CompilerAbort(compiler_, Status::UnsupportedIndexing);
    const WriteMask mask = inst->dest().mask;

    word->set(half.clamp, inst->clamp);
    if (inst->has(InstFlag::ExportDest)) {
        word->set(alu::kExport, true);
        word->set(alu::kVector.destination, ExportRegister(inst, state_->cfg));
        word->set(alu::kVector.relative, IsKindCode1(code));
        EncodeExportMask(mask, half, word);
    } else {
        word->set(half.destination, OperandRegister(inst, 0, state_->cfg));
        word->set(half.relative, IsKindCode1(code));
        word->set(half.write_mask, CompSetFromMask(mask).bits());
    }
}

// With `repeatFirst`, every slot takes the first source.
void AssemblerHw::EncodeVectorSources(IrInstruction* inst, MicrocodeWord* word, int count,
                                      bool repeatFirst) {
    for (int slot = 0; slot < count; ++slot) {
        const int source = repeatFirst ? 1 : slot + 1;
        AsmEncodeSource(inst, word, source, slot);
        Swizzle select = FixLiteralSwizzle(inst, source);
        // The addend is the IR's z, and the hardware's x.
        if (inst->is(Op::Dot2Add) && source == 3) select[kX] = select[kZ];
        // A kill tests all four positions, whatever its mask.
        if (inst->is(OpClass::VectorKill)) select = SwizzleFillFirst(select);
        word->set(alu::kSources[slot].swizzle, HwSwizzle(select));
    }
}

void AssemblerHw::EncodeScalarOperation(IrInstruction* inst, MicrocodeWord* word) {
    word->set(alu::kScalar.opcode, HwOpcodeCode(inst->op(), compiler_));
    if (InstFixedSourceCount(inst) == 0) return;
    AsmEncodeSource(inst, word, 1, kScalarSlot);
    SetScalarChannel(word, alu::kScalarFirstChannel, ScalarComponent(inst, 1, kW));
    if (!HasSecondScalarOperand(inst)) return;

    SetScalarChannel(word, alu::kScalarSecondChannel, ScalarComponent(inst, 2, kX));
    const int second = OperandRegister(inst, 2, state_->cfg);
    const int constantForm = HwScalarConstOpcode(inst->op(), second);
    const bool firstIsConstant = OperandKindHasFlag7(inst, 1);
    if (firstIsConstant && InstWritesAllocatable(inst->def(2)) && constantForm >= 0) {
        word->set(alu::kScalar.opcode, constantForm);
        alu::set_spread_register(*word, second);
    } else if (firstIsConstant != OperandKindHasFlag7(inst, 2) ||
               second != OperandRegister(inst, 1, state_->cfg)) {
        Unencodable(inst);
    }
}

// A copy into the instruction's register, beside a scalar sum of 1.0 and the second source that
// only the fog unit sees.
void AssemblerHw::EncodeScalarExport(IrInstruction* inst, MicrocodeWord* word) {
    constexpr int kNoLiteral = microcode::kLiteralCount - 1;
    Cfg* cfg = state_->cfg;
    const int reg = InstDestPhysReg(cfg, inst);
    EncodeVectorSources(inst, word, 2, true);
    word->set(alu::kVector.opcode, HwOpcodeCode(Op::Max, compiler_));
    word->set(alu::kVector.destination, reg).set(alu::kScalar.destination, reg);
    word->set(alu::kVector.write_mask, CompSetFromMask(inst->dest().mask).bits());
    word->set(alu::kExport, true);

    const SourceRef one = FindLiteralOne(cfg);
    word->set(alu::kScalar.opcode, HwOpcodeCode(Op::AddConst0, compiler_));
    word->set(alu::kScalarSource.number, one.def ? one.def->dest().number : kNoLiteral);
    if (one.def) SetScalarChannel(word, alu::kScalarFirstChannel, one.select[kX]);
    const int addend = std::min(InstFixedSourceCount(inst), 2);
    alu::set_spread_register(*word, OperandRegister(inst, addend, cfg));
    UseSlot(word, kScalarSlot, SlotUse::Literal);
}

void AssemblerHw::AsmEncodeAlu(IrInstruction* inst, MicrocodeWord* word) {
    if (inst->shift != 0) Unencodable(inst);
    EncodePredicate(inst, word);
    if (HwOpcodeInfo(inst->op(), compiler_)->issueClass == IssueClass::ScalarExport) {
        return EncodeScalarExport(inst, word);
    }
    if (HwOpcodeIsScalar(inst, compiler_)) {
        EncodeScalarOperation(inst, word);
    } else {
        word->set(alu::kVector.opcode, HwOpcodeCode(inst->op(), compiler_));
        EncodeVectorSources(inst, word, InstFixedSourceCount(inst), false);
    }
    AsmEncodeDest(inst, word);
}

// The maximum of a value and itself.
void AssemblerHw::EncodeCopy(IrInstruction* inst, MicrocodeWord* word) {
    if (HwOpcodeIsScalar(inst, compiler_)) {
        word->set(alu::kScalar.opcode, HwOpcodeCode(Op::MaxS, compiler_));
        AsmEncodeSource(inst, word, 1, kScalarSlot);
        word->set(alu::kScalarSource.swizzle,
                  HwSwizzle(Swizzle::Splat(ScalarComponent(inst, 1, kW))));
    } else {
        word->set(alu::kVector.opcode, HwOpcodeCode(Op::Max, compiler_));
        EncodeVectorSources(inst, word, 2, true);
    }
}

// Beside constants of either bank the literal 0.0 cannot be read, so the word makes it: no value
// of the destination's own channel, made negative and absolute, is greater than zero, NaN and
// the infinities included. The channel that the move overwrites is the one read, so the read
// waits for nothing that the write would not.
void AssemblerHw::EncodeScalarZero(IrInstruction* inst, MicrocodeWord* word) {
    const alu::Source& own = alu::kScalarSource;
    const bool besideConstant =
        std::ranges::any_of(std::span(alu::kSources).first<kScalarSlot>(),
                            [&](const alu::Source& slot) { return !word->has(slot.is_register); });
    if (!besideConstant) {
        EncodeCopy(inst, word);
        word->set(alu::kScalar.opcode, HwOpcodeCode(Op::SubS, compiler_));
        return;
    }
    const unsigned written = CompSetFromMask(inst->dest().mask).bits();
    const int channel = written ? std::countr_zero(written) : kW;
    word->set(own.number, OperandRegister(inst, 0, state_->cfg)).set(own.is_register, true);
    word->set(own.relative, IsKindCode1(RegKindIndexCode(inst->dest().kind)));
    word->set(own.absolute, true).set(own.negate, true);
    SetScalarChannel(word, alu::kScalarFirstChannel, channel);
    SetScalarChannel(word, alu::kScalarSecondChannel, channel);
    UseSlot(word, kScalarSlot, SlotUse::Register);
    word->set(alu::kScalar.opcode, HwOpcodeCode(Op::SetGtS, compiler_));
}

void AssemblerHw::AsmEncodeMove(IrInstruction* inst, MicrocodeWord* word) {
    if (inst->shift != 0) Unencodable(inst);
    if (IsConstantCompareOp(inst)) {
        EncodeScalarZero(inst, word);
    } else {
        EncodeCopy(inst, word);
    }
    AsmEncodeDest(inst, word);
    EncodePredicate(inst, word);
}

void AssemblerHw::AsmEncodeExportMove(IrInstruction* inst, MicrocodeWord* word) {
    inst->flags0.set(InstFlag::ExportDest);
    EncodeCopy(inst, word);
    AsmEncodeDest(inst, word);
    EncodePredicate(inst, word);
}

void AssemblerHw::AsmEncodeAddressLoad(IrInstruction* inst, MicrocodeWord* word) {
    DiscardResult(inst);
    AsmEncodeAlu(inst, word);
}

void AssemblerHw::EncodeKill(IrInstruction* inst, MicrocodeWord* word) {
    const IrInstruction* receiver = inst->classData.fetch.partner;
    if (receiver && receiver->live()) {
        CopyDestRegister(inst, receiver);
        inst->dest().mask = receiver->dest().mask;
    } else {
        DiscardResult(inst);
    }
    // Its order among the exports does not make it one.
    inst->flags0.clear(InstFlag::ExportDest);
    if (state_->cfg->stage == Stage::Pixel) CompilerStageInfo(compiler_)->usesKill = 1;
    AsmEncodeAlu(inst, word);
}

void AssemblerHw::AsmEncodeScalarKill(IrInstruction* inst, MicrocodeWord* word) {
    EncodeKill(inst, word);
}

void AssemblerHw::AsmEncodeVectorKill(IrInstruction* inst, MicrocodeWord* word) {
    EncodeKill(inst, word);
}

}  // namespace k17::sc
