// What this GPU adds to every program around IL translation: the built-in literals before it; the
// stage's expansions and the separation of the two constant banks after it.
#include "model/stage_expansions.h"

#include "core/pipeline.h"
#include "model/target_hw.h"

namespace k17::sc {
namespace {

// Both stages share these literal registers, from 0 up.
constexpr float kBuiltinLiterals[kBuiltinLiteralCount][kComponents] = {
    {0.0f, 0.0f, 0.0f, 0.0f},
    {0.0f, 1.0f, 20000.0f, 0.5f},
    {0.25f, 2.0f, 0.375f, 0.75f},
};

bool IsDeclaredConstant(RegKind kind) { return IsOneOf(kind, RegKind::C, RegKind::B, RegKind::I); }
bool IsLiteral(RegKind kind) { return kind == RegKind::K; }

int CountSources(const IrInstruction* inst, bool (*matches)(RegKind)) {
    int count = 0;
    for (int i = 1; i <= inst->srcCount; ++i) count += matches(inst->operand(i).kind);
    return count;
}

// One instruction reads from one bank: the sources of the less used bank go through temporaries.
void SplitConstantBanks(Cfg* cfg, IrInstruction* inst) {
    const int declared = CountSources(inst, IsDeclaredConstant);
    const int literals = CountSources(inst, IsLiteral);
    if (declared == 0 || literals == 0) return;

    const auto movesOut = literals >= declared ? IsDeclaredConstant : IsLiteral;
    Emitter ahead = EmitterBefore(cfg, inst);
    for (int i = 1; i <= inst->srcCount; ++i) {
        VReg* constant = inst->operand(i).reg;
        if (!movesOut(inst->operand(i).kind)) continue;
        VReg* copy = VRegNewTemp(cfg->regTable);
        ahead.Add(
            InstBuildUnary(Op::Move, copy, WriteMask::All(), constant, Swizzle::Identity(), cfg));
        RenameSource(inst, i, copy);
    }
}

// A literal that the program defines under a built-in one's number needs a register of its own.
void RenumberClashingLiterals(Cfg* cfg) {
    for (int number = 0; number < std::ssize(kBuiltinLiterals); ++number) {
        const VReg* reg = VRegFind(cfg->regTable, RegKind::K, number);
        if (reg && reg->FirstDef()->classData.literal.immMask != 0)
            reg->FirstDef()->dest().number = NextFreeTempNumber(cfg->regTable);
    }
}

}  // namespace

void RenameSource(IrInstruction* inst, int i, VReg* reg) {
    VReg* former = inst->operand(i).reg;
    InstSetOperand(inst, i, reg);
    if (!reg->uses.contains(inst)) reg->uses.push_back(inst);
    for (int j = 1; j <= inst->srcCount; ++j) {
        if (inst->operand(j).reg == former) return;
    }
    VRegRemoveUse(former, inst);
}

void TargetHw::TargetLoadBuiltinLiterals(IlReader*, Compiler* owner) {
    int number = 0;
    for (const auto& [x, y, z, w] : kBuiltinLiterals) {
        Swizzle positions;
        auto* reg = static_cast<VRegConst*>(
            LiteralRegister4(owner->cfg->regTable, *Floats(x, y, z, w).literal, &positions));
        reg->slot = reg->location = number;
        reg->vflags.set(VRegFlag::FixedLocation);
        reg->FirstDef()->dest().number = number++;
        reg->FirstDef()->flags0.set(InstFlag::Keep);
    }
}

void TargetHw::TargetStageExpansions(int stage, Compiler* owner) {
    Cfg* cfg = owner->cfg;
    RenumberClashingLiterals(cfg);
    if (stage == static_cast<int>(Stage::Vertex)) {
        if (CompilerOption(owner, Option::LowerInputs)) CfgLowerInputs(cfg);
        // The index arrives in a register even if nothing reads it.
        GetVReg(cfg->regTable, RegKind::SI, 0);
        TargetStage0Expansions(cfg, owner);
    } else if (stage == static_cast<int>(Stage::Pixel)) {
        TargetStage1Expansions(cfg, owner);
    }
    ForEachInstruction(cfg, [&](IrInstruction* inst) { SplitConstantBanks(cfg, inst); });
}

}  // namespace k17::sc
