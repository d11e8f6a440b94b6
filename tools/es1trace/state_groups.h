// The fixed-function state as records, one for each group of related values.
#pragma once

#include "instance.h"

namespace k17::trace::es1 {

// Every group, for every index. The last is the pending GL error, which it thereby consumes.
void yglToolsLogStateSnapshot(const YglToolsInstance& tools);

}  // namespace k17::trace::es1
