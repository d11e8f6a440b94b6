// Turns the instructions that the reader hands on into blocks of IR.
#include "frontend/translator.h"

#include "core/inst_tests.h"
#include "frontend/code_maps.h"
#include "model/opcode_info.h"
#include "model/target.h"
#include "passes/passes.h"

namespace k17::sc {
namespace {

using il::Opcode;
using il::Token;

constexpr unsigned kLabelBuckets = 32;

void PrepareDestination(Translator& t, Token* group) {
    if (il::TypeOf(*group) == il::RegisterType::Temp && t.reader->writtenTemps) {
        SparseSetInsert(t.reader->writtenTemps, il::reg::kNumber.get(*group));
    }
    TranslateDestination(t.cfg, &t.post, t.token(), group, t.loops, t.emitNumber);
}

// ---- Direct translation ----

void NarrowTo(Translator& t, IrInstruction* inst, int component) {
    inst->dest().mask = WriteMask::Only(component);
    if (!OpInfoIsScalar(t.compiler, inst)) return;
    for (int i = 1; i <= inst->srcCount; ++i) {
        Swizzle& select = inst->operand(i).select;
        select[ScalarReadPosition(i)] = select[component];
    }
}

// The components go into a temporary first, so that one cannot overwrite the source of the next.
void ExpandPerComponent(Translator& t, IrInstruction* inst) {
    WriteMask left = inst->dest().mask;
    if (left == WriteMask::None()) return;
    const Reg temp = NewTemp(t.cfg);
    ListPrepend(&t.post, BuildInst(t.cfg, Op::Move, Reg(inst->dest()).Masked(left), {temp}));
    SetDestination(inst, temp);

    while (MaskFromWriteMask(left).count() > 1) {
        const int component = MaskFirstWritten(left);
        left[component] = Write::Keep;
        IrInstruction* copy = TranslateAluOpcode(t.cfg, t.token());
        for (int i = 0; i <= inst->srcCount; ++i) InstCopyModifiers(copy, i, inst, i);
        copy->clamp = inst->clamp;
        NarrowTo(t, copy, component);
        AppendTranslatedInst(t.cfg, copy, t.current);
    }
    NarrowTo(t, inst, MaskFirstWritten(left));
}

void TranslateDirect(Translator& t, const IlTranslationEntry& entry) {
    IrInstruction* inst = TranslateAluOpcode(t.cfg, t.token());
    PrepareDestination(t, t.destination());
    SetDestination(inst, RegisterOf(t.cfg, t.destination()));
    TranslateDestMask(t.cfg, t.destination(), inst, WriteMask::All(), false);

    const bool perComponent = entry.translationClass == IlClass::PerComponent;
    const bool scalar = !perComponent && OpInfoIsScalar(t.compiler, inst);
    for (int i = 1; i <= static_cast<int>(entry.sources); ++i) {
        PrepareSource(t, t.source(i - 1));
        const Source source = SourceOf(t.cfg, t.source(i - 1));
        SetSource(t.cfg, inst, i, scalar ? source[i == 1 ? kW : kX] : source);
    }
    if (perComponent) ExpandPerComponent(t, inst);
    AppendMainInst(t, inst);
}

// ---- Macros ----

int ComponentsComputed(Opcode opcode) {
    using enum Opcode;
    if (IsOneOf(opcode, SinCos, SinCos3, Matrix3x2)) return 2;
    return IsOneOf(opcode, Cross, Matrix4x3, Matrix3x3) ? 3 : kComponents;
}

// Some macros leave part of their destination as it is. That has to hold too when a modifier sends
// the result through a temporary.
void PrepareMacroDestination(Translator& t, Token* group) {
    for (int c = ComponentsComputed(t.opcode()); c < kComponents && IlHasModifier(group); ++c) {
        if (IlDstComponentMode(group, c) == il::Write::Result) il::dst::Mode(c).clear(group[1]);
    }
    // An indexed output cannot be read back.
    if (t.opcode() == Opcode::MoveIfNonZero && il::RelativeOf(*group) != il::Relative::None) {
        CompilerAbort(t.compiler, Status::UnsupportedIndexing);
    }
    const Reg real = t.namedDestination = RegisterOf(t.cfg, group);
    PrepareDestination(t, group);
    const Reg written = RegisterOf(t.cfg, group);
    if (t.opcode() == Opcode::MoveIfNonZero && written.number != real.number) {
        t.emitter()(Op::Move, written, {real});
    }
}

// A gradient writes half of its destination before it reads the other half of its source.
void SeparateGradientSource(Translator& t) {
    if (!IsOneOf(t.opcode(), Opcode::GradientX, Opcode::GradientY)) return;
    const Reg source = RegisterOf(t.cfg, t.source(0));
    const Reg destination = RegisterOf(t.cfg, t.destination());
    if (source.kind == destination.kind && source.number == destination.number) {
        MoveSourceToTemp(t.cfg, t.source(0), t.current);
    }
}

void TranslateMacro(Translator& t, const IlTranslationEntry& entry) {
    for (Token* group : t.reader->destinations) {
        if (group) PrepareMacroDestination(t, group);
    }
    for (unsigned i = 0; i < entry.sources; ++i) {
        for (const auto& row : t.reader->sources) {
            if (row[i]) PrepareSource(t, row[i]);
        }
    }
    SeparateGradientSource(t);
    RunMacroProgram(t, entry.program);
}

// ---- The driver ----

void TranslateStatement(Translator& t, const IlTranslationEntry& entry) {
    switch (t.opcode()) {
    case Opcode::Fetch:
        return TranslateFetch(t);
    case Opcode::MemoryExport:
        return TranslateMemoryExport(t);
    case Opcode::Call:
        return TranslateCall(t);
    case Opcode::Label:
        return TranslateLabel(t);
    case Opcode::EndSubroutine:
        return TranslateEndSubroutine(t);
    case Opcode::EndMain:
        return TranslateEndMain(t);
    case Opcode::Return:
    case Opcode::SwitchBreak:
        return TranslateReturnMarker(t);
    case Opcode::Emit:
        return TranslateEmit(t, entry.irOpcode);
    default:
        return;
    }
}

void TranslateInstruction(Translator& t) {
    const IlTranslationEntry& entry = IlOpInfo(t.opcode(), t.compiler->target->ilTranslation);
    if (entry.translationClass == IlClass::Unsupported) {
        CompilerAbort(t.compiler, Status::UnsupportedOpcode);
    }
    // A declaration holds wherever it stands.
    if (entry.translationClass == IlClass::Special && TranslateDeclaration(t)) return;
    if (SkipUnreachable(t)) return;

    switch (entry.translationClass) {
    case IlClass::Silent:
    case IlClass::Special:
        TranslateStatement(t, entry);
        break;
    case IlClass::Direct:
    case IlClass::PerComponent:
        TranslateDirect(t, entry);
        break;
    case IlClass::Macro:
        TranslateMacro(t, entry);
        break;
    default:
        break;
    }
    AppendInstList(t.cfg, &t.post, t.current);
}

void TranslateInstructions(Translator& t) {
    Cfg* cfg = t.cfg;
    while (IlReadInstruction(t.reader)) {
        if (IlIsState3(t.reader)) {
            JoinChainedPrograms(t);
            t.compiler->target->TargetIlBeginHook(t.reader, t.compiler);
            continue;
        }
        cfg->il.projectedSampling = false;
        if (t.opcode() == Opcode::Reflect) cfg->flags.set(CfgFlag::HasReflect);
        if (t.opcode() == Opcode::Emit &&
            cfg->flags.hasAny(CfgFlag::StopAtEmit, CfgFlag::StopAtEmitMerged)) {
            return;
        }
        TranslateInstruction(t);
    }
}

// The threads of a patch wait for each other's results before they end.
void FinishHullProgram(Cfg* cfg) {
    const PatchLayout& patch = cfg->il.patch;
    if (IrInstruction* move = patch.sizeMove) {
        VRegRemoveUse(move->operand(1).reg, move);
        SetSource(cfg, move, 1, Int(patch.patchConstants * kRegisterBytes));
        VRegAddUser(move->operand(1).reg, 1, move);
    }
    Emitter atExit(cfg, cfg->exitBlock);
    atExit(Op::Synchronise, Reg(RegKind::F_T, 0), {Reg(RegKind::LDS, 0)})->classData.slotNumber = 1;
}

void ResetDeclarations(Cfg* cfg) {
    cfg->idxFlags = {};
    cfg->declaredInterpolants = {};
    cfg->declaredVertexInputs = {};
    cfg->constBias = -1;
    cfg->returnInsts.clear();
}

}  // namespace

Translator::Translator(Cfg* program, IlReader* input)
    : cfg(program), compiler(program->compiler), reader(input) {
    IlPtrArrayInit(&loops, compiler->passArena());
    IlPtrArrayInit(&ifs, compiler->passArena());
    HashMapCtor(&labels, compiler->passArena(), IlMapCompare, IlMapHash, kLabelBuckets);
}

Op IeeeVariant(Op op) {
    switch (op) {
    case Op::Mul:
        return Op::MulIeee;
    case Op::MulAdd:
        return Op::MulAddIeee;
    case Op::Max:
        return Op::MaxIeee;
    case Op::Min:
        return Op::MinIeee;
    case Op::Dot3:
        return Op::Dot3Ieee;
    case Op::Dot4:
        return Op::Dot4Ieee;
    default:
        return op;
    }
}

IrInstruction* TranslateAluOpcode(Cfg* cfg, Token instruction) {
    Compiler* compiler = cfg->compiler;
    const Opcode opcode = il::OpcodeOf(instruction);
    Op op = IlOpInfo(opcode, compiler->target->ilTranslation).irOpcode;
    if (il::instruction::kIeee.test(instruction) && CompilerTargetFeature(compiler))
        op = IeeeVariant(op);

    IrInstruction* inst = InstCreate(op, compiler);
    // A gradient that the fetch unit computes keeps in its auxiliary word whether it is fine.
    constexpr int kFineGradient = 1;
    if (IsOneOf(opcode, Opcode::GradientX, Opcode::GradientY) &&
        il::instruction::kFineGradient.test(instruction) && InstIsClass20(inst) &&
        (inst->info->infoFlags & kInfoSchedulingBarrier)) {
        inst->classData.auxWord = kFineGradient;
    }
    return inst;
}

void PrepareSource(Translator& t, Token* group) {
    TranslateSourceOperand(t.cfg, &t.pre, t.token(), group, t.loops, t.fetchCorrection);
    AppendInstList(t.cfg, &t.pre, t.current);
}

void AppendMainInst(Translator& t, IrInstruction* inst) {
    if (inst->dest().mask == WriteMask::None() && !inst->has(InstFlag::Keep)) {
        inst->flags0.clear(InstFlag::Live);
        return;
    }
    AppendTranslatedInst(t.cfg, inst, t.current);
}

void TranslateIl(Cfg* cfg, IlReader* reader) {
    Translator t(cfg, reader);
    ResetDeclarations(cfg);
    BeginProgramBody(t);
    IlPrefillConstants(cfg, reader);

    TranslateInstructions(t);

    if (cfg->stage == Stage::Hull) FinishHullProgram(cfg);
    DefineClientConstants(cfg);
    EndProgramBody(t);
    cfg->flags.set(CfgFlag::Translated);
    if (cfg->has(CfgFlag::EmitEndsBlock)) t.compiler->target->TargetTranslationEndHook(t.compiler);
    SplitCriticalEdges(cfg, cfg->entryBlock, cfg->exitBlock);
    IlPtrArrayRelease(&t.ifs);
    IlPtrArrayRelease(&t.loops);
}

}  // namespace k17::sc
