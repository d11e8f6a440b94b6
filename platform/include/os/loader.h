// Loading libraries by name, and the notifications that a library's entry function receives.
#pragma once

#include "os/base.h"

using HMODULE = void*;
using HINSTANCE = void*;

// "name.dll" is libname.so beside the platform library. Loads are counted.
K17_API HMODULE LoadLibraryW(const wchar_t* file_name);
K17_API BOOL FreeLibrary(HMODULE module);
// Finds only the module's own exports, not those of the libraries that it links.
K17_API void* GetProcAddressW(HMODULE module, const wchar_t* name);
K17_API void* GetProcAddressA(HMODULE module, const char* name);
// The executable's path, cut to fit; the module must be null. Answers the characters stored.
K17_API DWORD GetModuleFileNameW(HMODULE module, wchar_t* path, DWORD capacity);

inline constexpr DWORD DLL_PROCESS_DETACH = 0;
inline constexpr DWORD DLL_PROCESS_ATTACH = 1;
inline constexpr DWORD DLL_THREAD_DETACH = 3;

using LibraryEntry = BOOL (*)(HINSTANCE instance, DWORD reason, void* reserved);

K17_API BOOL DisableThreadLibraryCalls(HINSTANCE instance);
K17_API void AttachLibrary(LibraryEntry entry);
K17_API void DetachLibrary(LibraryEntry entry);

// Makes `entry` the entry function of the library that holds this line, however it gets loaded.
// When it refuses process attach, LoadLibraryW fails. Thread detach comes on every thread that has
// asked for its identifier or written a thread-local slot.
//
// The host may run a library's static constructors after its attach, and at exit its static
// destructors before anybody's detach. So the global state of every library is constant-initialised
// and has no destructor.
#define K17_LIBRARY_ENTRY(entry)                                                    \
    [[gnu::constructor]] static void k17_attach_library() { AttachLibrary(entry); } \
    [[gnu::destructor]] static void k17_detach_library() { DetachLibrary(entry); }

// Defines `entry` for a library that has nothing to set up or tear down: it only switches thread
// notifications off. Every library needs a copy of its own, since the loader tells libraries apart
// by the address of their entry.
#define K17_PASSIVE_LIBRARY_ENTRY(entry)                                       \
    static BOOL entry(HINSTANCE instance, DWORD reason, void*) {               \
        if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance); \
        return TRUE;                                                           \
    }                                                                          \
    K17_LIBRARY_ENTRY(entry)
