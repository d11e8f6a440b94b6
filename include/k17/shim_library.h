// Loads a tracing shim library for its first user, and frees it after its last.
#pragma once

#include <mutex>

#include "k17/dispatch.h"

namespace k17::dispatch {

// The three calls of the OS layer's loader that a shim library needs; a module is its handle.
// Users pass {LoadLibraryW, FreeLibrary, GetProcAddressW}.
struct ModuleCalls {
    void* (*load)(const wchar_t* file_name);
    int (*free)(void* module);
    void* (*find)(void* module, const wchar_t* name);
};

struct ShimNames {
    const wchar_t* library;  // "egltrace.dll"
    const wchar_t* init;     // "yeglToolsInit"
    const wchar_t* release;  // "yeglToolsRelease"; unused when the library stays for good
};

// The usual body of a table loader: the shims are the exports named prefix + entry.
template <typename Slot>
void load_exported_shims(Tables<Slot>& tables, const ModuleCalls& loader, void* library,
                         const wchar_t* prefix) {
    tables.load_shims(prefix, [&](const wchar_t* name) { return loader.find(library, name); });
}

template <typename Slot>
class ShimLibrary {
public:
    // Fills the shim table from the library.
    using TableLoader = void (*)(void* library);

    constexpr ShimLibrary(Tables<Slot>& tables, TableLoader load_table, const ShimNames& names,
                          const ModuleCalls& loader)
        : tables_(tables), load_table_(load_table), names_(names), loader_(loader) {}

    // The arguments go to the library's init entry. Without the library tracing stays off, nobody
    // is counted, and the next user tries again. Returns the number of users now counted.
    template <typename... Arguments>
    int add_user(Arguments... arguments) {
        const std::scoped_lock lock(mutex_);
        if (users_ > 0) return ++users_;
        if (module_) return 0;  // still being released
        module_ = loader_.load(names_.library);
        if (!module_) return 0;
        void* init = loader_.find(module_, names_.init);
        if (!init) {
            free_library();
            return 0;
        }

        // First, because a profiler may connect and select the shims as soon as init has run.
        load_table_(module_);
        reinterpret_cast<void (*)(Arguments...)>(init)(arguments...);
        return users_ = 1;
    }

    // The argument goes to the library's release entry.
    void remove_user(void* argument) {
        std::unique_lock lock(mutex_);
        if (users_ == 0 || --users_ > 0) return;
        tables_.unload_shims();
        void* release = loader_.find(module_, names_.release);
        // The release waits for a frame boundary, which may need the EGL locks that the caller of
        // add_user holds.
        lock.unlock();
        if (release) reinterpret_cast<void (*)(void*)>(release)(argument);
        lock.lock();
        // A last command of the profiler may have recorded a selection, which would hide the next.
        tables_.unload_shims();
        free_library();
    }

private:
    void free_library() {
        loader_.free(module_);
        module_ = nullptr;
    }

    Tables<Slot>& tables_;
    TableLoader load_table_;
    ShimNames names_;
    ModuleCalls loader_;
    std::mutex mutex_;
    void* module_ = nullptr;
    int users_ = 0;
};

}  // namespace k17::dispatch
