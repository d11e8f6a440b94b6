// Every live object, so that a handle can be looked up and detach can free what is left.
#pragma once

#include "d3dm_ddi.h"

namespace k17::d3dm {

// Is in the process's registry for as long as it lives.
struct d3dm_object {
    d3dm_object();
    d3dm_object(const d3dm_object&) = delete;
    virtual ~d3dm_object();

    const d3dm_handle handle;  // 0 when the registry could not grow
};

// A handle is a slot number under a serial number, so a stale one does not name the slot's next
// object.
class d3dm_object_registry {
public:
    void create();
    d3dm_handle add(d3dm_object* object);
    void remove(const d3dm_object& object);
    d3dm_object* find(d3dm_handle handle) const;
    void release_all();
    void free();

    uint32_t capacity() const { return capacity_; }
    uint32_t high_water() const { return high_water_; }

private:
    bool grow(uint32_t capacity);

    d3dm_object** slots_ = nullptr;
    uint32_t high_water_ = 0;  // one past the highest occupied slot
    uint32_t capacity_ = 0;
    uint32_t serial_ = 0;
};

}  // namespace k17::d3dm
