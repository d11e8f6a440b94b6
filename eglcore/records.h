// The records behind EGL's handles, and the state of the process and of each thread.
//
// Locks, outermost first: contexts, surfaces, the global lock. The global lock guards every list,
// every binding and the fields marked so; no other lock is taken, and no client library called,
// while it is held. A lookup therefore leaves it with a Ref before it takes the object's lock.
#pragma once

#include <mutex>

#include "ddi.h"
#include "global_mutex.h"
#include "k17/egl_driver.h"
#include "k17/egl_image.h"
#include "k17/panel_settings.h"
#include "k17/vg_client_api.h"
#include "lifetime.h"
#include "os/loader.h"

namespace k17::egl {

struct egl_context;
struct egl_surface;

inline uintptr_t handle_value(const void* handle) { return reinterpret_cast<uintptr_t>(handle); }
inline void* to_handle(uintptr_t value) { return reinterpret_cast<void*>(value); }

// The devices that start-up opens, by their place in the displays' arrays.
enum DeviceSlot : size_t { k3dDevice, kVectorDevice, kDeviceSlots };

// Newest first, so handles descend. Handles are never used again.
template <typename Object>
struct ObjectList {
    Object* head = nullptr;
    uint32_t last_handle = 0;
};

struct egl_display : Counted {
    uintptr_t handle = 0;  // the native display id + 1
    pvl_device_handle devices[kDeviceSlots] = {};

    // Under the global lock.
    egl_display* next = nullptr;
    bool listed = true;
    bool initialized = false;
    ObjectList<egl_surface> surfaces;
    ObjectList<egl_context> contexts;
};

// What surfaces and contexts have in common. One leaves its display's list, and with that loses its
// handle, once it is dead and no longer current.
struct DisplayObject : Counted {
    Ref<egl_display> display;
    Ref<egl_refcount_lock> lock;
    uint32_t handle = 0;
    EGLint config_id = 0;

    // Under the global lock. The header counts bindings, which all belong to one thread.
    egl_ref_header header = {};
    uint32_t bound_thread = 0;
    bool listed = false;
};

struct ChannelPositions {
    int32_t red, green, blue, alpha;
};

struct SurfaceBuffers {
    pvl_memdesc color[2];
    pvl_memdesc multisample;
};

enum class PresentFormat : uint32_t { Rgba4444, Rgb444, Rgb555, Rgb565, Rgba8888, Luminance8 };

// A window's colour buffers as GDI and the display driver want them described.
struct egl_present {
    int32_t width;
    int32_t height;
    int32_t pitch;
    PresentFormat format;
    BITMAPINFO info;
    DWORD palette[253];  // continues the colours of `info`
    const pvl_memdesc* buffers[2];
};
static_assert(sizeof(void*) != 4 || sizeof(egl_present) == 1092);

// A pbuffer's use as a texture. Context 0 means none.
struct TextureBinding {
    uint32_t context = 0;
    uint32_t texture = 0;
    EGLint level = 0;
};

enum class SurfaceKind { Window, Pbuffer, ClientBuffer, Pixmap };

struct egl_surface : DisplayObject {
    explicit egl_surface(SurfaceKind surface_kind) : kind(surface_kind) {}
    ~egl_surface();

    bool is_window() const { return kind == SurfaceKind::Window; }
    bool is_pbuffer() const {
        return kind == SurfaceKind::Pbuffer || kind == SurfaceKind::ClientBuffer;
    }

    // Fixed at creation.
    const SurfaceKind kind;
    EGLint vg_colorspace = EGL_VG_COLORSPACE_sRGB;
    EGLint vg_alpha_format = EGL_VG_ALPHA_FORMAT_NONPRE;
    EGLint render_buffer = EGL_BACK_BUFFER;
    HWND window = nullptr;
    EGLint horizontal_resolution = 0;
    EGLint vertical_resolution = 0;
    bool largest_pbuffer = false;
    bool bind_to_texture = false;
    bool mipmap_texture = false;
    EGLint texture_format = EGL_NO_TEXTURE;
    EGLint texture_target = EGL_NO_TEXTURE;
    HBITMAP pixmap = nullptr;
    uint32_t vg_image = 0;
    ChannelPositions positions = {};  // of a pixmap or a VGImage

    // Under the surface's lock. Size and memory change only on the thread that has it current.
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;
    SurfaceBuffers buffers = {};
    SurfaceBuffers replaced_buffers = {};  // what a client may draw into until it accepts new ones
    OsPtr<egl_present> present;
    es2_surface* gl_surface = nullptr;
    void* vg_surface = nullptr;
    bool locked = false;
    EGLint swap_behavior = EGL_BUFFER_DESTROYED;
    EGLint resize_mode = EGL_RESIZE_FOLLOW_WINDOW_BRENNIC;
    EGLint mipmap_level = 0;

    // Under the global lock. Contexts are named by handle, since they may go first.
    egl_surface* next = nullptr;
    TextureBinding texture_binding;
    uint32_t vg_image_owner = 0;
};

struct egl_context : DisplayObject {
    ~egl_context();

    bool is_vg() const { return vg != nullptr; }

    // Exactly one is set. Tables outlive every context.
    const client_api_table* es = nullptr;
    const vg_client_table* vg = nullptr;
    void* client = nullptr;
    EGLint client_version = 1;
    uint32_t backend_id = 0;  // written by the client library, for the display driver

    // Of the thread that has it current.
    bool viewport_set = false;
    bool window_rebound = false;  // until the next flip

    egl_context* next = nullptr;  // under the global lock
};

// A thread's current objects of one API. An OpenVG binding has no read surface.
struct Binding {
    egl_context* context = nullptr;
    egl_surface* draw = nullptr;
    egl_surface* read = nullptr;

    bool uses(const egl_surface* surface) const { return surface == draw || surface == read; }
};

struct egl_thread_state {
    Binding& bound_api_binding() { return api == EGL_OPENVG_API ? vg : gl; }

    // Only for the thread itself.
    EGLint error = EGL_SUCCESS;
    EGLenum api = EGL_OPENGL_ES_API;
    int client_calls = 0;  // see ClientCall

    // Written under the global lock. The thread may read its own id and bindings without.
    uint32_t thread_id = 0;
    egl_thread_state* next = nullptr;
    Binding gl;
    Binding vg;
    egl_display* display = nullptr;  // the last one looked up
};

template <typename Table>
struct ClientLibrary {
    std::atomic<Table*> table = nullptr;
    HMODULE module = nullptr;
};

enum class Teardown { NotWanted, KeepLibraries, UnloadLibraries };

struct egl_globals {
    GlobalMutex lock;
    bool started = false;
    int active_calls = 0;
    Teardown teardown = Teardown::NotWanted;  // carried out once nothing is left in use
    egl_display* displays = nullptr;
    egl_thread_state first_thread;  // never freed, and the last of the list
    egl_thread_state* threads = &first_thread;
    egl_image* images = nullptr;
    uint32_t last_image_handle = 0;

    // The error of the last thread that could not be given a state.
    std::atomic<uint32_t> fallback_thread = 0;

    std::mutex library_lock;  // held while a client library is loaded
    ClientLibrary<vg_client_table> vg;
    ClientLibrary<client_api_table> es1;
    ClientLibrary<client_api_table> es2;

    // Constant from start-up to teardown.
    panel_settings* settings = nullptr;
    bool device_client_open = false;
    pvl_device_handle devices[kDeviceSlots] = {};
    int gl_slot = -1;
    int vg_slot = -1;
};

extern constinit egl_globals globals;

class GlobalLock : std::scoped_lock<GlobalMutex> {
public:
    GlobalLock() : scoped_lock(globals.lock) {}
};

}  // namespace k17::egl
