// Makes IR instructions from the front end's short descriptions of them.
#include "frontend/ir_emitter.h"

#include <bit>

#include "frontend/code_maps.h"
#include "model/target.h"

namespace k17::sc {
namespace {

int& CounterOf(Compiler* compiler, RegKind kind) {
    switch (kind) {
    case RegKind::CLI:
        return compiler->cliCounter;
    case RegKind::VLI:
        return compiler->vliCounter;
    case RegKind::OLI:
        return compiler->oliCounter;
    case RegKind::TBI:
        return compiler->tbiCounter;
    case RegKind::TRI:
        return compiler->triCounter;
    default:
        return compiler->cbiCounter;
    }
}

// Scales x and y of a fetch's coordinates by what the driver supplies for its sampler.
void MaterialiseCoordinates(Cfg* cfg, IrInstruction* fetch, Block* block) {
    using enum DriverValue;
    Emitter emit(cfg, block);
    const Source coordinates = SourceOf(fetch->operand(1));
    const Source scale = DriverValues({TextureWidth, TextureHeight, TextureHeight, TextureHeight},
                                      fetch->classData.slotNumber);
    const Reg scaled = emit.Value(Op::Mul, {scale, coordinates});
    emit(Op::Move, scaled.Span(kZ, kW), {coordinates});
    InstOperandClear(fetch, 1);
    SetSource(cfg, fetch, 1, scaled);
}

}  // namespace

Source Literal(LiteralTag tag, const LiteralBits& bits) {
    return {.literal =
                LiteralValues{{{tag, bits[0]}, {tag, bits[1]}, {tag, bits[2]}, {tag, bits[3]}}}};
}

Source Floats(float x, float y, float z, float w) {
    return Literal(LiteralTag::Float, std::bit_cast<LiteralBits>(std::array{x, y, z, w}));
}

Source DriverValues(const std::array<DriverValue, kComponents>& ids, unsigned index) {
    LiteralBits bits;
    for (int c = 0; c < kComponents; ++c)
        bits[c] = index << kReferenceIndexShift | static_cast<unsigned>(ids[c]);
    return Literal(LiteralTag::Reference, bits);
}

Reg NewIndexRegister(Cfg* cfg, RegKind kind, int base) {
    const Reg reg(kind, ++CounterOf(cfg->compiler, kind));
    VRegSetIndexBase(Lookup(cfg, reg), base);
    return reg;
}

RegKind KindOf(Cfg* cfg, il::RegisterType type) {
    return CfgOutputSlot(cfg, static_cast<int>(type));
}

Reg RegisterOf(Cfg* cfg, const il::Token* group) {
    return {KindOf(cfg, il::TypeOf(*group)), IlRegisterNumber(group, cfg->compiler)};
}

Source SourceOf(Cfg* cfg, const il::Token* group) {
    return {.reg = RegisterOf(cfg, group), .group = group};
}

Source SourceOf(const IrOperand& operand) {
    return {Reg(operand), operand.select, operand.mods.has(Modifier::Negate),
            operand.mods.has(Modifier::Absolute)};
}

void RewriteToTemp(Cfg* cfg, il::Token* group, Reg temp) {
    IlRewriteRegister(group, il::RegisterType::Temp, temp.number, cfg->compiler);
}

void SetDestination(IrInstruction* inst, const Destination& destination) {
    IrOperand& operand = inst->dest();
    operand.reg = destination.reg.known;
    operand.kind = destination.reg.kind;
    operand.number = destination.reg.number;
    operand.mask = destination.mask;
}

void SetSource(Cfg* cfg, IrInstruction* inst, int index, const Source& source) {
    inst->srcCount = std::max(inst->srcCount, index);
    IrOperand& operand = inst->operand(index);
    if (source.negate) operand.mods.toggle(Modifier::Negate);
    if (source.absolute) operand.mods.set(Modifier::Absolute);
    if (source.literal) {
        operand.select = Swizzle::Identity();
        SetOperandImmediate(inst, cfg, index, *source.literal);
        operand.select = SwizzleCompose(operand.select, source.select);
        return;
    }
    operand.reg = source.reg.known;
    operand.kind = source.reg.kind;
    operand.number = source.reg.number;
    Swizzle select = source.select;
    TranslateSourceModifiers(&select, source.group, index, inst);
}

IrInstruction* BuildInst(Cfg* cfg, Op op, const Destination& destination,
                         std::initializer_list<Source> sources) {
    IrInstruction* inst = InstCreate(op, cfg->compiler);
    if (destination.reg) SetDestination(inst, destination);
    int index = 0;
    for (const Source& source : sources) SetSource(cfg, inst, ++index, source);
    return inst;
}

void AppendTranslatedInst(Cfg* cfg, IrInstruction* inst, Block* block) {
    if (block->IsBreak() || block->IsContinue()) return;
    const bool samples =
        InstIsClass20(inst) || inst->is(OpClass::TextureFetchMulti, OpClass::TextureFetch);
    if (samples && cfg->compiler->target->TargetNeedsIndexMaterialise(inst, block)) {
        MaterialiseCoordinates(cfg, inst, block);
    }
    // Making the register of a system value appends its definition, which has to come first.
    for (int i = 1; i <= inst->srcCount && block->IsEntry(); ++i) {
        IrOperand& source = inst->operand(i);
        if (!source.reg && source.kind != RegKind::SPRITE) source.reg = Lookup(cfg, Reg(source));
    }
    BlockAppendInst(block, inst);
    CfgRegisterInst(cfg, inst);
}

void AppendInstList(Cfg* cfg, InstList* list, Block* block) {
    for (IrInstruction* inst : *list) {
        ListUnlink(inst);
        AppendTranslatedInst(cfg, inst, block);
    }
}

Reg Emitter::Value(Op op, std::initializer_list<Source> sources, WriteMask mask) {
    const Reg result = NewTemp(cfg);
    (*this)(op, result.Masked(mask), sources);
    return result;
}

IrInstruction* Emitter::Add(IrInstruction* inst) {
    if (list_) {
        ListAppend(list_, inst);
    } else if (block_) {
        AppendTranslatedInst(cfg, inst, block_);
    } else {
        BlockInsertAfter(after_->block, after_, inst);
        CfgRegisterInst(cfg, inst);
        after_ = inst;
    }
    return inst;
}

IrInstruction* Emitter::SetIntegerIndex(Reg index, const Source& address) {
    IrInstruction* inst = (*this)(Op::SetIndex, index, {address});
    inst->classData.marks[kMarkIntegerAddress] = 1;
    return inst;
}

}  // namespace k17::sc
