// The fog factor of a vertex. The fog constant holds A in y and B in z.
#include "translator/vertex_steps.h"

namespace k17::d3dm {
namespace {

using enum OperandKind;

bool by_range(const fft_vertex_program& program) {
    return program.key.get<FogDistance>(vs::kFogDistance) == FogDistance::Range;
}

void emit_distance_squared(fft_vertex_program& program, fft_dest result) {
    const fft_operand& position = program.op_eye_position;
    if (by_range(program)) return fft_emit_dp4(program, result, position["xyz0"], position["xyz0"]);
    fft_emit_mul(program, result, position["zzzz"], position["zzzz"]);
}

// The range is its square over its square's root.
void emit_distance(fft_vertex_program& program, fft_dest result) {
    if (!by_range(program)) return fft_emit_mov(program, result, program.op_eye_position["zzzz"]);
    const fft_scratch parts(program, ThreeLanes);
    emit_distance_squared(program, parts.lanes("x"));
    fft_emit_rsq(program, parts.lanes("y"), parts["xxxx"]);
    fft_emit_dp4(program, result, parts["x000"], parts["y000"]);
}

}  // namespace

void emit_vertex_fog(fft_vertex_program& program) {
    if (program.op_vertex_fog.computed()) return;
    fft_allocate(program, OneLane, program.op_vertex_fog);
    const fft_dest factor = interpolant(program.out_fog).lanes("x");
    const auto formula = program.key.get<FogMode>(vs::kFogFormula);
    if (formula == FogMode::None)
        return fft_emit_mov(program, factor, input_or_zero(program.in_specular, "wwww"));

    eye_position(program);
    const fft_register parameters = constant(program, ConstantKind::FogParameters);
    const fft_scratch distance(program, OneLane);
    (formula == FogMode::ExponentialSquared ? emit_distance_squared : emit_distance)(program,
                                                                                     distance);
    if (formula == FogMode::Linear) {
        using il::Select;
        fft_emit_dp4(program, factor, parameters["0yz0"],
                     distance[{Select::Zero, Select::One, distance.select[0], Select::Zero}]);
    } else {
        fft_emit_mul(program, distance, parameters["zzzz"], distance);
        fft_emit_exp(program, factor, distance);
    }
}

}  // namespace k17::d3dm
