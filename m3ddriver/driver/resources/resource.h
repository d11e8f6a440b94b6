// What surfaces, texture levels and buffers have in common.
#pragma once

#include "resources/registry.h"

struct dw_context;

namespace k17::d3dm {

enum LockFlag : uint32_t { kLockRead = 1, kLockWrite = 2 };

enum class ResourceType : uint32_t { Surface = 1, Texture = 3, VertexBuffer = 6, IndexBuffer = 7 };

struct d3dm_resource : d3dm_object {
    ~d3dm_resource() override;

    virtual d3dm_result reserved() { return E_FAIL; }
    virtual d3dm_result lock(const d3dm_rect& region, d3dm_locked_region& out, uint32_t flags) = 0;
    virtual d3dm_result unlock() = 0;
    virtual ResourceType type() const = 0;

    uint32_t size = 0;
    uint32_t attribute = 0;
    bool locked = false;
    d3dm_context* context = nullptr;  // null for the primary

protected:
    void join(d3dm_context* owner);
    dw_context* backend_context() const;
};

// Null for a null, stale or invented handle.
d3dm_resource* find_resource(d3dm_handle handle);

// Also null for a resource of another type.
template <class Resource>
Resource* find_exactly(d3dm_handle handle) {
    d3dm_resource* resource = find_resource(handle);
    return resource && resource->type() == Resource::kType ? static_cast<Resource*>(resource)
                                                           : nullptr;
}

}  // namespace k17::d3dm
