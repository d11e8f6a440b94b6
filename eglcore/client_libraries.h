// The client libraries: each is loaded when it is first needed, and reached through its table.
#pragma once

#include "records.h"

namespace k17::egl {

// Null when the library is missing or unfit; the next request tries again.
const client_api_table* load_es_table(EGLint client_version);
const vg_client_table* egl_load_vg_table();

// Only at teardown, when no call is under way.
void release_client_tables(bool unload_libraries);

// Fills in the table and the client context of a new context.
bool create_client_context(egl_context& context, EGLenum api, const egl_context* share);
void destroy_client_context(egl_context& context);

// The VGImage that a client buffer names, or 0 for a value that no handle has.
inline uint32_t vg_image_handle(EGLClientBuffer buffer) {
    const auto image = static_cast<uint32_t>(handle_value(buffer));
    return to_handle(image) == buffer ? image : 0;
}

// Waits for the rendering of a context that is current on the calling thread.
void finish_rendering(const egl_context& context);

}  // namespace k17::egl
