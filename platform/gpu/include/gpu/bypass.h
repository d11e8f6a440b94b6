// The software GPU's shortcuts, each of which can be turned off so that the same work takes the
// general path that it stands for. Random judges draw every batch both ways and compare the bits.
#pragma once

namespace gpu {

// One flag per shortcut, each named for the fast path or cache that it turns off; all false in the
// product. A flag is tested where its shortcut is chosen, beside the conditions that choose it.
struct Bypass {
    // The pixel path: blending, depth and stencil, colour stores, masks.

    // The sampler and the program interpreters.
};

// The process's switches. They are read from K17_BYPASS when first asked for; tests that build the
// GPU in may change them between draws.
Bypass& bypass();

}  // namespace gpu
