// Telling the current contexts about a surface that has changed.
#pragma once

#include "records.h"

namespace k17::egl {

// Binds the surface again if the thread has it current, which reallocates a resized window.
bool refresh_surface(egl_thread_state& thread, egl_surface& surface);

// Refreshes the binding's draw surface if it is a window that has been resized, and is to follow.
// Records the error when it fails.
bool follow_window(egl_thread_state& thread, const Binding& binding);

// The callback of that name in egl_client_callbacks.
int egl_revalidate_window();

}  // namespace k17::egl
