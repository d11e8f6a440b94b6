// Texture levels and their chains.
#include "resources/texture.h"

#include <algorithm>
#include <optional>

#include "context.h"
#include "driver.h"

namespace k17::d3dm {
namespace {

std::optional<dw_texel_format> texel_format(Format format) {
    switch (format) {
    case Format::A8R8G8B8:
        return DW_TEXEL_BGRA8888;
    case Format::R5G6B5:
        return DW_TEXEL_RGB565;
    case Format::A1R5G5B5:
        return DW_TEXEL_ARGB1555;
    case Format::A4R4G4B4:
        return DW_TEXEL_ARGB4444;
    default:
        return std::nullopt;
    }
}

void free_chain(d3dm_texture_chain* chain) {
    d3dm_texture_chain*& under_construction = chain->context->driver->chain_under_construction;
    if (under_construction == chain) under_construction = nullptr;
    dw_texture_free(chain->context->backend, chain->backend);
    os_delete(chain);
}

}  // namespace

d3dm_texture_chain* create_texture_chain(d3dm_context& context, uint32_t level_count) {
    auto chain = os_make<d3dm_texture_chain>();
    if (!chain) return nullptr;
    *chain = {level_count, {}, dw_texture_alloc(DW_TEXTURE_2D, 0), &context};
    return chain->backend ? chain.release() : nullptr;
}

d3dm_texture::~d3dm_texture() {
    if (!chain) return;
    chain->levels[level] = nullptr;
    if (std::ranges::count(chain->levels, nullptr) == kMaxTextureLevels) free_chain(chain);
}

d3dm_result d3dm_texture::init_level(const SurfaceDescription& description, uint32_t index,
                                     d3dm_texture_chain& owner) {
    level = index;
    chain = &owner;
    chain->levels[level] = this;
    return init(description, chain->context);
}

d3dm_result d3dm_texture::unlock() {
    if (!locked) return d3dm_status_invalid_call;
    locked = false;
    return upload();
}

d3dm_result d3dm_texture::upload() {
    const std::optional<dw_texel_format> code = texel_format(format);
    if (!chain || !code) return E_FAIL;
    const int32_t result = dw_texture_loadimage(backend_context(), chain->backend,
                                                dw_texture_get2dimage(chain->backend), level, *code,
                                                width, height, 1, pitch, memory);
    return result == DW_OK ? S_OK : E_FAIL;
}

}  // namespace k17::d3dm
