// Questions about an instruction that its opcode answers, and small edits that depend on them.
#include "model/opcode_info.h"

#include "core/ir.h"
#include "model/opcode_properties.h"

namespace k17::sc {
namespace {

constexpr int kVariable = -1;

int SourceCountOfClass(const OpcodeInfo* info, const IrInstruction* inst) {
    using enum OpClass;
    switch (info->classId) {
    case None:
    case Allocation:
    case Return:
    case LoopValue:
    case LoopSetup:
    case TernaryByOperand:
    case Undefined:
    case Anchor:
    case ConstantLoad:
    case InputDecl:
    case InputLoad:
    case PredicateScratch:
    case MemoryDefinition:
    case ConstantWindow:
    case MoveVariant:
    case TempArrayDefinition:
        return kVariable;
    case Nullary:
    case BlockBegin:
    case BlockEnd:
        return 0;
    case VectorKill:
    case IfCompare:
    case Binary:
    case CombineBinary:
    case Store:
    case StoreB:
    case Load:
    case LoadC:
    case ResourceLoad:
    case ResourceAccessA:
    case ResourceStore:
    case ResourceAccessB:
    case LocalReadPair:
    case LocalStore:
    case LocalExchange:
        return 2;
    case Ternary:
    case TextureFetchMulti:
    case LocalStorePair:
    case LocalUpdateTernary:
    case LocalExchangeTernary:
        return 3;
    case DotPairs:
        return 8;
    case Phi:
    case Gather:
    case GatherBlock:
    case Synchronise:
    case WholeVector:
        return inst->srcCount;
    case ExportPrevious:
        return inst->srcCount - 1;
    case LoadB:
        return inst->srcCount == 1 ? 1 : 2;
    case TextureFetch:
        if (IsOneOf(info->opcode, Op::FetchPairA, Op::FetchPairB, Op::DoublyIndexedFetchL,
                    Op::DoublyIndexedFetchN))
            return 2;
        return info->opcode == Op::FetchInfoA ? 0 : 1;
    default:
        return 1;
    }
}

bool IsPlainLogarithm(const IrInstruction* inst, Compiler* compiler) {
    const bool logarithm =
        inst->is(Op::LogClamp) || (inst->is(Op::LogIeee) && !CompilerTargetFeature(compiler));
    return logarithm && !InstOperandNegated(inst, 1) && !inst->clamp;
}

}  // namespace

int OpInfoSourceCount(const OpcodeInfo* info, const IrInstruction* inst) {
    const int count = SourceCountOfClass(info, inst);
    if (info->opcode < Op::ResourceQueryA) return count;
    if (OpInfoIsTextureOp(info) ||
        IsOneOf(info->opcode, Op::ResourceQueryA, Op::ResourceQueryB, Op::BufferQuery))
        return count + 1;
    return OpInfoIsTextureOp2(info) ? count + 2 : count;
}

int InstFixedSourceCount(const IrInstruction* inst) {
    const int count = OpInfoSourceCount(inst->info, inst);
    return count < 0 ? inst->srcCount : count;
}

ChannelRule OpInfoChannelRule(const OpcodeInfo* info, const IrInstruction* inst, Cfg* cfg) {
    const ChannelRule rule = info->channelRule;
    if (!IsOneOf(rule, ChannelRule::Componentwise, ChannelRule::FetchAlu)) return rule;
    if (rule == ChannelRule::FetchAlu &&
        inst->is(OpClass::FetchAlu, OpClass::TextureFetchMulti, OpClass::TextureFetch)) {
        return ChannelRule::TextureFetch;
    }
    return TargetOpIsScalar(info->opcode, cfg->compiler) ? ChannelRule::Scalar
                                                         : ChannelRule::Componentwise;
}

bool OpInfoCanFold(Compiler* compiler, const IrInstruction* inst) {
    return TargetOpIsVector(inst->op(), compiler) && !TargetOpFlag7(inst->op(), compiler);
}

bool OpInfoIsScalar(Compiler* compiler, const IrInstruction* inst) {
    return TargetOpIsScalar(inst->op(), compiler);
}

void InstDropPreviousValue(IrInstruction* inst, bool unlink, Compiler* compiler) {
    InstAddUse(inst, inst->srcCount, nullptr, unlink, compiler);
    InstOperandClear(inst, inst->srcCount);
    --inst->srcCount;
    inst->flags0.clear(InstFlag::PreviousValue);
}

bool InstHasExtraSource(const IrInstruction* inst) {
    return inst->srcCount >
           InstFixedSourceCount(inst) + (inst->has(InstFlag::PreviousValue) ? 1 : 0);
}

bool InstWalkChain(IrInstruction** inst, int channel, Compiler* compiler) {
    for (IrInstruction* link = *inst; link && IsPlainLogarithm(link, compiler);
         link = link->previousValue()) {
        if (MaskSingleComponent(link->dest().mask) == channel) {
            *inst = link;
            return true;
        }
    }
    return false;
}

IrInstruction* InstDuplicateSplit(IrInstruction* inst, Compiler* compiler) {
    if (!inst->is(OpClass::CombineUnary, OpClass::CombineBinary)) return nullptr;
    IrInstruction* copy = InstNew(inst, compiler);
    copy->dest().number = copy->serial;
    BlockInsertAfter(inst->block, inst, copy);
    copy->useStamp = compiler->cfg->useBase + 1;
    for (int i = 1; i <= copy->srcCount; ++i) {
        if (IrInstruction* definer = copy->def(i)) InstCountUse(definer, compiler->cfg);
    }
    return copy;
}

}  // namespace k17::sc
