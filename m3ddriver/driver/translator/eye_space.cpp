// The eye-space values that fog, lighting and coordinate generation share.
#include "translator/vertex_steps.h"

namespace k17::d3dm {
namespace {

using enum OperandKind;

void emit_normalized(fft_vertex_program& program, const fft_operand& result, fft_source vector) {
    const fft_scratch scale(program, OneLane);
    fft_emit_dp4(program, scale, vector, vector);
    fft_emit_rsq(program, scale, scale);
    fft_emit_mul(program, result.lanes("xyz"), scale, vector);
}

const fft_operand& eye_distance_squared(fft_vertex_program& program) {
    fft_operand& result = program.op_eye_dist2;
    if (result.computed()) return result;
    const fft_source position = eye_position(program)["xyz0"];
    fft_emit_dp4(program, fft_allocate(program, OneLane, result), position, position);
    return result;
}

const fft_operand& eye_inverse_distance(fft_vertex_program& program) {
    fft_operand& result = program.op_eye_rdist;
    if (result.computed()) return result;
    const fft_operand& squared = eye_distance_squared(program);
    fft_emit_rsq(program, fft_allocate(program, ThreeLanes, result), squared);
    return result;
}

// direction - 2 cosine normal
void fft_emit_reflect(fft_vertex_program& program, const fft_operand& result, fft_source direction,
                      fft_source normal, const fft_operand& cosine) {
    const fft_scratch doubled(program, FourLanes);
    fft_emit_add(program, doubled, cosine.whole(), cosine.whole());
    fft_emit_mad(program, result.lanes("xyz"), doubled[cosine.select], -normal, direction);
}

}  // namespace

const fft_operand& eye_position(fft_vertex_program& program) {
    fft_operand& result = program.op_eye_position;
    if (result.computed()) return result;
    emit_transform(program, fft_allocate(program, FourLanes, result).whole(),
                   constant(program, ConstantKind::EyeTransform),
                   vertex_input(program.in_position));
    return result;
}

const fft_operand& eye_normal(fft_vertex_program& program) {
    fft_operand& result = program.op_eye_normal;
    if (result.computed()) return result;
    fft_allocate(program, ThreeLanes, result);
    const int32_t first_row = program.register_of({ConstantKind::NormalTransform});
    for (int row = 0; row < 3; ++row) {
        fft_emit_dp4(program, result.lanes(Lanes::only(row)),
                     constant_register(first_row + row)["xyz0"],
                     input_or_zero(program.in_normal, "xyz0"));
    }
    return result;
}

// The eye-space normal is normalised in place, so coordinate generation sees the unit one too.
const fft_operand& unit_normal(fft_vertex_program& program) {
    fft_operand& result = program.op_unit_normal;
    if (result.computed()) return result;
    if (program.key.has(vs::kNeedsEyeNormal)) {
        result = eye_normal(program);
        emit_normalized(program, result, result["xyz0"]);
        return result;
    }
    fft_allocate(program, ThreeLanes, result);
    if (program.in_normal == kAbsent) {
        fft_emit_mov(program, result.whole(), result["0000"]);
    } else {
        emit_normalized(program, result, vertex_input(program.in_normal)["xyz0"]);
    }
    return result;
}

const fft_operand& eye_direction(fft_vertex_program& program) {
    fft_operand& result = program.op_eye_dir;
    if (result.computed()) return result;
    const fft_operand& inverse_distance = eye_inverse_distance(program);
    fft_emit_mul(program, fft_allocate(program, ThreeLanes, result), inverse_distance,
                 program.op_eye_position["xyz0"]);
    return result;
}

const fft_operand& reflection(fft_vertex_program& program) {
    fft_operand& result = program.op_reflection;
    if (result.computed()) return result;
    const fft_source direction = eye_direction(program)["xyz0"];
    const fft_source normal = eye_normal(program)["xyz0"];
    fft_allocate(program, ThreeLanes, result);
    const fft_scratch cosine(program, OneLane);
    fft_emit_dp4(program, cosine, direction, normal);
    fft_emit_reflect(program, result, direction, normal, cosine);
    return result;
}

}  // namespace k17::d3dm
