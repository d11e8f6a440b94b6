// Between the interface's two lists of format codes and the GPU's formats.
#pragma once

#include <cstdint>
#include <optional>

#include "gpu/format.h"

namespace k17::drawmill {

std::optional<gpu::Format> texel_format(int32_t code);
std::optional<gpu::Format> surface_format(int32_t code);

// `format` must be one that texel_format() gives.
int32_t texel_code(gpu::Format format);
// DW_SURFACE_NONE for a format that no surface has.
int32_t surface_code(gpu::Format format);

}  // namespace k17::drawmill
