// What es1core offers its neighbours beyond the standard entries: the dispatch slot order, the
// driver implementation behind each entry, and the switch for the tracing shim.
#pragma once

#include <GLES/gl.h>
#include <GLES/glext.h>

#include "k17/client_api.h"
#include "k17/export.h"

enum class Es1Slot {
#define ES1_ENTRY(result, name, parameters, arguments) name,
#include "k17/es1_entries.inc"
    Count
};
static_assert(static_cast<int>(Es1Slot::Count) == 219);

// These act on the calling thread's current context and never pass through the tracing shim.
#define ES1_ENTRY(result, name, parameters, arguments) K17_API result yglDrvAPI_##name parameters;
#include "k17/es1_entries.inc"

// Leaves the table untouched when es2core cannot be loaded.
K17_API void oglGetClientAPIFunctions(client_api_table* table);

// Lends the thread's entries to a context, or with null gives them back, and returns the guest that
// had them before. The current context stays as it is, even when the guest is made current. This
// lets vgcore draw while the application has an OpenGL ES context of its own.
K17_API void* yglExchangeGuestContext(void* context);

// 1 routes the exported entries through the tracing shim, any other value straight to the driver.
K17_API void yglToolsJumpTableSelectTarget(int target);

// Replaces the current context's pending error and returns the old one. The tools use it to keep
// their refused queries from the application.
K17_API GLenum yglToolsExchangeError(GLenum error);
