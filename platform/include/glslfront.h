// glslfront: the GLSL ES 1.00 compiler and linker. Its calls keep no state between them and
// may run on any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "k17/export.h"

struct panel_settings;

// Only the back end looks inside these; it includes gpu/program.h.
namespace k17::gpu {
template <class Traits, class Batch>
class Program;
struct VertexTraits;
struct VertexBatch;
struct FragmentTraits;
struct FragmentBatch;
}  // namespace k17::gpu

// What a program may use. Shaders see these as gl_MaxVertexAttribs and its siblings.
inline constexpr int GLSL_MAX_VERTEX_ATTRIBS = 16;
inline constexpr int GLSL_MAX_VARYING_VECTORS = 8;
inline constexpr int GLSL_MAX_VERTEX_UNIFORM_VECTORS = 251;
inline constexpr int GLSL_MAX_FRAGMENT_UNIFORM_VECTORS = 222;
inline constexpr int GLSL_MAX_VERTEX_TEXTURE_UNITS = 4;
inline constexpr int GLSL_MAX_FRAGMENT_TEXTURE_UNITS = 16;
inline constexpr int GLSL_MAX_COMBINED_TEXTURE_UNITS = 20;
// Entries of the attribute list, one for each vertex input register of the GPU. Attributes that
// glBindAttribLocation puts on one location each have their own, so there may be more of them
// than locations; the driver counts the locations once it has applied its bindings.
inline constexpr int GLSL_MAX_VERTEX_INPUTS = 32;

// One vertex input register: entry i of the attribute list is fed through register i.
//
// The active attributes come first. A matrix is listed once there, for its column 0; its
// other columns follow after all active attributes as hidden entries, and belong at the
// location of entry `owner` plus `column`.
struct glsl_attribute {
    std::string name;
    uint32_t type = 0;  // GL_FLOAT ... GL_FLOAT_MAT4
    int owner = 0;      // index of the active entry: the entry's own unless it is hidden
    int column = 0;
    bool hidden = false;
    int location_count = 1;  // consecutive locations of the whole attribute: a matrix's columns
};

// Where a value starts in a stage's constant registers: at float `reg * 4 + component`. Array
// elements and matrix columns are one register apart; a matrix has component 0.
struct glsl_constant_place {
    int reg = -1;  // -1: the stage does not use the value
    int component = 0;
};

// One uniform location. Structures are flattened ("light[1].colour"), and every element of an
// array has an entry, in order. At least one stage uses each entry.
struct glsl_uniform_location {
    std::string name;         // "a[0]", "a[1]" for an array
    std::string second_name;  // "a" for an array's first element, otherwise empty
    uint32_t type = 0;
    bool is_array = false;
    int array_size = 1;   // of the whole array; 1 when it is none
    int array_index = 0;  // of this element
    bool first_of_array = false;
    glsl_constant_place vertex;
    glsl_constant_place fragment;
};

// One uniform that is not a sampler, as glGetActiveUniform reports it.
struct glsl_active_uniform {
    std::string name;  // ends in "[0]" for an array
    uint32_t type = 0;
    bool is_array = false;
    int array_size = 1;
    int first_location = 0;  // index into the location list
};

// One sampler; every element of an array has an entry, in order, named like uniform locations.
struct glsl_sampler {
    std::string name;
    uint32_t type = 0;  // GL_SAMPLER_2D, GL_SAMPLER_3D_OES, GL_SAMPLER_CUBE or a YUV one (_TVX)
    std::string second_name;
    bool used_by_vertex = false;
    bool used_by_fragment = false;
    int hardware_slot = 0;  // shared by both stages, below GLSL_MAX_COMBINED_TEXTURE_UNITS
    bool is_array = false;
    int array_size = 1;
    int array_index = 0;
};

// One interpolator: entry i is vertex output i and fragment input i. Varyings are packed into
// these, flat ones never together with smooth ones.
struct glsl_slot {
    uint32_t type = 0;  // GL_FLOAT ... GL_FLOAT_VEC4, by the last component in use
    int slot_count = 1;
    bool flat = false;  // the shading flag
};

// Where a stage reads gl_DepthRange.
struct glsl_depth_range_place {
    int reg = -1;  // -1: the stage does not read it
    int near_component = 0;
    int far_component = 1;
    int difference_component = 2;
};

// Constants that the driver patches in place: four header words, then eight words a register.
struct glsl_constant_block {
    std::vector<uint32_t> words;
};

struct glsl_shader_object;  // a compiled shader

// The result of a link. It refers to neither shader object and so outlives both.
struct glsl_linker_data {
    std::vector<glsl_attribute> attributes;
    std::vector<glsl_uniform_location> locations;
    std::vector<glsl_sampler> samplers;
    std::vector<glsl_slot> slots;
    std::vector<glsl_active_uniform> active_uniforms;

    bool has_depth_range = false;
    glsl_depth_range_place vertex_depth_range;
    glsl_depth_range_place fragment_depth_range;

    // For programs that work out gl_FragCoord themselves. The software GPU's rasteriser delivers
    // it finished, so this linker leaves all three empty.
    glsl_constant_place render_target_height;
    bool has_depth_transform = false;
    std::vector<glsl_constant_block> constant_blocks;

    // Copies of these pointers keep the code alive after __free_linker_data.
    std::shared_ptr<const k17::gpu::Program<k17::gpu::VertexTraits, k17::gpu::VertexBatch>>
        vertex_program;
    std::shared_ptr<const k17::gpu::Program<k17::gpu::FragmentTraits, k17::gpu::FragmentBatch>>
        fragment_program;
};

// Compiles `length` bytes of source, terminator included. Returns null on failure. `log` always
// receives a terminated text of at most `log_size` bytes: the error, warnings, or nothing.
K17_API glsl_shader_object* __compile_shader_source(int is_fragment, const char* source, int length,
                                                    char* log, int log_size,
                                                    const panel_settings* settings);

// Accepts null.
K17_API void __free_shader_object(glsl_shader_object* shader);

// Returns 0 and sets *output, or non-zero with *output null and the reason in `log`. The same
// sources always give the same lists in the same order. The four reserved arguments are 0.
K17_API int __link_shaders(glsl_linker_data** output, char* log, int log_size, int reserved0,
                           int reserved1, int reserved2, int reserved3,
                           const glsl_shader_object* vertex, const glsl_shader_object* fragment,
                           const panel_settings* settings);

// Accepts null.
K17_API void __free_linker_data(glsl_linker_data* data);
