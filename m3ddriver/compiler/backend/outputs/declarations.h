// What the passes over input declarations and exports have in common.
#pragma once

#include "core/ir.h"

namespace k17::sc {

inline Block* DeclarationBlock(const Cfg* cfg) {
    return cfg->firstBodyBlock ? cfg->firstBodyBlock : cfg->entryBlock;
}

// Whatever their modes.
inline bool SameSemantic(const Semantic& a, const Semantic& b) {
    return a.type == b.type && a.index == b.index;
}

}  // namespace k17::sc
