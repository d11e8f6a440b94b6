// What process detach needs of the displays, and what they need of tracing.
#pragma once

#include "records.h"

namespace k17::egl {

// Like eglTerminate on each initialised display, except that tracing goes on.
void terminate_all_displays();
void remove_unused_displays();

void start_tracing(EGLDisplay display);
void stop_tracing(EGLDisplay display);

}  // namespace k17::egl
