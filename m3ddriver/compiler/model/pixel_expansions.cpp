// The sequences that this GPU adds to a pixel program. The hardware delivers face, sprite
// coordinates and primitive type inside the window position: in its signs and in its z and w.
#include "core/input_flags.h"
#include "model/shader_key.h"
#include "model/stage_expansions.h"
#include "model/target_hw.h"

namespace k17::sc {
namespace {

constexpr float kPositionBias = -4194304.0f;
constexpr float kStippleBias = 4194303.5f;
constexpr float kStippleScale = 1.0f / 32;

VReg* FindReadInput(Cfg* cfg, RegKind kind) {
    VReg* reg = VRegFind(cfg->regTable, kind, 0);
    return reg && !reg->uses.empty() ? reg : nullptr;
}

// Hands all reads of an input to a new temporary, which the caller fills.
Reg ReplaceReads(Cfg* cfg, VReg* input) {
    VReg* temp = VRegNewTemp(cfg->regTable);
    while (!input->uses.empty()) {
        IrInstruction* reader = input->uses.pop();
        for (int i = 1; i <= reader->srcCount; ++i) {
            if (reader->operand(i).reg == input) RenameSource(reader, i, temp);
        }
    }
    return Reg(temp);
}

Reg GeneratedPosition(Cfg* cfg) {
    VReg* position = GetVReg(cfg->regTable, RegKind::WP, 0);
    InstSetPackedByType(position->FirstDef(), kX, Semantic::kModeDeclared,
                        Semantic::kGeneratedParameter, 0);
    return Reg(position);
}

void ExpandWindowPosition(Cfg* cfg, VReg* position) {
    using enum DriverValue;
    const std::uint32_t flags = position->FirstDef()->classData.decl.inputFlags;
    const Source bias =
        flags & kInputBiased
            ? DriverValues({PositionBiasX, PositionBiasY, PositionBiasX, PositionBiasY}, 0)
            : Float(kPositionBias);
    const Reg result = ReplaceReads(cfg, position);
    Emitter emit(cfg, cfg->entryBlock);
    emit(Op::Add, result.Span(kX, kY), {Source(Reg(position)).Abs(), bias});
    if (!(flags & kInputCentred)) emit(Op::Add, result.Span(kX, kY), {result, Float(0.5f)});
    if (flags & kInputInverted) emit(Op::Move, result.Only(kY), {-result});
}

// The signs are taken from reciprocals, which tell -0 from +0.
void ExpandFace(Cfg* cfg, VReg* face) {
    const Reg result = ReplaceReads(cfg, face);
    Emitter emit(cfg, cfg->entryBlock);
    emit(Op::RecipClamp, result, {GeneratedPosition(cfg)[kX]});
    emit(Op::CndGe, result.Only(kX), {result, Float(1), Float(-1)});
}

void ExpandPrimitiveCoord(Cfg* cfg, VReg* coord) {
    const Reg result = ReplaceReads(cfg, coord);
    Emitter(cfg, cfg->entryBlock)(Op::Move, result.Span(kX, kY),
                                  {GeneratedPosition(cfg)[{kZ, kW, kZ, kW}].Abs()});
}

void ExpandPrimitiveType(Cfg* cfg, VReg* type) {
    const Reg position = GeneratedPosition(cfg);
    const Reg result = ReplaceReads(cfg, type);
    Emitter emit(cfg, cfg->entryBlock);
    emit(Op::RecipClamp, result.Only(kX), {position[kY]});
    emit(Op::RecipClamp, result.Only(kY), {position[kZ]});
    emit(Op::CndGe, result.Span(kX, kY), {result, Float(1), Float(-1)});
}

Block* LastBlock(const Cfg* cfg) { return cfg->exitBlock->preds.back(); }

// Ends the program with an IF on the w of `tested`; returns its THEN block.
Block* AppendIf(Cfg* cfg, Reg tested, CompareKind kind) {
    Compiler* compiler = cfg->compiler;
    IrInstruction* condition = BuildInst(cfg, Op::IfZeroTest, {}, {tested[kW]});
    condition->setCompareKind(kind);
    IfHeaderBlock* header = IfHeaderBlockCtor(condition, nullptr, nullptr, compiler);
    header->elseBlock = BlockNew(compiler);
    Block* after = BlockNew(compiler);
    CfgRegisterInst(cfg, condition);

    Block* last = LastBlock(cfg);
    Block* position = last;
    for (Block* block : std::initializer_list<Block*>{header, header->thenBlock, header->elseBlock,
                                                      header->footer, after}) {
        CfgInsertBlockAfter(cfg, std::exchange(position, block), block);
    }
    BlockRemoveEdge(last, cfg->exitBlock);
    BlockAddEdge(last, header);
    BlockAddEdge(header, header->elseBlock);
    BlockAddEdge(header->thenBlock, header->footer);
    BlockAddEdge(header->elseBlock, header->footer);
    BlockAddEdge(header->footer, after);
    BlockAddEdge(after, cfg->exitBlock);
    return header->thenBlock;
}

// Kills the pixel where the mask texture, bound to the first sampler, holds 0.
void EmitMaskedKill(Emitter emit, Reg coordinates) {
    const Reg texel = NewTemp(emit.cfg);
    IrInstruction* sample = emit(Op::Sample, texel, {coordinates});
    sample->classData.slotNumber = 0;
    sample->classData.fetch.dimension = FetchFields::kDimension2D;
    emit(Op::KillES, Reg(RegKind::KN, 0), {texel[kW]});
}

void AddAlphaKill(Cfg* cfg) {
    const Reg colour(cfg->ecExport->operand(1));
    EmitMaskedKill({cfg, AppendIf(cfg, colour, CompareKind::Less)}, colour);
}

// A 32 by 32 stipple pattern, looked up by window position.
void AddPixelKill(Cfg* cfg) {
    const Reg position = GeneratedPosition(cfg);
    const Reg reciprocal = NewTemp(cfg);
    Emitter last(cfg, LastBlock(cfg));
    last(Op::RecipIeee, reciprocal, {position[kY]})->clamp = true;
    const Reg stippled = last.Value(Op::CndE, {reciprocal, Float(0), Float(1)});

    Emitter then(cfg, AppendIf(cfg, stippled, CompareKind::Greater));
    const Reg pixel = then.Value(Op::Move, {Source(position).Abs()});
    const Reg biased = then.Value(Op::Add, {pixel, Floats(kStippleBias, 0, 0, 0)});
    EmitMaskedKill(then, then.Value(Op::Mul, {biased, Float(kStippleScale)}));
}

// One export that takes both the colour and the fog factor replaces the export of each.
void AddFogBlend(Cfg* cfg, IrInstruction* fogExport) {
    Compiler* compiler = cfg->compiler;
    IrInstruction* colourExport = cfg->ecExport;
    IrInstruction* blend = InstCreate(Op::ExportFogBlend, compiler);
    blend->dest() = colourExport->dest();
    blend->classData.decl = colourExport->classData.decl;
    InstCopyModifiers(blend, 1, colourExport, 1);
    InstCopyModifiers(blend, 2, fogExport, 1);
    InstSetDeclaredDest(blend, cfg, RegKind::EC, 0);
    blend->flags0.set(InstFlag::Keep);
    BlockAppendInst(cfg->exitBlock, blend);
    CfgRegisterInst(cfg, blend);

    InstRemove(colourExport, false, compiler);
    InstRemove(fogExport, false, compiler);
    cfg->ecExport = blend;
}

}  // namespace

void TargetHw::TargetStage1Expansions(Cfg* cfg, Compiler* owner) {
    if (VReg* position = FindReadInput(cfg, RegKind::WP); position && KeyFlagPixelPosition(owner))
        ExpandWindowPosition(cfg, position);
    if (VReg* face = FindReadInput(cfg, RegKind::FACE)) ExpandFace(cfg, face);
    if (VReg* coord = FindReadInput(cfg, RegKind::PRIMC)) ExpandPrimitiveCoord(cfg, coord);
    if (VReg* type = FindReadInput(cfg, RegKind::PRIMT)) ExpandPrimitiveType(cfg, type);

    if (KeyFlagAlphaKill(owner) && cfg->ecExport) AddAlphaKill(cfg);
    if (KeyFlagPixelKill(owner)) {
        pixelRegisterBump = true;
        AddPixelKill(cfg);
    }
    // The key's fog flag asks for the same blend, which has nothing to read without a fog output.
    if (TargetEpsFogInst() && cfg->ecExport) AddFogBlend(cfg, TargetEpsFogInst());
    if (KeyFlagPixelSkip(owner)) CfgDefaultRegister(cfg);
}

}  // namespace k17::sc
