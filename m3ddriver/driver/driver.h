// The one driver object of the process: what it reports about the device, and what it owns.
#pragma once

#include <algorithm>
#include <span>

#include "binding/compiler_holder.h"
#include "d3dm_ddi.h"
#include "k17/os_scoped.h"
#include "k17/pvl.h"
#include "resources/registry.h"
#include "resources/surface.h"

struct panel_settings;

namespace k17::d3dm {

struct d3dm_texture_chain;

template <class T>
struct OwnedList {
    uint32_t count = 0;
    OsArray<T> items;

    std::span<const T> view() const { return {items.get(), count}; }

    d3dm_result assign(std::span<const T> values) {
        items = os_make_array<T>(values.size());
        count = items ? static_cast<uint32_t>(values.size()) : 0;
        std::copy_n(values.begin(), count, items.get());
        return items ? S_OK : E_OUTOFMEMORY;
    }
};

struct d3dm_driver {
    d3dm_driver();
    virtual ~d3dm_driver();

    virtual d3dm_result init(pvl_device_handle opened);
    virtual d3dm_result build_display_modes();
    virtual d3dm_result build_format_support();
    virtual d3dm_result fill_identity_and_caps();
    virtual d3dm_result build_word_lists();

    // Frees the lists and the primary. The object is no longer the current driver afterwards.
    void release_tables();
    d3dm_result set_up_primary(uint32_t mode_index);
    bool supports(Format format, uint32_t usage, ResourceKind kind) const;
    // Any context may have bound the resource, not only its owner.
    void unbind_everywhere(const d3dm_resource& resource);

    d3dm_device_identity identity{};
    d3dm_device_caps caps{};
    OwnedList<d3dm_display_mode> modes;
    uint32_t current_mode = 0;
    OwnedList<d3dm_format_support> formats;
    OwnedList<uint32_t> list_a;
    uint32_t reported_words[2]{};
    OwnedList<uint32_t> list_b;
    OwnedList<uint8_t> extra_bytes;
    d3dm_texture_chain* chain_under_construction = nullptr;
    OsPtr<d3dm_surface> primary;
    d3dm_surface* display_target = nullptr;
    pvl_device_handle device = 0;
    compiler_holder compiler;
    d3dm_context* contexts = nullptr;  // linked by d3dm_context::next
};

struct ProcessState {
    const panel_settings* settings = nullptr;
    d3dm_driver* driver = nullptr;
    d3dm_object_registry registry;
};

extern constinit ProcessState process;

}  // namespace k17::d3dm
