// Per-vertex lighting in eye space: ambient, diffuse and specular terms of up to eight lights.
#include <algorithm>

#include "translator/vertex_steps.h"

namespace k17::d3dm {
namespace {

using enum OperandKind;
using il::Relation;

// Loads the three material colours. The alphas go straight into the two sums.
void load_material(fft_vertex_program& program) {
    const fft_vertex_key& key = program.key;
    for (fft_operand* operand :
         {&program.op_color_acc, &program.op_specular_acc, &program.op_mat_ambient,
          &program.op_mat_diffuse, &program.op_mat_specular}) {
        fft_allocate(program, FourLanes, *operand);
    }
    // Four lanes each, since their alphas are read.
    const fft_scratch vertex_diffuse(program, FourLanes), vertex_specular(program, FourLanes);

    const auto source_of = [&](vs::Field field) {
        return key.has(vs::kColorMaterial) ? key.get<MaterialSource>(field)
                                           : MaterialSource::Material;
    };
    const MaterialSource sources[] = {source_of(vs::kAmbientSource), source_of(vs::kDiffuseSource),
                                      source_of(vs::kSpecularSource)};
    if (std::ranges::count(sources, MaterialSource::VertexDiffuse))
        fft_emit_mov(program, vertex_diffuse, input_or_zero(program.in_diffuse, "xyzw"));
    if (std::ranges::count(sources, MaterialSource::VertexSpecular))
        fft_emit_mov(program, vertex_specular, input_or_zero(program.in_specular, "xyzw"));

    const auto load = [&](const fft_operand& color, vs::Field field, ConstantKind kind) {
        const MaterialSource source = source_of(field);
        if (source > MaterialSource::VertexSpecular) fft_fail(program, fft_status::InvalidValue);
        const fft_register from = source == MaterialSource::VertexDiffuse ? vertex_diffuse.whole()
                                  : source == MaterialSource::VertexSpecular
                                      ? vertex_specular.whole()
                                      : constant(program, kind);
        fft_emit_mov(program, color.lanes("xyz"), from);
        return from;
    };
    load(program.op_mat_ambient, vs::kAmbientSource, ConstantKind::MaterialAmbient);
    fft_emit_mov(program, program.op_color_acc.lanes("w"),
                 load(program.op_mat_diffuse, vs::kDiffuseSource, ConstantKind::MaterialDiffuse));
    fft_emit_mov(
        program, program.op_specular_acc.lanes("w"),
        load(program.op_mat_specular, vs::kSpecularSource, ConstantKind::MaterialSpecular));
}

bool is_positional(const fft_vertex_program& program, uint32_t light) {
    return program.key.has_light(vs::kPositionalLights, light);
}

// The unit vector towards the light, and for a positional one the distance to it.
void emit_light_vector(fft_vertex_program& program, uint32_t light) {
    const fft_dest vector =
        fft_allocate(program, FourLanes, program.op_light_vec[light]).lanes("xyz");
    const fft_operand& distance = fft_allocate(program, FourLanes, program.op_light_dist[light]);
    if (!is_positional(program, light))
        return fft_emit_mov(program, vector,
                            constant(program, ConstantKind::LightDirection, light));

    const fft_source vertex = eye_position(program);
    const fft_scratch offset(program, ThreeLanes), squared(program, ThreeLanes);
    fft_emit_add(program, offset, -vertex, constant(program, ConstantKind::LightPosition, light));
    fft_emit_dp4(program, squared, offset["xyz0"], offset["xyz0"]);
    fft_emit_rsq(program, distance, squared["xxxx"]);
    fft_emit_mul(program, vector, offset, distance);
    fft_emit_rcp(program, distance, distance["xxxx"]);
}

// Adds one light's terms to the two sums.
class LightTerms {
public:
    LightTerms(fft_vertex_program& program, uint32_t light, const fft_operand& normal)
        : program_(program),
          light_(light),
          positional_(is_positional(program, light)),
          normal_(normal["xyz0"]),
          towards_light_(program.op_light_vec[light]) {}

    void emit() {
        if (positional_) emit_attenuation();
        emit_ambient_and_diffuse();
        if (program_.key.has(vs::kSpecular)) emit_specular();
    }

private:
    fft_register of_light(ConstantKind kind) const { return constant(program_, kind, light_); }

    // 1 / (a0 + a1 d + a2 d d), or 0 out of range. All lanes are written, as the reciprocal reads
    // w: no one-lane value that is still needed lives there during lighting.
    void emit_attenuation() {
        const fft_operand& distance = program_.op_light_dist[light_];
        const fft_register falloff = of_light(ConstantKind::LightFalloff);
        fft_emit_if(program_, distance["xxxx"], Relation::Greater, falloff["xxxx"]);
        fft_emit_mov(program_, attenuation_.whole(), attenuation_["0000"]);
        fft_emit_else(program_);
        fft_emit_mad(program_, cosine_.whole(), falloff["wwww"], distance, falloff["zzzz"]);
        fft_emit_mad(program_, weight_.whole(), cosine_, distance, falloff["yyyy"]);
        fft_emit_rcp(program_, attenuation_.whole(), weight_);
        fft_emit_endif(program_);
    }

    void emit_ambient_and_diffuse() {
        const fft_operand& sum = program_.op_color_acc;
        fft_emit_dp4(program_, cosine_, normal_, towards_light_["xyz0"]);
        fft_emit_max(program_, weight_, cosine_["xyz0"], cosine_["0000"]);
        fft_emit_mul(program_, color_, program_.op_mat_diffuse,
                     of_light(ConstantKind::LightDiffuse));
        if (positional_) fft_emit_mul(program_, color_, color_, attenuation_);
        fft_emit_mad(program_, sum.lanes("xyz"), program_.op_mat_ambient,
                     attenuated(of_light(ConstantKind::LightAmbient)), sum);
        fft_emit_mad(program_, sum.lanes("xyz"), weight_, color_, sum);
    }

    fft_source attenuated(fft_source value) {
        if (!positional_) return value;
        fft_emit_mul(program_, product_, value, attenuation_);
        return product_;
    }

    // Only where both the light and the half vector face the surface.
    void emit_specular() {
        const fft_operand& sum = program_.op_specular_acc;
        const fft_source view =
            program_.key.has(vs::kLocalViewer) ? program_.op_eye_dir["xyzw"] : product_["0010"];
        fft_emit_if(program_, cosine_, Relation::Greater, cosine_["0000"]);
        fft_emit_add(program_, weight_, -view, towards_light_);
        fft_emit_nrm(program_, color_, weight_);
        fft_emit_dp4(program_, cosine_, normal_, color_["xyz0"]);

        fft_emit_if(program_, cosine_, Relation::Greater, cosine_["0000"]);
        fft_emit_pow(program_, weight_, cosine_["xxxx"],
                     constant(program_, ConstantKind::MaterialPower)["xxxx"]);
        fft_emit_mul(program_, color_, program_.op_mat_specular, weight_);
        fft_emit_mad(program_, sum.lanes("xyz"), attenuated(color_),
                     of_light(ConstantKind::LightSpecular), sum);
        fft_emit_endif(program_);
        fft_emit_endif(program_);
    }

    fft_vertex_program& program_;
    const uint32_t light_;
    const bool positional_;
    const fft_source normal_;
    const fft_operand& towards_light_;
    const fft_scratch attenuation_{program_, ThreeLanes};
    const fft_scratch cosine_{program_, ThreeLanes};
    const fft_scratch weight_{program_, ThreeLanes};
    const fft_scratch color_{program_, ThreeLanes};
    const fft_scratch product_{program_, ThreeLanes};
};

// Outside every light's ifs, since later lights and the reflection vector use it too.
void emit_viewer_direction(fft_vertex_program& program) {
    if (program.op_eye_dir.computed()) return;
    const fft_operand& position = eye_position(program);
    fft_emit_nrm(program, fft_allocate(program, ThreeLanes, program.op_eye_dir), position);
}

}  // namespace

fft_status fft_vertex_lighting(fft_vertex_program& program) {
    const fft_vertex_key& key = program.key;
    const fft_operand& specular_sum = program.op_specular_acc;
    load_material(program);
    const fft_operand& normal =
        key.has(vs::kNormalize) ? unit_normal(program) : eye_normal(program);
    fft_emit_mul(program, program.op_color_acc.lanes("xyz"), program.op_mat_ambient,
                 constant(program, ConstantKind::GlobalAmbient));
    fft_emit_mov(program, specular_sum.lanes("xyz"), specular_sum["0000"]);

    for (uint32_t light = 0; light < program.cache->max_lights; ++light) {
        if (!key.has_light(vs::kEnabledLights, light)) continue;
        emit_light_vector(program, light);
        if (key.has(vs::kSpecular) && key.has(vs::kLocalViewer)) emit_viewer_direction(program);
        LightTerms(program, light, normal).emit();
    }

    fft_emit_mov(program, diffuse_output(program), program.op_color_acc);
    if (key.has(vs::kSpecular)) {
        fft_emit_mov(program, specular_output(program), specular_sum);
    } else if (key.exports(vs::kExportSpecular) || key.has(vs::kStagesReadSpecular)) {
        fft_emit_mov(program, specular_output(program), specular_sum["0000"]);
    }
    return program.status;
}

}  // namespace k17::d3dm
