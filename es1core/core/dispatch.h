// What the rest of the library needs of the exported entries and the tracing shim.
#pragma once

#include "k17/client_api.h"

namespace k17::es1 {

struct es1_context;

// Loads the tracing shim unless an earlier context has. It then stays for good.
void es1_tools_load(es1_context& ctx);

// The exported entry that answers to a name, for eglGetProcAddress; or null.
client_proc es1_lookup_entry(const char* name);

}  // namespace k17::es1
