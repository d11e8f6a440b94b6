// The thread and group ids of a compute program, computed in the entry block from what the hardware
// provides.
#include <array>

#include "core/ir.h"
#include "frontend/frontend.h"
#include "model/target.h"

namespace k17::sc {
namespace {

using Extent = std::array<std::uint32_t, 3>;

constexpr std::uint32_t kDefaultDispatch = 0x10000;

ThreadIdMode ChooseMode(Compiler* compiler) {
    if (compiler->target->TargetInputModeFlag()) return ThreadIdMode::Direct;
    if (CompilerOption(compiler, Option::ThreadIdsByDivision)) return ThreadIdMode::Divided;
    if (CompilerOption(compiler, Option::ThreadIdsFlat)) return ThreadIdMode::Flat;
    return compiler->instSerial < kDividedIdInstructionLimit ? ThreadIdMode::Divided
                                                             : ThreadIdMode::Flat;
}

// One register component, or the first three of them.
struct Value {
    VReg* reg;
    Swizzle select = Swizzle::Identity();

    Value operator[](int c) const { return {reg, Swizzle::Splat(select[c])}; }
};

class IdBuilder {
public:
    explicit IdBuilder(Cfg* cfg) : cfg_(cfg), group_(cfg->threadGroup) {}

    void Define(VReg* id, Value parameter) {
        switch (group_.idMode) {
        case ThreadIdMode::Divided:
            return DefineByDivision(id, parameter[kX]);
        case ThreadIdMode::Flat:
            return DefineFromFlatIds(id, parameter[kX]);
        default:
            return DefineFromVectorIds(id, parameter);
        }
    }

private:
    // The parameter counts the threads of all groups, each padded to the target's alignment.
    void DefineByDivision(VReg* id, Value parameter) {
        const auto align = static_cast<std::uint32_t>(
            std::max(cfg_->compiler->target->TargetAlignWidth(cfg_->compiler), 1));
        const std::uint32_t padded = (group_.size + align - 1) & ~(align - 1);
        if (id->kind == RegKind::I_TIDF || id->kind == RegKind::T_BIDF) {
            Divide(id, WriteMask::All(), parameter, padded, id->kind == RegKind::T_BIDF);
        } else if (id->kind == RegKind::A_TIDF && padded != group_.size) {
            DefineFlatAbsolute(id);
        } else {
            DefineFromFlatIds(id, parameter);
        }
    }

    void DefineFromFlatIds(VReg* id, Value parameter) {
        switch (id->kind) {
        case RegKind::I_TID:
            return Unflatten(id, Id(RegKind::I_TIDF)[kX], group_.dimensions);
        case RegKind::T_BID:
            return Unflatten(id, Id(RegKind::T_BIDF)[kX], Dispatch());
        case RegKind::A_TID:
            return DefineAbsolute(id);
        default:
            return Move(id, WriteMask::All(), parameter);
        }
    }

    void DefineFromVectorIds(VReg* id, Value parameter) {
        switch (id->kind) {
        case RegKind::I_TIDF:
            return Flatten(id, Id(RegKind::I_TID), group_.dimensions);
        case RegKind::T_BIDF:
            return Flatten(id, Id(RegKind::T_BID), Dispatch());
        case RegKind::A_TIDF:
            return DefineFlatAbsolute(id);
        case RegKind::A_TID:
            return DefineAbsolute(id);
        default:
            return Move(id, WriteMask::All(), parameter);
        }
    }

    void DefineFlatAbsolute(VReg* id) {
        const Value inGroup = Id(RegKind::I_TIDF)[kX];
        MultiplyAdd(id, WriteMask::All(), Id(RegKind::T_BIDF)[kX], group_.size, inGroup);
    }

    void DefineAbsolute(VReg* id) {
        const Value block = Id(RegKind::T_BID), inGroup = Id(RegKind::I_TID);
        VReg* origin = VRegNewTemp(cfg_->regTable);
        for (int c = kX; c <= kZ; ++c) {
            Multiply(origin, WriteMask::Only(c), block[c], group_.dimensions[c]);
        }
        Add(id, MaskFromCompSet(~CompSet::Only(kW)), {origin}, inGroup);
    }

    void Flatten(VReg* id, Value vector, const Extent& extent) {
        VReg* row = VRegNewTemp(cfg_->regTable);
        MultiplyAdd(row, WriteMask::All(), vector[kZ], extent[kY], vector[kY]);
        MultiplyAdd(id, WriteMask::All(), Value{row}[kX], extent[kX], vector[kX]);
    }

    void Unflatten(VReg* id, Value flat, const Extent& extent) {
        VReg* row = VRegNewTemp(cfg_->regTable);
        Divide(id, WriteMask::Only(kX), flat, extent[kX], false);
        Divide(row, WriteMask::All(), flat, extent[kX], true);
        if (extent[kZ] == 1) {
            Move(id, WriteMask::Only(kY), Value{row}[kX]);
            Move(id, WriteMask::Only(kZ), Constant(0));
        } else {
            Divide(id, WriteMask::Only(kY), Value{row}[kX], extent[kY], false);
            Divide(id, WriteMask::Only(kZ), Value{row}[kX], extent[kY], true);
        }
    }

    Extent Dispatch() const {
        const auto orDefault = [](std::uint32_t size) {
            return size != 0 ? size : kDefaultDispatch;
        };
        return {orDefault(group_.dispatch[kX]), orDefault(group_.dispatch[kY]), kDefaultDispatch};
    }

    Value Id(RegKind kind) { return {GetVReg(cfg_->regTable, kind, 0)}; }

    Value Constant(std::uint32_t number) {
        const TypedConstant value{LiteralTag::Integer, number};
        Value literal;
        literal.reg = LiteralRegister1(cfg_->regTable, value, &literal.select);
        return literal[kX];
    }

    void Append(IrInstruction* inst) { AppendTranslatedInst(cfg_, inst, cfg_->entryBlock); }

    void Move(VReg* to, WriteMask mask, Value from) {
        Append(InstBuildUnary(Op::Move, to, mask, from.reg, from.select, cfg_));
    }

    void Add(VReg* to, WriteMask mask, Value a, Value b) {
        Append(InstBuildBinary(Op::IntAdd, to, mask, a.reg, a.select, b.reg, b.select, cfg_));
    }

    void Multiply(VReg* to, WriteMask mask, Value a, std::uint32_t factor) {
        const Value b = Constant(factor);
        Append(InstBuildBinary(Op::UintMulLow, to, mask, a.reg, a.select, b.reg, b.select, cfg_));
    }

    void MultiplyAdd(VReg* to, WriteMask mask, Value a, std::uint32_t factor, Value addend) {
        VReg* product = VRegNewTemp(cfg_->regTable);
        Multiply(product, WriteMask::Only(kX), a, factor);
        Add(to, mask, Value{product}[kX], addend);
    }

    void Divide(VReg* to, WriteMask mask, Value a, std::uint32_t divisor, bool quotient) {
        const Value b = Constant(divisor);
        EmitUnsignedDivide(cfg_, to, mask, a.reg, a.select, b.reg, b.select, quotient,
                           cfg_->entryBlock);
    }

    Cfg* cfg_;
    const ThreadGroup& group_;
};

}  // namespace

VRegThreadId::VRegThreadId(int n, RegKind k, int v, Compiler* compiler)
    : VRegTemp(n, k, v, compiler) {
    Swizzle select = Swizzle::Identity();
    const int parameter = compiler->target->TargetInputSlotIndex(&select, k, compiler);
    if (parameter < 0) CompilerAbort(compiler, Status::NoInputSlot);

    Cfg* cfg = compiler->cfg;
    idReg = CfgParameterDecl(cfg, parameter)->dest().reg;
    ThreadIdMode& mode = cfg->threadGroup.idMode;
    if (mode == ThreadIdMode::Unchosen) mode = ChooseMode(compiler);
    IdBuilder(cfg).Define(this, {idReg, select});
}

}  // namespace k17::sc
