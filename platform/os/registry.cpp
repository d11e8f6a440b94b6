// The registry calls. With a K17_ROOT each reads the file afresh, so processes see each other's
// changes. Each answers its error rather than the last error, ERROR_NOT_ENOUGH_MEMORY among them.
#include "os/registry.h"

#include <cstring>
#include <mutex>
#include <optional>

#include "device_root.h"
#include "object.h"
#include "registry_file.h"

using namespace k17os;

namespace {

constexpr DWORD kCreatedNewKey = 1;
constexpr DWORD kOpenedExistingKey = 2;

struct OpenKey : Object {
    std::string path;
};

struct Contents {
    std::mutex lock;
    RegistryKeys keys;
};

// The registry, up to date and locked for one call.
struct Registry {
    std::lock_guard<std::mutex> lock{the<Contents>().lock};
    RegistryKeys& keys = the<Contents>().keys;
    std::string file = device_root();

    Registry() {
        if (!file.empty()) keys = read_registry(file += "/registry.txt");
    }
};

std::optional<std::string> path_of(HKEY key, const wchar_t* below = nullptr) {
    const std::string rest = narrow(below ? below : L"");
    if (key == HKEY_LOCAL_MACHINE) return rest;
    const auto open = find_object_as<OpenKey>(key);
    if (!open) return std::nullopt;
    return rest.empty() ? open->path : open->path + "\\" + rest;
}

LONG open_key(const std::string& path, HKEY* key) {
    const auto open = std::make_shared<OpenKey>();
    open->path = path;
    *key = add_handle(open);
    return ERROR_SUCCESS;
}

LONG deliver(const void* value, size_t length, void* data, DWORD* size) {
    if (!size) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    const DWORD capacity = std::exchange(*size, static_cast<DWORD>(length));
    if (!data) return ERROR_SUCCESS;
    if (capacity < length) return ERROR_MORE_DATA;
    std::memcpy(data, value, length);
    return ERROR_SUCCESS;
}

std::optional<RegistryValue> decode(DWORD type, const void* data, DWORD size) {
    if (!data) return std::nullopt;
    if (type == REG_DWORD && size == sizeof(DWORD)) return *static_cast<const DWORD*>(data);
    if (type != REG_SZ) return std::nullopt;
    const std::wstring_view text(static_cast<const wchar_t*>(data), size / sizeof(wchar_t));
    return narrow(text.substr(0, text.find(L'\0')));
}

}  // namespace

LONG RegOpenKeyExW(HKEY parent, const wchar_t* below, DWORD, DWORD, HKEY* key) {
    return guarded(LONG{ERROR_NOT_ENOUGH_MEMORY}, [&]() -> LONG {
        const auto path = path_of(parent, below);
        if (!path) return ERROR_INVALID_HANDLE;
        return Registry().keys.contains(*path) ? open_key(*path, key) : ERROR_FILE_NOT_FOUND;
    });
}

LONG RegCreateKeyExW(HKEY parent, const wchar_t* below, DWORD, wchar_t*, DWORD, DWORD, void*,
                     HKEY* key, DWORD* disposition) {
    return guarded(LONG{ERROR_NOT_ENOUGH_MEMORY}, [&]() -> LONG {
        const auto path = path_of(parent, below);
        if (!path) return ERROR_INVALID_HANDLE;
        if (!fits_key_line(*path)) return ERROR_INVALID_PARAMETER;
        Registry registry;
        const bool created = registry.keys.try_emplace(*path).second;
        if (created && !registry.file.empty() && !append_key(registry.file, *path))
            return ERROR_WRITE_FAULT;
        if (disposition) *disposition = created ? kCreatedNewKey : kOpenedExistingKey;
        return open_key(*path, key);
    });
}

LONG RegQueryValueExW(HKEY key, const wchar_t* name, DWORD*, DWORD* type, void* data, DWORD* size) {
    return guarded(LONG{ERROR_NOT_ENOUGH_MEMORY}, [&]() -> LONG {
        const auto path = path_of(key);
        if (!path) return ERROR_INVALID_HANDLE;
        Registry registry;
        // A lookup leaves the keys as they are: a key missing here holds no values.
        const auto values = registry.keys.find(*path);
        if (values == registry.keys.end()) return ERROR_FILE_NOT_FOUND;
        const auto found = values->second.find(narrow(name ? name : L""));
        if (found == values->second.end()) return ERROR_FILE_NOT_FOUND;
        const auto* number = std::get_if<DWORD>(&found->second);
        if (type) *type = number ? REG_DWORD : REG_SZ;
        if (number) return deliver(number, sizeof *number, data, size);
        const std::wstring text = widen(std::get<std::string>(found->second));
        return deliver(text.c_str(), (text.size() + 1) * sizeof(wchar_t), data, size);
    });
}

LONG RegSetValueExW(HKEY key, const wchar_t* wide_name, DWORD, DWORD type, const void* data,
                    DWORD size) {
    return guarded(LONG{ERROR_NOT_ENOUGH_MEMORY}, [&]() -> LONG {
        const auto path = path_of(key);
        if (!path) return ERROR_INVALID_HANDLE;
        const auto value = decode(type, data, size);
        if (!value) return ERROR_INVALID_PARAMETER;
        const std::string name = narrow(wide_name ? wide_name : L"");
        if (!fits_value_line(name, *value)) return ERROR_INVALID_PARAMETER;
        Registry registry;
        const auto [entry, added] = registry.keys[*path].try_emplace(name, *value);
        if (!added && entry->second == *value) return ERROR_SUCCESS;
        entry->second = *value;
        const bool stored =
            registry.file.empty() || append_value(registry.file, *path, name, *value);
        return stored ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
    });
}

LONG RegCloseKey(HKEY key) { return CloseHandle(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE; }
