// Destination modifiers. The main instruction writes a temporary, and follow-ups scale it, force
// components and clamp it on its way to the real register.
#include "frontend/operands.h"
#include "model/target.h"

namespace k17::sc {
namespace {

using il::RegisterType;
using il::Token;

// By il::Scale.
constexpr float kScaleFactors[] = {1, 2, 4, 8, 0.5f, 0.25f, 0.125f};

WriteMask ComponentsIn(const Token* group, il::Write mode) {
    return MaskFromCompSet(
        CompSet::From([&](int c) { return IlDstComponentMode(group, c) == mode; }));
}

// Their result cannot be clamped by the instruction that computes it.
bool HasRawResult(il::Opcode opcode) {
    using enum il::Opcode;
    return il::InRange(opcode, FirstIntegerOp, UnsignedToFloat) ||
           il::InRange(opcode, RawResultA, RawResultC) ||
           IsOneOf(opcode, RawResultD, RawResultE, RawResultF);
}

Reg OutputByLoop(Cfg* cfg, Reg base) {
    cfg->rangeKind = base.kind;
    return NewIndexRegister(cfg, RegKind::OLI, base.number);
}

class FollowUps {
public:
    FollowUps(Emitter& emit, Token* group) : emit_(emit), group_(group), modifier_(group[1]) {}

    void Build(il::Opcode opcode, Reg real, WriteMask written) {
        const bool byLoop = il::RelativeOf(*group_) == il::Relative::Index;
        Scale();
        ForceComponents();
        const bool clampLast = il::dst::kSaturate.test(modifier_) && Saturate(opcode, real.kind);
        if (!last_) return;

        SetDestination(last_, (byLoop ? OutputByLoop(emit_.cfg, real) : real).Masked(written));
        last_->clamp |= clampLast;
        modifier_ = il::dst::kWriteAll;
        RewriteToTemp(emit_.cfg, group_, temp_);
    }

private:
    Reg Temp() { return temp_ ? temp_ : temp_ = NewTemp(emit_.cfg); }

    void Scale() {
        const unsigned scale = il::dst::kScale.get(modifier_);
        if (scale >= std::size(kScaleFactors))
            CompilerAbort(emit_.cfg->compiler, Status::BadProgram);
        if (scale != 0) last_ = emit_(Op::Mul, Temp(), {Temp(), Float(kScaleFactors[scale])});
    }

    void ForceComponents() {
        if (!IlDstWritesConstant(group_)) return;
        for (const auto& [mode, value] :
             {std::pair(il::Write::Zero, 0.0f), {il::Write::One, 1.0f}}) {
            const WriteMask forced = ComponentsIn(group_, mode);
            if (forced != WriteMask::None()) emit_(Op::Move, Temp().Masked(forced), {Float(value)});
        }
        last_ = emit_(Op::Move, Temp(), {Temp()});
    }

    // Answers whether the last follow-up has to clamp. Without one, the main instruction does.
    bool Saturate(il::Opcode opcode, RegKind kind) {
        Target* target = emit_.cfg->compiler->target;
        if (!target->TargetKindAllowsClamp(kind)) return false;
        if (!target->TargetSupportsClamp()) {
            last_ = EmitClampToUnitRange(emit_, Temp());
            return false;
        }
        if (!target->TargetDestClampFlag() && HasRawResult(opcode)) {
            last_ = emit_(Op::Move, Temp(), {Temp()});
        }
        return true;
    }

    Emitter& emit_;
    Token* const group_;
    Token& modifier_;
    Reg temp_;
    IrInstruction* last_ = nullptr;
};

}  // namespace

void CheckDestination(Cfg* cfg, Token* group) {
    const IlRegisterPart part = IlParseDestination(group);
    const RegKind kind = KindOf(cfg, part.type());
    const bool varying = RegKindHas(kind, KindFlag::Interpolated);
    const bool output =
        RegKindHas(kind, KindFlag::Interface) && !(varying && cfg->stage == Stage::Pixel);
    const bool temp = IsOneOf(kind, RegKind::R, RegKind::V, RegKind::SA, RegKind::SI, RegKind::SR);
    if (IlIsMemoryRegister(part.type())) return;
    if (!(output || temp) || part.type() >= RegisterType::IndexedConstantBuffer) {
        CompilerAbort(cfg->compiler, Status::BadProgram);
    }
    if (part.addressing() == il::Relative::None) return;

    const bool byLoop =
        part.addressing() == il::Relative::Index && il::index::kLoopCounter.test(*part.relative);
    const bool byRegister = part.byRegister() && part.type() == RegisterType::Output;
    if (!output || !varying || !(byLoop || byRegister))
        CompilerAbort(cfg->compiler, Status::UnsupportedIndexing);
}

void TranslateDestination(Cfg* cfg, InstList* pending, Token instruction, Token* group,
                          const LoopStack& loops, int emitNumber) {
    Emitter emit(cfg, pending);
    const IlRegisterPart part = IlParseDestination(group);
    const RegisterType type = part.type();
    const Reg real = RegisterOf(cfg, group);
    cfg->compiler->target->TargetNoteSourceRegister(static_cast<int>(type), cfg->compiler);
    CheckDestination(cfg, group);

    const WriteMask written = MaskSubtract(WriteMask::All(), ComponentsIn(group, il::Write::Keep));

    // An expansion renames the group to the temporary that it reads, which the follow-ups then take
    // for the real register. So it is built first, and runs last.
    InstList expansion;
    Emitter afterwards(cfg, &expansion);
    if (type == RegisterType::Output) ExpandOutput(afterwards, group, real, written, emitNumber);
    if (IlIsMemoryRegister(type)) EmitStore(afterwards, group, written, loops);
    if (part.modifier) {
        FollowUps(emit, group).Build(il::OpcodeOf(instruction), RegisterOf(cfg, group), written);
    }
    for (IrInstruction* inst : expansion) emit.Add(inst);
}

void TranslateDestMask(Cfg* cfg, const Token* group, IrInstruction* inst, WriteMask mask,
                       bool maskOverridesModes) {
    if (group && il::RelativeOf(*group) == il::Relative::Index && cfg->stage == Stage::Vertex) {
        cfg->idxFlags.set(IndexFlag::Interpolants);
        SetDestination(inst, OutputByLoop(cfg, Reg(inst->dest())));
    }
    if (il::dst::kSaturate.test(IlDstModifier(group)) &&
        cfg->compiler->target->TargetKindAllowsClamp(inst->dest().kind)) {
        inst->clamp = true;
    }

    constexpr Write kByMode[] = {Write::Keep, Write::Result, Write::Zero, Write::One};
    inst->dest().mask = WriteMask::From([&](int c) {
        const Write asked = kByMode[static_cast<int>(IlDstComponentMode(group, c))];
        const bool groupDecides =
            maskOverridesModes ? asked == Write::Keep : mask[c] == Write::Result;
        return groupDecides ? asked : mask[c];
    });
}

IrInstruction* EmitClampToUnitRange(Emitter& emit, Reg temp) {
    emit(Op::Max, temp, {temp, Float(0)});
    return emit(Op::Min, temp, {temp, Float(1)});
}

}  // namespace k17::sc
