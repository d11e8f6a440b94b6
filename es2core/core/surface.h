// The client records of EGL surfaces: filling them at make current, swapping and freeing them.
#pragma once

#include "core/context.h"

namespace k17::es2 {

bool make_current(es2_context& ctx, const egl_surface_desc& draw, const egl_surface_desc& read);
void swap_surface(es2_context& ctx, uint32_t mode, int32_t* next_index);
void free_surface(es2_surface* surface);

}  // namespace k17::es2
