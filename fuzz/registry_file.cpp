// The registry's text file, as the device's owner may write it: read back through the registry
// calls the way each library reads its values, and through the device manager, which starts the
// stream driver that a key describes. Values written back must read as they were written.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzzer.h"
#include "os/device.h"
#include "os/loader.h"
#include "os/registry.h"

namespace {

// Each input gets a device of its own, made before any library looks at the registry.
const std::filesystem::path& device_folder() {
    static const std::filesystem::path folder = [] {
        char name[] = "/tmp/k17-registry-XXXXXX";
        const char* made = mkdtemp(name);
        setenv("K17_ROOT", made ? made : ".", 1);
        return std::filesystem::path(made ? made : ".");
    }();
    return folder;
}
[[maybe_unused]] const bool kFolderMade = !device_folder().empty();

// A driver that a key names is loaded and unloaded with its device; but the fuzzer's counters of a
// library must outlive it. So every library beside the platform's is held loaded for good.
void hold_libraries() {
    static const bool held = [] {
        Dl_info platform = {};
        dladdr(reinterpret_cast<void*>(&RegOpenKeyExW), &platform);
        std::error_code error;
        const auto folder = std::filesystem::path(platform.dli_fname).parent_path();
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            const std::string file = entry.path().filename().string();
            if (!file.starts_with("lib") || !file.ends_with(".so")) continue;
            const std::string name = file.substr(3, file.size() - 6) + ".dll";
            LoadLibraryW(std::wstring(name.begin(), name.end()).c_str());
        }
        return true;
    }();
    (void)held;
}

// The values that the libraries read, with the room that each gives them.
struct Value {
    const wchar_t* key;
    const wchar_t* name;
    DWORD room;
};

constexpr Value kValues[] = {
    {L"Drivers\\Builtin\\GL\\SharedHeapSettings", L"SharedHeapSize", 4},
    {L"Drivers\\Builtin\\GL\\SharedHeapSettings", L"SharedHeapAllocThreshold", 4},
    {L"Drivers\\Builtin\\GL\\SharedHeapSettings\\Processes", L"\\release\\fuzz.exe", 4},
    {L"Drivers\\PVL1", L"Dll", 2 * 260},
    {L"Drivers\\PVL1", L"Prefix", 4 * sizeof(wchar_t)},
    {L"Drivers\\PVL1", L"Index", 4},
    {L"SOFTWARE\\Brennic\\VEVozazavi", L"PCAddress", 128},
    {L"SOFTWARE\\Brennic\\VEVozazavi", L"PCPort", 4},
    {L"SOFTWARE\\Brennic\\VEVozazavi", L"", 4},
};

// Exactly `room` bytes, so that the sanitizer sees a write past them.
void query(HKEY key, const Value& value) {
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key, value.name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return;
    std::string data(value.room, '\0');
    DWORD room = value.room;
    RegQueryValueExW(key, value.name, nullptr, &type, data.data(), &room);
    std::string whole(size, '\0');
    RegQueryValueExW(key, value.name, nullptr, nullptr, whole.data(), &size);
}

std::wstring wide(std::string_view text) {
    std::wstring result;
    for (const char c : text) result += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return result;
}

// Writes a value with a name and text from the input, and reads it back.
void write_back(std::string_view name_bytes, std::string_view text_bytes, DWORD number) {
    HKEY key = nullptr;
    const std::wstring key_name = L"Fuzz\\" + wide(name_bytes.substr(0, 8));
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key_name.c_str(), 0, nullptr, 0, 0, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return;
    // Names and texts end at their first 0, as the registry calls take them.
    std::wstring name = wide(name_bytes), text = wide(text_bytes);
    name.resize(std::wcslen(name.c_str()));
    text.resize(std::wcslen(text.c_str()));
    const DWORD text_bytes_with_end = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    if (RegSetValueExW(key, name.c_str(), 0, REG_SZ, text.c_str(), text_bytes_with_end) ==
        ERROR_SUCCESS) {
        std::wstring read(text.size() + 1, L'\0');
        DWORD size = text_bytes_with_end, type = 0;
        if (RegQueryValueExW(key, name.c_str(), nullptr, &type, read.data(), &size) !=
                ERROR_SUCCESS ||
            type != REG_SZ || read.c_str() != text)
            std::abort();  // what was written did not come back
    }
    const std::wstring number_name = name + L"#";
    if (RegSetValueExW(key, number_name.c_str(), 0, REG_DWORD, &number, sizeof number) ==
        ERROR_SUCCESS) {
        DWORD read = ~number, size = sizeof read, type = 0;
        if (RegQueryValueExW(key, number_name.c_str(), nullptr, &type, &read, &size) !=
                ERROR_SUCCESS ||
            type != REG_DWORD || read != number)
            std::abort();
    }
    RegCloseKey(key);
}

}  // namespace

std::vector<std::string> seeds() {
    return {
        "[HKEY_LOCAL_MACHINE\\Drivers\\Builtin\\GL\\SharedHeapSettings]\n"
        "\"SharedHeapSize\"=dword:02000000\n\"SharedHeapAllocThreshold\"=dword:00004000\n"
        "[Drivers\\Builtin\\GL\\SharedHeapSettings\\Processes]\n"
        "\"\\\\release\\\\fuzz.exe\"=dword:00000080\n",
        "[Drivers\\PVL1]\n\"Dll\"=\"gpustream.dll\"\n\"Prefix\"=\"PVL\"\n\"Index\"=dword:"
        "00000001\n",
        "[SOFTWARE\\Brennic\\VEVozazavi]\n\"PCAddress\"=\"127.0.0.1\"\n\"PCPort\"=dword:00005150\n"
        "\"PCPort\"=\"a \\\"quoted\\\" port\"\n[]\n\"\"=\"\"\n",
        // What the write-back takes: a name, a text and a number, after a form feed.
        "[Fuzz]\n\f" + std::string("na\"me\0te]xt\\\0\x01\x02\x03\x04", 16),
        // A text with a line break, which once planted a key of its own.
        "[Fuzz]\n\f" + std::string("\x01n\x0ea\n[Planted]\n\x01\x02\x03\x04", 19),
    };
}

void try_input(std::string_view input) {
    hold_libraries();
    const size_t cut = input.find('\f');
    std::ofstream(device_folder() / "registry.txt", std::ios::binary | std::ios::trunc)
        << input.substr(0, cut);

    for (const Value& value : kValues) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, value.key, 0, 0, &key) != ERROR_SUCCESS) continue;
        query(key, value);
        RegCloseKey(key);
    }
    // The device manager reads the key that describes a stream driver, and starts it.
    if (const HANDLE device = ActivateDeviceEx(L"Drivers\\PVL1", nullptr, 0, nullptr))
        DeactivateDevice(device);

    if (cut == std::string_view::npos) return;
    InputReader rest(input.substr(cut + 1));
    const std::string_view name = rest.take_bytes(rest.take() % 24);
    const std::string_view text = rest.take_bytes(rest.take() % 40);
    write_back(name, text, rest.take<uint32_t>());
}
