// The basic types of the handheld's core services, its error word and its object handles.
#pragma once

#include <cstddef>
#include <cstdint>

#include "k17/export.h"

using BOOL = int;
using DWORD = uint32_t;
using LONG = int32_t;
using HANDLE = void*;

inline constexpr BOOL FALSE = 0;
inline constexpr BOOL TRUE = 1;
inline constexpr DWORD MAX_PATH = 260;
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(intptr_t{-1}))

inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_WRITE_FAULT = 29;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_ALREADY_EXISTS = 183;
inline constexpr DWORD ERROR_MORE_DATA = 234;
inline constexpr DWORD ERROR_EXCEPTION_IN_SERVICE = 1064;
inline constexpr DWORD ERROR_BAD_DRIVER = 2001;

K17_API DWORD GetLastError();
K17_API void SetLastError(DWORD error);

// Closes an event, mutex, thread, file mapping or device handle.
K17_API BOOL CloseHandle(HANDLE handle);

// The debug output is the host's standard error.
K17_API void OutputDebugStringW(const wchar_t* text);
K17_API void OutputDebugStringA(const char* text);
