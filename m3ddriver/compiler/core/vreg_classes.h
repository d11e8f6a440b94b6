// The classes of virtual register. Constructing one also makes the declarations, copies and exports
// that tie it to the hardware.
#pragma once

#include "core/vreg.h"

namespace k17::sc {

// A loop constant in a slot of the compiler's: its count, start and step.
inline constexpr int kLoopConstantComponents = 3;

// Declared by a constant load in the entry block, its first definition.
struct VRegConst : VReg {
    VRegConst(int number, RegKind kind, int variant, Compiler* compiler);
    ValueRecord* MaterializeDef(Block* at, Compiler* compiler) override;
    int Number() const override { return slot; }
    bool UsesKiSlot() const override { return kiRedirect; }
    bool IsConstant() const override { return true; }
    VReg* Redirect(WriteMask written, Cfg* cfg) override;

    std::int32_t slot;
    bool kiRedirect = false;
    VReg* loadReg = nullptr;  // Holds the value when it has to come from a constant buffer.
};

struct VRegVx : VReg {
    VRegVx(int number, RegKind kind, int variant, Compiler* compiler);
    ValueRecord* MaterializeDef(Block* at, Compiler* compiler) override;
    bool IsConstant() const override { return true; }
};

struct VRegTemp : VReg {
    VRegTemp(int number, RegKind kind, int variant, Compiler* compiler);
    ValueRecord* MaterializeDef(Block* at, Compiler* compiler) override;
    bool IsTemp() const override { return true; }

    std::uint8_t tempFlag = 0;  // The marker byte of an SA register.
};

struct VRegSr : VReg {
    VRegSr(int number, RegKind kind, int variant, Compiler* compiler);
    ValueRecord* MaterializeDef(Block* at, Compiler* compiler) override;
};

struct VRegThreadId : VRegTemp {
    VRegThreadId(int number, RegKind kind, int variant, Compiler* compiler);

    VReg* idReg = nullptr;  // The parameter that the id is computed from.
};

// The program writes `valueReg`, which `exportInst` exports from the exit block.
struct VRegExport : VReg {
    VRegExport(int number, RegKind kind, int variant, Compiler* compiler);
    bool IsExport() const override { return true; }
    VReg* Redirect(WriteMask written, Cfg* cfg) override;
    IrInstruction* DefInst() const override { return exportInst; }

    IrInstruction* exportInst = nullptr;
    VReg* valueReg = nullptr;
};

// An input of the pixel stage (`declInst`), and so an output of the stages before it (`loadInst`
// exports `valueReg`).
struct VRegInput : VReg {
    VRegInput(int number, RegKind kind, int variant, Compiler* compiler);
    bool IsInput() const override { return true; }
    VReg* Redirect(WriteMask written, Cfg* cfg) override;
    IrInstruction* DefInst() const override { return loadInst; }
    IrInstruction* InputComponentLoad(RegKind kind, int number, Cfg* cfg) override;

    IrInstruction* loadInst = nullptr;
    PtrArray<IrInstruction*>* componentLoads = nullptr;
    IrInstruction* declInst = nullptr;
    VReg* valueReg = nullptr;
};

struct VRegParam : VReg {
    VRegParam(int number, RegKind kind, int variant, Compiler* compiler);
};

struct VRegMisc : VReg {
    VRegMisc(int number, RegKind kind, int variant, Compiler* compiler);
    ValueRecord* MaterializeDef(Block* at, Compiler* compiler) override;
    bool IsSpecial() const override { return true; }
};

// Temporaries that start as a copy of a hardware parameter.
struct VRegParamCopy : VRegTemp {
    VRegParamCopy(int number, RegKind kind, int variant, Compiler* compiler);
};
struct VRegPrim : VRegTemp {
    VRegPrim(int number, RegKind kind, int variant, Compiler* compiler);
};
struct VRegGsInstance : VRegTemp {
    VRegGsInstance(int number, RegKind kind, int variant, Compiler* compiler);
};
struct VRegDomain : VRegTemp {
    VRegDomain(int number, RegKind kind, int variant, Compiler* compiler);
};
struct VRegOcpId : VRegTemp {
    VRegOcpId(int number, RegKind kind, int variant, Compiler* compiler);
};

// One relatively addressed access.
struct VRegIndexed : VReg {
    using VReg::VReg;
    int IndexInst() const override { return indexInst; }

    std::int32_t indexInst = 0;
};

struct VRegBufferIndex : VRegIndexed {
    VRegBufferIndex(int number, RegKind kind, int variant, Compiler* compiler);
    bool IsBufferIndex() const override { return true; }
};

struct VRegRelIndex : VRegIndexed {
    using VRegIndexed::VRegIndexed;
    bool IsRelIndex() const override { return true; }
};
struct VRegCli : VRegRelIndex {
    VRegCli(int number, RegKind kind, int variant, Compiler* compiler);
};
struct VRegTri : VRegRelIndex {
    VRegTri(int number, RegKind kind, int variant, Compiler* compiler);
};
struct VRegVli : VRegRelIndex {
    VRegVli(int number, RegKind kind, int variant, Compiler* compiler);
};
struct VRegOli : VRegRelIndex {
    VRegOli(int number, RegKind kind, int variant, Compiler* compiler);
};

struct VRegLoop : VReg {
    VRegLoop(int number, RegKind kind, int variant, Compiler* compiler);
};

struct VRegAddr : VReg {
    VRegAddr(int number, RegKind kind, int variant, Compiler* compiler);
};

struct VRegIcb : VReg {
    using VReg::VReg;
    ValueRecord* MaterializeDef(Block* at, Compiler* compiler) override;
};

struct VRegMem : VReg {
    VRegMem(int number, RegKind kind, int variant, Compiler* compiler);
    ValueRecord* MaterializeDef(Block* at, Compiler* compiler) override;
};

// The declaration of a hardware parameter register, made on first use.
IrInstruction* CfgParameterDecl(Cfg* cfg, int index);

}  // namespace k17::sc
