// Software decoding of KTC blocks, for texture read-back.
#pragma once

#include <cstdint>

namespace k17::es2 {

enum class KtcVariant { Rgb = 1, ExplicitAlpha, InterpolatedAlpha };

// Decodes blocks into tight rows of RGB bytes, or RGBA bytes for the variants with alpha. Returns
// the size of the result, and only that when `pixels` is null.
uint64_t es2_ktc_decode(const uint8_t* blocks, int32_t width, int32_t height, KtcVariant variant,
                        uint8_t* pixels);

}  // namespace k17::es2
