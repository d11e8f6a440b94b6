// The default options, and what each of the client's option bits changes.
#include "core/options.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>

#include "core/compiler.h"
#include "model/target.h"

namespace k17::sc {
namespace {

using enum Option;
using Bit = InterfaceBit;

constexpr OptionSet kDefaultOptions{{0xEA, 0x5B, 0xBB, 0x7E, 0xFF, 0xFF, 0x63, 0xBC, 0xF2, 0xD7,
                                     0xDD, 0x7F, 0x02, 0xC4, 0xFD, 0xFF, 0x1F, 0x00, 0x00}};

constexpr OptionSet SetOf(std::initializer_list<Option> options) {
    OptionSet set;
    for (Option option : options) set.set(option);
    return set;
}

constexpr int kKeepMode = -1;

// A bit's number, or its name where it has one.
struct BitNumber {
    constexpr BitNumber(int number) : value(number) {}
    constexpr BitNumber(InterfaceBit bit) : value(static_cast<int>(bit)) {}

    int value;
};

struct InterfaceEffect {
    int bit;
    OptionSet on;
    OptionSet off;
    int mode = kKeepMode;
};

constexpr InterfaceEffect On(BitNumber bit, Option option) {
    return {bit.value, SetOf({option}), {}};
}

constexpr InterfaceEffect Off(BitNumber bit, std::initializer_list<Option> options,
                              int mode = kKeepMode) {
    return {bit.value, {}, SetOf(options), mode};
}

constexpr InterfaceEffect Speculate(int bit, int mode) {
    return {bit, SetOf({SpeculationMode, Speculation}), {}, mode};
}

// In ascending order, so that the higher of two bits on one option wins.
constexpr InterfaceEffect kInterfaceEffects[] = {
    On(5, ClientHintC),
    On(6, ClientHintD),
    On(7, CubeArrays),
    On(8, CubeGradients),
    Off(9, {PackExports}),
    Off(11, {MergeInputDecls}),
    On(12, KeepInputLoads),
    On(13, ClientHintE),
    On(14, ClientHintF),
    On(15, RetryColouring),
    Off(16, {SpeculationMode, Speculation}, 0),
    Speculate(17, 0),
    Speculate(18, 1),
    Speculate(19, 2),
    Speculate(20, 3),
    Off(22, {StaticLoops}),
    Off(Bit::NoAlgebraicRules, {AlgebraicRules}),
    Off(Bit::NoReassociation, {UnitDeferral, Reassociate}),
    Off(Bit::NoFolding, {SimplifyOperands, FoldMoves, FoldOutputShift, CombineRewrite, FoldClamp,
                         FoldMultiplyAdd, TreeHeightReduction, UnitDeferral}),
    On(28, OrderAllocations),
    On(29, ClientHintA),
    On(30, ClientHintB),
    On(Bit::LoopConstantsInSlots, LoopConstantsInSlots),
    On(32, ClientHintG),
    On(33, ClientHintH),
    On(Bit::ForceRegisterMode, ForceRegisterMode),
    On(Bit::ForbidRegisterMode, ForbidRegisterMode),
    Off(Bit::NoReorder, {Reorder}),
    Off(Bit::NoScheduleRegisters, {ScheduleRegisters}),
    On(38, NoCombineRewrite),
    Off(39, {SelectRules}),
    On(40, RebalanceBlocks),
    On(41, KeepChannelOrder),
    Off(Bit::NoInlining, {InlineSubroutines}),
    On(43, ClientHintI),
    On(44, ClientHintJ),
    On(45, ClientHintK),
    On(46, ClientHintL),
    On(47, CubeArraySlice),
    On(Bit::NoTargetFeature, NoTargetFeature),
    On(49, LateCombining),
    On(50, ThreadIdsByDivision),
    On(51, ThreadIdsFlat),
    On(52, ClientHintM),
    On(53, ClientHintN),
    On(54, ClientHintO),
    On(55, ClientHintP),
    On(56, ClientHintQ),
    On(57, ReserveFirstWindow),
};
static_assert(std::ranges::is_sorted(kInterfaceEffects, {}, &InterfaceEffect::bit) &&
              std::end(kInterfaceEffects)[-1].bit < kInterfaceBitCount);

}  // namespace

void CompilerSetDefaults(Compiler* compiler) {
    compiler->options = kDefaultOptions;
    compiler->modeWords = {1, 0};
    compiler->limits = {};
}

void CompileOptions(Compiler* compiler, const RegisterSet<64>& interfaceBits) {
    for (const InterfaceEffect& effect : kInterfaceEffects) {
        if (!interfaceBits.test(effect.bit)) continue;
        for (std::size_t i = 0; i < effect.on.bytes.size(); ++i) {
            std::uint8_t& byte = compiler->options.bytes[i];
            byte = (byte | effect.on.bytes[i]) & ~effect.off.bytes[i];
        }
        if (effect.mode != kKeepMode) compiler->modeWords[0] = effect.mode;
    }
}

bool CompilerOption(const Compiler* compiler, Option option) {
    return compiler->options.has(option) && compiler->target->TargetHasCap(option);
}

bool CompilerTargetFeature(Compiler* compiler) {
    return !CompilerOption(compiler, NoTargetFeature) && compiler->target->TargetFeature();
}

bool CompilerStageIs(const Compiler* compiler, int which, int value) {
    return (which == 0 || which == 1) && compiler->modeWords[which] == value;
}

}  // namespace k17::sc
