// The opcode table while it is being built. Each aspect of the opcodes is filled in by the file
// that implements it.
#pragma once

#include <array>
#include <initializer_list>

#include "model/opcode_info.h"

namespace k17::sc {

// One opcode, or an inclusive run of them.
struct OpRange {
    constexpr OpRange(Op only) : first(only), last(only) {}
    constexpr OpRange(Op from, Op to) : first(from), last(to) {}

    Op first;
    Op last;
};

using OpList = std::initializer_list<OpRange>;

constexpr std::size_t OpCount(OpRange range) {
    return static_cast<std::size_t>(range.last) - static_cast<std::size_t>(range.first) + 1;
}

struct OpcodeTable {
    std::array<OpcodeInfo, kOpcodeCount> entries;  // The opcode of an unused entry stays Op::None.

    // What an opcode turns into on targets that ask for it.
    OpcodeInfo unaryLit;
    std::array<OpcodeInfo, OpCount({Op::PredSetE, Op::PredSetGe})> binaryPredicateSet;
    std::array<OpcodeInfo, OpCount({Op::FetchAluA, Op::FetchAluBS})> binaryFetchAlu;
    OpcodeInfo loadB;
    OpcodeInfo loadC;
    OpcodeInfo storeB;

    OpcodeInfo& operator[](Op opcode) { return entries[static_cast<int>(opcode)]; }

    template <typename Action>
    void ForEach(OpRange range, Action action) {
        for (int id = static_cast<int>(range.first); id <= static_cast<int>(range.last); ++id)
            action(entries[id]);
    }

    template <typename Hook>
    void Install(OpList opcodes, Hook OpcodeInfo::Hooks::*slot, std::type_identity_t<Hook> hook) {
        for (OpRange range : opcodes)
            ForEach(range, [&](OpcodeInfo& info) { info.hooks.*slot = hook; });
    }
};

const OpcodeTable& TheOpcodeTable();

void InstallInitialisers(OpcodeTable& table);
void InstallEvaluators(OpcodeTable& table);
void InstallSimplifiers(OpcodeTable& table);

}  // namespace k17::sc
