// First fit, by register and then by lane.
#include "translator/temporaries.h"

#include <algorithm>
#include <span>

namespace k17::d3dm {
namespace {

struct Shape {
    Lanes write;
    Selects select;
};

constexpr Shape kFourLanes[] = {{"xyzw", "xyzw"}};
constexpr Shape kThreeLanes[] = {{"xyz", "xyz0"}};
constexpr Shape kOneLane[] = {{"x", "xxxx"}, {"y", "yyyy"}, {"z", "zzzz"}, {"w", "wwww"}};
constexpr std::span<const Shape> kShapesByKind[] = {kFourLanes, kThreeLanes, kOneLane};

void mark(fft_regmap& map, const fft_operand& operand, bool used) {
    for (int lane = 0; lane < kLaneCount; ++lane) {
        if (operand.write[lane]) map.lanes[operand.reg][lane] = used;
    }
}

bool try_take(fft_regmap& map, int32_t reg, OperandKind kind, const Shape& shape,
              fft_operand& operand) {
    for (int lane = 0; lane < kLaneCount; ++lane) {
        if (shape.write[lane] && map.lanes[reg][lane]) return false;
    }
    operand = {kind, reg, shape.write, shape.select};
    mark(map, operand, true);
    map.high_water = std::max<uint32_t>(map.high_water, reg + 1);
    return true;
}

}  // namespace

fft_status fft_reg_alloc(fft_regmap& map, uint32_t register_count, OperandKind kind,
                         fft_operand& operand) {
    operand = {.kind = kind};
    if (kind > OperandKind::OneLane) return fft_status::InvalidValue;
    for (uint32_t reg = 0; reg < register_count; ++reg) {
        for (const Shape& shape : kShapesByKind[static_cast<int>(kind)]) {
            if (try_take(map, reg, kind, shape, operand)) return fft_status::Success;
        }
    }
    return fft_status::OutOfTempSpace;
}

fft_status fft_reg_alloc_fixed(fft_regmap& map, int32_t reg, fft_operand& operand) {
    return try_take(map, reg, OperandKind::FourLanes, kFourLanes[0], operand)
               ? fft_status::Success
               : fft_status::OutOfTempSpace;
}

fft_status fft_reg_free(fft_regmap& map, const fft_operand& operand) {
    if (operand.kind > OperandKind::OneLane || !operand.computed()) return fft_status::InvalidValue;
    mark(map, operand, false);
    return fft_status::Success;
}

}  // namespace k17::d3dm
