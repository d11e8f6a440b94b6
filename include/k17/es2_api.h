// What es2core offers its neighbours beyond the standard entries: the dispatch slot order, the
// driver implementation behind each entry, and the switch for the tracing shim.
#pragma once

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include "k17/client_api.h"
#include "k17/export.h"

enum class Es2Slot {
#define ES2_ENTRY(result, name, parameters, arguments) name,
#include "k17/es2_entries.inc"
    Count
};
static_assert(static_cast<int>(Es2Slot::Count) == 195);

// These act on the calling thread's current context and never pass through the tracing shim.
#define ES2_ENTRY(result, name, parameters, arguments) K17_API result ygl2DrvAPI_##name parameters;
#include "k17/es2_entries.inc"

K17_API void ogl2GetClientAPIFunctions(client_api_table* table);

// es1core's half of yglExchangeGuestContext: until it is called with null, the thread's entries act
// on this context in place of the current one.
K17_API void ygl2SetGuestContext(void* context);

// 1 routes the exported entries through the tracing shim, any other value straight to the driver.
K17_API void ygl2ToolsJumpTableSelectTarget(int target);

// Replaces the current context's pending error and returns the old one. The tools use it to keep
// their refused queries from the application.
K17_API GLenum ygl2ToolsExchangeError(GLenum error);
