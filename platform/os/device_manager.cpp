// Hosts stream drivers inside the process and forwards requests to them.
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "object.h"
#include "os/device.h"
#include "os/loader.h"
#include "os/registry.h"
#include "os/thread.h"

using namespace k17os;

namespace {

struct DriverDescription {
    wchar_t dll[MAX_PATH];
    wchar_t prefix[4];
    DWORD index;
};

// A driver is deinitialised and unloaded when it is inactive and its last open handle has closed.
struct Driver : Object {
    std::wstring name;
    HMODULE module = nullptr;
    DWORD context = 0;
    DWORD (*init)(uintptr_t context, const void* bus_context);
    BOOL (*deinit)(DWORD context);
    DWORD (*open)(DWORD context, DWORD access, DWORD share);
    BOOL (*close)(DWORD open_context);
    BOOL(*control)
    (DWORD open_context, DWORD code, void* input, DWORD input_size, void* output, DWORD output_size,
     DWORD* returned);

    ~Driver() override {
        if (context) deinit(context);
        if (module) FreeLibrary(module);
    }

    template <class Function>
    bool bind(Function*& entry, const std::wstring& entry_name) {
        entry = reinterpret_cast<Function*>(GetProcAddressW(module, entry_name.c_str()));
        return entry != nullptr;
    }

    bool load(const DriverDescription& description) {
        const std::wstring prefix = description.prefix;
        name = prefix + std::to_wstring(description.index) + L":";
        module = LoadLibraryW(description.dll);
        return module && bind(init, prefix + L"_Init") && bind(deinit, prefix + L"_Deinit") &&
               bind(open, prefix + L"_Open") && bind(close, prefix + L"_Close") &&
               bind(control, prefix + L"_IOControl");
    }
};

struct OpenDevice : Object {
    std::shared_ptr<Driver> driver;
    DWORD context = 0;

    ~OpenDevice() override {
        if (context) driver->close(context);
    }
};

struct DeviceManager {
    std::mutex lock;
    std::map<std::wstring, std::shared_ptr<Driver>> active;
    std::vector<std::weak_ptr<OpenDevice>> opened;
};

struct Interfaces {
    std::mutex lock;
    std::set<std::pair<std::string, std::wstring>> advertised;
};

bool read_description(const wchar_t* key_path, DriverDescription& description) {
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key_path, 0, 0, &key) != ERROR_SUCCESS) return false;
    const auto read = [key](const wchar_t* name, DWORD wanted_type, void* data, DWORD size) {
        DWORD type;
        return RegQueryValueExW(key, name, nullptr, &type, data, &size) == ERROR_SUCCESS &&
               type == wanted_type;
    };
    const bool complete = read(L"Dll", REG_SZ, description.dll, sizeof description.dll) &&
                          read(L"Prefix", REG_SZ, description.prefix, sizeof description.prefix) &&
                          read(L"Index", REG_DWORD, &description.index, sizeof description.index);
    RegCloseKey(key);
    return complete;
}

// Runs after the process detach of every library, since they all depend on this one.
[[gnu::destructor]] void announce_process_exit() {
    auto& manager = the<DeviceManager>();
    std::unique_lock lock(manager.lock);
    const auto opened = std::move(manager.opened);
    lock.unlock();
    for (const auto& weak : opened) {
        const auto device = weak.lock();
        if (!device) continue;
        DEVICE_PSL_NOTIFY notice = {sizeof notice, DLL_PROCESS_EXITING, GetCurrentProcessId(),
                                    GetCurrentThreadId()};
        device->driver->control(device->context, IOCTL_PSL_NOTIFY, &notice, sizeof notice, nullptr,
                                0, nullptr);
    }
}

}  // namespace

HANDLE ActivateDeviceEx(const wchar_t* key_path, const void*, DWORD, void* bus_context) {
    return guarded(HANDLE{}, [&]() -> HANDLE {
        DriverDescription description;
        const auto driver = std::make_shared<Driver>();
        if (!read_description(key_path, description) || !driver->load(description)) {
            return fail<HANDLE>(ERROR_FILE_NOT_FOUND);
        }
        auto& manager = the<DeviceManager>();
        std::lock_guard lock(manager.lock);
        if (manager.active.contains(driver->name)) return fail<HANDLE>(ERROR_ALREADY_EXISTS);
        driver->context = driver->init(reinterpret_cast<uintptr_t>(key_path), bus_context);
        if (!driver->context) return fail<HANDLE>(ERROR_BAD_DRIVER);
        const auto active = manager.active.try_emplace(driver->name, driver).first;
        const HANDLE handle = guarded(HANDLE{}, [&] { return add_handle(driver); });
        if (!handle) manager.active.erase(active);
        return handle;
    });
}

BOOL DeactivateDevice(HANDLE device) {
    return guarded(FALSE, [&]() -> BOOL {
        const auto driver = find_object_as<Driver>(device);
        if (!driver) return fail(ERROR_INVALID_HANDLE);
        auto& manager = the<DeviceManager>();
        std::lock_guard lock(manager.lock);
        manager.active.erase(driver->name);
        return CloseHandle(device);
    });
}

HANDLE CreateFileW(const wchar_t* name, DWORD access, DWORD share, void*, DWORD, DWORD, HANDLE) {
    return guarded(INVALID_HANDLE_VALUE, [&]() -> HANDLE {
        const auto device = std::make_shared<OpenDevice>();
        auto& manager = the<DeviceManager>();
        std::lock_guard lock(manager.lock);
        if (const auto found = manager.active.find(name); found != manager.active.end()) {
            device->driver = found->second;
            device->context = device->driver->open(device->driver->context, access, share);
        }
        if (!device->context) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        std::erase_if(manager.opened, [](const auto& weak) { return weak.expired(); });
        manager.opened.push_back(device);
        return add_handle(device);
    });
}

BOOL DeviceIoControl(HANDLE file, DWORD code, void* input, DWORD input_size, void* output,
                     DWORD output_size, DWORD* returned, void*) {
    const auto device = find_object_as<OpenDevice>(file);
    if (!device) return fail(ERROR_INVALID_HANDLE);
    return device->driver->control(device->context, code, input, input_size, output, output_size,
                                   returned);
}

BOOL AdvertiseInterface(const GUID* interface_class, const wchar_t* name, BOOL add) {
    return guarded(FALSE, [&]() -> BOOL {
        if (!interface_class || !name) return fail(ERROR_INVALID_PARAMETER);
        const std::pair<std::string, std::wstring> entry(
            std::string(reinterpret_cast<const char*>(interface_class), sizeof(GUID)), name);
        auto& interfaces = the<Interfaces>();
        std::lock_guard lock(interfaces.lock);
        if (!add) return interfaces.advertised.erase(entry) ? TRUE : fail(ERROR_FILE_NOT_FOUND);
        interfaces.advertised.insert(entry);
        return TRUE;
    });
}

DWORD GetCallerProcess() { return GetCurrentProcessId(); }
