// The library loader, over the host's, and the list of attached libraries.
#include "os/loader.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "libraries.h"
#include "object.h"
#include "text.h"

using namespace k17os;

namespace {

// A module handle is the host's link map, which is also what dlopen answers.
link_map* module_of(const void* address) {
    Dl_info info;
    void* module = nullptr;
    dladdr1(address, &info, &module, RTLD_DL_LINKMAP);
    return static_cast<link_map*>(module);
}

struct Library {
    LibraryEntry entry;
    HMODULE module;
    std::string path;
    bool refused = false;
    bool wants_threads = true;
};

// The lock is never held across a call of the host's loader, which calls back with its own held.
struct Libraries {
    std::mutex lock;
    std::vector<Library> attached;
    std::map<HMODULE, int> loads;

    template <class Change>
    void update(HMODULE module, Change change) {
        std::lock_guard guard(lock);
        const auto library = std::ranges::find(attached, module, &Library::module);
        if (library != attached.end()) change(*library);
    }
};

// Fixed at load time, in case the path is relative and the application changes its directory.
struct LibraryFolder {
    std::error_code error;
    std::filesystem::path path =
        std::filesystem::absolute(module_of(reinterpret_cast<void*>(&LoadLibraryW))->l_name, error)
            .parent_path();
};

[[gnu::constructor]] void find_library_folder() { the<LibraryFolder>(); }

}  // namespace

void k17os::notify_thread_detach() {
    auto& libraries = the<Libraries>();
    std::vector<Library> listeners;
    {
        std::lock_guard lock(libraries.lock);
        std::copy_if(
            libraries.attached.rbegin(), libraries.attached.rend(), std::back_inserter(listeners),
            [](const Library& library) { return library.wants_threads && !library.refused; });
    }
    for (const Library& listener : listeners) {
        // Pins the library, which another thread may be unloading.
        void* module =
            dlopen(listener.path.empty() ? nullptr : listener.path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (!module) continue;
        LibraryEntry entry = nullptr;
        libraries.update(module, [&](const Library& library) { entry = library.entry; });
        if (entry) entry(module, DLL_THREAD_DETACH, nullptr);
        dlclose(module);
    }
}

// Runs inside the host's loader, which no exception may cross. A library that cannot be listed
// for want of memory is still attached, but hears of no thread's end and of no detach.
void AttachLibrary(LibraryEntry entry) {
    link_map* module = module_of(reinterpret_cast<void*>(entry));
    const bool listed = guarded(false, [&] {
        auto& libraries = the<Libraries>();
        std::lock_guard lock(libraries.lock);
        libraries.attached.push_back({entry, module, module->l_name});
        return true;
    });
    if (entry(module, DLL_PROCESS_ATTACH, nullptr) || !listed) return;
    the<Libraries>().update(module, [](Library& library) { library.refused = true; });
}

void DetachLibrary(LibraryEntry entry) {
    auto& libraries = the<Libraries>();
    std::unique_lock lock(libraries.lock);
    const auto library = std::ranges::find(libraries.attached, entry, &Library::entry);
    if (library == libraries.attached.end()) return;
    const HMODULE module = library->module;
    libraries.attached.erase(library);
    lock.unlock();
    entry(module, DLL_PROCESS_DETACH, nullptr);
}

BOOL DisableThreadLibraryCalls(HINSTANCE instance) {
    the<Libraries>().update(instance, [](Library& library) { library.wants_threads = false; });
    return TRUE;
}

HMODULE LoadLibraryW(const wchar_t* file_name) {
    const std::optional<std::filesystem::path> path = guarded(
        std::optional<std::filesystem::path>(), [&]() -> std::optional<std::filesystem::path> {
            std::string name = lower_case(narrow(file_name ? file_name : L""));
            constexpr std::string_view kSuffix = ".dll";
            if (name.ends_with(kSuffix)) name.resize(name.size() - kSuffix.size());
            if (name.empty() || name.find_first_of("/\\") != name.npos) {
                return fail<std::optional<std::filesystem::path>>(ERROR_FILE_NOT_FOUND);
            }
            return the<LibraryFolder>().path / ("lib" + name + ".so");
        });
    if (!path) return nullptr;
    const HMODULE module = dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) return fail<HMODULE>(ERROR_FILE_NOT_FOUND);

    auto& libraries = the<Libraries>();
    bool refused = false;
    libraries.update(module, [&](const Library& library) { refused = library.refused; });
    // The count is kept only when there is memory to keep it.
    const bool counted = !refused && guarded(false, [&] {
        std::lock_guard lock(libraries.lock);
        ++libraries.loads[module];
        return true;
    });
    if (counted) return module;
    dlclose(module);
    return refused ? fail<HMODULE>(ERROR_BAD_DRIVER) : nullptr;
}

BOOL FreeLibrary(HMODULE module) {
    auto& libraries = the<Libraries>();
    {
        std::lock_guard lock(libraries.lock);
        const auto loads = libraries.loads.find(module);
        if (loads == libraries.loads.end()) return fail(ERROR_INVALID_HANDLE);
        if (--loads->second == 0) libraries.loads.erase(loads);
    }
    return dlclose(module) == 0;
}

void* GetProcAddressA(HMODULE module, const char* name) {
    if (!module || !name) return fail<void*>(ERROR_INVALID_PARAMETER);
    void* address = dlsym(module, name);
    // _dl_find_object is a range look-up; dladdr would scan the module's symbols for each name.
    dl_find_object owner;
    if (!address || _dl_find_object(address, &owner) != 0 || owner.dlfo_link_map != module) {
        return fail<void*>(ERROR_FILE_NOT_FOUND);
    }
    return address;
}

void* GetProcAddressW(HMODULE module, const wchar_t* name) {
    return guarded(static_cast<void*>(nullptr),
                   [&] { return GetProcAddressA(module, name ? narrow(name).c_str() : nullptr); });
}

DWORD GetModuleFileNameW(HMODULE module, wchar_t* path, DWORD capacity) {
    if (module || !path || capacity == 0) return fail<DWORD>(ERROR_INVALID_PARAMETER);
    return guarded(DWORD{0}, [&] {
        std::error_code error;
        const std::wstring name =
            widen(std::filesystem::read_symlink("/proc/self/exe", error).native());
        const size_t length = name.copy(path, capacity - 1);
        path[length] = 0;
        return static_cast<DWORD>(length);
    });
}
