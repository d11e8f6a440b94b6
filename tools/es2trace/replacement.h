// Builds replacement programs from the sources that the profiler sends.
#pragma once

#include "instance.h"

namespace k17::trace::es2 {

// Carries out whole command records, in order. Whichever fails ends its program's replacement.
void work_off_replacements(Ygl2ToolsInstance& tools, const Y3DToolsBuffer& commands);

}  // namespace k17::trace::es2
