// Virtual registers, and the table that keeps exactly one for each (kind, number, variant).
#pragma once

#include <array>
#include <cstdint>

#include "core/hash_set.h"
#include "core/instruction.h"

namespace k17::sc {

enum class VRegFlag : std::uint32_t {
    Global = 0x1,  // Some block reads it before writing it.
    FixedLocation = 0x2,
};

struct VReg {
    VReg(int number, RegKind kind, int variant, Compiler* compiler);
    VReg(const VReg&) = delete;
    VReg& operator=(const VReg&) = delete;
    virtual ~VReg() = default;

    // Makes the instruction that gives the register a value where no definition reaches.
    virtual ValueRecord* MaterializeDef(Block*, Compiler*) { return nullptr; }
    virtual int Number() const { return number; }
    virtual bool UsesKiSlot() const { return false; }
    virtual bool IsInput() const { return false; }
    virtual bool IsExport() const { return false; }
    virtual bool IsConstant() const { return false; }
    virtual bool IsTemp() const { return false; }
    virtual bool IsBufferIndex() const { return false; }
    virtual bool IsRelIndex() const { return false; }
    virtual bool IsSpecial() const { return false; }
    // The base register that an index register counts from.
    virtual int IndexInst() const { return 0; }
    // The register that an operand should name instead, or null. `written` is the destination's
    // mask, and writes nothing for a source.
    virtual VReg* Redirect(WriteMask /*written*/, Cfg*) { return nullptr; }
    // The export instruction of an output register.
    virtual IrInstruction* DefInst() const { return nullptr; }
    virtual IrInstruction* InputComponentLoad(RegKind, int /*number*/, Cfg*) { return nullptr; }

    IrInstruction* FirstDef() const { return defs.empty() ? nullptr : defs.front(); }

    RegKind kind;
    std::int32_t number;
    std::int32_t variant;
    std::int32_t location = -1;
    PtrArray<IrInstruction*> uses;  // Each reader once; meaningful before SSA form only.
    PtrArray<IrInstruction*> defs;
    std::int32_t tempNumber = -1;  // The bit of the register in the global-value set, or -1.
    std::int32_t serial;
    Flags<VRegFlag> vflags;
    std::int32_t curDefBlock = -1;  // Who pushed the top of `defStack`.
    std::int32_t curDefContext = -1;
    PtrArray<ValueRecord*> defStack;
};

// For the register table alone.
VReg* RegKindCreate(int number, RegKind kind, int variant, Compiler* compiler);

void VRegAddDef(VReg* reg, IrInstruction* inst);
// Lists the instruction unless a source before `operandIndex` already names the register.
void VRegAddUser(VReg* reg, int operandIndex, IrInstruction* inst);
void VRegReplaceUse(VReg* reg, IrInstruction* old, IrInstruction* with);
void VRegRemoveUse(VReg* reg, IrInstruction* inst);
void VRegRemoveDef(VReg* reg, IrInstruction* inst);
// Sets what IndexInst answers; ignored by a register that is no index register.
void VRegSetIndexBase(VReg* reg, int base);

// The definition stack of SSA construction.
void VRegCurrentDef(VReg* reg, Block* block, ValueRecord* record);
void VRegPopDef(VReg* reg);
// Gives a definition its place: the register's fixed location, or for a temporary a number of its
// own.
void VRegSetDestLocation(VReg* reg, IrInstruction* inst);
// The value that reaches the block; null for a register that nothing can define.
ValueRecord* VRegMaterialize(VReg* reg, Block* block, Compiler* compiler);
// The shared value of temporaries that are read before they are written.
ValueRecord* VRegDefaultValue(Cfg* cfg, Block* block, VReg* reg);

struct VRegTable {
    Compiler* compiler = nullptr;
    HashSet<VReg*> regs;
    // The literal pools, by the number of values looked for. A hit leaves the positions of the
    // values in the selectors of the literal's otherwise unused source 1.
    HashSet<IrInstruction*> lit1, lit2, lit3, lit4;
    PtrArray<IrInstruction*> list1;  // The encoded literals.
    PtrArray<IrInstruction*> list2;  // The constants defined by the program, client or target.
    std::int32_t listCount = 0;      // Additions through LiteralPoolAddUnique.
    VReg* keyReg = nullptr;
    IrInstruction* keyInst = nullptr;
    bool isVertex = false;
    std::int32_t word48 = -1;  // The number of the next literal register.
    std::int32_t tempLimit = 0;
    std::int32_t epAliasNumber = -1;  // The PIVO registers that stand for position and point size.
    std::int32_t esAliasNumber = -1;

    HashSet<IrInstruction*>* Pool(std::size_t values) {
        return std::array{&lit1, &lit2, &lit3, &lit4}[values - 1];
    }
};

template <typename T>
void StoreRef(T** out, T* p) {
    *out = p;
}

void VRegTableInit(VRegTable* table, bool isVertex);
void VRegTableClearAll(VRegTable* table);
void VRegTableDtor(VRegTable* table);

VReg* GetVReg(VRegTable* table, RegKind kind, int number, int variant = 0);
VReg* VRegFind(VRegTable* table, RegKind kind, int number, int variant = 0);
// Does not look for an existing register.
VReg* VRegCreate(VRegTable* table, RegKind kind, int number, int variant = 0);
// A fresh temporary with a synthetic number.
VReg* VRegNewTemp(VRegTable* table);
void VRegKeyNormalize(const VRegTable* table, RegKind* kind, int* number);
// Numbers for literal registers, counting down from -1.
inline int NextFreeTempNumber(VRegTable* table) { return table->word48--; }
bool IsRelIndexKindGroup(const VRegTable* table, RegKind kind);

}  // namespace k17::sc
