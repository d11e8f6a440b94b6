// Loading and unloading of the tracing shim behind the exported entries.
#pragma once

namespace k17::es2 {

struct es2_context;

// Returns whether the context now counts as a user of the shim, and so must release it.
bool load_tracing_shim(es2_context& ctx);
void release_tracing_shim();

}  // namespace k17::es2
