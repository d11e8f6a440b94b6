// The loader entries that the libraries find before the platform's own.
#include "substitute_library.h"

#include <mutex>
#include <optional>

#include "os/loader.h"

namespace k17::test {
namespace {

struct Library {
    bool hidden = false;
    std::optional<Exports> exports;  // of a substitute, whose module handle is this record
    HMODULE module = nullptr;
    int loads = 0;
};

constinit std::mutex libraries_mutex;

std::map<std::wstring, Library>& libraries() {
    static auto& by_name = *new std::map<std::wstring, Library>;  // used until the process ends
    return by_name;
}

Library& library_named(const std::wstring& file_name) {
    const std::scoped_lock lock(libraries_mutex);
    return libraries()[file_name];
}

Library* library_of(HMODULE module) {
    const std::scoped_lock lock(libraries_mutex);
    for (auto& [name, library] : libraries())
        if (library.loads > 0 && library.module == module) return &library;
    return nullptr;
}

void count_load(Library& library, HMODULE module, int change) {
    const std::scoped_lock lock(libraries_mutex);
    library.module = module;
    library.loads += change;
}

}  // namespace

void substitute_library(const std::wstring& file_name, Exports exports) {
    Library& library = library_named(file_name);
    library.hidden = false;
    library.exports = std::move(exports);
}

void hide_library(const std::wstring& file_name) { library_named(file_name).hidden = true; }

int load_count(const std::wstring& file_name) {
    const std::scoped_lock lock(libraries_mutex);
    return libraries()[file_name].loads;
}

}  // namespace k17::test

using namespace k17::test;

HMODULE LoadLibraryW(const wchar_t* file_name) {
    Library& library = library_named(file_name);
    if (library.hidden) return nullptr;
    const HMODULE module = library.exports ? &library : K17_REAL(LoadLibraryW)(file_name);
    if (module) count_load(library, module, +1);
    return module;
}

BOOL FreeLibrary(HMODULE module) {
    Library* library = library_of(module);
    if (library) count_load(*library, module, -1);
    return (library && library->exports) || K17_REAL(FreeLibrary)(module);
}

void* GetProcAddressW(HMODULE module, const wchar_t* name) {
    const Library* library = library_of(module);
    if (!library || !library->exports) return K17_REAL(GetProcAddressW)(module, name);
    const auto found = library->exports->find(name);
    return found == library->exports->end() ? nullptr : found->second;
}
