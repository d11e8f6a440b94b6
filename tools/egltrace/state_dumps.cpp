// The state records, and the swap-interval override.
#include "state_dumps.h"

#include <algorithm>
#include <new>

namespace k17::trace::egl {
namespace {

constexpr EGLint kSurfaceAttributes[] = {EGL_CONFIG_ID,
                                         EGL_SURFACE_TYPE,
                                         EGL_WIDTH,
                                         EGL_HEIGHT,
                                         EGL_HORIZONTAL_RESOLUTION,
                                         EGL_VERTICAL_RESOLUTION,
                                         EGL_PIXEL_ASPECT_RATIO,
                                         EGL_RENDER_BUFFER,
                                         EGL_SWAP_BEHAVIOR,
                                         EGL_TEXTURE_TARGET,
                                         EGL_TEXTURE_FORMAT,
                                         EGL_MIPMAP_TEXTURE,
                                         EGL_MIPMAP_LEVEL,
                                         EGL_LARGEST_PBUFFER,
                                         EGL_ALPHA_FORMAT,
                                         EGL_COLORSPACE};
constexpr uint8_t kSurfaceReserved[36] = {};

constexpr EGLint kContextAttributes[] = {EGL_CONFIG_ID, EGL_CONTEXT_CLIENT_TYPE,
                                         EGL_CONTEXT_CLIENT_VERSION};
constexpr EGLint kImageAttributes[] = {EGL_IMAGE_TARGET_BRENNIC, EGL_IMAGE_BUFFER_BRENNIC,
                                       EGL_GL_TEXTURE_LEVEL_KHR, EGL_GL_TEXTURE_ZOFFSET_KHR};
constexpr EGLint kDisplayAttributes[] = {EGL_DISPLAY_INITIALIZED_BRENNIC,
                                         EGL_DISPLAY_SWAP_INTERVAL_BRENNIC};

// An unanswered query repeats the value before it, as the profiler expects.
template <size_t kCount, typename Query, typename... Object>
std::array<EGLint, kCount> query_all(const EGLint (&names)[kCount], Query query, Object... object) {
    const QueryScope scope;
    std::array<EGLint, kCount> values;
    EGLint value = 0;
    for (size_t i = 0; i < kCount; ++i) {
        query(object..., names[i], &value);
        values[i] = value;
    }
    return values;
}

// Asks one of the enumerating entries for its count, and then for its handles. Without memory for
// the list it is empty, since no exception may leave the exported entries that dump.
template <typename Enumerate, typename... Display>
std::vector<void*> list_handles(Enumerate enumerate, Display... display) try {
    const QueryScope scope;
    EGLint count = 0;
    enumerate(display..., nullptr, 0, &count);
    std::vector<void*> handles(count);
    if (count > 0 && enumerate(display..., handles.data(), count, &count)) handles.resize(count);
    return handles;
} catch (const std::bad_alloc&) {
    return {};
}

// Null when there is no memory for the display's entry.
EGLint* place_for(YeglDisplaySwapState& saved, EGLDisplay display) {
    try {
        return &saved[display];
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

QueryScope::~QueryScope() {
    EGLint ignored;
    yeglDrvAPI_eglQueryDisplay(display_, EGL_DISPLAY_INITIALIZED_BRENNIC, &ignored);
    yeglDrvAPI_eglGetError();
}

void yeglToolsLogCurrentState(YeglToolsInstance& tools) {
    const EGLint error = yeglDrvAPI_eglGetError();  // before the queries reset it
    tools.write(kCurrentState, y3dToolsDrvGetThreadID(), tools.id(),
                yeglDrvAPI_eglGetCurrentSurface(EGL_DRAW),
                yeglDrvAPI_eglGetCurrentSurface(EGL_READ), yeglDrvAPI_eglGetCurrentContext(),
                yeglDrvAPI_eglQueryAPI(), error);
    flush_log();
}

void yeglToolsDumpDisplay(YeglToolsInstance& tools, EGLDisplay display) {
    std::vector<uint32_t> configs;
    try {
        for (const EGLConfig config : list_handles(yeglDrvAPI_eglGetConfigs, display))
            configs.push_back(to_word(config));
    } catch (const std::bad_alloc&) {
        configs.clear();  // the display is described without its configs
    }
    const auto values = query_all(kDisplayAttributes, yeglDrvAPI_eglQueryDisplay, display);
    tools.write(kDisplay, display, bytes_of(values), configs.size(), elements_of(configs));
}

void yeglToolsDumpSurface(YeglToolsInstance& tools, EGLDisplay display, EGLSurface surface) {
    const auto values = query_all(kSurfaceAttributes, yeglDrvAPI_eglQuerySurface, display, surface);
    tools.write(kSurface, surface, display, bytes_of(values), bytes_of(kSurfaceReserved));
}

void yeglToolsDumpContext(YeglToolsInstance& tools, EGLDisplay display, EGLContext context) {
    const auto values = query_all(kContextAttributes, yeglDrvAPI_eglQueryContext, display, context);
    tools.write(kContext, context, display, bytes_of(values));
}

void yeglToolsDumpImage(YeglToolsInstance& tools, EGLDisplay display, EGLImageKHR image) {
    const auto values = query_all(kImageAttributes, yeglDrvAPI_eglQueryImageKHR, display, image);
    tools.write(kImage, image, display, bytes_of(values));
}

void yeglToolsLogTerminate(YeglToolsInstance& tools, EGLDisplay display) {
    tools.write(kDisplayTerminated, display);
}

void yeglToolsLogSurfaceDestroyed(YeglToolsInstance& tools, EGLSurface surface) {
    tools.write(kSurfaceDestroyed, surface);
}

void yeglToolsLogContextDestroyed(YeglToolsInstance& tools, EGLContext context) {
    tools.write(kContextDestroyed, context);
}

void yeglToolsLogImageDestroyed(YeglToolsInstance& tools, EGLImageKHR image) {
    tools.write(kImageDestroyed, image);
}

void yeglToolsDumpAllDisplays(YeglToolsInstance& tools) {
    for (const EGLDisplay display : list_handles(yeglDrvAPI_eglGetDisplays))
        yeglToolsDumpDisplay(tools, display);
    flush_log();
}

void yeglToolsDumpAllSurfaces(YeglToolsInstance& tools) {
    for (const EGLSurface surface : list_handles(yeglDrvAPI_eglGetSurfaces, tools.display)) {
        if (tools.logging.surfaces) yeglToolsDumpSurface(tools, tools.display, surface);
        if (tools.logging.captures_frames()) yeglToolsCaptureFrame(tools, tools.display, surface);
    }
    flush_log();
}

void yeglToolsDumpAllContexts(YeglToolsInstance& tools) {
    for (const EGLContext context : list_handles(yeglDrvAPI_eglGetContexts, tools.display))
        yeglToolsDumpContext(tools, tools.display, context);
    flush_log();
}

void yeglToolsDumpAllImages(YeglToolsInstance& tools) {
    for (const EGLImageKHR image : list_handles(yeglDrvAPI_eglGetImagesKHR, tools.display))
        yeglToolsDumpImage(tools, tools.display, image);
    flush_log();
}

void yeglToolsApplySwapInterval(YeglToolsInstance& tools) {
    const QueryScope scope;
    YeglDisplaySwapState& saved = tools.saved_swap_intervals;
    for (const EGLDisplay display : list_handles(yeglDrvAPI_eglGetDisplays)) {
        if (tools.overrides.swap_interval_on) {
            // A display whose interval cannot be kept keeps it, so that nothing is lost.
            EGLint* kept = place_for(saved, display);
            if (!kept) continue;
            yeglDrvAPI_eglQueryDisplay(display, EGL_DISPLAY_SWAP_INTERVAL_BRENNIC, kept);
            yeglDrvAPI_eglSwapInterval(display, static_cast<EGLint>(tools.overrides.swap_interval));
        } else if (saved.contains(display)) {
            yeglDrvAPI_eglSwapInterval(display, saved[display]);
        }
    }
}

}  // namespace k17::trace::egl
