// The packing rules of GLSL ES 1.00, Appendix A: whatever they can fit must link.
#include "link/packing.h"

#include <algorithm>
#include <numeric>

namespace k17::glsl {
namespace {

struct Shape {
    int width;
    int height;
};

// A mat2 takes two whole rows.
Shape shape_of(const Type& type) {
    return {type.columns == 2 ? kRowComponents : type.rows, type.components() / type.rows};
}

class Grid {
public:
    explicit Grid(int rows) : taken_(rows) {}

    std::optional<glsl_constant_place> add(Shape shape) {
        std::optional<glsl_constant_place> place =
            shape.width == 1 ? tightest_gap(shape) : from_top(shape);
        if (!place && shape.width == 2) place = from_bottom(shape);
        if (!place) return std::nullopt;
        for (int i = 0; i < shape.height; ++i)
            taken_[place->reg + i] |= columns(shape, place->component);
        return place;
    }

private:
    static unsigned columns(Shape shape, int first) { return ((1u << shape.width) - 1) << first; }
    int rows() const { return static_cast<int>(taken_.size()); }

    // How many rows from `row` down have these columns free.
    int free_rows(int row, unsigned wanted, int enough) const {
        int count = 0;
        while (count < enough && row + count < rows() && !(taken_[row + count] & wanted)) ++count;
        return count;
    }

    bool fits(Shape shape, int row, int column) const {
        return free_rows(row, columns(shape, column), shape.height) == shape.height;
    }

    std::optional<glsl_constant_place> from_top(Shape shape) const {
        for (int row = 0; row < rows(); ++row) {
            if (fits(shape, row, 0)) return {{row, 0}};
        }
        return std::nullopt;
    }

    // Into the right-hand columns.
    std::optional<glsl_constant_place> from_bottom(Shape shape) const {
        const int column = kRowComponents - shape.width;
        for (int row = rows() - shape.height; row >= 0; --row) {
            if (fits(shape, row, column)) return {{row, column}};
        }
        return std::nullopt;
    }

    std::optional<glsl_constant_place> tightest_gap(Shape shape) const {
        std::optional<glsl_constant_place> best;
        int best_gap = rows() + 1;
        for (int column = 0; column < kRowComponents; ++column) {
            for (int row = 0; row < rows(); ++row) {
                const int gap = free_rows(row, columns(shape, column), rows());
                if (gap >= shape.height && gap < best_gap) {
                    best = {row, column};
                    best_gap = gap;
                }
                row += gap;
            }
        }
        return best;
    }

    std::vector<unsigned> taken_;  // bit n: column n
};

std::optional<Packing> pack_into(std::span<const Type> types, std::span<const size_t> order,
                                 int rows) {
    Grid grid(rows);
    Packing packing{std::vector<glsl_constant_place>(types.size()), rows};
    for (size_t index : order) {
        const std::optional<glsl_constant_place> place = grid.add(shape_of(types[index]));
        if (!place) return std::nullopt;
        packing.places[index] = *place;
    }
    return packing;
}

}  // namespace

std::optional<Packing> pack(std::span<const Type> types, int max_rows) {
    std::vector<size_t> order(types.size());
    std::iota(order.begin(), order.end(), 0);
    std::ranges::stable_sort(order, std::greater(), [&](size_t index) {
        const Shape shape = shape_of(types[index]);
        return std::pair(shape.width, shape.height);
    });

    int components = 0;
    for (const Type& type : types) components += type.components();
    for (int rows = (components + kRowComponents - 1) / kRowComponents; rows <= max_rows; ++rows) {
        if (std::optional<Packing> packing = pack_into(types, order, rows)) return packing;
    }
    return std::nullopt;
}

std::vector<int> component_addresses(const Type& type, glsl_constant_place place) {
    std::vector<int> addresses;
    for (int i = 0; i < type.components(); ++i) {
        addresses.push_back(kRowComponents * (place.reg + i / type.rows) + place.component +
                            i % type.rows);
    }
    return addresses;
}

}  // namespace k17::glsl
