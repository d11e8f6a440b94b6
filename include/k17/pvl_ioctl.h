// The requests that the device client sends to the stream driver: their codes and word layouts.
#pragma once

#include <cstdint>

#include "k17/pvl.h"

inline constexpr wchar_t PVL_DEVICE_NAME[] = L"PVL1:";

// A request's input is an array of these words, its output one 32-bit result code.
using pvl_word = uintptr_t;
template <int Words>
using pvl_request = pvl_word[Words];

// Beside each code stand its words; * marks an address in the caller's process.
enum pvl_ioctl_code : uint32_t {
    PVL_IOCTL_DRIVER_ENTRY = 0xCAFE2400,        // flags, 0
    PVL_IOCTL_DRIVER_EXIT = 0xCAFE2440,         // no input
    PVL_IOCTL_DEVICE_START = 0xCAFE2480,        // device, flags
    PVL_IOCTL_DEVICE_STOP = 0xCAFE2484,         // device
    PVL_IOCTL_DEVICE_IDLE = 0xCAFE2488,         // device, time-out
    PVL_IOCTL_DEVICE_GETPROPERTY = 0xCAFE248C,  // device, type, *value, length
    PVL_IOCTL_DEVICE_SETPROPERTY = 0xCAFE2490,  // device, type, *value, length
    PVL_IOCTL_DEVICE_REGREAD = 0xCAFE2494,      // device, offset, *value
    PVL_IOCTL_DEVICE_REGWRITE = 0xCAFE2498,     // device, offset, value
    PVL_IOCTL_DEVICE_WAITIRQ = 0xCAFE249C,      // device, interrupt, *count, time-out

    // device, context, GPU address, dwords, *timestamp, flags
    PVL_IOCTL_CMDSTREAM_ISSUEIBCMDS = 0xCAFE24C0,
    PVL_IOCTL_CMDSTREAM_READTIMESTAMP = 0xCAFE24C4,       // device, type, *timestamp
    PVL_IOCTL_CMDSTREAM_FREEMEMONTIMESTAMP = 0xCAFE24C8,  // device, *memory, timestamp, type
    PVL_IOCTL_CMDSTREAM_WAITTIMESTAMP = 0xCAFE24CC,       // device, time-out
    PVL_IOCTL_ADD_TIMESTAMP = 0xCAFE24D0,                 // device, *timestamp
    PVL_IOCTL_CMDWINDOW_WRITE = 0xCAFE2500,               // device, target, address, data

    PVL_IOCTL_CONTEXT_CREATE = 0xCAFE2540,    // device, type, *context, flags
    PVL_IOCTL_CONTEXT_DESTROY = 0xCAFE2544,   // device, context
    PVL_IOCTL_BIND_GMEM_SHADOW = 0xCAFE2548,  // device, context, seven parameters, *memory

    PVL_IOCTL_SHAREDMEM_ALLOC = 0xCAFE2580,             // device, size, flags, *memory
    PVL_IOCTL_SHAREDMEM_FREE = 0xCAFE2584,              // *memory
    PVL_IOCTL_SHAREDMEM_READ = 0xCAFE2588,              // *memory, *destination, offset, size
    PVL_IOCTL_SHAREDMEM_WRITE = 0xCAFE258C,             // *memory, offset, *source, size
    PVL_IOCTL_SHAREDMEM_SET = 0xCAFE2590,               // *memory, offset, value, size
    PVL_IOCTL_SHAREDMEM_LARGESTFREEBLOCK = 0xCAFE2594,  // device, flags, *size
    PVL_IOCTL_TRANSLATE_PHYSADDR = 0xCAFE2598,          // *address, *physical address
    PVL_IOCTL_DEVICE_GETIRQCOUNTER = 0xCAFE259C,        // device, context, interrupt, *count
};

// A handle is a tag in the upper half and the kernel layer's id in the lower.
inline constexpr uint32_t PVL_DEVICE_TAG = 0x0DE00000;
inline constexpr uint32_t PVL_CONTEXT_TAG = 0x0CE00000;

constexpr uint32_t pvl_handle_id(uint32_t handle) { return handle & 0xFFFF; }

constexpr bool pvl_device_handle_valid(pvl_device_handle handle) {
    return handle > PVL_DEVICE_TAG && handle <= PVL_DEVICE_TAG + PVL_DEVICE_COUNT;
}

// Id 0 passes, although the kernel layer never hands it out.
constexpr bool pvl_context_handle_valid(pvl_context_handle handle) {
    return handle >= PVL_CONTEXT_TAG && handle <= PVL_CONTEXT_TAG + PVL_CONTEXT_MAX;
}
