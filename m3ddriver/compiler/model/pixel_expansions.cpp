// The sequences that this GPU adds to a pixel program. The hardware delivers face, sprite
// coordinates and primitive type inside the window position: in its signs and in its z and w.
#include "model/sequence_builder.h"
#include "model/shader_key.h"
#include "model/target_hw.h"

namespace k17::sc {
namespace {

constexpr WriteMask kXy = MaskFromCompSet({1, 1, 0, 0});

// Declaration::inputFlags of the window position.
constexpr std::uint32_t kPositionDriverBias = 0x10;
constexpr std::uint32_t kPositionInvertY = 0x20;
constexpr std::uint32_t kPositionCentred = 0x40;

constexpr std::array<std::uint32_t, kComponents> kPositionBiasIds = {11, 12, 11, 12};
constexpr float kPositionBias = -4194304.0f;
constexpr float kStippleBias = 4194303.5f;
constexpr float kStippleScale = 1.0f / 32;

constexpr int kModeDeclared = 3;
constexpr int kSemanticGeneratedParameter = 10;

VReg* FindReadInput(Cfg* cfg, RegKind kind) {
    VReg* reg = VRegFind(cfg->regTable, kind, 0);
    return reg && !reg->uses.empty() ? reg : nullptr;
}

// Hands all reads of an input to a new temporary, which the caller fills.
VReg* ReplaceReads(Cfg* cfg, VReg* input) {
    VReg* temp = VRegNewTemp(cfg->regTable);
    while (!input->uses.empty()) {
        IrInstruction* reader = input->uses.pop();
        for (int i = 1; i <= reader->srcCount; ++i) {
            if (reader->operand(i).reg == input) RenameSource(reader, i, temp);
        }
    }
    return temp;
}

// The replacement must be filled before anything else in the entry block reads it.
SequenceBuilder AfterDeclarations(Cfg* cfg) { return {cfg, cfg->entryBlock->declMark->Next()}; }

VReg* GeneratedPosition(Cfg* cfg) {
    VReg* position = GetVReg(cfg->regTable, RegKind::WP, 0);
    InstSetPackedByType(position->FirstDef(), kX, kModeDeclared, kSemanticGeneratedParameter, 0);
    return position;
}

void ExpandWindowPosition(Cfg* cfg, VReg* position) {
    const std::uint32_t flags = position->FirstDef()->decl.inputFlags;
    VReg* result = ReplaceReads(cfg, position);
    const SequenceBuilder entry = AfterDeclarations(cfg);
    const Source bias = flags & kPositionDriverBias ? Source::References(kPositionBiasIds)
                                                    : Source::Splat(kPositionBias);
    entry.Emit(Op::Add, result, kXy, {Source(position).with(Modifier::Absolute), bias});
    if (!(flags & kPositionCentred))
        entry.Emit(Op::Add, result, kXy, {result, Source::Splat(0.5f)});
    if (flags & kPositionInvertY)
        entry.Emit(Op::Move, result, WriteMask::Only(kY), {Source(result).with(Modifier::Negate)});
}

// The reciprocal tells -0 from +0.
void EmitReciprocal(const SequenceBuilder& entry, VReg* result, WriteMask mask, VReg* position,
                    int component) {
    entry.Emit(Op::RecipClamp, result, mask, {{position, Swizzle::Splat(component)}});
}

void EmitSign(const SequenceBuilder& entry, VReg* value, WriteMask mask) {
    entry.Emit(Op::CndGe, value, mask, {value, Source::Splat(1.0f), Source::Splat(-1.0f)});
}

void ExpandFace(Cfg* cfg, VReg* face) {
    VReg* position = GeneratedPosition(cfg);
    VReg* result = ReplaceReads(cfg, face);
    const SequenceBuilder entry = AfterDeclarations(cfg);
    EmitReciprocal(entry, result, WriteMask::All(), position, kX);
    EmitSign(entry, result, WriteMask::Only(kX));
}

void ExpandPrimitiveCoord(Cfg* cfg, VReg* coord) {
    const Source magnitude =
        Source(GeneratedPosition(cfg), {kZ, kW, kZ, kW}).with(Modifier::Absolute);
    VReg* result = ReplaceReads(cfg, coord);
    AfterDeclarations(cfg).Emit(Op::Move, result, kXy, {magnitude});
}

void ExpandPrimitiveType(Cfg* cfg, VReg* type) {
    VReg* position = GeneratedPosition(cfg);
    VReg* result = ReplaceReads(cfg, type);
    const SequenceBuilder entry = AfterDeclarations(cfg);
    EmitReciprocal(entry, result, WriteMask::Only(kX), position, kY);
    EmitReciprocal(entry, result, WriteMask::Only(kY), position, kZ);
    EmitSign(entry, result, kXy);
}

Block* LastBlock(const Cfg* cfg) { return cfg->exitBlock->preds.back(); }

// Ends the program with an IF on the w of `tested`; returns its THEN block.
Block* AppendIf(Cfg* cfg, VReg* tested, CompareKind kind) {
    Compiler* compiler = cfg->compiler;
    IrInstruction* condition = InstCreate(Op::IfZeroTest, compiler);
    InstSetOperand(condition, 1, tested);
    condition->operand(1).select = Swizzle::Splat(kW);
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
void EmitMaskedKill(const SequenceBuilder& builder, VReg* coordinates) {
    VReg* texel = builder.Temp();
    IrInstruction* sample = builder.Emit(Op::Sample, texel, WriteMask::All(), {coordinates});
    sample->slotNumber = 0;
    sample->fetch.dimension = 1;
    builder.Emit(Op::KillES, builder.Register(RegKind::KN), WriteMask::All(),
                 {{texel, Swizzle::Splat(kW)}});
}

VReg* ColourValue(const Cfg* cfg) { return cfg->ecExport->operand(1).reg; }

void AddAlphaKill(Cfg* cfg) {
    EmitMaskedKill({cfg, AppendIf(cfg, ColourValue(cfg), CompareKind::Less)}, ColourValue(cfg));
}

// A 32 by 32 stipple pattern, looked up by window position.
void AddPixelKill(Cfg* cfg) {
    VReg* position = GeneratedPosition(cfg);
    const SequenceBuilder last(cfg, LastBlock(cfg));
    VReg* reciprocal =
        last.Compute(Op::RecipIeee, WriteMask::All(), {{position, Swizzle::Splat(kY)}}, true);
    VReg* stippled = last.Compute(Op::CndE, WriteMask::All(),
                                  {reciprocal, Source::Splat(0.0f), Source::Splat(1.0f)});

    const SequenceBuilder then(cfg, AppendIf(cfg, stippled, CompareKind::Greater));
    VReg* pixel =
        then.Compute(Op::Move, WriteMask::All(), {Source(position).with(Modifier::Absolute)});
    VReg* biased =
        then.Compute(Op::Add, WriteMask::All(), {pixel, Source::Floats(kStippleBias, 0, 0, 0)});
    EmitMaskedKill(then,
                   then.Compute(Op::Mul, WriteMask::All(), {biased, Source::Splat(kStippleScale)}));
}

// One export that takes both the colour and the fog factor replaces the export of each.
void AddFogBlend(Cfg* cfg, IrInstruction* fogExport) {
    Compiler* compiler = cfg->compiler;
    IrInstruction* colourExport = cfg->ecExport;
    IrInstruction* blend = InstCreate(Op::ExportFogBlend, compiler);
    blend->dest() = colourExport->dest();
    blend->decl = colourExport->decl;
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
