// The display driver's flip entries. Each call does nothing when its entry cannot be found.
#pragma once

#include "ddi.h"

namespace k17::egl {

void egl_ddi_initialize_flipping(uint32_t backend_id);
void egl_ddi_terminate_flipping(uint32_t backend_id);
void egl_ddi_request_flip(uint32_t backend_id, const FlipRequest& request, bool rebound);
// Called by the render back end. Without a display driver it answers its first argument.
uint32_t egl_ddi_claim_free_buffer(uint32_t backend_id, uint32_t gpu_address);
void egl_ddi_set_swap_interval(uint32_t backend_id, int interval);

}  // namespace k17::egl
