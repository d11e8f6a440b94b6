// Address arithmetic shared by the indexed loads and stores.
#include "frontend/operands.h"
#include "model/target.h"

namespace k17::sc {
namespace {

constexpr std::uint32_t kLog2RegisterBytes = 4;

bool CountsComponents(il::RegisterType type) { return type == il::RegisterType::Global; }

}  // namespace

Source IndexSource(Cfg* cfg, const il::Token* indexGroup) { return SourceOf(cfg, indexGroup)[kX]; }

Source DirectAddress(il::RegisterType type, std::uint32_t offset) {
    return Int(CountsComponents(type) ? offset << kLog2Components : offset);
}

Source IndexOffset(Emitter& emit, il::RegisterType type, Source index, std::uint32_t offset) {
    if (CountsComponents(type))
        index = emit.Value(Op::ShiftLeft, {index, Int(kLog2Components)})[kX];
    if (offset != 0) index = emit.Value(Op::IntAdd, {index, DirectAddress(type, offset)})[kX];
    return index;
}

Reg IndexPlusImmediate(Emitter& emit, const IlRegisterPart& part) {
    const Source index = SourceOf(emit.cfg, part.relative);
    if (part.value == 0) return emit.Value(Op::Move, {index});
    return emit.Value(Op::IntAdd, {index, Int(part.value)});
}

Reg RegisterByteOffset(Emitter& emit, const IlRegisterPart& part) {
    const Reg offset = NewTemp(emit.cfg);
    if (!part.byRegister()) {
        emit(Op::Move, offset.Only(kX), {Int(std::uint32_t(part.value) << kLog2RegisterBytes)});
        return offset;
    }
    const int component = IlSrcComponentSelect(part.relative, kX);
    Source index = RegisterOf(emit.cfg, part.relative)[component];
    if (part.value != 0) {
        emit(Op::IntAdd, offset.Only(component), {index, Int(part.value)});
        index = offset[component];
    }
    emit(Op::ShiftLeft, offset.Only(kX), {index, Int(kLog2RegisterBytes)});
    return offset;
}

void LegaliseAddress(Emitter& emit, IrInstruction* access, int index) {
    Target* target = emit.cfg->compiler->target;
    if (target->TargetModifierFoldAllowed(access, index, access->operand(index).select)) return;
    const Reg address = emit.Value(Op::Move, {SourceOf(access->operand(index))});
    InstOperandClear(access, index);
    SetSource(emit.cfg, access, index, address[kX]);
}

void LoadAddressRegister(Emitter& emit, const il::Token* indexGroup) {
    const Reg address(RegKind::AR, 0);
    emit.SetIntegerIndex(address,
                         RegisterOf(emit.cfg, indexGroup)[IlSrcComponentSelect(indexGroup, kX)]);
    emit(Op::WindowIndex, Reg(RegKind::CF_INDEX, 1), {address});
}

void RequireExtendedIl(Cfg* cfg) {
    if (!cfg->compiler->target->has(Capability::ExtendedIl)) {
        CompilerAbort(cfg->compiler, Status::BadProgram);
    }
}

}  // namespace k17::sc
