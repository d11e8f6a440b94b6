// The front end's way of writing IR, close to how one would on paper:
//
//     const Reg sum = NewTemp(cfg);
//     emit(Op::MulAdd, sum.Only(kX), {value[kW], Float(2), -bias});
#pragma once

#include <initializer_list>
#include <optional>

#include "core/cfg.h"
#include "core/literals.h"
#include "frontend/il_operand.h"

namespace k17::sc {

struct Destination {
    RegisterName reg;
    WriteMask mask;
};

struct Source {
    RegisterName reg;
    Swizzle select = Swizzle::Identity();
    bool negate = false;
    bool absolute = false;
    const il::Token* group = nullptr;  // Its modifiers apply beneath the others.
    std::optional<LiteralValues> literal;

    Source operator[](Swizzle outer) const {
        Source result = *this;
        result.select = SwizzleCompose(select, outer);
        return result;
    }
    Source operator[](int component) const { return (*this)[Swizzle::Splat(component)]; }
    Source operator-() const {
        Source result = *this;
        result.negate = !negate;
        return result;
    }
    Source Abs() const {
        Source result = *this;
        result.absolute = true;
        return result;
    }
};

// A register, which stands for all its components as a source or as a destination.
struct Reg : RegisterName {
    Reg() = default;
    constexpr Reg(RegKind regKind, int regNumber) : RegisterName{regKind, regNumber} {}
    Reg(RegisterName name) : RegisterName(name) {}
    explicit Reg(VReg* reg) : RegisterName{reg->kind, reg->number, reg} {}
    explicit Reg(const IrOperand& operand) : RegisterName{operand.kind, operand.number} {}

    operator Source() const { return {*this}; }
    operator Destination() const { return {*this}; }
    Source operator[](Swizzle select) const { return {*this, select}; }
    Source operator[](int component) const { return {*this, Swizzle::Splat(component)}; }
    Source operator-() const { return -Source(*this); }
    Destination Masked(WriteMask mask) const { return {*this, mask}; }
    Destination Only(int component) const { return Masked(WriteMask::Only(component)); }
    // The components from `first` to `last`.
    Destination Span(int first, int last) const {
        return Masked(
            MaskFromCompSet(CompSet::From([=](int c) { return first <= c && c <= last; })));
    }
};

Source Literal(LiteralTag tag, const LiteralBits& bits);
Source Floats(float x, float y, float z, float w);
inline Source Float(float value) { return Floats(value, value, value, value); }
inline Source Int(std::uint32_t value) {
    return Literal(LiteralTag::Integer, {value, value, value, value});
}

// The constants that the driver fills in.
enum class DriverValue : std::uint16_t {
    TextureWidth = 6,
    TextureHeight = 7,
    PositionBiasX = 11,
    PositionBiasY = 12,
    ExportAddressW = 16,
    ExportAddressZ = 17,
    ExportAddressY = 18,
    ExportAddressX = 19,
    TextureScale = 20,
};
Source DriverValues(const std::array<DriverValue, kComponents>& ids, unsigned index);

inline Reg NewTemp(Cfg* cfg) { return {RegKind::R, cfg->compiler->NewSyntheticNumber()}; }
inline VReg* Lookup(Cfg* cfg, RegisterName reg) {
    return GetVReg(cfg->regTable, reg.kind, reg.number);
}
// A register for one relatively addressed access, numbered by its kind's counter.
Reg NewIndexRegister(Cfg* cfg, RegKind kind, int base);

RegKind KindOf(Cfg* cfg, il::RegisterType type);
// The register that a group names, and the same with the group's modifiers.
Reg RegisterOf(Cfg* cfg, const il::Token* group);
Source SourceOf(Cfg* cfg, const il::Token* group);
// The operand as it stands in an instruction.
Source SourceOf(const IrOperand& operand);
void RewriteToTemp(Cfg* cfg, il::Token* group, Reg temp);

void SetDestination(IrInstruction* inst, const Destination& destination);
// Raises the source count to cover `index`.
void SetSource(Cfg* cfg, IrInstruction* inst, int index, const Source& source);
// An instruction in no block, and not yet registered.
IrInstruction* BuildInst(Cfg* cfg, Op op, const Destination& destination,
                         std::initializer_list<Source> sources);

// Moves a list's instructions into a block, front to back.
void AppendInstList(Cfg* cfg, InstList* list, Block* block);

// Builds instructions at the end of a pending list or of a block, or behind an instruction.
class Emitter {
public:
    Emitter(Cfg* owner, InstList* list) : cfg(owner), list_(list) {}
    Emitter(Cfg* owner, Block* block) : cfg(owner), block_(block) {}
    Emitter(Cfg* owner, IrInstruction* after) : cfg(owner), after_(after) {}

    IrInstruction* operator()(Op op, const Destination& destination,
                              std::initializer_list<Source> sources) {
        return Add(BuildInst(cfg, op, destination, sources));
    }
    // The same, into a new temporary.
    Reg Value(Op op, std::initializer_list<Source> sources, WriteMask mask = WriteMask::All());
    IrInstruction* Add(IrInstruction* inst);
    // Points an index register at an address that is an integer already.
    IrInstruction* SetIntegerIndex(Reg index, const Source& address);

    Cfg* const cfg;

private:
    InstList* list_ = nullptr;
    Block* block_ = nullptr;
    IrInstruction* after_ = nullptr;
};

}  // namespace k17::sc
