// Which rewrite rules each opcode runs, in which order, and under which options.
#include "core/ir.h"
#include "model/opcode_table.h"
#include "passes/passes.h"
#include "rewrite/rewrite.h"

namespace k17::sc {
namespace {

// Offers every written channel whose value is unknown to a rule, also after a success.
template <typename Rule>
SimplifyResult TryUnresolvedChannels(const ValueRecord* record, const ChannelValue* values,
                                     Rule rule) {
    SimplifyResult result = SimplifyResult::NotHandled;
    for (int c = 0; c < kComponents; ++c) {
        if (DestWritesComponent(record->inst, c) && values[c] == kUnresolvedChannel && rule(c))
            result = SimplifyResult::Handled;
    }
    return result;
}

SimplifyResult SimplifyAdd(ValueRecord* record, ChannelValue* values, Compiler* compiler) {
    const bool mayCancel = !CompilerTargetFeature(compiler);
    const bool mayShift = CompilerOption(compiler, Option::AddSelfToShift);
    if (mayCancel && (VnFoldAddNegatedSelf(record) || VnFoldSignedZero(record)))
        return SimplifyResult::Handled;
    if (mayShift && VnFoldAddSelfToShift(record)) return SimplifyResult::Handled;
    return TryUnresolvedChannels(record, values, [&](int c) {
        return (mayCancel &&
                (VnFoldAddNegatedSelfChannel(record, c) || VnFoldAddZeroChannel(record, c))) ||
               (mayShift && VnFoldAddSelfToShiftChannel(record, c));
    });
}

SimplifyResult SimplifyCompare(ValueRecord* record, ChannelValue* values, Compiler* compiler) {
    if (VnFoldCompareChannels(record) || VnFoldCompareSameSources(record))
        return SimplifyResult::Handled;
    return TryUnresolvedChannels(record, values, [&](int c) {
        return compiler->cfg->valueCount < compiler->limits.valueRecordLimit &&
               (VnFoldCompareKnownChannel(record, c) || VnFoldCompareSameSourcesChannel(record, c));
    });
}

SimplifyResult SimplifyFloatCompare(ValueRecord* record, ChannelValue* values, Compiler* compiler) {
    return CompilerTargetFeature(compiler) ? SimplifyResult::NotHandled
                                           : SimplifyCompare(record, values, compiler);
}

SimplifyResult SimplifyIntAdd(ValueRecord* record, ChannelValue*, Compiler* compiler) {
    if (VnFoldZeroEitherSource(record)) return SimplifyResult::Handled;
    const bool merged = CompilerOption(compiler, Option::IntegerRules) &&
                        VnForwardSourceChannels(record) && VnMergeChannelConstants(record);
    return merged ? SimplifyResult::Changed : SimplifyResult::NotHandled;
}

template <bool (*rule)(ValueRecord*), SimplifyResult onSuccess = SimplifyResult::Handled>
SimplifyResult SimplifyBy(ValueRecord* record, ChannelValue*, Compiler*) {
    return rule(record) ? onSuccess : SimplifyResult::NotHandled;
}

bool TracksUses(const Compiler* compiler) { return compiler->cfg->has(CfgFlag::UseLists); }

// Makes a source read `operand`, an operand of another instruction, through `outer`, and counts
// that use. The use of the former definer is the caller's to release.
void ReadThrough(IrInstruction* inst, int i, IrOperand operand, Swizzle outer, Compiler* compiler) {
    if (IrInstruction* former = inst->def(i); former && TracksUses(compiler) && former->uses)
        PtrArrayRemove(former->uses, inst);
    operand.select = SwizzleCompose(operand.select, outer);
    InstSetOperandFull(inst, i, operand, compiler);
    if (TracksUses(compiler) && operand.def->uses) operand.def->uses->push_back(inst);
    InstCountUse(operand.def, compiler->cfg);
}

bool UseCanonicalIndex(IrInstruction* inst, Compiler* compiler) {
    if (!CompilerOption(compiler, Option::CanonicalMemoryIndex)) return false;
    IrInstruction* canonical = VnCanonicalSource(inst, 2);
    if (canonical != inst->def(2)) InstAddUse(inst, 2, canonical, TracksUses(compiler), compiler);
    return false;
}

// The subtraction that defines everything that source 2 reads, or null.
IrInstruction* InnerSubtraction(const IrInstruction* inst) {
    IrInstruction* inner = inst->def(2);
    return inner && inner->is(Op::IntSub) && OperandReadsOnlyWritten(inst, 2) ? inner : nullptr;
}

bool FirstSourceIsZero(const IrInstruction* inst) { return OperandIsConstantEqual(inst, 1, 0.0f); }

unsigned FoldSubtraction(IrInstruction* user, int source, IrInstruction* inst, Compiler* compiler) {
    if (OpInfoSimplify204A(inst, compiler) || OpInfoSimplify204B(inst, compiler) ||
        OpInfoSimplify204C(inst, compiler)) {
        return kFoldAgain | kFoldChanged;
    }
    return RuleFoldIntoUse(user, source, inst, compiler);
}

bool ReadsIndexRegister(const IrInstruction* inst, int i) {
    const IrInstruction* definer = inst->def(i);
    return definer->is(OpClass::SetIndex) && !InstIsOutputC(definer);
}

bool CanFuse(const IrInstruction* condition, const IrInstruction* compare, const Cfg* cfg) {
    const CompareKind test = condition->compareKind();
    const bool matching =
        (test == CompareKind::IntNotEqual && InRange(compare->op(), Op::SetEMask, Op::SetNeMask)) ||
        (IsOneOf(test, CompareKind::Equal, CompareKind::NotEqual) &&
         InRange(compare->op(), Op::SetE, Op::SetNe));
    return matching && InstHasOneUse(compare, cfg) && !ReadsIndexRegister(compare, 1) &&
           !ReadsIndexRegister(compare, 2);
}

struct Comparison {
    CompareKind kind;
    bool swapped = false;
};

Comparison Inverse(Op compare) {
    switch (compare) {
    case Op::SetE:
        return {CompareKind::NotEqual};
    case Op::SetNe:
        return {CompareKind::Equal};
    case Op::SetGt:
        return {CompareKind::GreaterEqual, true};
    case Op::SetGe:
        return {CompareKind::Greater, true};
    default:
        return {CompareKind::None};
    }
}

// Turns a test of a comparison's result into a condition that compares.
bool FuseCondition(IrInstruction* condition, Compiler* compiler) {
    IrInstruction* compare = condition->def(1);
    if (!compare || !CanFuse(condition, compare, compiler->cfg)) return false;

    const Comparison fused = condition->compareKind() == CompareKind::Equal
                                 ? Inverse(compare->op())
                                 : Comparison{OpcodeCompareKind(compare)};
    const Swizzle tested = condition->operand(1).select;
    InstChangeOpcode(condition, Op::IfCompare);
    condition->setCompareKind(fused.kind);
    ReadThrough(condition, 1, compare->operand(fused.swapped ? 2 : 1), tested, compiler);
    ReadThrough(condition, 2, compare->operand(fused.swapped ? 1 : 2), tested, compiler);
    InstReleaseUse(compare, compiler);
    return true;
}

unsigned FoldByRewriting(IrInstruction*, int, IrInstruction* inst, Compiler* compiler) {
    return inst->info->RewriteInstruction(inst, compiler) ? kFoldAgain : 0;
}

unsigned FoldIntegerKill(IrInstruction* user, int source, IrInstruction* inst, Compiler* compiler) {
    return CompilerOption(compiler, Option::IntegerKillRewrite)
               ? FoldByRewriting(user, source, inst, compiler)
               : 0;
}

unsigned FoldZeroTest(IrInstruction* user, int source, IrInstruction* inst, Compiler* compiler) {
    const bool enabled = CompilerOption(compiler, Option::ConditionRewrite) &&
                         !CompilerOption(compiler, Option::NoConditionRewrite);
    return enabled ? FoldByRewriting(user, source, inst, compiler) : 0;
}

unsigned FoldLocalStore(IrInstruction*, int, IrInstruction* inst, Compiler* compiler) {
    if (CompilerOption(compiler, Option::PairLocalStores)) CombineMemPair(inst, compiler);
    return 0;
}

}  // namespace

bool OpInfoSimplify204A(IrInstruction* inst, Compiler* compiler) {
    IrInstruction* inner = InnerSubtraction(inst);
    if (!inner || !FirstSourceIsZero(inner) || !FirstSourceIsZero(inst)) return false;
    IrInstruction* zero = inst->def(1);
    ReadThrough(inst, 1, inner->operand(2), inst->operand(2).select, compiler);
    if (TracksUses(compiler) && inner->uses) PtrArrayRemove(inner->uses, inst);
    InstChangeOpcode(inst, Op::Move);
    InstReleaseUse(zero, compiler);
    InstReleaseUse(inner, compiler);
    return true;
}

bool OpInfoSimplify204B(IrInstruction* inst, Compiler* compiler) {
    IrInstruction* inner = InnerSubtraction(inst);
    if (!inner || !FirstSourceIsZero(inst)) return false;
    IrInstruction* zero = inst->def(1);
    const Swizzle outer = inst->operand(2).select;
    ReadThrough(inst, 1, inner->operand(2), outer, compiler);
    ReadThrough(inst, 2, inner->operand(1), outer, compiler);
    InstReleaseUse(zero, compiler);
    InstReleaseUse(inner, compiler);
    return true;
}

bool OpInfoSimplify204C(IrInstruction* inst, Compiler* compiler) {
    IrInstruction* inner = InnerSubtraction(inst);
    if (!inner || !FirstSourceIsZero(inner)) return false;
    InstChangeOpcode(inst, Op::IntAdd);
    ReadThrough(inst, 2, inner->operand(2), inst->operand(2).select, compiler);
    InstReleaseUse(inner, compiler);
    return true;
}

void InstallSimplifiers(OpcodeTable& table) {
    using enum Op;
    using Hooks = OpcodeInfo::Hooks;
    const OpList lodFetches = {SampleLod,          FetchC,        FetchF,
                               IndexedFetchD,      IndexedFetchH, DoublyIndexedFetchD,
                               DoublyIndexedFetchH};

    const auto simplify = &Hooks::simplifyChannels;
    table.Install({Add, AddS}, simplify, SimplifyAdd);
    table.Install({{SetE, SetNe}, {SetES, SetNeS}, {SetEMask, SetNeMask}}, simplify,
                  SimplifyFloatCompare);
    table.Install({{IntSetE, IntSetNe}}, simplify, SimplifyCompare);
    table.Install({IntAdd}, simplify, SimplifyIntAdd);
    table.Install({Or, Xor}, simplify, SimplifyBy<VnFoldZeroEitherSource>);
    table.Install({{ShiftRightArith, ShiftLeft}}, simplify, SimplifyBy<VnFoldZeroSecondSource>);
    table.Install(lodFetches, simplify, SimplifyBy<ValueFoldCheck, SimplifyResult::Changed>);
    table.Install({IntMulLow, UintMulLow, UintDivTernary, UintModTernary}, simplify,
                  SimplifyBy<VnFoldIntegerPowerOfTwo>);

    table.Install({Load, Store}, &Hooks::lateRewrite, UseCanonicalIndex);
    table.Install({Add, AddS, Mul, Trunc}, &Hooks::foldToConstant, VnFoldToConstant);

    const auto fold = &Hooks::foldIntoUse;
    table.Install({{Add, MulAdd},
                   Max,
                   Min,
                   {Dot3, Dot4},
                   {KillGt, SetNe},
                   AddS,
                   Exp,
                   {SetES, SetNeS},
                   IfCompare,
                   {Load, Store},
                   {MaxIeee, MinIeee},
                   {And, UintMin},
                   IntKillE,
                   TernaryF},
                  fold, RuleFoldIntoUse);
    table.Install(lodFetches, fold, RuleFoldIntoUse);
    table.Install({IntSub}, fold, FoldSubtraction);
    table.Install({IntKillNe}, fold, FoldIntegerKill);
    table.Install({IntSetE}, fold, FoldByRewriting);
    table.Install({IfZeroTest}, fold, FoldZeroTest);
    table.Install({LocalStore}, fold, FoldLocalStore);

    table.Install({IfZeroTest}, &Hooks::rewriteInstruction, FuseCondition);
    table.Install({And, IntSetE, IntKillNe}, &Hooks::rewriteInstruction, RuleRewriteInstruction);
}

}  // namespace k17::sc
