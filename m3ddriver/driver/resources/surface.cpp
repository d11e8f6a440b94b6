// A surface's memory: making it, locking it and filling it.
#include "resources/surface.h"

#include <algorithm>

#include "context.h"
#include "driver.h"
#include "screen.h"

namespace k17::d3dm {
namespace {

dw_surface_format backend_format(Format format) {
    switch (format) {
    case Format::A8R8G8B8:
        return DW_SURFACE_BGRA8888;
    case Format::R5G6B5:
        return DW_SURFACE_RGB565;
    case Format::A1R5G5B5:
        return DW_SURFACE_ARGB1555;
    case Format::A4R4G4B4:
        return DW_SURFACE_ARGB4444;
    case Format::D15S1:
    case Format::D24S8:
        return DW_SURFACE_DEPTH24_STENCIL8;
    case Format::D16:
        return DW_SURFACE_DEPTH16;
    case Format::D24X8:
        return DW_SURFACE_DEPTH24;
    default:
        return DW_SURFACE_NONE;
    }
}

bool contains(const d3dm_rect& outer, const d3dm_rect& inner) {
    return outer.left <= inner.left && inner.left <= inner.right && inner.right <= outer.right &&
           outer.top <= inner.top && inner.top <= inner.bottom && inner.bottom <= outer.bottom;
}

template <class Pixel>
void fill_rows(const d3dm_locked_region& region, const d3dm_rect& rect, Pixel value) {
    auto* row = static_cast<std::byte*>(region.address);
    for (int32_t y = 0; y < rect.height(); ++y)
        std::fill_n(reinterpret_cast<Pixel*>(row + size_t{region.pitch} * y), rect.width(), value);
}

}  // namespace

d3dm_surface::~d3dm_surface() {
    if (backend) dw_surface_free(backend_context(), backend);
}

d3dm_result d3dm_surface::init(const SurfaceDescription& description, d3dm_context* owner) {
    width = description.width;
    height = description.height;
    format = description.format;
    attribute = description.attribute;
    usage = description.usage;
    kind = description.kind;
    join(owner);
    if (kind != ResourceKind::Primary && !owner->driver->supports(format, usage, kind))
        return E_FAIL;
    if (__builtin_mul_overflow(bytes_per_pixel(format), width, &pitch) ||
        __builtin_mul_overflow(pitch, height, &size)) {
        return E_OUTOFMEMORY;
    }

    if (kind == ResourceKind::Primary) return allocate_system_memory() ? S_OK : E_FAIL;
    const bool drawn_into = kind == ResourceKind::DepthStencil ||
                            kind == ResourceKind::BackBuffer ||
                            (kind == ResourceKind::Surface && (usage & kUsageRenderTarget));
    if (drawn_into) return allocate_backend_surface() ? S_OK : E_FAIL;
    return allocate_system_memory() ? S_OK : E_OUTOFMEMORY;
}

bool d3dm_surface::allocate_system_memory() {
    system_memory_ = os_make_array<std::byte>(size);
    memory = system_memory_.get();
    return memory != nullptr;
}

bool d3dm_surface::allocate_backend_surface() {
    backend = dw_surface_alloc(backend_context(), backend_format(format), bounds().right,
                               bounds().bottom, 1);
    if (!backend) return false;
    memory = static_cast<std::byte*>(backend->memory.hostptr);
    // A depth buffer reports tight rows, whatever the back end's are.
    if (kind != ResourceKind::DepthStencil) pitch = backend->pitch * backend->bytes_per_pixel;
    if (kind == ResourceKind::BackBuffer) dw_surface_setnativewindow(backend_context(), backend, 0);
    return true;
}

d3dm_result d3dm_surface::lock(const d3dm_rect& region, d3dm_locked_region& out, uint32_t flags) {
    if (!contains(bounds(), region)) return d3dm_status_invalid_call;
    if (locked) return d3dm_status_already_locked;
    // A refused lock refreshes nothing: that would overwrite what the holder has written.
    if (kind == ResourceKind::Primary && read_screen(*this, region) < 0) return E_FAIL;

    void* base = backend ? dw_surface_lock(backend_context(), backend, flags) : memory;
    if (!base) return E_FAIL;
    out = {pitch, static_cast<std::byte*>(base) + offset_of(region.left, region.top)};
    locked = true;
    return S_OK;
}

d3dm_result d3dm_surface::unlock() {
    if (!locked) return d3dm_status_invalid_call;
    if (backend) dw_surface_unlock(backend_context(), backend);
    locked = false;
    return S_OK;
}

d3dm_rect d3dm_surface::clamp(const d3dm_rect& rect) const {
    const auto x = [&](int32_t value) { return std::clamp(value, 0, bounds().right); };
    const auto y = [&](int32_t value) { return std::clamp(value, 0, bounds().bottom); };
    return {x(std::min(rect.left, rect.right)), y(std::min(rect.top, rect.bottom)),
            x(std::max(rect.left, rect.right)), y(std::max(rect.top, rect.bottom))};
}

size_t d3dm_surface::offset_of(int32_t x, int32_t y) const {
    return size_t{pitch} * y + size_t{bytes_per_pixel(format)} * x;
}

d3dm_result d3dm_surface::fill(uint32_t argb, const d3dm_rect& rect) {
    const d3dm_rect inside = clamp(rect);
    d3dm_locked_region region;
    if (lock(inside, region, kLockRead | kLockWrite) < 0) return E_FAIL;
    if (format == Format::A8R8G8B8) {
        fill_rows(region, inside, argb);
    } else if (format_info(format).classes & kClassColorSurface) {
        fill_rows(region, inside, pack_format_value(argb, format));
    }
    return unlock();
}

d3dm_surface* find_image(d3dm_handle handle) {
    d3dm_resource* resource = find_resource(handle);
    const bool is_image = resource && (resource->type() == ResourceType::Surface ||
                                       resource->type() == ResourceType::Texture);
    return is_image ? static_cast<d3dm_surface*>(resource) : nullptr;
}

}  // namespace k17::d3dm
