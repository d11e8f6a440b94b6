// The values of a vertex program's constants, from the context's state.
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "context.h"
#include "matrix.h"

namespace k17::d3dm {
namespace {

// By ConstantKind, from Zero.
constexpr float kNumbers[] = {0, 1, 2, 4, 8, 16, 255, 0.5f, kByteScale};
static_assert(std::size(kNumbers) == static_cast<size_t>(ConstantKind::ByteScale) -
                                         static_cast<size_t>(ConstantKind::Zero) + 1);

// The bias, scale and packing of the utility programs: the view volume and a guard band go into the
// unit cube, as they do when the compiler itself sends a position to memory.
constexpr Vector kUtilityConstants[] = {
    {0.5f, 0.5f, 0.5f, 0},
    {0.375f, 0.375f, 1.0f / 6, -std::numeric_limits<float>::infinity()},
    {0, 1, 0.75f, 0},
};

// A singular transform leaves normals as they are.
Matrix normal_transform(const Matrix& eye_transform) {
    FixedMatrix fixed, inverse;
    std::ranges::transform(eye_transform, fixed.begin(), to_fixed);
    std::ranges::transform(kIdentity, inverse.begin(), to_fixed);
    matrix_inverse(fixed, inverse);
    Matrix result;
    std::ranges::transform(inverse, result.begin(), from_fixed);
    return result;
}

// The context keeps these between draws; a transform command makes them stale.
const EyeSpace& eye_space(d3dm_context& context) {
    EyeSpace& cached = context.eye_space;
    if (!cached.current || context.bypass.eye_space) {
        cached.eye_transform = matrix_multiply(context.view, context.world);
        cached.normal_transform = normal_transform(cached.eye_transform);
        cached.view = context.view;
        matrix_to_float(cached.view);
        cached.current = true;
    }
    return cached;
}

Matrix matrix_of(d3dm_context& context, fft_constant item) {
    switch (item.kind) {
    case ConstantKind::ClipTransform:
        return context.combined;
    case ConstantKind::EyeTransform:
        return eye_space(context).eye_transform;
    case ConstantKind::NormalTransform:
        return eye_space(context).normal_transform;
    case ConstantKind::Projection:
        return context.projection.values;
    default:
        return context.stages[item.sub].transform.values;
    }
}

Vector to_eye_space(d3dm_context& context, const Vector& in_world) {
    return matrix_transform_vector(eye_space(context).view, in_world);
}

Vector towards_light(d3dm_context& context, const d3dm_light& light) {
    const auto [x, y, z] = light.direction;
    if (light.type != LightType::Directional) return {x, y, z, light.range};
    Vector towards = to_eye_space(context, {-x, -y, -z, 0});
    const float length =
        std::sqrt(towards[0] * towards[0] + towards[1] * towards[1] + towards[2] * towards[2]);
    const float scale = length == 0 ? 1 : 1 / length;
    for (float& lane : towards) lane *= scale;
    return towards;
}

Vector vector_of(d3dm_context& context, fft_constant item) {
    const d3dm_light& light = context.lights[item.sub];
    const d3dm_viewport& viewport = context.viewport;
    const float half_width = viewport.width * 0.5f, half_height = viewport.height * 0.5f;
    switch (item.kind) {
    case ConstantKind::LightAmbient:
        return light.ambient;
    case ConstantKind::LightDiffuse:
        return light.diffuse;
    case ConstantKind::LightSpecular:
        return light.specular;
    case ConstantKind::LightPosition:
        return to_eye_space(context, {light.position[0], light.position[1], light.position[2], 1});
    case ConstantKind::LightDirection:
        return towards_light(context, light);
    case ConstantKind::LightFalloff:
        return {light.range, light.attenuation[0], light.attenuation[1], light.attenuation[2]};
    case ConstantKind::MaterialAmbient:
        return context.material.ambient;
    case ConstantKind::MaterialDiffuse:
        return context.material.diffuse;
    case ConstantKind::MaterialSpecular:
        return context.material.specular;
    case ConstantKind::MaterialPower:
        return {context.material.power, 0, 0, 0};
    case ConstantKind::GlobalAmbient:
        return color_to_float4(context.ambient_color);
    case ConstantKind::FogParameters:
        return context.vertex_binding.fog.as_constant();
    case ConstantKind::ViewportScale:
        return {half_width, -half_height, viewport.max_z - viewport.min_z, 1};
    case ConstantKind::ViewportOffset:
        return {viewport.x + half_width, viewport.y + half_height, viewport.min_z, 0};
    default:
        const float number =
            kNumbers[static_cast<int>(item.kind) - static_cast<int>(ConstantKind::Zero)];
        return {number, number, number, number};
    }
}

// A register holds a column, so that a row vector is transformed by four dot products.
void store_transposed(const Matrix& matrix, Vector* registers) {
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) registers[column][row] = matrix[4 * row + column];
    }
}

}  // namespace

void vertex_program_binding::load_constants(fft_vertex_program& program) {
    const LoadedConstants wanted = {&program, context->ambient_color,
                                    std::bit_cast<std::array<uint32_t, 4>>(fog.as_constant())};
    if (!context->bypass.vertex_constants && context->constant_sources_current &&
        wanted.program == loaded_.program && wanted.ambient == loaded_.ambient &&
        wanted.fog == loaded_.fog) {
        return;
    }
    for (const fft_constant item : program.constant_list.view()) {
        Vector* registers = &program.constant_values[program.register_of(item)];
        if (is_matrix(item.kind)) {
            store_transposed(matrix_of(*context, item), registers);
        } else {
            *registers = vector_of(*context, item);
        }
    }
    const auto load = [&](int32_t first, std::span<const Vector> values) {
        dw_gpuprogram_loadconstants(context->backend, 0, DW_STAGE_VERTEX, kLaneCount * first,
                                    kLaneCount, static_cast<int32_t>(values.size()),
                                    values.front().data());
    };
    load(0, {program.constant_values.get(), program.constant_count});
    load(kUtilityBiasRegister, kUtilityConstants);
    loaded_ = wanted;
    context->constant_sources_current = true;
}

}  // namespace k17::d3dm
