// Fixed sequences around texture and resource reads.
#include "core/inst_tests.h"
#include "frontend/code_maps.h"
#include "frontend/fixed_sequences.h"
#include "model/target.h"

namespace k17::sc {
namespace {

// A read's result map selects nothing for a masked channel.
constexpr std::uint8_t kMasked = kUnused;

// Resources above this are reached through the control-flow index.
constexpr int kLastDirectResource = 127;

// The negative faces follow the three positive ones: a face's number is its axis, plus kCubeAxes
// for the negative side.
constexpr int kCubeAxes = 3;
constexpr int kFacePositiveY = kY;
constexpr int kFaceNegativeZ = kCubeAxes + kZ;

Dimension DimensionOf(const Cfg* cfg, int resource) {
    const bool listed = cfg->extraTable && resource >= 0 && resource < cfg->extraTableSize;
    return listed ? cfg->extraTable[resource].dimension : Dimension::Unknown;
}

int CoordinateCount(Dimension dimension) {
    using enum Dimension;
    if (dimension == D3) return 3;
    return IsOneOf(dimension, D2, Cube, D2Msaa, D2Array, CubeArray) ? 2 : 1;
}

Reg QuerySize(Emitter& emit, Reg size, int resource, const Source& level) {
    IrInstruction* query = BuildInst(emit.cfg, Op::FetchH, size, {level});
    query->classData.slotNumber = resource;
    emit.Add(query);
    return size;
}

// `face` is the result of Op::Cube with z already inverted; `plane` and `halfAxis` are its x, y and
// half the magnitude of its z from before.
void ProjectGradients(Emitter& emit, Reg face, Reg plane, Reg halfAxis,
                      std::span<const Reg> gradients) {
    const auto scalar = [&](Op op, std::initializer_list<Source> sources) {
        return emit.Value(op, sources, WriteMask::Only(kX));
    };
    // The integer selects take their second source when the first is zero, or not negative.
    const Source mirrored = scalar(Op::IntSub, {face[kW], Int(kCubeAxes)})[kX];
    const Source axis = scalar(Op::IntCndGe, {mirrored, mirrored, face[kW]})[kX];
    const Source alongY = scalar(Op::IntSetE, {axis, Int(kY)})[kX];
    const Reg flipS = scalar(Op::IntSetE, {face[kW], Int(kFaceNegativeZ)});
    emit(Op::IntCndE, flipS.Only(kX), {face[kW], Int(-1), flipS[kX]});
    const Source flipT = scalar(Op::IntSetNe, {face[kW], Int(kFacePositiveY)})[kX];
    const Reg scale = NewTemp(emit.cfg);
    emit(Op::MulIeee, scale.Only(kX), {face[kZ], face[kZ]})->shift = 1;

    for (const Reg& d : gradients) {
        const Reg major = scalar(Op::IntCndE, {axis, d[kX], d[kZ]});
        emit(Op::IntCndE, major.Only(kX), {alongY, major[kX], d[kY]});
        emit(Op::IntCndGe, major.Only(kX), {mirrored, -major[kX], major[kX]});

        const Reg minor = scalar(Op::IntCndE, {axis, d[kZ], d[kX]});
        emit(Op::IntCndE, minor.Only(kX), {flipS[kX], minor[kX], -minor[kX]});
        emit(Op::IntCndE, minor.Only(kY), {alongY, d[kY], d[kZ]});
        emit(Op::IntCndE, minor.Only(kY), {flipT, minor[kY], -minor[kY]});

        emit(Op::MulIeee, minor.Span(kX, kY), {minor, halfAxis[kX]});
        emit(Op::MulAddIeee, minor.Span(kX, kY), {-plane, major[kX], minor});
        emit(Op::MulIeee, d.Span(kX, kY), {minor, scale[kX]});
    }
}

// A source of the sample as a temporary that may be overwritten. Even a plain temporary is copied,
// since the program may read it again.
Reg WorkingCopy(Emitter& emit, const IrInstruction* sample, int index) {
    return emit.Value(Op::Move, {SourceOf(sample->operand(index))});
}

// x := the squared length of the gradient in texels.
void SquareInTexels(Emitter& emit, Reg gradient, Reg size, int coordinates) {
    emit(Op::MulIeee, gradient, {gradient, size});
    emit(Op::MulIeee, gradient, {gradient, gradient});
    for (int c = kY; c < coordinates; ++c)
        emit(Op::Add, gradient.Only(kX), {gradient[kX], gradient[c]});
}

}  // namespace

void EmitCubeCoordinates(Cfg* cfg, il::Opcode opcode, Reg coordinates,
                         std::span<const Reg> gradients, Block* block) {
    Emitter emit(cfg, block);
    const bool withGradients = CompilerOption(cfg->compiler, Option::CubeGradients) &&
                               IsOneOf(opcode, il::Opcode::ResourceSampleGradients,
                                       il::Opcode::ResourceSampleCompareGradients);
    constexpr Swizzle kSwapped(kY, kX, kW, kW);
    const Reg face = emit.Value(
        Op::Cube, {coordinates[Swizzle(kZ, kZ, kX, kY)], coordinates[Swizzle(kY, kX, kZ, kZ)]});
    Reg plane, halfAxis;
    if (withGradients) {
        plane = NewTemp(cfg);
        halfAxis = NewTemp(cfg);
        emit(Op::Move, plane.Span(kX, kY), {face[kSwapped]});
        emit(Op::Move, halfAxis.Only(kX), {face[kZ].Abs()})->shift = -1;
    }
    // The sampler expects face coordinates in [1, 2].
    emit(Op::RecipIeee, face.Only(kZ), {face[kZ].Abs()});
    emit(Op::MulAdd, face.Span(kX, kY), {face, face[kZ], Float(1.5f)});
    emit(Op::Move, coordinates.Span(kX, kZ), {face[kSwapped]});
    if (withGradients) ProjectGradients(emit, face, plane, halfAxis, gradients);
}

void EmitTargetSequence(Reg destination, Reg source, int targetInstruction, Swizzle code,
                        Block* block, Cfg* cfg) {
    IrInstruction* read = Emitter(cfg, block)(Op::BufferLoad, destination, {source[kX]});
    read->classData.slotNumber = targetInstruction;
    read->resultSelect = code;
}

Reg EmitArraySliceClamp(Cfg* cfg, Reg coordinates, int value, int resource, Block* block) {
    Compiler* compiler = cfg->compiler;
    Target* target = compiler->target;
    Emitter emit(cfg, block);

    const Reg limits = emit.Value(Op::Move, {Int(value)}, WriteMask::Only(kX));
    EmitTargetSequence(limits, limits, target->TargetMacroSourceC(compiler),
                       {kX, kY, kZ, kSelectZero}, block, cfg);
    const Reg view = emit.Value(Op::Move, {Int(resource)}, WriteMask::Only(kX));
    int replaced = resource;
    EmitTargetSequence(view, view, target->TargetMacroSourceA(&replaced, compiler),
                       {kMasked, kY, kMasked, kMasked}, block, cfg);
    emit(Op::Add, coordinates.Only(kY), {coordinates[kY], limits[kX]});
    emit(Op::Add, coordinates.Only(kY), {coordinates[kY], -view[kY]});

    const Reg size = QuerySize(emit, view, resource, Float(0));
    emit(Op::IntToFloat, size.Only(kW), {size[kW]});
    emit(Op::Add, size.Only(kW), {size[kW], Float(-1)});
    emit(Op::Max, coordinates.Only(kX), {coordinates[kY], limits[kY]});
    emit(Op::Min, coordinates.Only(kX), {coordinates[kX], limits[kZ]});
    emit(Op::Min, coordinates.Only(kX), {coordinates[kX], size[kW]});
    return coordinates;
}

void EmitTargetIndexedRead(Reg destination, Reg source, bool targetMayReplace, int value,
                           Block* block, Cfg* cfg, Reg valueRegister) {
    Compiler* compiler = cfg->compiler;
    Emitter emit(cfg, block);
    int replaced = value;
    const int directory = compiler->target->TargetMacroSourceA(&replaced, compiler);
    if (targetMayReplace) value = replaced;

    // x is the table's length, z its start.
    const Reg table =
        emit.Value(Op::Move, {valueRegister ? valueRegister : Int(value)}, WriteMask::Only(kX));
    EmitTargetSequence(table, table, directory, {kX, kSelectZero, kZ, kSelectZero}, block, cfg);
    const Reg entry = emit.Value(Op::Move, {source}, WriteMask::Only(kX));
    emit(Op::UintSetGt, table.Only(kX), {table[kX], source[kX]});
    emit(Op::IntAdd, entry.Only(kX), {table[kZ], entry[kX]});
    emit(Op::TernaryE, entry.Only(kX), {table[kX], Float(0), entry[kX]});
    EmitTargetSequence(destination, entry, compiler->target->TargetMacroSourceB(compiler),
                       {kX, kY, kSelectZero, kSelectZero}, block, cfg);
}

IrInstruction* LowerGradientSample(Cfg* cfg, IrInstruction* sample) {
    Emitter emit(cfg, sample);
    const Reg coordinates = WorkingCopy(emit, sample, 1);
    const Reg across = WorkingCopy(emit, sample, 2);
    const Reg down = WorkingCopy(emit, sample, 3);

    const int resource = sample->classData.sampler->resource;
    const int count = CoordinateCount(DimensionOf(cfg, resource));
    const Reg size = QuerySize(emit, NewTemp(cfg), resource, Float(0));
    for (int c = 0; c < kComponents; ++c) emit(Op::IntToFloat, size.Only(c), {size[c]});
    if (count < 3) emit(Op::Move, size.Span(count, kW), {Float(0)});

    SquareInTexels(emit, across, size, count);
    SquareInTexels(emit, down, size, count);
    emit(Op::Max, across.Only(kX), {across[kX], down[kX]});
    // Halving the logarithm takes the square root.
    emit(Op::LogIeee, across.Only(kX), {across[kX]})->shift = -1;
    if (IsExplicitLodVariantOpcode(sample->info))
        emit(Op::Move, coordinates.Only(kW), {coordinates[kZ]});
    emit(Op::Move, coordinates.Only(kW), {across[kX]});

    IrInstruction* lowered =
        BuildInst(cfg, ExplicitLodOpcodeFor(sample->op()),
                  Reg(sample->dest()).Masked(sample->dest().mask), {coordinates});
    lowered->classData = sample->classData;
    lowered->resultSelect = sample->resultSelect;
    if (OpInfoIsTextureOp(sample->info)) {
        SetSource(cfg, lowered, 2, SourceOf(sample->operand(sample->srcCount)));
    }
    return emit.Add(lowered);
}

Reg EmitRangeCheckedResult(Cfg* cfg, Reg result, Reg index, int resource, Block* block) {
    Emitter emit(cfg, block);
    const Dimension dimension = DimensionOf(cfg, resource);
    const int slices = dimension == Dimension::D1Array ? kY : kZ;
    const Reg size = NewTemp(cfg);
    if (resource > kLastDirectResource) {
        IrInstruction* query =
            BuildInst(cfg, Op::ResourceQueryB, size, {Int(0), Reg(RegKind::CF_INDEX, 0)});
        query->classData.slotNumber = static_cast<int>(dimension);
        emit.Add(query);
    } else {
        QuerySize(emit, size, resource, Int(0));
    }
    // A resource that is no array reports no slices, and has one.
    emit(Op::IntCndE, size.Only(slices), {size[slices], Int(1), size[slices]});
    emit(Op::UintSetGe, size.Only(kX), {index[slices], size[slices]});
    emit(Op::IntCndE, result, {size[kX], result, Float(0)});
    return result;
}

}  // namespace k17::sc
