// Reading and rewriting the register groups of an instruction that the reader has framed. A group
// is named by a pointer to its register token.
#pragma once

#include <array>

#include "frontend/frontend.h"

namespace k17::sc {

// One register token and the tokens that go with it; those it lacks are null.
struct IlRegisterPart {
    il::Token* token = nullptr;
    il::Token* modifier = nullptr;
    il::Token* relative = nullptr;  // The index token, or the group of the index register.
    il::Token* immediate = nullptr;
    int value = 0;  // The immediate; else the register number, or 0 under an index register.

    il::RegisterType type() const { return il::TypeOf(*token); }
    il::Relative addressing() const { return il::RelativeOf(*token); }
    bool byRegister() const { return addressing() == il::Relative::Register; }
};

// A source has a second part when its first token announces a second dimension.
using IlSourceParts = std::array<IlRegisterPart, 2>;

// Answers the address after the group.
il::Token* IlParseRegisterGroup(il::Token* group, IlSourceParts* parts);
IlRegisterPart IlParseDestination(il::Token* group);

inline IlSourceParts IlParseSource(il::Token* group) {
    IlSourceParts parts;
    IlParseRegisterGroup(group, &parts);
    return parts;
}
inline IlRegisterPart IlLastDimension(il::Token* sourceGroup) {
    const IlSourceParts parts = IlParseSource(sourceGroup);
    return parts[1].token ? parts[1] : parts[0];
}

// The tokens between a destination's modifier and its relative-address tokens.
int IlDstExtraTokens(il::Token destination);
// The tokens that follow the register token of a destination's index register.
int IlDstIndexTokens(il::Token indexRegister);

inline bool IlHasModifier(const il::Token* group) {
    return group && il::reg::kHasModifier.test(*group);
}
inline il::Token IlDstModifier(const il::Token* group) {
    return IlHasModifier(group) ? group[1] : il::dst::kWriteAll;
}
inline il::Token IlSrcModifier(const il::Token* group) {
    return IlHasModifier(group) ? group[1] : il::src::kIdentity;
}

inline il::Write IlDstComponentMode(const il::Token* group, int component) {
    return static_cast<il::Write>(il::dst::Mode(component).get(IlDstModifier(group)));
}
bool IlDstWritesConstant(const il::Token* group);

// An il::Select, or -1 for a component that does not exist.
int IlSrcComponentSelect(const il::Token* group, int component);
inline il::Token IlSrcNegateBits(const il::Token* group) {
    return IlSrcModifier(group) & il::src::kNegateAll;
}
inline bool IlSourceHasNegate(const il::Token* group) { return IlSrcNegateBits(group) != 0; }
inline bool IlSourceChangesSign(const il::Token* group) {
    return IlSourceHasNegate(group) || il::src::kAbsolute.test(IlSrcModifier(group));
}

// Registers that live in memory.
bool IlIsMemoryRegister(il::RegisterType type);
// Registers that have to be loaded before an instruction can read them.
bool IlSourceIsSpecialRegister(const il::Token* group);

// How many registers follow the one that a matrix operand names; position 0 is the destination.
int IlOperandRegisterRepeat(il::Opcode opcode, int position);

// Whether an instruction carries two more sources that index its resource and its sampler.
bool IlHasExtraSourcePair(il::Token instruction);

// Makes the group name another register directly; only its modifier stays in force.
void IlRewriteRegister(il::Token* group, il::RegisterType type, int number, Compiler* compiler);

}  // namespace k17::sc
