// One function for each kind of resource. An object that fails to initialise is deleted again.
#include "resources/creation.h"

#include "context.h"
#include "driver.h"
#include "resources/buffers.h"
#include "resources/texture.h"

namespace k17::d3dm {
namespace {

using Request = d3dm_create_resource_args;

void describe(const d3dm_resource& resource, Request& args) {
    args.object = resource.handle;
    args.size = resource.size;
    args.attribute = resource.attribute;
}

template <class Resource, class Init>
d3dm_result create(Request& args, Init init) {
    OsPtr<Resource> resource = os_make<Resource>();
    if (!resource || !resource->handle) return E_OUTOFMEMORY;
    const d3dm_result result = init(*resource);
    if (result >= 0) describe(*resource.release(), args);
    return result;
}

SurfaceDescription description_of(const Request& args, uint32_t attribute) {
    return {args.width, args.height, args.format, attribute, args.usage, args.kind};
}

d3dm_result create_surface(const d3dm_driver& driver, Request& args) {
    const bool attribute = args.kind == ResourceKind::Surface &&
                           (driver.caps.surface_caps & kCapsSurfacesInVideoMemory);
    return create<d3dm_surface>(args, [&](d3dm_surface& surface) {
        d3dm_context& context = *args.context;
        const d3dm_result result = surface.init(description_of(args, attribute), &context);
        if (result < 0) return result;
        if (args.kind == ResourceKind::DepthStencil) context.depth_stencil = &surface;
        if (args.kind == ResourceKind::BackBuffer) {
            context.back_buffers.fill(&surface);
            context.render_target = &surface;
        }
        return result;
    });
}

bool has_room_for(const d3dm_texture_chain* chain, const Request& args) {
    return chain && chain->context == args.context && args.level < chain->level_count &&
           !chain->levels[args.level];
}

// Level 0 starts a chain, and the following levels join the one that was started last.
d3dm_result create_texture_level(d3dm_driver& driver, Request& args) {
    d3dm_texture_chain*& chain = driver.chain_under_construction;
    if (args.level_count > kMaxTextureLevels || args.level >= args.level_count) return E_FAIL;
    if (args.level != 0 && !has_room_for(chain, args)) return E_FAIL;

    return create<d3dm_texture>(args, [&](d3dm_texture& texture) {
        if (args.level == 0) chain = create_texture_chain(*args.context, args.level_count);
        if (!chain) return E_OUTOFMEMORY;
        const d3dm_result result =
            texture.init_level(description_of(args, args.attribute), args.level, *chain);
        if (args.level == args.level_count - 1) chain = nullptr;
        return result;
    });
}

d3dm_result report_primary(const d3dm_surface& primary, Request& args) {
    args.format = primary.format;
    args.width = primary.width;
    args.height = primary.height;
    describe(primary, args);
    return S_OK;
}

}  // namespace

d3dm_result create_resource(d3dm_driver& driver, Request& args) {
    args.object = 0;
    if (!args.context && args.kind != ResourceKind::Primary) return E_FAIL;
    switch (args.kind) {
    case ResourceKind::Surface:
    case ResourceKind::DepthStencil:
    case ResourceKind::BackBuffer:
        return create_surface(driver, args);
    case ResourceKind::TextureLevel:
        return create_texture_level(driver, args);
    case ResourceKind::Primary:
        return report_primary(*driver.primary, args);
    case ResourceKind::VertexBuffer:
        return create<d3dm_vertex_buffer>(args, [&](d3dm_vertex_buffer& buffer) {
            return buffer.init(args.size, {args.vertex_flags}, args.attribute, *args.context);
        });
    case ResourceKind::IndexBuffer:
        return create<d3dm_index_buffer>(args, [&](d3dm_index_buffer& buffer) {
            return buffer.init(args.size, args.format, args.attribute, *args.context);
        });
    }
    return E_FAIL;
}

}  // namespace k17::d3dm
