// Decoding of the block-compressed formats.
#pragma once

#include "gpu/format.h"

namespace k17::gpu {

// The texel at column x and row y of one block.
Color decode_block_texel(Format format, const std::byte* block, int x, int y);

}  // namespace k17::gpu
