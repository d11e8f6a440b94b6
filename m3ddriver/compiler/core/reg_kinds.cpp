// The register-kind table, in kind order.
#include "core/reg_kinds.h"

#include <initializer_list>

#include "core/compiler.h"
#include "core/vreg_classes.h"

namespace k17::sc {
namespace {

using enum KindFlag;

template <typename Class>
VReg* Make(int number, RegKind kind, int variant, Compiler* compiler) {
    return ArenaNew<Class>(compiler->irArena(), number, kind, variant, compiler);
}

template <typename Class>
constexpr RegKindRow Row(const char* name, std::initializer_list<KindFlag> properties = {},
                         SlotClass slotClass = SlotClass::None,
                         IndexCode indexCode = IndexCode::None) {
    Flags<KindFlag> flags;
    for (KindFlag property : properties) flags.set(property);
    return {name, flags, slotClass, indexCode, Make<Class>};
}

}  // namespace

constinit const std::array<RegKindRow, kRegKindCount> RegKindTable{{
    Row<VRegTemp>("R", {Allocatable, Simplifiable}),
    Row<VRegTemp>("Rt", {Allocatable, Simplifiable}),
    Row<VRegConst>("C", {ClientFloat, ConstantFile, ConstantLike, Simplifiable},
                   SlotClass::ClientConstant),
    Row<VRegConst>("B", {ConstantFile}),
    Row<VRegConst>("I", {ConstantFile}),
    Row<VRegMisc>("SLOT", {Interface, Varying}),
    Row<VRegExport>("EP", {Interface}),
    Row<VRegExport>("ES", {Interface}),
    Row<VRegExport>("EZ", {Interface}),
    Row<VRegExport>("EZS", {Interface}),
    Row<VRegExport>("EC", {Interface}),
    Row<VRegExport>("EM", {Interface}),
    Row<VRegConst>("F", {ConstantFile}),
    Row<VRegConst>("K", {ConstantFile, ConstantLike, Simplifiable}, SlotClass::CompilerConstant),
    Row<VRegConst>("KI", {ConstantFile, ConstantLike, Simplifiable}, SlotClass::CompilerConstant),
    Row<VRegConst>("KB", {ConstantFile, ConstantLike}, SlotClass::CompilerConstant),
    Row<VRegParamCopy>("BARY_HOS", {Allocatable, Interpolated}),
    Row<VRegPrim>("PRIM", {Allocatable, Interpolated}),
    Row<VRegParamCopy>("QUAD", {Allocatable, Interpolated}),
    Row<VRegParam>("P", {Allocatable, Simplifiable}),
    Row<VRegInput>("AP", {Allocatable, Interface, Interpolated}),
    Row<VRegInput>("AV", {Allocatable, Interpolated}),
    Row<VRegInput>("PARAM", {Allocatable, Interface}),
    Row<VRegInput>("IN", {Allocatable, Interface, Interpolated, Simplifiable, Varying}),
    Row<VRegInput>("INTEX", {Allocatable, Interface, Interpolated, Simplifiable, Varying}),
    Row<VRegInput>("INC0", {Allocatable, Interface, Interpolated, Simplifiable, Colour}),
    Row<VRegInput>("INC1", {Allocatable, Interface, Interpolated, Simplifiable, Colour}),
    Row<VRegInput>("INFOG", {Allocatable, Interface, Interpolated, Varying}),
    Row<VRegInput>("INS", {Allocatable, Interface, Interpolated}),
    Row<VRegTemp>("V", {Allocatable}),
    Row<VRegInput>("FACE", {Allocatable, Interpolated, Simplifiable}),
    Row<VRegInput>("SPRITE", {Allocatable, Interpolated, Simplifiable}),
    Row<VRegMisc>("LOD"),
    Row<VRegMisc>("GRAD"),
    Row<VRegParamCopy>("SI", {Allocatable}),
    Row<VRegMisc>("A"),
    Row<VRegMisc>("KN"),
    Row<VRegMisc>("MFN"),
    Row<VRegInput>("WP", {Allocatable, Interpolated, Simplifiable}),
    Row<VRegInput>("PRIMC", {Allocatable, Interpolated, Simplifiable}),
    Row<VRegInput>("PRIMT", {Allocatable, Interpolated, Simplifiable}),
    Row<VRegInput>("PIVO", {Allocatable, Interface, Interpolated, Simplifiable, Varying}),
    Row<VRegTemp>("SA", {Allocatable}),
    Row<VRegBufferIndex>("CBI", {ConstantFile, ConstantLike, Simplifiable},
                         SlotClass::AddressIndexed, IndexCode::ConstantByAddress),
    Row<VRegLoop>("LOOP", {ConstantLike}, SlotClass::None, IndexCode::TempByLoop),
    Row<VRegCli>("CLI", {ConstantFile, ConstantLike, Simplifiable}, SlotClass::LoopIndexed,
                 IndexCode::ConstantByLoop),
    Row<VRegVli>("VLI", {Interpolated, Simplifiable}, SlotClass::None, IndexCode::InputByLoop),
    Row<VRegOli>("OLI", {Interface}, SlotClass::None, IndexCode::OutputByLoop),
    Row<VRegAddr>("ADDR"),
    Row<VRegMem>("MEM"),
    Row<VRegMisc>("IC_RSC"),
    Row<VRegMisc>("P_RSC"),
    Row<VRegMisc>("M_RSC"),
    Row<VRegMisc>("TXK"),
    {"PSB", {}, SlotClass::None, IndexCode::None, nullptr},
    Row<VRegConst>("U", {ConstantFile}),
    Row<VRegConst>("ENC", {ConstantFile, ConstantLike}, SlotClass::CompilerConstant),
    Row<VRegConst>("FP", {ConstantFile, ConstantLike, Simplifiable}, SlotClass::CompilerConstant),
    Row<VRegMisc>("PRED"),
    Row<VRegMisc>("Mix"),
    Row<VRegVx>("Vx", {ConstantFile, Interpolated, Simplifiable}),
    Row<VRegMisc>("Call_RSC"),
    Row<VRegMisc>("BLK"),
    Row<VRegBufferIndex>("TBI", {}, SlotClass::None, IndexCode::TempByAddress),
    Row<VRegMem>("SMB"),
    Row<VRegMem>("SMI"),
    Row<VRegMem>("cb"),
    Row<VRegMisc>("indexed_cb"),
    Row<VRegMem>("RTA", {Interface}),
    Row<VRegMem>("CLD", {Interface}),
    Row<VRegMem>("CUD", {Interface}),
    Row<VRegMem>("VPA", {Interface}),
    Row<VRegMisc>("TPL"),
    Row<VRegIcb>("icb", {ConstantLike}),
    Row<VRegMisc>("kc", {ConstantLike}),
    Row<VRegMisc>("kc_al", {ConstantLike}, SlotClass::None, IndexCode::ConstantByLoop),
    Row<VRegMisc>("CK"),
    Row<VRegOli>("ORI", {Interface}, SlotClass::None, IndexCode::OutputByAddress),
    Row<VRegTri>("TRI", {}, SlotClass::None, IndexCode::TempByLoop),
    Row<VRegExport>("OMSK", {Interface}),
    Row<VRegMem>("P"),
    Row<VRegMem>("G"),
    Row<VRegExport>("EPSFOG", {Interface}),
    Row<VRegSr>("SR", {Simplifiable}),
    Row<VRegThreadId>("I_TID", {Allocatable}),
    Row<VRegThreadId>("I_TIDF", {Allocatable}),
    Row<VRegThreadId>("A_TID", {Allocatable}),
    Row<VRegThreadId>("A_TIDF", {Allocatable}),
    Row<VRegThreadId>("T_BID", {Allocatable}),
    Row<VRegThreadId>("T_BIDF", {Allocatable}),
    Row<VRegMisc>("F_T"),
    Row<VRegMem>("LDS"),
    Row<VRegMem>("GDS"),
    Row<VRegMisc>("CF_INDEX"),
    Row<VRegMisc>("AR", {}, SlotClass::None, IndexCode::AddressRegister),
    Row<VRegBufferIndex>("SBI", {}, SlotClass::None, IndexCode::SharedByAddress),
    Row<VRegMem>("UAV"),
    Row<VRegMem>("RBUF"),
    Row<VRegConst>("H_WID", {ConstantFile}),
    Row<VRegConst>("AC_MASK", {ConstantFile}),
    Row<VRegMem>("LDS_Q"),
    Row<VRegInput>("LDS_PARAM"),
    Row<VRegInput>("BARY_COORD", {Allocatable, Interpolated}),
    Row<VRegDomain>("DOMAIN", {Allocatable, Interpolated}),
    Row<VRegOcpId>("OCP_ID", {Allocatable, Interpolated}),
    Row<VRegTemp>("PHASE_IID", {Allocatable}),
    Row<VRegGsInstance>("GS_INSTANCE_ID", {Allocatable}),
    Row<VRegConst>("THIS", {ConstantFile}),
    Row<VRegConst>("LOAD_STORE_OFFSET", {ConstantFile}),
    Row<VRegExport>("EF", {Interface}),
    Row<VRegExport>("EZLE", {Interface}),
    Row<VRegExport>("EZGE", {Interface}),
    Row<VRegConst>("LDS_PARAM_BASE", {ConstantFile}),
    Row<VRegConst>("NEW_PRIM_MASK_PIXQUAD", {ConstantFile}),
    Row<VRegConst>("NEW_RPIM_MASK_PIXEL", {ConstantFile}),
}};

VReg* RegKindCreate(int number, RegKind kind, int variant, Compiler* compiler) {
    const VRegFactory factory = RegKindInfo(kind).factory;
    if (!factory) CompilerAbort(compiler, Status::BadProgram);
    return factory(number, kind, variant, compiler);
}

}  // namespace k17::sc
