// The pixel formats, and allocating, locking and freeing surfaces.
#include "surface.h"

#include <algorithm>

#include "batch.h"
#include "context.h"
#include "k17/find_row.h"
#include "k17/os_scoped.h"
#include "microcode.h"

using namespace k17::packets;
using k17::microcode::DataFormat;
using k17::microcode::FetchSelect;
using enum FetchSelect;

namespace {

constexpr int32_t kAlignment = 32;  // pixels
constexpr int32_t kLargestSide = 8192;
constexpr uint32_t kDescriptionFlags = 0xFFFF;

// Which channel of a texel, or which constant, each of red, green, blue and alpha reads.
constexpr uint32_t selects(FetchSelect red, FetchSelect green, FetchSelect blue,
                           FetchSelect alpha) {
    uint32_t word = 0;
    for (int i = 0; const FetchSelect select : {red, green, blue, alpha})
        word |= texture::kSelectors[i++](select);
    return word;
}

constexpr struct PixelFormat {
    int32_t code;
    int32_t bits;
    ColorFormat color_format;
    ByteSwap swap;
    DataFormat texture_format;
    uint32_t sampling;
    Bits channels[4];

    // No texture format has three bytes, so such a surface is read byte by byte.
    constexpr int32_t texels_per_pixel() const { return bits == 24 ? 3 : 1; }
} kFormats[] = {
    {N2D_FORMAT_RGBA4444,
     16,
     ColorFormat::Bits4444,
     ByteSwap::None,
     DataFormat::Fmt4_4_4_4,
     selects(W, Z, Y, X),
     {{12, 4}, {8, 4}, {4, 4}, {0, 4}}},
    {N2D_FORMAT_ARGB4444,
     16,
     ColorFormat::Bits4444,
     ByteSwap::MoveAlpha,
     DataFormat::Fmt4_4_4_4,
     selects(Z, Y, X, W),
     {{8, 4}, {4, 4}, {0, 4}, {12, 4}}},
    {N2D_FORMAT_ARGB1555,
     16,
     ColorFormat::Bits1555,
     ByteSwap::None,
     DataFormat::Fmt1_5_5_5,
     selects(Z, Y, X, W),
     {{10, 5}, {5, 5}, {0, 5}, {15, 1}}},
    {N2D_FORMAT_RGB565,
     16,
     ColorFormat::Bits565,
     ByteSwap::None,
     DataFormat::Fmt5_6_5,
     selects(Z, Y, X, One),
     {{11, 5}, {5, 6}, {0, 5}}},
    {N2D_FORMAT_ARGB8888,
     32,
     ColorFormat::Bits8888,
     ByteSwap::None,
     DataFormat::Fmt8_8_8_8,
     selects(Z, Y, X, W),
     {{16, 8}, {8, 8}, {0, 8}, {24, 8}}},
    {N2D_FORMAT_RGBA8888,
     32,
     ColorFormat::Bits8888,
     ByteSwap::MoveAlpha,
     DataFormat::Fmt8_8_8_8,
     selects(W, Z, Y, X),
     {{24, 8}, {16, 8}, {8, 8}, {0, 8}}},
    {N2D_FORMAT_ABGR8888,
     32,
     ColorFormat::Bits8888,
     ByteSwap::ExchangeRedBlue,
     DataFormat::Fmt8_8_8_8,
     selects(X, Y, Z, W),
     {{0, 8}, {8, 8}, {16, 8}, {24, 8}}},
    {N2D_FORMAT_RGB888,
     24,
     ColorFormat::Bits888,
     ByteSwap::None,
     DataFormat::Fmt8,
     selects(X, Zero, Zero, One),
     {{16, 8}, {8, 8}, {0, 8}}},
};

const PixelFormat* find_format(int32_t code) {
    return k17::find_row(kFormats, &PixelFormat::code, code);
}

int32_t aligned(int32_t pixels) { return (pixels + kAlignment - 1) & ~(kAlignment - 1); }

bool has_valid_size(const n2d_surface_desc& desc, const PixelFormat& format) {
    return desc.width >= 1 && desc.width <= kLargestSide / format.texels_per_pixel() &&
           desc.height >= 1 && desc.height <= kLargestSide;
}

// The GPU's words hold a page address, and a pitch in steps of 32 pixels.
bool has_usable_memory(const n2d_surface_desc& desc, const PixelFormat& format) {
    const int32_t step = kAlignment * format.bits / 8;
    const auto largest_pitch =
        static_cast<int32_t>(texture::kPitch.get(~0u)) / format.texels_per_pixel() * step;
    return desc.gpu_address != 0 && (desc.gpu_address & ~kPageMask) == 0 &&
           desc.pitch % step == 0 && desc.pitch >= desc.width * format.bits / 8 &&
           desc.pitch <= largest_pitch;
}

n2d_status find_memory(n2d_context& context, n2d_surface& surface) {
    const auto size = static_cast<uint32_t>(surface.pitch * surface.aligned_height);
    if (context.bypass.scratch || !(surface.flags & N2D_SURFACE_SCRATCH) || context.scratch_owner ||
        size > context.scratch.size) {
        return n2d_gpu_alloc(size, surface.memory);
    }
    surface.memory = context.scratch;
    surface.busy = 1;
    surface.timestamp = context.scratch_timestamp;
    context.scratch_owner = &surface;
    return N2D_STATUS_OK;
}

void describe_to_gpu(n2d_surface& surface, const PixelFormat& format) {
    const uint32_t page = surface.memory.gpuaddr & kPageMask;
    const int32_t pitch = surface.pitch * 8 / format.bits;
    surface.info = surface_info::kPitch(pitch);
    surface.color_info = page | color_info::kSwap(format.swap) | color_info::kLinearRounded |
                         color_info::kFormat(format.color_format);
    surface.fetch = {
        .layout = texture::kPitch(pitch * format.texels_per_pixel() / texture::kPitchUnit) |
                  texture::kWrapX(TextureWrap::Clamp) | texture::kWrapY(TextureWrap::Clamp) |
                  kFetchKind(FetchKind::Texture),
        .address = page | texture::kFormat(format.texture_format),
        .size = texture::kLastColumn(surface.width * format.texels_per_pixel() - 1) |
                texture::kLastRow(surface.height - 1),
        .sampling = texture::kBaseLevelOnly | format.sampling,
        .levels = texture::kAllLevels,
        .shape = texture::kFlat};
}

void unbind(n2d_context& context, const n2d_surface& surface) {
    for (auto* bound : {&context.bound_source, &context.bound_destination, &context.bound_mask}) {
        if (*bound == &surface) *bound = nullptr;
    }
}

void unlink(n2d_context& context, const n2d_surface& surface) {
    for (n2d_surface** link = &context.surfaces; *link; link = &(*link)->next) {
        if (*link == &surface) {
            *link = surface.next;
            return;
        }
    }
}

// The GPU memory goes back once the GPU has finished with it; a scratch surface leaves the scratch
// memory to the context.
void release(n2d_context& context, n2d_surface& surface) {
    if (context.scratch_owner == &surface) {
        context.scratch_owner = nullptr;
        context.scratch_timestamp = surface.timestamp;
    } else if (!(surface.flags & N2D_SURFACE_CALLER_MEMORY)) {
        n2d_gpu_free_after(context, surface.memory, surface.timestamp);
    }
    k17::os_delete(&surface);
}

}  // namespace

// Compares addresses only: the application may hand in anything at all.
bool n2d_owns(const n2d_context& context, const n2d_surface* surface) {
    for (const n2d_surface* owned = context.surfaces; owned; owned = owned->next) {
        if (owned == surface) return true;
    }
    return false;
}

n2d_color n2d_surface::unpack(uint32_t pixel) const {
    n2d_color color;
    std::ranges::transform(find_format(format)->channels, color.begin(), [pixel](Bits channel) {
        return channel.width == 0
                   ? 1.0f
                   : static_cast<float>(channel.get(pixel)) / static_cast<float>(channel.get(~0u));
    });
    return color;
}

n2d_status n2d_surface_alloc(n2d_context& context, n2d_surface** out, n2d_surface_desc& desc) {
    const PixelFormat* format = find_format(desc.format);
    if (!format) return N2D_STATUS_NOT_SUPPORTED;
    const bool callers_memory = desc.flags & N2D_SURFACE_CALLER_MEMORY;
    if (!has_valid_size(desc, *format) || (callers_memory && !has_usable_memory(desc, *format)))
        return N2D_STATUS_INVALID;

    auto surface = k17::os_make<n2d_surface>(
        n2d_surface{.width = desc.width,
                    .height = desc.height,
                    .pitch = callers_memory ? desc.pitch : format->bits * aligned(desc.width) / 8,
                    .aligned_height = aligned(desc.height),
                    .bits_per_pixel = format->bits,
                    .format = desc.format,
                    .flags = desc.flags & kDescriptionFlags,
                    .timestamp = context.last_timestamp});
    if (!surface) return N2D_STATUS_NO_RESOURCES;
    if (callers_memory) {
        surface->memory = {.hostptr = desc.cpu_address, .gpuaddr = desc.gpu_address};
    } else if (const n2d_status status = find_memory(context, *surface)) {
        return status;
    }
    describe_to_gpu(*surface, *format);
    desc.pitch = surface->pitch;
    desc.gpu_address = surface->memory.gpuaddr;
    desc.cpu_address = surface->memory.hostptr;
    surface->next = context.surfaces;
    context.surfaces = surface.get();
    *out = surface.release();
    return N2D_STATUS_OK;
}

n2d_status n2d_surface_free(n2d_context& context, n2d_surface& surface) {
    n2d_draw_state& state = context.state;
    const n2d_status flushed =
        state.destination == &surface ? n2d_flush_batch(context) : N2D_STATUS_OK;
    for (n2d_surface** role : {&state.destination, &state.source, &state.brush, &state.mask}) {
        if (*role == &surface) *role = nullptr;
    }
    unbind(context, surface);
    unlink(context, surface);
    release(context, surface);
    return flushed;
}

// No handle of a destroyed context is accepted again, so nothing else could free these.
void n2d_surface_free_all(n2d_context& context) {
    while (n2d_surface* surface = context.surfaces) {
        context.surfaces = surface->next;
        release(context, *surface);
    }
    context.bound_source = context.bound_destination = context.bound_mask = nullptr;
    context.state.destination = context.state.source = nullptr;
    context.state.brush = context.state.mask = nullptr;
}

n2d_status n2d_surface_lock(n2d_context& context, n2d_surface& surface, void** pixels) {
    if (surface.busy || context.bypass.busy_surfaces) {
        if (const n2d_status status =
                n2d_wait_timestamp(context, surface.timestamp, PVL_TIMESTAMP_RETIRED))
            return status;
    }
    surface.flags |= n2d_surface::kLocked;
    *pixels = surface.memory.hostptr;
    return N2D_STATUS_OK;
}

// The application may have changed the pixels, so the next read must invalidate the texture cache.
void n2d_surface_unlock(n2d_context& context, n2d_surface& surface) {
    surface.flags &= ~n2d_surface::kLocked;
    unbind(context, surface);
}
