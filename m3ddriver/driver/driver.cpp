// The driver object, and the tables that describe this GPU to the runtime.
#include "driver.h"

#include <string_view>

#include "context.h"
#include "display.h"

namespace k17::d3dm {
namespace {

constexpr std::u16string_view kDeviceName = u"VARNEL_D3DM";
constexpr std::u16string_view kDescription = u"TVX Varnel D3D Mobile Driver";
constexpr uint32_t kDriverVersion = 0x00010000;
constexpr Guid d3dm_identity_guid{0x4B, 0x17, 0x6E, 0xD2, 0x93, 0x5A, 0x41, 0x4C,
                                  0xA8, 0x0F, 0x27, 0xC1, 0x5D, 0xE9, 0x70, 0x36};

// Passed to the runtime as they stand. Of the bit sets the driver itself reads only the two memory
// bits of the surface caps; of the counts, the number of stages.
constexpr d3dm_device_caps kCaps{
    .presentation_intervals = 0x80000001,
    .device_caps = 0x1009080C,
    .surface_caps = 0x00042FEA,
    .primitive_caps = 0x6F,
    .raster_caps = 0x013B6187,
    .depth_compares = 0xFF,
    .source_blends = 0x7FF,
    .destination_blends = 0x7FF,
    .blend_operations = 0x1F,
    .alpha_compares = 0xFF,
    .shade_caps = 0x00084208,
    .texture_caps = 0x00004607,
    .texture_filters = 0x07030700,
    .stretch_filters = 0x03000300,
    .address_modes = 0x17,
    .line_caps = 0xD,
    .max_texture_width = 1024,
    .max_texture_height = 1024,
    .max_texture_repeat = 128,
    .max_texture_aspect = 1024,
    .max_anisotropy = 16,
    .max_vertex_w = 0xFFFF,
    .guard_left = -2048,
    .guard_top = -2048,
    .guard_right = 2048,
    .guard_bottom = 2048,
    .stencil_operations = 0xFF,
    .vertex_format_caps = 0xFF,
    .stage_operations = 0x03807FFE,
    .max_stages = kStageCount,
    .max_textures = kStageCount,
    .vertex_processing_caps = 0x3B,
    .max_lights = kLightCount,
    .max_primitives = 0x8000,
    .max_vertex_index = 0xFFFF,
};

constexpr uint32_t bit_of(ResourceKind kind) { return 1u << static_cast<uint32_t>(kind); }

constexpr uint32_t kScreenKinds = bit_of(ResourceKind::Surface) | bit_of(ResourceKind::Primary) |
                                  bit_of(ResourceKind::BackBuffer);
constexpr uint32_t kImageKinds = bit_of(ResourceKind::Surface) | bit_of(ResourceKind::TextureLevel);
constexpr uint32_t kDepthKinds = bit_of(ResourceKind::DepthStencil);
constexpr uint32_t kTestedUsage = kUsageRenderTarget | kUsageLockable;

constexpr d3dm_format_support kFormatSupport[] = {
    {Format::R5G6B5, kScreenKinds, kUsageRenderTarget},
    {Format::A4R4G4B4, kScreenKinds, kUsageRenderTarget},
    {Format::A1R5G5B5, kScreenKinds, kUsageRenderTarget},
    {Format::A8R8G8B8, kScreenKinds, kUsageRenderTarget},
    {Format::A4R4G4B4, kImageKinds, kTestedUsage},
    {Format::R5G6B5, kImageKinds, kTestedUsage},
    {Format::A1R5G5B5, kImageKinds, kTestedUsage},
    {Format::A8R8G8B8, kImageKinds, kTestedUsage},
    {Format::D16, kDepthKinds, 0},
    {Format::D24S8, kDepthKinds, 0},
    {Format::D24X8, kDepthKinds, 0},
};

}  // namespace

constinit ProcessState process;

d3dm_driver::d3dm_driver() { process.driver = this; }

d3dm_driver::~d3dm_driver() {
    release_tables();
    while (contexts) os_delete(contexts);
}

void d3dm_driver::release_tables() {
    modes = {};
    formats = {};
    list_a = {};
    list_b = {};
    extra_bytes = {};
    display_target = nullptr;
    primary.reset();
    process.driver = nullptr;
}

d3dm_result d3dm_driver::init(pvl_device_handle opened) {
    device = opened;
    if (!device) return E_FAIL;
    for (const auto step : {&d3dm_driver::fill_identity_and_caps, &d3dm_driver::build_display_modes,
                            &d3dm_driver::build_format_support, &d3dm_driver::build_word_lists}) {
        if (const d3dm_result result = (this->*step)()) return result;
    }
    if (const d3dm_result result = compiler.create()) return result;
    return set_up_primary(current_mode);
}

d3dm_result d3dm_driver::fill_identity_and_caps() {
    pvl_device_info info{};
    pvl_device_getinfo(device, &info);
    identity = {.version_low = kDriverVersion,
                .device_id = info.device_id,
                .chip_id = info.chip_id,
                .guid = d3dm_identity_guid};
    std::ranges::copy(kDeviceName, identity.name);
    std::ranges::copy(kDescription, identity.description);
    caps = kCaps;
    return S_OK;
}

d3dm_result d3dm_driver::build_display_modes() {
    const auto mode = [](Format format) {
        return d3dm_display_mode{static_cast<uint32_t>(GetSystemMetrics(SM_CXSCREEN)),
                                 static_cast<uint32_t>(GetSystemMetrics(SM_CYSCREEN)), 0, format};
    };
    const d3dm_display_mode list[] = {mode(Format::A8R8G8B8), mode(Format::A4R4G4B4),
                                      mode(Format::A1R5G5B5), mode(Format::R5G6B5)};
    current_mode = 0;
    return modes.assign(list);
}

d3dm_result d3dm_driver::build_format_support() { return formats.assign(kFormatSupport); }

d3dm_result d3dm_driver::build_word_lists() {
    constexpr uint32_t kOneZero[] = {0};
    if (const d3dm_result result = list_a.assign(kOneZero)) return result;
    return list_b.assign(kOneZero);
}

d3dm_result d3dm_driver::set_up_primary(uint32_t mode_index) {
    display_target = nullptr;
    primary.reset();
    primary = os_make<d3dm_surface>();
    if (!primary) return E_OUTOFMEMORY;

    const d3dm_display_mode& mode = modes.view()[mode_index];
    const d3dm_result result =
        primary->init({.width = mode.width,
                       .height = mode.height,
                       .format = mode.format,
                       .attribute = (caps.surface_caps & kCapsPrimaryInVideoMemory) != 0,
                       .kind = ResourceKind::Primary},
                      nullptr);
    if (result < 0) return result;
    current_mode = mode_index;
    if (primary->width != mode.width || primary->height != mode.height ||
        primary->format != mode.format) {
        return E_FAIL;
    }
    display_target = primary.get();
    return S_OK;
}

// The last entry for the format and kind decides.
bool d3dm_driver::supports(Format format, uint32_t usage, ResourceKind kind) const {
    bool supported = false;
    for (const d3dm_format_support& entry : formats.view()) {
        if (entry.format == format && (entry.kinds & bit_of(kind))) {
            supported = (usage & kTestedUsage & ~entry.usage) == 0;
        }
    }
    return supported;
}

void d3dm_driver::unbind_everywhere(const d3dm_resource& resource) {
    for (d3dm_context* context = contexts; context; context = context->next) {
        context->unbind(resource);
    }
}

}  // namespace k17::d3dm
