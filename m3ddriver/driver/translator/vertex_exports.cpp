// What a vertex program writes to memory: processed vertices, and the positions that the utility
// programs leave for the binning pass.
#include "translator/vertex_steps.h"

namespace k17::d3dm {
namespace {

using enum OperandKind;
using il::Relation;

// The register in which the GPU passes the vertex's place in the destination.
constexpr int32_t kExportRegister = 2;

void export_next(fft_vertex_program& program, fft_source value) {
    fft_emit_export(program, program.export_index++, value);
}

// Leaves 1 in `outside` for a position beyond a plane of the view volume, and otherwise 0.
void emit_clip_test(fft_vertex_program& program, const fft_operand& outside,
                    const fft_operand& position) {
    const auto mark_if = [&](fft_source coordinate, Relation relation, fft_source limit) {
        fft_emit_if(program, coordinate, relation, limit);
        fft_emit_mov(program, outside, constant(program, ConstantKind::One));
        fft_emit_endif(program);
    };
    const fft_source w = position["wwww"];
    fft_emit_mov(program, outside, outside["0000"]);
    mark_if(position["xxxx"], Relation::Less, -w);
    mark_if(position["xxxx"], Relation::Greater, w);
    mark_if(position["yyyy"], Relation::Less, -w);
    mark_if(position["yyyy"], Relation::Greater, w);
    mark_if(position["zzzz"], Relation::Less, -constant(program, ConstantKind::Zero)["wwww"]);
    mark_if(position["zzzz"], Relation::Greater, w);
}

}  // namespace

// With the clip test, a vertex outside the volume stays in clip space, and every vertex keeps its
// w. Without it, w becomes 1 / w.
void export_position(fft_vertex_program& program) {
    if (fft_reg_alloc_fixed(program.regmap, kExportRegister, program.op_export) !=
        fft_status::Success) {
        return fft_fail(program, fft_status::OutOfMemory);
    }
    program.export_index = 0;
    const fft_scratch position(program, FourLanes), inverse(program, FourLanes);
    emit_clip_position(program, position.whole());
    fft_emit_rcp(program, inverse.lanes("w"), position["wwww"]);

    const auto project = [&](fft_dest lanes, fft_source from) {
        fft_emit_mul(program, lanes, from, inverse["wwww"]);
        fft_emit_mad(program, lanes, position, constant(program, ConstantKind::ViewportScale),
                     constant(program, ConstantKind::ViewportOffset));
    };
    if (program.key.has(vs::kClipTest)) {
        const fft_scratch outside(program, FourLanes);
        emit_clip_test(program, outside, position);
        fft_emit_if(program, outside["zzzz"], Relation::Equal, outside["0000"]);
        project(position.lanes("xyz"), position);
        fft_emit_endif(program);
    } else {
        project(position, position["xyz1"]);
    }
    export_next(program, position);
}

void export_colors(fft_vertex_program& program) {
    if (program.key.exports(vs::kExportDiffuse)) export_next(program, diffuse_output(program));
    if (program.key.exports(vs::kExportSpecular)) export_next(program, specular_output(program));
}

void export_texcoords(fft_vertex_program& program, uint32_t set) {
    for (uint32_t lane = 0; lane < program.key.exported_lanes(set); ++lane) {
        const fft_scratch value(program, FourLanes);
        fft_emit_mov(
            program, value,
            interpolant(program.out_texcoord[set])[Selects(static_cast<il::Select>(lane))]);
        export_next(program, value);
    }
}

// Scales the projected position into the unit cube, and folds the sign of w into z.
void emit_utility_body(fft_vertex_program& program, fft_register position) {
    constexpr fft_register kBias = constant_register(kUtilityBiasRegister);
    constexpr fft_register kScale = constant_register(kUtilityScaleRegister);
    constexpr fft_register kPacking = constant_register(kUtilityPackingRegister);
    const bool divides =
        program.key.get<PositionSpace>(vs::kPositionSpace) != PositionSpace::Window;
    const fft_scratch copy(program, FourLanes), divisors(program, FourLanes),
        packed(program, FourLanes);

    fft_emit_mov(program, copy, position);
    fft_emit_mov(program, position_output(0), copy);
    if (divides) {
        fft_emit_mov(program, divisors.lanes("x"), kPacking["yyyy"]);
        fft_emit_rcp(program, divisors.lanes("y"), copy["wwww"]);
    }
    fft_emit_mul(program, packed, kScale, copy);
    const fft_dest clamped = packed.lanes("xyzw").saturated();
    if (divides) {
        fft_emit_mad(program, clamped, packed, divisors["yyyx"], kBias);
    } else {
        fft_emit_add(program, clamped, packed, kBias);
    }
    fft_emit_mad(program, packed.lanes("xyz"), packed["xyzw"].with(il::src::kIdentity),
                 kPacking["xxzx"], packed["xyww"]);
    fft_emit_export(program, 0, packed);
}

}  // namespace k17::d3dm
