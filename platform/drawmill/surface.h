// From a surface, drawmill's own or a client's record, to the pixels it stands for.
#pragma once

#include "drawmill.h"
#include "memory.h"

namespace k17::drawmill {

// A multisampled record has a slice for each sample. A colour buffer's record carries the sample
// count too, but its memory holds the resolved picture.
enum class Samples { Resolved, All };

// Empty for null, for a surface without memory, and for a record that does not fit its memory.
Pixels pixels_of(const dw_surface* surface, Samples samples = Samples::Resolved);

}  // namespace k17::drawmill
