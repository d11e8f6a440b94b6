// Reduces the register of an IL source to one that an IR operand can name.
#include "core/vreg_classes.h"
#include "frontend/operands.h"
#include "model/target.h"

namespace k17::sc {
namespace {

using il::RegisterType;
using il::Token;

// Low-numbered constants of the oldest pixel programs are limited to [-1, 1].
constexpr int kSignedUnitConstants = 8;

struct AddressIndex {
    Source component;
    bool rounds;
};

AddressIndex AddressOf(Cfg* cfg, Token indexToken) {
    const Reg reg(RegKind::SA, il::index::kAddressRegister.get(indexToken));
    const auto* address = static_cast<const VRegTemp*>(Lookup(cfg, reg));
    return {reg[il::index::kComponent.get(indexToken)], address->tempFlag != 0};
}

void CheckConstantBase(Cfg* cfg, int base) {
    if (base < 0 || base >= cfg->compiler->target->floatConstantCount) {
        CompilerAbort(cfg->compiler, Status::FloatConstantLimit);
    }
}

// This GPU would read some other register in the place of one that is refused here.
void CheckSource(Cfg* cfg, il::Opcode opcode, RegisterType type) {
    using enum RegisterType;
    // The types from here on name registers that only translation may make.
    if (type >= IndexedConstantBuffer) CompilerAbort(cfg->compiler, Status::BadProgram);
    const bool steersFlow = IsOneOf(opcode, il::Opcode::IfBool, il::Opcode::Loop);
    if (IsOneOf(type, ImmediateBuffer, This) ||
        (IsOneOf(type, BoolConstant, IntConstant) && !steersFlow)) {
        RequireExtendedIl(cfg);
    }
}

// Answers the index register. A memory register keeps its token, since it still has to be loaded.
Reg IndexByLoop(Emitter& emit, const IlRegisterPart& part, const LoopStack& loops) {
    Cfg* cfg = emit.cfg;
    RegKind kind = RegKind::VLI;
    switch (part.type()) {
    case RegisterType::FloatConstant:
        CheckConstantBase(cfg, part.value);
        kind = RegKind::CLI;
        break;
    case RegisterType::VertexInput:
        cfg->idxFlags.set(IndexFlag::VertexInputs);
        break;
    case RegisterType::PixelInput:
    case RegisterType::Interpolant:
    case RegisterType::TexCoord:
        cfg->idxFlags.set(IndexFlag::Interpolants);
        cfg->rangeKind = KindOf(cfg, part.type());
        break;
    case RegisterType::IndexedTemp:
        cfg->idxFlags.set(IndexFlag::ScratchRegisters);
        kind = RegKind::TRI;
        break;
    default:
        CompilerAbort(cfg->compiler, Status::BadProgram);
    }

    const Reg index = NewIndexRegister(cfg, kind, part.value);
    ReadLoopCounter(emit, index, loops);
    if (kind != RegKind::TRI) {
        const auto type =
            kind == RegKind::CLI ? RegisterType::ConstantByLoop : RegisterType::InputByLoop;
        IlRewriteRegister(part.token, type, index.number, cfg->compiler);
    }
    return index;
}

void IndexByAddress(Emitter& emit, const IlRegisterPart& part) {
    Cfg* cfg = emit.cfg;
    if (part.type() != RegisterType::FloatConstant) {
        CompilerAbort(cfg->compiler, Status::UnsupportedIndexing);
    }
    if (!cfg->compiler->target->TargetConstantsDirect()) {
        LoadIndexedConstant(emit, part.token, part.relative);
        return;
    }
    const Reg base = RegisterOf(cfg, part.token);
    const Reg index = NewIndexRegister(cfg, RegKind::CBI, base.number);
    const AddressIndex address = AddressOf(cfg, *part.relative);
    emit(Op::SetIndex, index, {address.component, base})->classData.marks[kMarkRoundsAddress] =
        address.rounds;
    IlRewriteRegister(part.token, RegisterType::ConstantByAddress, index.number, cfg->compiler);
}

// A Target without constant buffers keeps their contents in its float constants.
void FlattenConstantBuffer(Cfg* cfg, il::Token* group) {
    const IlRegisterPart element = IlLastDimension(group);
    if (element.addressing() != il::Relative::None) {
        CompilerAbort(cfg->compiler, Status::UnsupportedIndexing);
    }
    CheckConstantBase(cfg, element.value);
    IlRewriteRegister(group, RegisterType::FloatConstant, element.value, cfg->compiler);
}

// Registers that cannot be operands: the loaded copy, or none for any other register.
Reg LoadSpecialRegister(Emitter& emit, Token* group, const LoopStack& loops, Reg loopIndex,
                        const FetchCorrection& correction) {
    const Cfg* cfg = emit.cfg;
    const bool byRegister = il::RelativeOf(*group) == il::Relative::Register;
    switch (il::TypeOf(*group)) {
    case RegisterType::InputControlPoint:
        return LoadArrayElement2D(emit, group, false);
    case RegisterType::OutputControlPoint:
        return LoadArrayElement2D(emit, group, true);
    case RegisterType::PatchConstant:
        return LoadArrayElement(emit, group);
    case RegisterType::Input:
        if (cfg->stage == Stage::Hull && cfg->il.patch.inputsAreArrays) {
            return LoadArrayElement2D(emit, group, false);
        }
        if (il::reg::kSecondDimension.test(*group)) {
            return TranslateFetchOperand(emit, group, correction);
        }
        return byRegister ? TranslateRelativeInputOperand(emit, group) : Reg();
    case RegisterType::ImmediateBuffer:
        return byRegister ? TranslateIndexedOperand(emit, group, loops, loopIndex) : Reg();
    default:
        if (IlSourceIsSpecialRegister(group)) {
            return TranslateIndexedOperand(emit, group, loops, loopIndex);
        }
        // Reading the base register instead would be wrong without a word of warning.
        if (byRegister) CompilerAbort(cfg->compiler, Status::UnsupportedIndexing);
        return {};
    }
}

Source ComputedConstantIndex(Emitter& emit, int base, Token indexToken) {
    const AddressIndex address = AddressOf(emit.cfg, indexToken);
    const Reg index = emit.Value(Op::Move, {address.component});
    emit(address.rounds ? Op::FloatToIntRound : Op::FloatToIntFloor, index, {index});
    if (base != 0) emit(Op::IntAdd, index, {index, Int(base)});
    return index;
}

void LoadFromConstantBuffer(Emitter& emit, Reg result, int number, const Token* indexToken) {
    Compiler* compiler = emit.cfg->compiler;
    const Source index =
        indexToken ? ComputedConstantIndex(emit, number, *indexToken) : Int(number);
    const int buffer = compiler->target->TargetConstantBufferRegister(compiler);
    if (buffer >= compiler->target->TargetConstantBufferLimit()) {
        CompilerAbort(compiler, Status::ResourceLimit);
    }
    emit(Op::ConstantBufferLoad, result, {Reg(RegKind::cb, buffer), index});

    if (!indexToken && number < kSignedUnitConstants &&
        CompilerOption(compiler, Option::ReserveFirstWindow) &&
        !CompilerOption(compiler, Option::StaticLoops)) {
        emit(Op::Min, result, {result, Float(1)});
        emit(Op::Max, result, {result, Float(-1)});
    }
}

int AddIndexedReserve(Cfg* cfg, int number, int (Target::*reserved)(Cfg*, int)) {
    Target* target = cfg->compiler->target;
    if (CfgUsesIndexedConsts(cfg)) number += (target->*reserved)(cfg, int(Stage::Geometry));
    if (CfgUsesIndexedTemps(cfg)) number += (target->*reserved)(cfg, int(Stage::Vertex));
    return number;
}

}  // namespace

void TranslateSourceOperand(Cfg* cfg, InstList* pending, Token instruction, Token* group,
                            const LoopStack& loops, const FetchCorrection& correction) {
    Compiler* compiler = cfg->compiler;
    Target* target = compiler->target;
    Emitter emit(cfg, pending);
    const IlRegisterPart part = IlParseSource(group)[0];
    CheckSource(cfg, il::OpcodeOf(instruction), part.type());

    const bool buffered =
        part.type() == RegisterType::FloatConstant && !target->TargetConstantsDirect();
    target->TargetNoteSourceRegister(static_cast<int>(part.type()), compiler);
    if (buffered) target->TargetNoteConstantBufferLoad();

    Reg loopIndex;
    if (part.addressing() != il::Relative::Index) {
        if (buffered) LoadIndexedConstant(emit, group, nullptr);
    } else if (il::index::kLoopCounter.test(*part.relative)) {
        loopIndex = IndexByLoop(emit, part, loops);
    } else {
        IndexByAddress(emit, part);
    }

    if (part.type() == RegisterType::ConstantBuffer && !target->has(Capability::ExtendedOperands)) {
        FlattenConstantBuffer(cfg, group);
    }
    if (const Reg loaded = LoadSpecialRegister(emit, group, loops, loopIndex, correction)) {
        const auto type =
            loaded.kind == RegKind::TBI ? RegisterType::TempByAddress : RegisterType::Temp;
        IlRewriteRegister(group, type, loaded.number, compiler);
    }
    if (IlHasModifier(group)) ExpandSourceModifiers(emit, instruction, group);
}

Reg LoadIndexedConstant(Emitter& emit, Token* group, const Token* indexToken) {
    Cfg* cfg = emit.cfg;
    const Reg result = NewTemp(cfg);
    const int number = IlRegisterNumber(group, cfg->compiler);
    if (const VReg* defined = indexToken ? nullptr : VRegFind(cfg->regTable, RegKind::C, number)) {
        for (int c = 0; c < kComponents; ++c) {
            const float value = defined->FirstDef()->classData.literal.components[c].asFloat();
            emit(Op::Move, result.Only(c), {Float(value)});
        }
    } else {
        LoadFromConstantBuffer(emit, result, number, indexToken);
    }
    IlRewriteRegister(group, static_cast<RegisterType>(OpcodeTableA(result.kind)), result.number,
                      cfg->compiler);
    return result;
}

void ReadLoopCounter(Emitter& emit, Reg index, const LoopStack& loops) {
    IrInstruction* read = BuildInst(emit.cfg, Op::LoopValue, index, {Reg(RegKind::LOOP, 0)});
    if (loops.empty()) {
        emit.Add(read);
        emit.cfg->flags.set(CfgFlag::LoopIndexOutsideLoop);
        return;
    }
    loops.back()->loopFlagB = true;
    AppendTranslatedInst(emit.cfg, read, loops.back());
}

int AddIndexedReserveA(Cfg* cfg, int number) {
    return AddIndexedReserve(cfg, number, &Target::TargetIndexedTempsA);
}
int AddIndexedReserveB(Cfg* cfg, int number) {
    return AddIndexedReserve(cfg, number, &Target::TargetIndexedTempsB);
}
int AddIndexedReserveC(Cfg* cfg, int number) {
    return AddIndexedReserve(cfg, number, &Target::TargetIndexedTempsC);
}

}  // namespace k17::sc
