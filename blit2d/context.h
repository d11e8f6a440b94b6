// The context record: the handle that the API hands out.
#pragma once

#include <array>

#include "bypass.h"
#include "draw_state.h"
#include "gpu_memory.h"
#include "k17/panel_settings.h"
#include "k17/sysport.h"
#include "programs.h"
#include "register_shadow.h"
#include "ring.h"

// An N2D_STATUS value.
using n2d_status = int32_t;

struct n2d_context {
    int32_t in_use;
    os_mutex* mutex;  // exists only by name; never locked
    char mutex_name[32];
    pvl_device_handle device;
    pvl_context_handle gpu_context;  // 0 when hardware blits are off
    n2d_cmdbuf_ring ring;
    n2d_reg_shadow shadow;
    n2d_gpu_array quad_array;      // the unit square as a strip
    n2d_gpu_array gradient_array;  // a colour for each of its corners
    n2d_gpu_array batch_array;     // packed vertices of fills or lines
    int32_t batch_count;
    n2d_status (*batch_flush)(n2d_context& context);  // null when no batch is pending
    const n2d_program* current_program;
    n2d_draw_state state;
    // A change of these needs the texture cache invalidated.
    const n2d_surface* bound_source;
    const n2d_surface* bound_destination;
    const n2d_surface* bound_mask;
    uint32_t last_timestamp;
    int32_t batch_shift;
    const panel_settings* settings;
    int32_t hardware_blits;
    pvl_memdesc scratch;  // for intermediate surfaces
    uint32_t scratch_timestamp;
    const n2d_surface* scratch_owner;
    n2d_surface* surfaces;  // allocated here and not yet freed, the newest first
    n2d_bypass bypass;      // the shortcuts that this context goes without
};

n2d_status n2d_engine_create_context(n2d_context** out);
n2d_status n2d_engine_destroy_context(n2d_context& context);
bool n2d_is_live(const n2d_context* context);

// Draws the pending batch, waits for the GPU and empties the ring.
n2d_status n2d_finish(n2d_context& context);

// The first status that is not N2D_STATUS_OK.
constexpr n2d_status first_failure(n2d_status first, n2d_status second) {
    return first ? first : second;
}
