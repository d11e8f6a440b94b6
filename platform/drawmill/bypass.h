// The back end's shortcuts, each of which a test can turn off so that the same work takes the
// general path that it stands for.
#pragma once

#include <string_view>

#include "k17/bypass.h"

namespace k17::drawmill {

// One flag per shortcut, all false in the product. A context reads them from K17_BYPASS when it is
// made, and so does a texture; each is tested where its shortcut is chosen.
struct Bypass {
    // A per-draw buffer that is used again keeps its memory, so that steady drawing allocates
    // nothing; otherwise it gets fresh memory.
    static constexpr std::string_view kPerDrawMemory = "per_draw_memory";
    bool per_draw_memory = false;
    // A level defined again with its format and size keeps its memory.
    static constexpr std::string_view kLevelMemory = "level_memory";
    bool level_memory = false;

    // A texture's view, with its valid levels and whether its chain is complete, is worked out
    // when its images change; otherwise it is worked out anew from the images at each draw.
    static constexpr std::string_view kTextureDescription = "texture_description";
    bool texture_description = false;

    static Bypass from_environment() {
        Bypass off;
        off.texture_description = bypass_requested(kTextureDescription);
        off.per_draw_memory = bypass_requested(kPerDrawMemory);
        off.level_memory = bypass_requested(kLevelMemory);
        return off;
    }
};

}  // namespace k17::drawmill
