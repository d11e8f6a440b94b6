// Lazy start-up, teardown, and the library's entry function.
#include "call.h"
#include "client_libraries.h"
#include "displays.h"
#include "images.h"

namespace k17::egl {

constinit egl_globals globals;

namespace {

uint32_t device_client_flags(const panel_settings& settings) {
    uint32_t flags = 0;
    if (settings.flags0.has(PanelFlag0::LogPm4)) {
        flags |= PVL_OPEN_LOG_PACKETS;
        if (settings.flags0.has(PanelFlag0::LogPm4Memory)) flags |= PVL_OPEN_LOG_PACKET_MEMORY;
    }
    if (settings.flags0.has(PanelFlag0::InfiniteFastHardware))
        flags |= PVL_OPEN_INFINITE_FAST_HARDWARE;
    if (settings.flags1.has(PanelFlag1::NullDeviceClient)) flags |= PVL_OPEN_NULL_DRIVER;
    if (settings.flags0.has(PanelFlag0::LogDumpx)) flags |= PVL_OPEN_LOG_DUMPX;
    return flags;
}

bool allocate_slots() {
    globals.gl_slot = os_tls_alloc();
    globals.vg_slot = os_tls_alloc();
    return globals.gl_slot != -1 && globals.vg_slot != -1;
}

// One of the two devices is enough.
bool open_devices(const panel_settings& settings) {
    globals.device_client_open = pvl_library_open(device_client_flags(settings)) == PVL_SUCCESS;
    if (!globals.device_client_open || pvl_device_getcount() == 0) return false;
    const bool safe_mode = settings.flags0.has(PanelFlag0::SafeMode);
    globals.devices[k3dDevice] =
        pvl_device_open(PVL_DEVICE_3D, safe_mode ? PVL_DEVICE_SAFE_MODE : 0);
    globals.devices[kVectorDevice] = pvl_device_open(PVL_DEVICE_VECTOR, 0);
    return globals.devices[k3dDevice] || globals.devices[kVectorDevice];
}

void egl_global_term() {
    globals.started = false;
    globals.teardown = Teardown::NotWanted;
    globals.first_thread.display = nullptr;
    for (pvl_device_handle& device : globals.devices)
        if (device) pvl_device_close(std::exchange(device, 0));
    // The count of opens is shared with the other libraries of the process.
    if (std::exchange(globals.device_client_open, false)) pvl_library_close();
    for (int* slot : {&globals.gl_slot, &globals.vg_slot})
        if (*slot != -1) os_tls_free(std::exchange(*slot, -1));
}

bool anything_in_use() {
    for (const egl_display* display = globals.displays; display; display = display->next)
        if (display->initialized || display->surfaces.head || display->contexts.head) return true;
    return globals.active_calls > 0 || globals.images;
}

void tear_down(Teardown how) {
    release_client_tables(how == Teardown::UnloadLibraries);
    globals.first_thread.api = EGL_OPENGL_ES_API;
    egl_global_term();
}

// Objects that other threads still have current survive, and keep the driver running for them.
void detach_process() {
    if (is_started()) {
        const Call call(Call::Passive);  // the client libraries may call back
        yeglDrvAPI_eglReleaseThread();
        terminate_all_displays();
        destroy_all_images();
    }
    remove_unused_displays();
    const GlobalLock lock;
    if (globals.started && !anything_in_use()) tear_down(Teardown::KeepLibraries);
}

BOOL egl_dll_main(HINSTANCE /*instance*/, DWORD reason, void* /*reserved*/) {
    if (reason == DLL_THREAD_DETACH) yeglDrvAPI_eglReleaseThread();
    if (reason == DLL_PROCESS_DETACH) detach_process();
    return TRUE;
}

K17_LIBRARY_ENTRY(egl_dll_main)

}  // namespace

egl_globals* egl_global_init() {
    if (globals.started) return &globals;
    globals.settings = get_panel_settings();
    globals.started = allocate_slots() && open_devices(*globals.settings);
    if (globals.started) return &globals;
    egl_global_term();
    return nullptr;
}

bool is_started() {
    const GlobalLock lock;
    return globals.started;
}

void tear_down_if_unused() {
    const bool other_threads = globals.threads != &globals.first_thread;
    if (globals.teardown != Teardown::NotWanted && !other_threads && !anything_in_use())
        tear_down(globals.teardown);
}

}  // namespace k17::egl
