// Building, querying and choosing configurations.
#include "config.h"

#include "api_lists.h"
#include "call.h"
#include "k17/find_row.h"
#include "native_pixmap.h"

namespace k17::egl {
namespace {

struct ColorRow {
    EGLint red, green, blue, alpha;
    bool bind_to_texture;
    EGLint surface_type;
};

struct DepthRow {
    EGLint depth, stencil;
};

constexpr EGLint kCommonSurfaceType = EGL_PBUFFER_BIT | EGL_WINDOW_BIT |
                                      EGL_VG_COLORSPACE_LINEAR_BIT |
                                      EGL_SWAP_BEHAVIOR_PRESERVED_BIT;

// Identifiers count through these three, the last one fastest.
constexpr EGLint kSampleRows[] = {0, 2, 4};
constexpr ColorRow kColorRows[] = {
    {4, 4, 4, 4, false, kCommonSurfaceType},
    {5, 5, 5, 1, false, kCommonSurfaceType},
    {5, 6, 5, 0, false, kCommonSurfaceType},
    {8, 8, 8, 8, true, kCommonSurfaceType | EGL_VG_ALPHA_FORMAT_PRE_BIT},
};
constexpr DepthRow kDepthRows[] = {{16, 0}, {24, 8}, {0, 0}};

constexpr EGLint kDepthCount = std::size(kDepthRows);
constexpr EGLint kColorCount = std::size(kColorRows);
constexpr EGLint kConfigCount = std::size(kSampleRows) * kColorCount * kDepthCount;

enum class Match { AtLeast, Equal, EqualAlways, AllBits, Ignored };

struct ConfigAttribute {
    EGLint name;
    EGLint egl_config::*field;
    Match match;
    EGLint requested;  // when the application does not say
};

constexpr ConfigAttribute kAttributes[] = {
    {EGL_BUFFER_SIZE, &egl_config::buffer_size, Match::AtLeast, 0},
    {EGL_ALPHA_SIZE, &egl_config::alpha_size, Match::AtLeast, 0},
    {EGL_BLUE_SIZE, &egl_config::blue_size, Match::AtLeast, 0},
    {EGL_GREEN_SIZE, &egl_config::green_size, Match::AtLeast, 0},
    {EGL_RED_SIZE, &egl_config::red_size, Match::AtLeast, 0},
    {EGL_CONFIG_CAVEAT, &egl_config::caveat, Match::Equal, EGL_DONT_CARE},
    {EGL_CONFIG_ID, &egl_config::id, Match::Equal, EGL_DONT_CARE},
    {EGL_DEPTH_SIZE, &egl_config::depth_size, Match::AtLeast, 0},
    {EGL_LEVEL, &egl_config::level, Match::EqualAlways, 0},
    {EGL_NATIVE_RENDERABLE, &egl_config::native_renderable, Match::Equal, EGL_DONT_CARE},
    {EGL_NATIVE_VISUAL_TYPE, &egl_config::native_visual_type, Match::Equal, EGL_DONT_CARE},
    {EGL_NATIVE_VISUAL_ID, &egl_config::native_visual_id, Match::Equal, EGL_DONT_CARE},
    {EGL_SAMPLE_BUFFERS, &egl_config::sample_buffers, Match::AtLeast, 0},
    {EGL_SAMPLES, &egl_config::samples, Match::AtLeast, 0},
    {EGL_STENCIL_SIZE, &egl_config::stencil_size, Match::AtLeast, 0},
    {EGL_SURFACE_TYPE, &egl_config::surface_type, Match::AllBits, EGL_WINDOW_BIT},
    {EGL_TRANSPARENT_TYPE, &egl_config::transparent_type, Match::Equal, EGL_NONE},
    {EGL_TRANSPARENT_RED_VALUE, &egl_config::transparent_red, Match::Ignored, EGL_DONT_CARE},
    {EGL_TRANSPARENT_GREEN_VALUE, &egl_config::transparent_green, Match::Ignored, EGL_DONT_CARE},
    {EGL_TRANSPARENT_BLUE_VALUE, &egl_config::transparent_blue, Match::Ignored, EGL_DONT_CARE},
    {EGL_BIND_TO_TEXTURE_RGB, &egl_config::bind_to_texture_rgb, Match::Equal, EGL_DONT_CARE},
    {EGL_BIND_TO_TEXTURE_RGBA, &egl_config::bind_to_texture_rgba, Match::Equal, EGL_DONT_CARE},
    {EGL_MIN_SWAP_INTERVAL, &egl_config::min_swap_interval, Match::Equal, EGL_DONT_CARE},
    {EGL_MAX_SWAP_INTERVAL, &egl_config::max_swap_interval, Match::Equal, EGL_DONT_CARE},
    {EGL_LUMINANCE_SIZE, &egl_config::luminance_size, Match::AtLeast, 0},
    {EGL_COLOR_BUFFER_TYPE, &egl_config::color_buffer_type, Match::Equal, EGL_RGB_BUFFER},
    {EGL_RENDERABLE_TYPE, &egl_config::renderable_type, Match::Ignored, EGL_OPENGL_ES_BIT},
    {EGL_ALPHA_MASK_SIZE, &egl_config::alpha_mask_size, Match::AtLeast, 0},
    {EGL_CONFORMANT, &egl_config::conformant, Match::Ignored, 0},
};

const ConfigAttribute* find_attribute(EGLint name) {
    return find_row(kAttributes, &ConfigAttribute::name, name);
}

// Multisampling conforms only with a buffer of its own, and high-quality smoothing is slow.
void apply_settings(egl_config& config, const panel_flags<PanelFlag0>& flags) {
    bool conforms = true;
    bool slow = false;
    if (config.samples == 2) {
        conforms = flags.has(PanelFlag0::Allocate2xMultisampleBuffer) &&
                   !flags.has(PanelFlag0::Smoothing2xNormal);
        slow = flags.has(PanelFlag0::Smoothing2xHigh);
    } else if (config.samples == 4) {
        conforms = flags.has(PanelFlag0::Allocate4xMultisampleBuffer);
        slow = flags.has(PanelFlag0::Smoothing4xHigh);
    }
    if (!conforms) config.conformant = 0;
    config.caveat = !conforms ? EGL_NON_CONFORMANT_CONFIG : slow ? EGL_SLOW_CONFIG : EGL_NONE;
}

struct ConfigRequest {
    egl_config wanted = {};
    std::optional<NativePixmap> pixmap;
};

bool has_valid_enumerants(const egl_config& wanted) {
    return is_one_of(wanted.transparent_type, EGL_DONT_CARE, EGL_NONE, EGL_TRANSPARENT_RGB) &&
           is_one_of(wanted.caveat, EGL_DONT_CARE, EGL_NONE, EGL_SLOW_CONFIG,
                     EGL_NON_CONFORMANT_CONFIG) &&
           is_one_of(wanted.color_buffer_type, EGL_DONT_CARE, EGL_RGB_BUFFER, EGL_LUMINANCE_BUFFER);
}

std::optional<ConfigRequest> parse_request(const EGLint* attributes) {
    ConfigRequest request;
    for (const ConfigAttribute& attribute : kAttributes)
        request.wanted.*attribute.field = attribute.requested;

    const bool valid = for_each_attribute(attributes, [&](EGLint name, EGLint value) {
        if (name == EGL_MATCH_NATIVE_PIXMAP) {
            if (value == EGL_DONT_CARE) return true;
            request.pixmap = NativePixmap::find(to_handle(static_cast<uint32_t>(value)));
            return request.pixmap.has_value();
        }
        const ConfigAttribute* attribute = find_attribute(name);
        if (!attribute) return false;
        request.wanted.*attribute->field = value;
        return has_valid_enumerants(request.wanted);
    });
    if (!valid) return std::nullopt;
    return request;
}

bool satisfies(EGLint value, Match match, EGLint wanted) {
    if (wanted == EGL_DONT_CARE && match != Match::EqualAlways) return true;
    switch (match) {
    case Match::AtLeast:
        return value >= wanted;
    case Match::Equal:
    case Match::EqualAlways:
        return value == wanted;
    case Match::AllBits:
        return (value & wanted) == wanted;
    case Match::Ignored:
        break;
    }
    return true;
}

bool satisfies(const egl_config& config, const ConfigRequest& request) {
    if (request.pixmap && !request.pixmap->matches(config)) return false;
    return std::ranges::all_of(kAttributes, [&](const ConfigAttribute& attribute) {
        return satisfies(config.*attribute.field, attribute.match, request.wanted.*attribute.field);
    });
}

}  // namespace

egl_config config_with_id(EGLint id) {
    const EGLint index = id - 1;
    const EGLint samples = kSampleRows[index / (kColorCount * kDepthCount)];
    const ColorRow& color = kColorRows[index / kDepthCount % kColorCount];
    const DepthRow& depth = kDepthRows[index % kDepthCount];
    egl_config config{.buffer_size = color.red + color.green + color.blue + color.alpha,
                      .alpha_size = color.alpha,
                      .blue_size = color.blue,
                      .green_size = color.green,
                      .red_size = color.red,
                      .id = id,
                      .depth_size = depth.depth,
                      .sample_buffers = samples > 0,
                      .samples = samples,
                      .stencil_size = depth.stencil,
                      .surface_type = color.surface_type,
                      .bind_to_texture_rgb = color.bind_to_texture,
                      .bind_to_texture_rgba = color.bind_to_texture};
    apply_settings(config, globals.settings->flags0);
    return config;
}

std::optional<egl_config> find_config(EGLConfig handle) {
    const uintptr_t id = handle_value(handle);
    if (id < 1 || id > kConfigCount) return std::nullopt;
    return config_with_id(static_cast<EGLint>(id));
}

ChannelPositions stored_positions(const egl_config& config) {
    if (config.bytes_per_pixel() == 4) return {0, 8, 16, 24};
    const int32_t blue = config.alpha_size;
    const int32_t green = blue + config.blue_size;
    return {green + config.green_size, green, blue, 0};
}

}  // namespace k17::egl

using namespace k17::egl;

EGLBoolean yeglDrvAPI_eglGetConfigs(EGLDisplay dpy, EGLConfig* configs, EGLint config_size,
                                    EGLint* num_config) {
    Call call;
    if (!call.initialized_display(dpy)) return EGL_FALSE;
    if (!num_config) return call.fail(EGL_BAD_PARAMETER);
    HandleOutput output(configs, config_size);
    for (EGLint id = 1; id <= kConfigCount; ++id) output.add(id);
    *num_config = output.count();
    return EGL_TRUE;
}

// The result is in the order of the identifiers, not sorted by merit.
EGLBoolean yeglDrvAPI_eglChooseConfig(EGLDisplay dpy, const EGLint* attrib_list, EGLConfig* configs,
                                      EGLint config_size, EGLint* num_config) {
    Call call;
    if (!call.initialized_display(dpy)) return EGL_FALSE;
    if (!num_config) return call.fail(EGL_BAD_PARAMETER);
    const std::optional<ConfigRequest> request = parse_request(attrib_list);
    if (!request) return call.fail(EGL_BAD_ATTRIBUTE);

    HandleOutput output(configs, config_size);
    for (EGLint id = 1; id <= kConfigCount; ++id)
        if (satisfies(config_with_id(id), *request)) output.add(id);
    *num_config = output.count();
    return EGL_TRUE;
}

EGLBoolean yeglDrvAPI_eglGetConfigAttrib(EGLDisplay dpy, EGLConfig handle, EGLint name,
                                         EGLint* value) {
    Call call;
    if (!call.initialized_display(dpy)) return EGL_FALSE;
    const std::optional<egl_config> config = find_config(handle);
    if (!config) return call.fail(EGL_BAD_CONFIG);
    if (!value) return call.fail(EGL_BAD_PARAMETER);

    if (const ConfigAttribute* attribute = find_attribute(name))
        *value = *config.*attribute->field;
    else if (name == EGL_MAX_PBUFFER_WIDTH || name == EGL_MAX_PBUFFER_HEIGHT)
        *value = kMaxPbufferExtent;
    else if (name == EGL_MAX_PBUFFER_PIXELS)
        *value = kMaxPbufferExtent * kMaxPbufferExtent;
    else
        return call.fail(EGL_BAD_ATTRIBUTE);
    return EGL_TRUE;
}
