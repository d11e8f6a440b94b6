// Loads a tracing shim library for its first user, and frees it after its last.
#pragma once

#include <mutex>

#include "k17/dispatch.h"
#include "os/loader.h"

namespace k17::dispatch {

struct ShimNames {
    const wchar_t* library;      // "egltrace.dll"
    const wchar_t* init;         // "yeglToolsInit"
    const wchar_t* release;      // "yeglToolsRelease"; unused when the library stays for good
    const wchar_t* shim_prefix;  // "yeglShimAPI_"
};

template <typename Slot>
class ShimLibrary {
public:
    constexpr ShimLibrary(Tables<Slot>& tables, const ShimNames& names)
        : tables_(tables), names_(names) {}

    // The arguments go to the library's init entry. Without the library tracing stays off, nobody
    // is counted, and the next user tries again. Returns the number of users now counted.
    template <typename... Arguments>
    int add_user(Arguments... arguments) {
        const std::scoped_lock lock(mutex_);
        if (users_ > 0) return ++users_;
        module_ = LoadLibraryW(names_.library);
        if (!module_) return 0;
        void* init = GetProcAddressW(module_, names_.init);
        if (!init) {
            free_library();
            return 0;
        }

        tables_.load_shims(names_.shim_prefix,
                           [this](const wchar_t* name) { return GetProcAddressW(module_, name); });
        reinterpret_cast<void (*)(Arguments...)>(init)(arguments...);
        return users_ = 1;
    }

    // The argument goes to the library's release entry.
    void remove_user(void* argument) {
        const std::scoped_lock lock(mutex_);
        if (users_ == 0 || --users_ > 0) return;
        tables_.unload_shims();
        if (void* release = GetProcAddressW(module_, names_.release))
            reinterpret_cast<void (*)(void*)>(release)(argument);
        // A last command of the profiler may have recorded a selection, which would hide the next.
        tables_.unload_shims();
        free_library();
    }

private:
    void free_library() {
        FreeLibrary(module_);
        module_ = nullptr;
    }

    Tables<Slot>& tables_;
    ShimNames names_;
    std::mutex mutex_;
    HMODULE module_ = nullptr;
    int users_ = 0;
};

}  // namespace k17::dispatch
