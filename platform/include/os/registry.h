// The registry. On a device with a K17_ROOT it is the text file registry.txt there:
//
//     [SOFTWARE\Brennic\VEVozazavi]
//     "PCAddress"="127.0.0.1"
//     "PCPort"=dword:00005150
//
// Key and value names ignore case. Results are error codes, ERROR_SUCCESS when all is well.
#pragma once

#include "os/base.h"

using HKEY = void*;
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(uintptr_t{0x80000002}))

// Strings are wchar_t strings; their sizes are in bytes and include the terminator.
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_DWORD = 4;

K17_API LONG RegOpenKeyExW(HKEY parent, const wchar_t* path, DWORD options, DWORD access,
                           HKEY* key);
K17_API LONG RegCreateKeyExW(HKEY parent, const wchar_t* path, DWORD reserved, wchar_t* key_class,
                             DWORD options, DWORD access, void* security, HKEY* key,
                             DWORD* disposition);
K17_API LONG RegQueryValueExW(HKEY key, const wchar_t* name, DWORD* reserved, DWORD* type,
                              void* data, DWORD* size);
K17_API LONG RegSetValueExW(HKEY key, const wchar_t* name, DWORD reserved, DWORD type,
                            const void* data, DWORD size);
K17_API LONG RegCloseKey(HKEY key);
