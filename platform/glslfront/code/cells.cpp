// Masked stores, and forwarding of stored values to loads.
#include "code/cells.h"

namespace k17::glsl {
namespace {

// Leaving a region looks at each value remembered inside it: one unit of compile-time work for
// this many.
constexpr size_t kCellsPerWorkUnit = 8;

}  // namespace

void Cells::remember(int index, Value value) {
    Cell& cell = cells_[index];
    cell.known = value;
    cell.known_mask = mask_;
    cell.known_generation = generation_;
    remembered_.push_back(index);
}

void Cells::leave(const Region& region) {
    mask_ = region.outer_mask;
    emit_.charge((remembered_.size() - region.first_remembered) / kCellsPerWorkUnit);
    size_t kept = region.first_remembered;
    for (size_t i = kept; i < remembered_.size(); ++i) {
        Cell& cell = cells_[remembered_[i]];
        if (cell.known_mask == mask_) {
            remembered_[kept++] = remembered_[i];
        } else {
            cell.known_generation = -1;
        }
    }
    remembered_.resize(kept);
}

Value Cells::create(Value initial) {
    const int index = static_cast<int>(cells_.size());
    cells_.push_back({.home = emit_.new_register(), .creation_mask = mask_});
    emit_.write(cells_.back().home, initial, kTrue);
    remember(index, initial);
    return {Value::Kind::Cell, index};
}

Value Cells::load(Value source) {
    if (source.kind != Value::Kind::Cell) return source;
    const Cell& cell = cells_[source.id];
    if (cell.known_generation != generation_ || emit_.bypass().stored_values) {
        remember(source.id, emit_.read(cell.home));
    } else {
        emit_.took(Path::StoredValue);
    }
    return cell.known;
}

Values Cells::load(Values sources) {
    for (Value& source : sources) source = load(source);
    return sources;
}

void Cells::store(Value target, Value value) {
    if (mask_ == kFalse) return;
    const Cell& cell = cells_[target.id];
    emit_.write(cell.home, value, mask_ == cell.creation_mask ? kTrue : mask_);
    remember(target.id, value);
}

}  // namespace k17::glsl
