// Storage for what a shader assigns to, and the execution mask that governs assignments.
//
// All lanes of a batch run the same instructions; a branch only narrows the mask. A cell is one
// component of a variable: a register that stores write under the mask. Its last stored value is
// remembered for as long as that is right for every running lane, so most loads cost nothing, and
// the stores to a cell that is never really loaded are dropped as dead code.
#pragma once

#include "code/emitter.h"

namespace k17::glsl {

class Cells {
public:
    struct Region {
        Value outer_mask;
        size_t first_remembered;
    };

    explicit Cells(Emitter& emit) : emit_(emit) {}

    Value mask() const { return mask_; }
    void narrow(Value condition) { mask_ = emit_.both(mask_, condition); }

    // Leaving a region brings back the lanes that ran when it was entered.
    Region enter() const { return {mask_, remembered_.size()}; }
    void leave(const Region& region);

    // For both ends of a loop, where more than one path arrives.
    void forget_all() { ++generation_; }

    Value create(Value initial);
    // Anything but a cell is its own value.
    Value load(Value source);
    Values load(Values sources);
    void store(Value target, Value value);

private:
    struct Cell {
        Register home;
        Value creation_mask;  // no other lane will ever read it
        Value known;
        Value known_mask;  // the lanes for which `known` is right
        int known_generation = -1;
    };

    void remember(int index, Value value);

    Emitter& emit_;
    Value mask_ = kTrue;
    std::vector<Cell> cells_;
    std::vector<int> remembered_;
    int generation_ = 0;
};

}  // namespace k17::glsl
