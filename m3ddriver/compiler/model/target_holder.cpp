// Creates the hardware target and prepares it for the stage of each program.
#include "core/compiler.h"
#include "model/target_hw.h"

namespace k17::sc {
namespace {

using il::RegisterType;
using RegisterKinds = std::array<RegKind, il::kRegisterTypeCount>;

// By IL register type; None marks a type that the stage lacks.
constexpr RegisterKinds kVertexRegisterKinds = [] {
    using enum RegKind;
    // clang-format off
    return RegisterKinds{
        B,        C,        I,        SA,        R,         V,     SI,    AV,
        BARY_HOS, PRIM,     QUAD,     PIVO,      PIVO,      ES,    EP,    IN,
        INFOG,    INTEX,    INC0,     INC1,      SPRITE,    FACE,  WP,    None,
        None,     EC,       EZ,       EZS,       None,      None,  SMB,   cb,
        K,        V,        PIVO,     icb,       OMSK,      P_MEM, G,     None,
        SR,       I_TID,    I_TIDF,   A_TID,     A_TIDF,    T_BID, T_BIDF, None,
        None,     None,     DOMAIN,   None,      OCP_ID,    PHASE_IID, THIS, EF,
        EZLE,     EZGE,     None,     CBI,       CLI,       VLI,   OLI,   TBI,
        ORI,
    };
    // clang-format on
}();

constexpr RegisterKinds kPixelRegisterKinds = [] {
    RegisterKinds kinds = kVertexRegisterKinds;
    const auto map = [&](RegisterType type, RegKind kind) { kinds[static_cast<int>(type)] = kind; };
    map(RegisterType::ObjectIndex, RegKind::AP);
    map(RegisterType::PrimitiveCoord, RegKind::PRIMC);
    map(RegisterType::PrimitiveType, RegKind::PRIMT);
    map(RegisterType::Input, RegKind::PIVO);
    map(RegisterType::Output, RegKind::EC);
    map(RegisterType::PixelFog, RegKind::EPSFOG);
    *std::find(kinds.begin(), kinds.end(), RegKind::PHASE_IID) = RegKind::None;
    return kinds;
}();

// The two stages share the literal bank: after the built-in registers, each has a run of its own.
constexpr int kScratchConstants = 14;
constexpr int kFirstVertexScratch = kBuiltinLiteralCount;
constexpr int kFirstPixelScratch = kFirstVertexScratch + kScratchConstants;

constexpr int kVertexFloatConstants = 256;
constexpr int kPixelFloatConstants = 224;

TargetHw* Prepare(Target* stageTarget, const RegisterKinds& kinds, int firstScratch,
                  int floatConstants) {
    auto* target = static_cast<TargetHw*>(stageTarget);
    target->ilRegisterTypes = kinds.data();
    target->firstScratchConstant = firstScratch;
    target->lastScratchConstant = firstScratch + kScratchConstants - 1;
    target->floatConstantCount = floatConstants;
    return target;
}

}  // namespace

TargetHolder::TargetHolder(Compiler* compiler) {
    auto* target = new (CompilerAllocOrAbort(compiler, sizeof(TargetHw))) TargetHw(false, compiler);
    try {
        target->CompleteSetUp();
    } catch (const CompileAborted&) {
        TargetDestroy(target, compiler);
        throw;
    }
    stage0Target = stage1Target = target;
}

void TargetHolder::TargetHolderSetupVertex() {
    TargetHw* target =
        Prepare(stage0Target, kVertexRegisterKinds, kFirstVertexScratch, kVertexFloatConstants);
    target->scratchCursor = target->firstScratchConstant;
}

void TargetHolder::TargetHolderSetupPixel() {
    TargetHw* target =
        Prepare(stage1Target, kPixelRegisterKinds, kFirstPixelScratch, kPixelFloatConstants);
    target->scratchCursor = target->lastScratchConstant;
}

}  // namespace k17::sc
