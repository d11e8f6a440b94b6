// The allocator of temporary registers. It packs by lanes: three-lane values leave w free, and
// one-lane values share a register.
#pragma once

#include "k17/os_scoped.h"
#include "translator/operands.h"
#include "translator/status.h"

namespace k17::d3dm {

enum class OperandKind : uint32_t { FourLanes, ThreeLanes, OneLane };

// An allocated temporary. As a destination it writes its own lanes. As a source, a one-lane operand
// reads its lane everywhere, and the others read the whole register.
struct fft_operand {
    OperandKind kind = static_cast<OperandKind>(kAbsent);
    int32_t reg = kAbsent;
    Lanes write = "";
    Selects select = "0000";

    bool computed() const { return reg != kAbsent; }

    fft_register whole() const { return temp_register(reg); }
    fft_source operator[](Selects selects) const { return whole()[selects]; }
    fft_dest lanes(Lanes written) const { return whole().lanes(written); }
    operator fft_dest() const { return lanes(write); }
    operator fft_source() const { return kind == OperandKind::OneLane ? whole()[select] : whole(); }
};

struct fft_regmap {
    OsArray<std::array<bool, kLaneCount>> lanes;  // of each register: which are in use
    uint32_t high_water = 0;
};

fft_status fft_reg_alloc(fft_regmap& map, uint32_t register_count, OperandKind kind,
                         fft_operand& operand);
fft_status fft_reg_alloc_fixed(fft_regmap& map, int32_t reg, fft_operand& operand);
// Leaves the operand as it is.
fft_status fft_reg_free(fft_regmap& map, const fft_operand& operand);

}  // namespace k17::d3dm
