// Declarations of inputs, outputs, samplers, constants and arrays, and the fetches and memory
// exports that are translated by hand.
#include <string_view>

#include "core/input_flags.h"
#include "core/temp_arrays.h"
#include "core/vreg_classes.h"
#include "frontend/code_maps.h"
#include "frontend/translator.h"
#include "model/target.h"

namespace k17::sc {
namespace {

using il::Opcode;
using il::RegisterType;
using il::Token;
namespace field = il::instruction;

constexpr unsigned kIlUsageCount = 25;
constexpr unsigned kTypesWithCodes = 29;
constexpr int kLastExportSlot = 4;
// Every component is used, with the default of its kind.
constexpr Token kAllComponentsDeclared = 0xff;

void Extend(RegisterRange& range, int first, int last) {
    range = {std::min(range.first, first), std::max(range.last, last)};
}

std::optional<Token> FirstHead(const Translator& t) {
    if (!field::kFirstHead.test(t.token())) return {};
    return t.reader->buffer[1];
}

int DeclUsageCode(const Translator& t) {
    const unsigned usage = field::kUsage.get(t.token());
    t.Require(usage < kIlUsageCount);
    return OpcodeTableB(static_cast<int>(usage));
}

int IlTypeCode(const Translator& t, RegisterType type) {
    t.Require(static_cast<unsigned>(type) < kTypesWithCodes);
    return OpcodeTableC(static_cast<int>(type));
}

IrInstruction* InputDeclaration(const Translator& t, Reg reg) {
    const auto* input = dynamic_cast<const VRegInput*>(Lookup(t.cfg, reg));
    t.Require(input && input->declInst);
    return input->declInst;
}

void NoteUsageDeclared(Cfg* cfg, int number) {
    Extend(cfg->declaredInterpolants, number, number);
    cfg->rangeKind = RegKind::PIVO;
}

// ---- Inputs and outputs ----

void DeclareInputRange(Translator& t) {
    Cfg* cfg = t.cfg;
    const Reg first = RegisterOf(cfg, t.source(0));
    const int end = IlRegisterNumber(t.source(1), t.compiler);
    const bool input = IsOneOf(first.kind, RegKind::IN, RegKind::V);
    if (!input && !IsOneOf(first.kind, RegKind::INTEX, RegKind::PIVO)) return;
    if (first.kind == RegKind::V && CfgUsesIndexedConsts(cfg)) return;
    if (end > cfg->classEnd[kTempClass]) CompilerAbort(t.compiler, Status::OutOfRegisters);

    RegisterRange made{first.number, end};
    if (input && cfg->stage != Stage::Pixel) {
        cfg->idxFlags.set(IndexFlag::RangeASet);
        Extend(cfg->rangeA, first.number, end);
    } else {
        cfg->idxFlags.set(IndexFlag::RangeCSet);
        cfg->rangeKind = first.kind;
        Extend(cfg->rangeC, first.number, end);
        made = cfg->rangeC;
    }
    if (cfg->stage != Stage::Vertex) return;
    for (int number = made.first; number < made.last; ++number) Lookup(cfg, {first.kind, number});
}

void DeclareDefaults(Translator& t) {
    for (int c = 0; c < kComponents; ++c) {
        SetComponentCode(t.cfg, il::TypeOf(*t.destination()), c,
                         field::ComponentMode(c).get(t.token()));
    }
}

void DeclarePixelInput(Translator& t) {
    if (t.cfg->stage != Stage::Pixel) return;
    const Token token = t.token();
    const int code = IlTypeCode(t, il::TypeOf(*t.destination()));
    const Reg reg = RegisterOf(t.cfg, t.destination());
    IrInstruction* input = InputDeclaration(t, reg);
    for (int c = 0; c < kComponents; ++c) {
        InstSetPackedByType(input, c, field::ComponentMode(c).get(token), code, reg.number);
    }
    Declaration& decl = input->classData.decl;
    if (field::kCentroid.test(token)) decl.inputFlags |= kInputCentroid;
    if (field::kInputBias.test(token)) decl.inputFlags |= kInputBiased;
    if (field::kInputInvert.test(token)) decl.inputFlags |= kInputInverted;
    if (field::kInputCentred.test(token)) decl.inputFlags |= kInputCentred;
    decl.kind = reg.kind;
    decl.index = reg.number;
}

void DeclareInputUsage(Translator& t) {
    namespace head = il::declaration;
    const int usage = DeclUsageCode(t);
    const Token settings = FirstHead(t).value_or(kAllComponentsDeclared);
    const Reg reg = RegisterOf(t.cfg, t.destination());
    NoteUsageDeclared(t.cfg, reg.number);

    IrInstruction* input = InputDeclaration(t, reg);
    if (!head::kNoCentroid.test(settings)) input->classData.decl.inputFlags |= kInputCentroid;
    if (head::kNoPerspective.test(settings))
        input->classData.decl.inputFlags |= kInputNoPerspective;
    if (head::kConstant.test(settings)) input->classData.decl.inputFlags |= kInputConstant;
    for (int c = 0; c < kComponents; ++c) {
        if (const unsigned mode = head::ComponentMode(c).get(settings)) {
            InstSetPackedByType(input, c, mode, usage, field::kUsageIndex.get(t.token()));
        }
    }
}

void DeclareOutputUsage(Translator& t) {
    const int usage = DeclUsageCode(t);
    const Token settings = FirstHead(t).value_or(kAllComponentsDeclared);
    const Reg reg = RegisterOf(t.cfg, t.destination());
    if (usage == kUsagePosition) t.cfg->regTable->epAliasNumber = reg.number;
    if (usage == kUsagePointSize) t.cfg->regTable->esAliasNumber = reg.number;
    NoteUsageDeclared(t.cfg, reg.number);

    IrInstruction* output = Lookup(t.cfg, reg)->DefInst();
    t.Require(output != nullptr);
    for (int c = 0; c < kComponents; ++c) {
        if (il::declaration::ComponentMode(c).test(settings)) {
            InstSetFieldByType(output, c, usage, field::kUsageIndex.get(t.token()));
        }
    }
}

// ---- Fetches ----

// The components that the settings, or else the destination's modifier, ask for take the element's
// components in order.
std::uint32_t FetchComponentCodes(const Translator& t, std::optional<Token> settings) {
    std::string_view unassigned = "xyzw";
    const auto assign = [&](auto wanted) {
        return Swizzle::From([&](int c) {
                   if (!wanted(c)) return SelectCodeFromChar('_');
                   t.Require(!unassigned.empty());
                   const char next = unassigned.front();
                   unassigned.remove_prefix(1);
                   return SelectCodeFromChar(next);
               })
            .word();
    };
    std::uint32_t codes = 0;
    if (settings)
        codes = assign([&](int c) { return il::declaration::ComponentMode(c).test(*settings); });
    if (settings && !IlHasModifier(t.destination())) return codes;
    return assign(
        [&](int c) { return IlDstComponentMode(t.destination(), c) == il::Write::Result; });
}

void EmitFetch(Translator& t, std::optional<Token> settings, Block* block, Token* index) {
    CheckDestination(t.cfg, t.destination());
    t.Require(il::RelativeOf(*t.destination()) == il::Relative::None &&
              !IlIsMemoryRegister(il::TypeOf(*t.destination())));
    t.compiler->target->TargetEmitFetch(t.cfg,
                                        {.element = static_cast<int>(field::kStream.get(t.token())),
                                         .destinationToken = *t.destination(),
                                         .componentCodes = FetchComponentCodes(t, settings),
                                         .block = block,
                                         .indexTokens = index});
}

void DeclareStreamInput(Translator& t) {
    const int number = IlRegisterNumber(t.destination(), t.compiler);
    Extend(t.cfg->declaredVertexInputs, number, number);
    EmitFetch(t, FirstHead(t), t.cfg->entryBlock, nullptr);
}

// ---- Samplers, constants and arrays ----

void DeclareSampler(Translator& t) {
    const Token token = t.token();
    SamplerInfo& sampler = SamplerOf(t.cfg, static_cast<int>(field::kSampler.get(token)));
    sampler.dimensionCode = static_cast<int>(field::kSamplerDimension.get(token));
    sampler.scale = field::kSamplerScaled.test(token);
    if (const unsigned type = field::kSamplerType.get(token))
        sampler.type = static_cast<Dimension>(type);
}

void DefineConstant(Translator& t) {
    const IlReader* reader = t.reader;
    const auto values =
        std::span(reader->buffer).subspan(reader->firstTrailing, reader->trailingCount);
    DefineConstantRegister(t.cfg, il::TypeOf(*t.destination()),
                           IlRegisterNumber(t.destination(), t.compiler), values, true);
}

// The size is the group's immediate.
void DeclareIndexedArray(Translator& t) {
    Cfg* cfg = t.cfg;
    const IlRegisterPart array = IlParseSource(t.source(0))[0];
    t.Require(array.immediate && array.value >= 0 && array.value <= INT16_MAX);
    int number = IlRegisterNumber(array.token, t.compiler);
    if (array.type() == RegisterType::ConstantBuffer) {
        number = AddIndexedReserveC(cfg, number);
        *PtrArrayAt(&cfg->il.constantArrays, number) = array.value;
    } else {
        TempReserve(cfg, number);
        *PtrArrayAt(cfg->arraySizes, number) = array.value;
    }
    if (!t.compiler->target->has(Capability::ExtendedOperands)) return;
    IrInstruction* declaration = Emitter(cfg, cfg->entryBlock)(
        Op::ConstantWindow, Reg(KindOf(cfg, array.type()), number), {});
    declaration->classData.auxWord = array.value;
    declaration->classData.array = {.number = number, .size = array.value};
}

void AppendMemoryWrite(Translator& t, IrInstruction* inst) {
    const Reg target(inst->dest());
    inst->flags0.set(InstFlag::Keep);
    inst->flags1.set(InstFlag1::MemoryExport);
    AppendTranslatedInst(t.cfg, inst, t.current);
    InstSetDeclaredDest(inst, t.cfg, target.kind, target.number);
}

}  // namespace

bool TranslateDeclaration(Translator& t) {
    switch (t.opcode()) {
    case Opcode::DeclareInputRange:
        DeclareInputRange(t);
        break;
    case Opcode::DeclareDefaults:
        DeclareDefaults(t);
        break;
    case Opcode::DeclarePixelInput:
    case Opcode::DeclarePixelPosition:
        DeclarePixelInput(t);
        break;
    case Opcode::DeclareInputUsage:
        DeclareInputUsage(t);
        break;
    case Opcode::DeclareOutputUsage:
        DeclareOutputUsage(t);
        break;
    case Opcode::DeclareSampler:
        DeclareSampler(t);
        break;
    case Opcode::DeclareStreamInput:
        DeclareStreamInput(t);
        break;
    case Opcode::DefineLiteral:
    case Opcode::DefineBool:
        DefineConstant(t);
        break;
    case Opcode::DeclareIndexedArray:
        DeclareIndexedArray(t);
        break;
    case Opcode::MainEndControl:
        t.cfg->il.mainEndControl = field::kControl.get(t.token());
        break;
    default:
        return false;
    }
    return true;
}

void TranslateFetch(Translator& t) {
    PrepareSource(t, t.source(0));
    // The fetch unit has neither negation nor absolute value.
    Token* index = t.source(0);
    if (IlSourceChangesSign(index)) MoveSourceToTemp(t.cfg, index, t.current);
    EmitFetch(t, {}, t.current, index);
}

// The address is the element number in y, on top of a description of the buffer from the driver.
void TranslateMemoryExport(Translator& t) {
    using enum DriverValue;
    constexpr Reg kAllocation(RegKind::M_RSC, 0), kAddress(RegKind::ADDR, 0);
    Cfg* cfg = t.cfg;
    PrepareSource(t, t.source(0));
    PrepareSource(t, t.source(1));
    const bool followsAnother = VRegFind(cfg->regTable, kAddress.kind, kAddress.number) != nullptr;
    t.emitter()(Op::AllocMemory, kAllocation, {});

    const Source buffer =
        DriverValues({ExportAddressX, ExportAddressY, ExportAddressZ, ExportAddressW},
                     field::kExportBuffer.get(t.token()));
    IrInstruction* address =
        BuildInst(cfg, Op::MulAdd, kAddress,
                  {SourceOf(cfg, t.source(0))[kX], Floats(0, 1, 0, 0), buffer, kAllocation});
    // The address of the export before orders this one after it, as the previous value of the
    // address register; where that export lies on another path, nothing reaches and the source is
    // dropped, as an export drops every previous value when it is encoded.
    if (followsAnother) {
        SetSource(cfg, address, address->srcCount + 1, kAddress);
        address->flags0.set(InstFlag::PreviousValue);
    }
    AppendMemoryWrite(t, address);

    const int slot = static_cast<int>(field::kExportSlot.get(t.token()));
    const Reg data(RegKind::MEM, slot <= kLastExportSlot ? slot : 0);
    AppendMemoryWrite(
        t, BuildInst(cfg, Op::Move, data, {SourceOf(cfg, t.source(1)), kAddress, kAllocation}));
}

}  // namespace k17::sc
