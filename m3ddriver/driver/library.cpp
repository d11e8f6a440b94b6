// Process attach and detach: the GPU device and the one driver object live between them.
#include "driver.h"
#include "k17/panel_settings.h"
#include "os/loader.h"

namespace k17::d3dm {
namespace {

constexpr uint32_t kGpuDeviceId = 1;

// Answers 0, with the device client closed again, when there is no device.
pvl_device_handle open_gpu() {
    if (pvl_library_open(0) != PVL_SUCCESS) return 0;
    const uint32_t flags =
        process.settings->flags0.has(PanelFlag0::SafeMode) ? PVL_DEVICE_SAFE_MODE : 0;
    const pvl_device_handle device =
        pvl_device_getcount() != 0 ? pvl_device_open(kGpuDeviceId, flags) : 0;
    if (!device) pvl_library_close();
    return device;
}

void close_gpu(pvl_device_handle device) {
    if (!device) return;
    pvl_device_close(device);
    pvl_library_close();
}

bool attach(HINSTANCE instance) {
    DisableThreadLibraryCalls(instance);
    process.registry.create();
    d3dm_driver* driver = os_new<d3dm_driver>();
    if (!driver) return false;
    process.settings = get_panel_settings();
    return driver->init(open_gpu()) >= 0;
}

void detach() {
    if (d3dm_driver* driver = process.driver) {
        const pvl_device_handle device = driver->device;
        driver->release_tables();
        process.registry.release_all();
        os_delete(driver);
        close_gpu(device);
    }
    process.registry.free();
}

BOOL library_entry(HINSTANCE instance, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH) return attach(instance);
    if (reason == DLL_PROCESS_DETACH) detach();
    return TRUE;
}

}  // namespace
}  // namespace k17::d3dm

K17_LIBRARY_ENTRY(k17::d3dm::library_entry)
