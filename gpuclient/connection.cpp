// Opens and closes the library: registers the stream driver when it is missing, and sends requests.
#include "connection.h"

#include <atomic>
#include <iterator>
#include <mutex>

#include "k17/sysport.h"
#include "os/device.h"
#include "os/loader.h"
#include "os/registry.h"

namespace {

constexpr DWORD kDeviceIndex = 1;

struct pvl_client_state {
    std::atomic<HANDLE> driver;  // read without the lock, so that requests run side by side
    int32_t open_count;
    int32_t device_count;
    pvl_timestamp_shadow shadows[PVL_DEVICE_COUNT];
    pvl_shmem_property memory;
    pvl_aperture_property* apertures;
};

// Several libraries open and close the client, each on whichever thread first needs it.
constinit std::mutex state_lock;
constinit pvl_client_state state = {};

HANDLE open_device_file() {
    const HANDLE file = CreateFileW(PVL_DEVICE_NAME, GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OVERLAPPED | FILE_ATTRIBUTE_NORMAL, nullptr);
    return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

// A failure shows when the device is opened.
void activate_missing_driver() {
    if (const HANDLE file = open_device_file()) {
        CloseHandle(file);
        return;
    }
    wchar_t path[] = L"Drivers\\PVLx";
    path[std::size(path) - 2] = L'0' + kDeviceIndex;
    HKEY key;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, 0, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    constexpr wchar_t kDll[] = L"gpustream.dll";
    constexpr wchar_t kPrefix[] = L"PVL";
    RegSetValueExW(key, L"Dll", 0, REG_SZ, kDll, sizeof kDll);
    RegSetValueExW(key, L"Index", 0, REG_DWORD, &kDeviceIndex, sizeof kDeviceIndex);
    RegSetValueExW(key, L"Prefix", 0, REG_SZ, kPrefix, sizeof kPrefix);
    RegCloseKey(key);
    ActivateDeviceEx(path, nullptr, 0, nullptr);
}

void close_device_file() {
    if (const HANDLE file = state.driver.exchange(nullptr)) CloseHandle(file);
}

int pvl_driver_open(uint32_t flags) {
    state.driver = open_device_file();
    const int result = send_request(PVL_IOCTL_DRIVER_ENTRY, flags, 0u);
    if (result != PVL_SUCCESS) close_device_file();
    return result;
}

int pvl_driver_close() {
    const int result = pvl_send(PVL_IOCTL_DRIVER_EXIT, nullptr, 0);
    close_device_file();
    return result;
}

int read_memory_properties() {
    if (const int result = get_property(PVL_DEVICE_ANY, PVL_PROP_SHMEM, &state.memory))
        return result;
    const uint32_t count = state.memory.aperture_count;
    state.apertures =
        static_cast<pvl_aperture_property*>(os_calloc(count, sizeof(pvl_aperture_property)));
    if (!state.apertures) return PVL_FAILURE;
    return get_property(PVL_DEVICE_ANY, PVL_PROP_SHMEM_APERTURES, state.apertures, count);
}

// The shadows go too: they point at words that only an open driver keeps.
void disconnect() {
    pvl_driver_close();
    os_free(state.apertures);
    state.apertures = nullptr;
    for (auto& shadow : state.shadows) shadow = {};
}

}  // namespace

K17_PASSIVE_LIBRARY_ENTRY(pvl_client_dll_main)

int pvl_send(pvl_ioctl_code code, pvl_word* words, uint32_t bytes) {
    int32_t result = PVL_FAILURE_SYSTEMERROR;
    DWORD returned;
    if (const HANDLE driver = state.driver) {
        DeviceIoControl(driver, code, words, bytes, &result, sizeof result, &returned, nullptr);
    }
    return result;
}

pvl_timestamp_shadow timestamp_shadow(uint32_t device_id) {
    std::lock_guard lock(state_lock);
    return state.shadows[device_id - 1];
}

void set_timestamp_shadow(uint32_t device_id, const pvl_timestamp_shadow& shadow) {
    std::lock_guard lock(state_lock);
    state.shadows[device_id - 1] = shadow;
}

int pvl_library_open(uint32_t flags) {
    // Activation takes the loader's lock, and libraries come here from their process attach with
    // that lock held: so it must not run under ours.
    if (!state.driver) activate_missing_driver();
    std::lock_guard lock(state_lock);
    if (state.open_count == 0) {
        state.device_count = 0;
        if (const int result = pvl_driver_open(flags)) return result;
        if (const int result = read_memory_properties()) {
            disconnect();
            return result;
        }
        state.device_count = PVL_DEVICE_COUNT;
    }
    ++state.open_count;
    return PVL_SUCCESS;
}

int pvl_library_close() {
    std::lock_guard lock(state_lock);
    if (state.open_count == 0) return PVL_FAILURE_NOTINITIALIZED;
    if (--state.open_count == 0) disconnect();
    return PVL_SUCCESS;
}

int pvl_device_getcount() {
    std::lock_guard lock(state_lock);
    return state.device_count;
}
