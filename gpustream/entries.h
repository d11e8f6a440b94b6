// The entry points of the GPU stream driver, which the device manager binds by name.
#pragma once

#include "os/base.h"

// Answers the device context, or 0.
K17_API DWORD PVL_Init(uintptr_t context, const void* bus_context);
K17_API BOOL PVL_Deinit(DWORD device_context);
K17_API DWORD PVL_Open(DWORD device_context, DWORD access, DWORD share);
K17_API BOOL PVL_Close(DWORD open_context);
K17_API void PVL_PowerUp(DWORD device_context);
K17_API void PVL_PowerDown(DWORD device_context);
// True when the request's result is 0.
K17_API BOOL PVL_IOControl(DWORD open_context, DWORD code, void* input, DWORD input_size,
                           void* output, DWORD output_size, DWORD* returned);
