// Surface records, and the engine's image, drawable and mask behind each.
#include <cstring>

#include "binding.h"
#include "formats.h"
#include "k17/os_scoped.h"

using namespace k17::vg;

namespace {

constexpr int32_t kMaskBits = 8;

std::shared_ptr<Drawable> drawable_over(const std::shared_ptr<Image>& image) {
    const auto mask = create_mask(VG_A_8, image->width, image->height);
    clear_image(*mask, {kFixedOne, kFixedOne, kFixedOne, kFixedOne});
    return std::make_shared<Drawable>(Drawable{image, kMaskBits, mask});
}

void point_images_at(vg_surface& surface) {
    surface.drawable->image->surface = surface.drawable->mask->surface = &surface;
}

// An image may have gone on to another surface since.
void drop_drawable(vg_surface& surface) {
    if (!surface.drawable) return;
    for (const auto& image : {surface.drawable->image, surface.drawable->mask}) {
        void* expected = &surface;
        image->surface.compare_exchange_strong(expected, nullptr);
    }
    surface.drawable.reset();
}

// In the image's own format, and with its first row first, as textures have it.
void copy_to_memory(const Image& image, const pvl_memdesc& memory) {
    const egl_surface_desc layout = describe_as_surface(image);
    const uint32_t* pixel = image.pixels.data();
    for (int32_t y = 0; y < image.height; ++y) {
        auto* target = static_cast<uint8_t*>(memory.hostptr) + y * layout.pitch;
        for (int32_t x = 0; x < image.width; ++x, target += layout.bytes_per_pixel)
            std::memcpy(target, pixel++, layout.bytes_per_pixel);
    }
}

void begin_export(vg_surface& surface) {
    copy_to_memory(*surface.drawable->image, surface.memory);
    std::lock_guard lock(binding.lock);
    surface.next_export = std::exchange(binding.exports, &surface);
}

struct FreeSurface {
    void operator()(vg_surface* surface) const { vg_client_free_surface(surface); }
};

}  // namespace

void vg_port_image_changed(const Image& image) {
    std::lock_guard lock(binding.lock);
    for (const vg_surface* surface = binding.exports; surface; surface = surface->next_export) {
        if (surface->drawable->image.get() == &image) copy_to_memory(image, surface->memory);
    }
}

void end_export(const vg_surface& surface) {
    std::lock_guard lock(binding.lock);
    vg_surface** link = &binding.exports;
    while (*link && *link != &surface) link = &(*link)->next_export;
    if (*link) *link = surface.next_export;
}

void* vg_client_alloc_surface() {
    auto surface = k17::os_make<vg_surface>();
    if (surface) surface->es_surface = binding.es.alloc_surface();
    return surface && surface->es_surface ? surface.release() : nullptr;
}

void vg_client_free_surface(void* record) {
    auto* surface = static_cast<vg_surface*>(record);
    if (!surface) return;
    detach_surface(surface);
    end_export(*surface);
    drop_drawable(*surface);
    binding.es.free_surface(surface->es_surface);
    if (surface->memory.gpuaddr) pvl_memory_free(&surface->memory);
    k17::os_delete(surface);
}

bool prepare_drawable(vg_surface& surface, const egl_surface_desc& descriptor) try {
    const Image* old = surface.drawable ? surface.drawable->image.get() : nullptr;
    if (!old || old->width != descriptor.width || old->height != descriptor.height) {
        const auto image = std::make_shared<Image>(vg_config_to_image_format(descriptor),
                                                   descriptor.width, descriptor.height);
        if (old) copy_image(*old, *image);  // a resized window keeps the frame in the making
        auto drawable = drawable_over(image);
        drop_drawable(surface);
        surface.drawable = std::move(drawable);
    }
    point_images_at(surface);
    return true;
} catch (const std::bad_alloc&) {
    return false;
}

int vg_client_create_image_pbuffer(void* context, uint32_t handle,
                                   egl_surface_desc* descriptor) try {
    const auto* wrapper = static_cast<vg_context_wrapper*>(context);
    const auto image = wrapper ? find_image(wrapper->engine_context, handle) : nullptr;
    if (!image) return 0;
    *descriptor = describe_as_surface(*image);
    std::unique_ptr<vg_surface, FreeSurface> surface(
        static_cast<vg_surface*>(vg_client_alloc_surface()));
    if (!surface) return 0;
    surface->drawable = drawable_over(image);
    const auto size =
        static_cast<uint32_t>(descriptor->pitch * aligned_to_tiles(descriptor->height));
    if (pvl_memory_alloc(PVL_DEVICE_3D, size, PVL_MEMFLAGS_ALIGN_PAGE, &surface->memory) !=
        PVL_SUCCESS)
        return 0;

    make_resident(image, Residency::Host);
    // A pbuffer that is being drawn into keeps its image.
    if (!image->surface) point_images_at(*surface);
    // We are not told whether this is for a pbuffer or for an EGL image.
    begin_export(*surface);
    descriptor->single_buffered = 1;
    descriptor->color_buffers[0] = descriptor->color_buffers[1] = &surface->memory;
    descriptor->vg_surface = surface.release();
    return 1;
} catch (const std::bad_alloc&) {
    return 0;
}
