// Textures. The runtime makes each level as a resource of its own; a chain ties the levels to one
// back-end texture, and lives as long as any of them.
#pragma once

#include "resources/surface.h"

namespace k17::d3dm {

inline constexpr uint32_t kMaxTextureLevels = 11;

struct d3dm_texture;

struct d3dm_texture_chain {
    uint32_t level_count;
    std::array<d3dm_texture*, kMaxTextureLevels> levels;
    dw_texture* backend;
    d3dm_context* context;
};

// Null when there is no memory. A level must enter the chain at once.
d3dm_texture_chain* create_texture_chain(d3dm_context& context, uint32_t level_count);

// Its pixels are in system memory, and every unlock uploads them.
struct d3dm_texture final : d3dm_surface {
    static constexpr ResourceType kType = ResourceType::Texture;

    ~d3dm_texture() override;

    // Enters the chain even when it fails, so that its destruction frees a chain made for it.
    d3dm_result init_level(const SurfaceDescription& description, uint32_t index,
                           d3dm_texture_chain& owner);
    d3dm_result unlock() override;
    ResourceType type() const override { return kType; }

    uint32_t level = 0;
    d3dm_texture_chain* chain = nullptr;

private:
    d3dm_result upload();
};

}  // namespace k17::d3dm
