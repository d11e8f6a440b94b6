// The steps of linking that programs from source and programs from binaries have in common.
#pragma once

#include "program/program.h"

namespace k17::es2 {

// Leaves the program as one whose link failed.
void discard_link(es2_program& program);

// Checks the linker's output against the limits and makes it the program's. The caller holds the
// global mutex.
void finish_link(es2_context& ctx, es2_program& program, LinkerData linked);

// Records GL_OUT_OF_MEMORY when it fails.
bool bind_attribute(es2_program& program, std::string_view name, int32_t index);
// Fails, with a reason in the log, when the attributes do not fit into the locations from 0 to
// `location_count` - 1. Attributes bound to one location share it.
bool assign_attribute_locations(es2_program& program, const glsl_linker_data& linked,
                                int32_t location_count);

// Records GL_OUT_OF_MEMORY when it fails.
bool build_uniform_tables(es2_program& program, const glsl_linker_data& linked);

// Makes sure that program.binary exists. Returns the GL error without recording it.
GLenum build_binary(es2_program& program);
void free_binary(es2_program& program);

}  // namespace k17::es2
