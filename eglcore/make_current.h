// Telling the current contexts about a surface that has changed.
#pragma once

#include "records.h"

namespace k17::egl {

// Binds the surface again if the thread has it current, which reallocates a resized window.
bool refresh_surface(egl_thread_state& thread, egl_surface& surface);

// The callback of that name in egl_client_callbacks.
int egl_revalidate_window();

}  // namespace k17::egl
