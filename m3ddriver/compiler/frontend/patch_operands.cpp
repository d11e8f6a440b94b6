// The control points and patch constants of the hull and domain stages, which lie in local memory.
#include "core/block_graph.h"
#include "frontend/operands.h"
#include "model/target.h"

namespace k17::sc {
namespace {

// The thread's system values: its patch in y (hull) or z (domain), its factors' address in w.
constexpr Reg kThread(RegKind::SI, 0);

// One value of the layout that the driver describes in a constant buffer.
struct LayoutValue {
    Reg vector;
    int component;

    operator Source() const { return vector[component]; }
};

LayoutValue LoadLayoutValue(Emitter& emit, int (Target::*index)(Compiler*),
                            int (Target::*component)(Compiler*)) {
    Compiler* compiler = emit.cfg->compiler;
    Target* target = compiler->target;
    const int selected = (target->*component)(compiler);
    // A Target without these stages has no layout to describe.
    if (selected < kX || selected > kW) CompilerAbort(compiler, Status::BadProgram);
    const Reg buffer(RegKind::cb, target->TargetStageCbRegister(compiler));
    return {emit.Value(Op::ConstantBufferLoad, {buffer, Int((target->*index)(compiler))}),
            selected};
}

Reg Scalar(Emitter& emit, Op op, std::initializer_list<Source> sources) {
    return emit.Value(op, sources, WriteMask::Only(kX));
}

void Accumulate(Emitter& emit, Reg sum, const Source& addend) {
    emit(Op::IntAdd, sum.Only(kX), {sum[kX], addend});
}

Emitter AtProgramStart(Cfg* cfg) { return {cfg, BlockSucc(cfg->entryBlock, 0)}; }

int FactorsPerPatch(PatchDomain domain) {
    constexpr int kEdgeAndInsideFactors[] = {1 + 1, 3 + 1, 4 + 2};
    return kEdgeAndInsideFactors[static_cast<int>(domain)];
}

const PatchLayout& LayoutWithBases(Cfg* cfg) {
    if (!cfg->il.patch.stage4Base) {
        if (cfg->stage == Stage::Domain) EmitStage5ArrayBases(cfg);
        if (cfg->stage == Stage::Hull) EmitStage4ArrayBases(cfg);
    }
    return cfg->il.patch;
}

Reg LoadRegister(Emitter& emit, Reg address, Reg base) {
    // Other stages have no patch, and a hull program may have no output control points.
    if (!base) CompilerAbort(emit.cfg->compiler, Status::BadProgram);
    Accumulate(emit, address, base[kX]);
    const Reg result = NewTemp(emit.cfg);
    for (int c = 0; c < kComponents; ++c) {
        const Reg word = Scalar(emit, Op::IntAdd, {address[kX], Int(c * kComponentBytes)});
        emit(Op::LocalRead, result.Only(c), {word[kX]});
    }
    return result;
}

Reg ControlPointIndex(Emitter& emit, const IlRegisterPart& part) {
    if (!part.byRegister()) return Scalar(emit, Op::Move, {Int(part.value)});
    const Source index =
        RegisterOf(emit.cfg, part.relative)[IlSrcComponentSelect(part.relative, kX)];
    if (!part.immediate) return Scalar(emit, Op::Move, {index});
    return Scalar(emit, Op::IntAdd, {index, Int(part.value)});
}

Source ControlPointStride(Emitter& emit, bool output) {
    const Cfg* cfg = emit.cfg;
    if (output)
        return Scalar(emit, Op::Move, {Int(cfg->il.patch.stage4Stride * kRegisterBytes)})[kX];
    if (cfg->stage == Stage::Domain) {
        return LoadLayoutValue(emit, &Target::TargetCbIndexValueA, &Target::TargetCbIndexValueB);
    }
    return LoadLayoutValue(emit, &Target::TargetStage4ValueA, &Target::TargetStageSelectA);
}

}  // namespace

Reg LoadArrayElement(Emitter& emit, il::Token* group) {
    const Reg address = RegisterByteOffset(emit, IlParseSource(group)[0]);
    return LoadRegister(emit, address, LayoutWithBases(emit.cfg).stage4Base);
}

Reg LoadArrayElement2D(Emitter& emit, il::Token* group, bool outputControlPoints) {
    const IlSourceParts parts = IlParseSource(group);
    if (!parts[1].token) CompilerAbort(emit.cfg->compiler, Status::BadProgram);
    const Reg address = ControlPointIndex(emit, parts[0]);
    emit(Op::IntMulLow, address.Only(kX),
         {address[kX], ControlPointStride(emit, outputControlPoints)});
    Accumulate(emit, address, RegisterByteOffset(emit, parts[1])[kX]);
    const PatchLayout& patch = LayoutWithBases(emit.cfg);
    return LoadRegister(emit, address,
                        outputControlPoints ? patch.stage4ControlBase : patch.inputBase);
}

// Local memory holds the input control points of all patches, then their output control points,
// then their constants.
void EmitStage4ArrayBases(Cfg* cfg) {
    PatchLayout& patch = cfg->il.patch;
    Emitter emit = AtProgramStart(cfg);
    const Source patchId = kThread[kY];

    const Source inputStride =
        LoadLayoutValue(emit, &Target::TargetStage4ValueA, &Target::TargetStageSelectA);
    const Reg inputSize = Scalar(emit, Op::IntMulLow, {inputStride, Int(patch.inputControlPoints)});
    patch.inputBase = Scalar(emit, Op::IntMulLow, {patchId, inputSize[kX]});

    const Reg factors = Scalar(
        emit, Op::IntMulLow, {patchId, Int(kComponentBytes * FactorsPerPatch(patch.stage4Domain))});
    emit(Op::IntAdd, factors.Only(kX), {kThread[kW], factors[kX]});
    patch.stage4Counter = factors;

    const Source patchCount =
        LoadLayoutValue(emit, &Target::TargetStage4ValueB, &Target::TargetStage4SelectB);
    const Reg inputsEnd = Scalar(emit, Op::IntMulLow, {patchCount, inputSize[kX]});

    const Reg constantsSize = NewTemp(cfg);
    patch.sizeMove = emit(Op::Move, constantsSize.Only(kX), {Int(0)});
    const Reg constantsOffset = Scalar(emit, Op::IntMulLow, {patchId, constantsSize[kX]});

    if (patch.stage4Stride <= 0) {
        patch.stage4Base = Scalar(emit, Op::IntAdd, {inputsEnd[kX], constantsOffset[kX]});
        return;
    }
    const Source outputSize = Int(patch.stage4Stride * patch.outputControlPoints * kRegisterBytes);
    const Reg outputOffset = Scalar(emit, Op::IntMulLow, {patchId, outputSize});
    patch.stage4ControlBase = Scalar(emit, Op::IntAdd, {inputsEnd[kX], outputOffset[kX]});
    patch.stage4Base = Scalar(emit, Op::IntMulLow, {patchCount, outputSize});
    Accumulate(emit, constantsOffset, inputsEnd[kX]);
    Accumulate(emit, patch.stage4Base, constantsOffset[kX]);
}

void EmitStage5ArrayBases(Cfg* cfg) {
    Emitter emit = AtProgramStart(cfg);
    const auto baseOfPatch = [&](auto strideAt, auto strideIn, auto startAt, auto startIn) {
        const LayoutValue stride = LoadLayoutValue(emit, strideAt, strideIn);
        emit(Op::IntMulLow, stride.vector.Only(kX), {kThread[kZ], stride});
        const LayoutValue start = LoadLayoutValue(emit, startAt, startIn);
        emit(Op::IntAdd, start.vector.Only(kX), {start, stride.vector[kX]});
        return start.vector;
    };
    cfg->il.patch.inputBase = baseOfPatch(&Target::TargetStage5ValueA, &Target::TargetStage5ValueB,
                                          &Target::TargetStage5ValueC, &Target::TargetStage5ValueD);
    cfg->il.patch.stage4Base =
        baseOfPatch(&Target::TargetStage5ValueE, &Target::TargetStage5ValueF,
                    &Target::TargetStage5ValueG, &Target::TargetStage5ValueH);
}

}  // namespace k17::sc
