// One generated program, and the locations through which draws feed it.
#pragma once

#include <atomic>

#include "core/context.h"

namespace k17::es1 {

// What the program does not use has this location, and es2core ignores uniforms sent to it.
inline constexpr GLint kAbsent = -1;

struct LightLocations {
    GLint position = kAbsent;
    GLint ambient = kAbsent;
    GLint diffuse = kAbsent;
    GLint specular = kAbsent;
    GLint spot_direction = kAbsent;
    GLint spot = kAbsent;
    GLint attenuation = kAbsent;
    GLint direction = kAbsent;
    GLint half_vector = kAbsent;
};

struct ProgramLocations {
    GLint weight = kAbsent;
    GLint matrix_index = kAbsent;
    GLint palette = kAbsent;
    GLint normal_palette = kAbsent;
    GLint scene_color = kAbsent;
    GLint emission = kAbsent;
    GLint shininess = kAbsent;
    LightLocations lights[kLights];
    GLint modelview_projection = kAbsent;
    GLint modelview = kAbsent;
    GLint projection = kAbsent;
    GLint normal_matrix = kAbsent;
    GLint texture_matrix[kTextureUnits] = {kAbsent, kAbsent};
    GLint clip_plane = kAbsent;
    GLint clip_negated = kAbsent;
    GLint alpha_reference = kAbsent;
    GLint sampler[kTextureUnits] = {kAbsent, kAbsent};
    GLint alpha_factor = kAbsent;
    GLint fog_end = kAbsent;
    GLint fog_inverse_range = kAbsent;
    GLint fog_density = kAbsent;
    GLint fog_coordinate = kAbsent;
    GLint fog_color = kAbsent;
    GLint env_color = kAbsent;
    GLint env_scale = kAbsent;
    GLint point_attenuation = kAbsent;
    GLint point_min_size = kAbsent;
    GLint point_max_size = kAbsent;
    GLint line_width = kAbsent;
    GLint vertex = kAbsent;
    GLint normal = kAbsent;
    GLint point_size = kAbsent;
    GLint texcoord[kTextureUnits] = {kAbsent, kAbsent};
    GLint color = kAbsent;  // an attribute while the colour varies, otherwise a uniform
};
static_assert(sizeof(ProgramLocations) == 108 * sizeof(GLint));

enum class BuildResult {
    Linked,
    NoObjects,  // es2core gave no shader or program, and has recorded why
    LinkFailed,
    OutOfMemory,  // for the text; the only failure that is tried again
};

struct es1_program_entry {
    es1_state_key key = {};
    GLuint program = 0;
    GLuint vertex_shader = 0;
    GLuint fragment_shader = 0;
    ProgramLocations locations;
    BuildResult result = BuildResult::NoObjects;
    // When draws last fed the program's uniforms, by the context's change clock; 0 for never.
    // es2core keeps each program's values, so only later changes need sending.
    uint64_t sent = 0;
    uint64_t serial = 0;  // tells each build of the context from every other, from 1
};

// Builds the program for the context's state, to be cached under `key`.
void es1_build_program(es1_context& ctx, es1_program_entry& entry, const es1_state_key& key);
void es1_bind_program_locations(const es1_context& ctx, es1_program_entry& entry);
void delete_program_objects(es1_program_entry& entry);

// Set this to 1 from a debugger, and the next change of program writes its logs to c:\temp.
extern constinit std::atomic<uint8_t> es1_log_switch;
void es1_write_program_logs(const es1_context& ctx);

}  // namespace k17::es1
