// Surfaces. Render targets and depth buffers live in the back end, the others in system memory.
#pragma once

#include "drawmill.h"
#include "k17/os_scoped.h"
#include "resources/resource.h"

namespace k17::d3dm {

struct SurfaceDescription {
    uint32_t width, height;
    Format format;
    uint32_t attribute;
    uint32_t usage;
    ResourceKind kind;
};

struct d3dm_surface : d3dm_resource {
    static constexpr ResourceType kType = ResourceType::Surface;

    ~d3dm_surface() override;

    virtual d3dm_result init(const SurfaceDescription& description, d3dm_context* owner);
    d3dm_result lock(const d3dm_rect& region, d3dm_locked_region& out, uint32_t flags) override;
    d3dm_result unlock() override;
    ResourceType type() const override { return kType; }

    d3dm_rect bounds() const {
        return {0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
    }
    // Puts the edges in order first.
    d3dm_rect clamp(const d3dm_rect& rect) const;
    size_t offset_of(int32_t x, int32_t y) const;
    d3dm_result fill(uint32_t argb, const d3dm_rect& rect);

    uint32_t width = 0, height = 0;
    uint32_t pitch = 0;  // in bytes
    ResourceKind kind = ResourceKind::Surface;
    Format format = Format::Unknown;
    uint32_t usage = 0;
    std::byte* memory = nullptr;
    dw_surface* backend = nullptr;

private:
    bool allocate_system_memory();
    bool allocate_backend_surface();

    OsArray<std::byte> system_memory_;
};

// A surface or a texture level; otherwise null.
d3dm_surface* find_image(d3dm_handle handle);

}  // namespace k17::d3dm
