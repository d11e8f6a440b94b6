// The IL translation table: each IL opcode's operand shape and the way it becomes IR.
#pragma once

#include <array>
#include <cstdint>

#include "frontend/il_tokens.h"
#include "model/ir_opcodes.h"

namespace k17::sc {

enum class MacroWord : std::uint32_t;

enum class IlClass : std::uint32_t {
    Silent = 0,        // hand-written, and produces nothing
    Special = 1,       // hand-written: declarations, calls and markers
    Skipped = 2,       // dropped without a message
    Unsupported = 3,   // fails the compile
    ReaderOnly = 4,    // framed by the reader, which may act on it; it translates to nothing
    Direct = 5,        // one IR instruction
    Macro = 6,         // runs its macro program
    MacroForm = 7,     // the reader replaces it by the opcode that its control field names
    PerComponent = 8,  // one IR instruction for each written component
};

struct IlTranslationEntry {
    Op irOpcode = Op::None;
    std::uint32_t sources : 16 = 0;
    std::uint32_t destinations : 4 = 0;
    std::uint32_t trailing : 12 = 0;  // raw words after the last source
    IlClass translationClass = IlClass::Skipped;
    const MacroWord* program = nullptr;
};

using IlTranslationTable = std::array<IlTranslationEntry, il::kOpcodeCount>;

// This GPU's table, of which the Target keeps a copy.
extern const IlTranslationTable kIlTranslationTable;

inline const IlTranslationEntry& IlOpInfo(il::Opcode opcode, const IlTranslationTable& table) {
    return table[static_cast<unsigned>(opcode)];
}
inline int IlOpInfoLow16(il::Opcode opcode, const IlTranslationTable& table) {
    return IlOpInfo(opcode, table).sources;
}
inline int IlOpInfoBits16to19(il::Opcode opcode, const IlTranslationTable& table) {
    return IlOpInfo(opcode, table).destinations;
}
inline int IlOpInfoHigh12(il::Opcode opcode, const IlTranslationTable& table) {
    return IlOpInfo(opcode, table).trailing;
}
inline IlClass IlOpInfoWord2(il::Opcode opcode, const IlTranslationTable& table) {
    return IlOpInfo(opcode, table).translationClass;
}

}  // namespace k17::sc
