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

constexpr OptionSet kDefaultOptions{{0xEA, 0x5B, 0xBB, 0x7E, 0xFF, 0xFF, 0x63, 0xBC, 0xF2, 0xD7,
                                     0xDD, 0x7F, 0x02, 0xC4, 0xFD, 0xFF, 0x1F, 0x00, 0x00}};

constexpr OptionSet SetOf(std::initializer_list<Option> options) {
    OptionSet set;
    for (Option option : options) set.set(option);
    return set;
}

constexpr int kKeepMode = -1;

using Bit = InterfaceBit;

struct InterfaceEffect {
    Bit bit;
    OptionSet on;
    OptionSet off;
    int mode = kKeepMode;
};

constexpr InterfaceEffect On(Bit bit, Option option) { return {bit, SetOf({option}), {}}; }

constexpr InterfaceEffect Off(Bit bit, std::initializer_list<Option> options,
                              int mode = kKeepMode) {
    return {bit, {}, SetOf(options), mode};
}

constexpr InterfaceEffect Speculate(Bit bit, int mode) {
    return {bit, SetOf({SpeculationMode, Speculation}), {}, mode};
}

// In ascending order, so that the higher of two bits on one option wins.
constexpr InterfaceEffect kInterfaceEffects[] = {
    On(Bit::ClientHintC, ClientHintC),
    On(Bit::ClientHintD, ClientHintD),
    On(Bit::CubeArrays, CubeArrays),
    On(Bit::CubeGradients, CubeGradients),
    Off(Bit::NoPackExports, {PackExports}),
    Off(Bit::NoMergeInputDecls, {MergeInputDecls}),
    On(Bit::KeepInputLoads, KeepInputLoads),
    On(Bit::ClientHintE, ClientHintE),
    On(Bit::ClientHintF, ClientHintF),
    On(Bit::RetryColouring, RetryColouring),
    Off(Bit::NoSpeculation, {SpeculationMode, Speculation}, 0),
    Speculate(Bit::SpeculateInMode0, 0),
    Speculate(Bit::SpeculateInMode1, 1),
    Speculate(Bit::SpeculateInMode2, 2),
    Speculate(Bit::SpeculateInMode3, 3),
    Off(Bit::NoStaticLoops, {StaticLoops}),
    Off(Bit::NoAlgebraicRules, {AlgebraicRules}),
    Off(Bit::NoReassociation, {UnitDeferral, Reassociate}),
    Off(Bit::NoFolding, {SimplifyOperands, FoldMoves, FoldOutputShift, CombineRewrite, FoldClamp,
                         FoldMultiplyAdd, TreeHeightReduction, UnitDeferral}),
    On(Bit::OrderAllocations, OrderAllocations),
    On(Bit::ClientHintA, ClientHintA),
    On(Bit::ClientHintB, ClientHintB),
    On(Bit::LoopConstantsInSlots, LoopConstantsInSlots),
    On(Bit::ClientHintG, ClientHintG),
    On(Bit::ClientHintH, ClientHintH),
    On(Bit::ForceRegisterMode, ForceRegisterMode),
    On(Bit::ForbidRegisterMode, ForbidRegisterMode),
    Off(Bit::NoReorder, {Reorder}),
    Off(Bit::NoScheduleRegisters, {ScheduleRegisters}),
    On(Bit::NoCombineRewrite, NoCombineRewrite),
    Off(Bit::NoSelectRules, {SelectRules}),
    On(Bit::RebalanceBlocks, RebalanceBlocks),
    On(Bit::KeepChannelOrder, KeepChannelOrder),
    Off(Bit::NoInlining, {InlineSubroutines}),
    On(Bit::ClientHintI, ClientHintI),
    On(Bit::ClientHintJ, ClientHintJ),
    On(Bit::ClientHintK, ClientHintK),
    On(Bit::ClientHintL, ClientHintL),
    On(Bit::CubeArraySlice, CubeArraySlice),
    On(Bit::NoTargetFeature, NoTargetFeature),
    On(Bit::LateCombining, LateCombining),
    On(Bit::ThreadIdsByDivision, ThreadIdsByDivision),
    On(Bit::ThreadIdsFlat, ThreadIdsFlat),
    On(Bit::ClientHintM, ClientHintM),
    On(Bit::ClientHintN, ClientHintN),
    On(Bit::ClientHintO, ClientHintO),
    On(Bit::ClientHintP, ClientHintP),
    On(Bit::ClientHintQ, ClientHintQ),
    On(Bit::ReserveFirstWindow, ReserveFirstWindow),
};
static_assert(std::ranges::is_sorted(kInterfaceEffects, {}, &InterfaceEffect::bit) &&
              static_cast<int>(std::end(kInterfaceEffects)[-1].bit) < kInterfaceBitCount);

}  // namespace

void CompilerSetDefaults(Compiler* compiler) {
    compiler->options = kDefaultOptions;
    compiler->modeWords = kDefaultModeWords;
    compiler->limits = {};
}

void CompileOptions(Compiler* compiler, const RegisterSet<64>& interfaceBits) {
    for (const InterfaceEffect& effect : kInterfaceEffects) {
        if (!interfaceBits.test(static_cast<int>(effect.bit))) continue;
        for (std::size_t i = 0; i < effect.on.bytes.size(); ++i) {
            std::uint8_t& byte = compiler->options.bytes[i];
            byte = (byte | effect.on.bytes[i]) & ~effect.off.bytes[i];
        }
        if (effect.mode != kKeepMode) compiler->modeWords[kSpeculationModeWord] = effect.mode;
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
