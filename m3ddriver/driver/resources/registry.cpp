// The registry's slot array.
#include "resources/registry.h"

#include <algorithm>

#include "driver.h"

namespace k17::d3dm {
namespace {

constexpr uint32_t kInitialSlots = 30;
constexpr int kSlotBits = 20;
constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;

// Slots count from 1 in a handle, so the null handle gives a slot beyond any array.
uint32_t slot_of(d3dm_handle handle) { return (handle & kSlotMask) - 1; }

}  // namespace

d3dm_object::d3dm_object() : handle(process.registry.add(this)) {}

d3dm_object::~d3dm_object() { process.registry.remove(*this); }

void d3dm_object_registry::create() { grow(kInitialSlots); }

bool d3dm_object_registry::grow(uint32_t capacity) {
    if (capacity > kSlotMask) return false;
    OsArray<d3dm_object*> slots = os_make_array<d3dm_object*>(capacity);
    if (!slots) return false;
    std::copy_n(slots_, high_water_, slots.get());
    os_free(std::exchange(slots_, slots.release()));
    capacity_ = capacity;
    return true;
}

d3dm_handle d3dm_object_registry::add(d3dm_object* object) {
    const auto slot =
        static_cast<uint32_t>(std::find(slots_, slots_ + capacity_, nullptr) - slots_);
    // Doubling nothing would leave a registry whose first array could not be made empty for good.
    if (slot == capacity_ && !grow(std::max(2 * capacity_, kInitialSlots))) return 0;
    slots_[slot] = object;
    high_water_ = std::max(high_water_, slot + 1);
    return ++serial_ << kSlotBits | (slot + 1);
}

void d3dm_object_registry::remove(const d3dm_object& object) {
    if (!object.handle) return;
    slots_[slot_of(object.handle)] = nullptr;
    while (high_water_ > 0 && !slots_[high_water_ - 1]) --high_water_;
}

d3dm_object* d3dm_object_registry::find(d3dm_handle handle) const {
    d3dm_object* object = slot_of(handle) < high_water_ ? slots_[slot_of(handle)] : nullptr;
    return object && object->handle == handle ? object : nullptr;
}

void d3dm_object_registry::release_all() {
    for (uint32_t slot = 0; slot < high_water_; ++slot) os_delete(slots_[slot]);
}

void d3dm_object_registry::free() {
    os_free(slots_);
    *this = {};
}

}  // namespace k17::d3dm
