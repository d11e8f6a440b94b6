// The device manager: it loads stream drivers, here into the calling process, and forwards I/O
// control requests to them.
#pragma once

#include "os/base.h"

inline constexpr DWORD GENERIC_READ = 0x80000000;
inline constexpr DWORD GENERIC_WRITE = 0x40000000;
inline constexpr DWORD FILE_SHARE_READ = 1;
inline constexpr DWORD FILE_SHARE_WRITE = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000;

// Loads and initialises the driver that a key's "Dll", "Prefix" and "Index" describe.
K17_API HANDLE ActivateDeviceEx(const wchar_t* key_path, const void* values, DWORD value_count,
                                void* bus_context);
K17_API BOOL DeactivateDevice(HANDLE device);

// Opens an active device such as "PVL1:"; INVALID_HANDLE_VALUE when there is none.
K17_API HANDLE CreateFileW(const wchar_t* name, DWORD access, DWORD share, void* security,
                           DWORD disposition, DWORD attributes, HANDLE template_file);
// What the driver wrote to the output is delivered whatever it answers.
K17_API BOOL DeviceIoControl(HANDLE file, DWORD code, void* input, DWORD input_size, void* output,
                             DWORD output_size, DWORD* returned, void* overlapped);

// For drivers.

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};

// Fails when asked to withdraw what is not advertised.
K17_API BOOL AdvertiseInterface(const GUID* interface_class, const wchar_t* name, BOOL add);
K17_API DWORD GetCallerProcess();

// A driver's debug zones: bit n of the mask switches zone n on.
struct DBGPARAM {
    const wchar_t* module_name;
    const wchar_t* zone_names[16];
    DWORD zone_mask;
};

inline constexpr DWORD IOCTL_POWER_CAPABILITIES = 0x00321000;
inline constexpr DWORD IOCTL_POWER_GET = 0x00321004;
inline constexpr DWORD IOCTL_POWER_SET = 0x00321008;

enum CEDEVICE_POWER_STATE : DWORD { D0, D1, D2, D3, D4 };

struct POWER_CAPABILITIES {
    uint8_t DeviceDx;  // bit n: state Dn is supported
    uint8_t WakeFromDx;
    uint8_t InrushDx;
    DWORD Power[5];
    DWORD Latency[5];
    DWORD Flags;
};
static_assert(sizeof(POWER_CAPABILITIES) == 48);

// Sent through each handle that a process still has open when it ends.
inline constexpr DWORD IOCTL_PSL_NOTIFY = 0x010303FF;
inline constexpr DWORD DLL_PROCESS_EXITING = 4;

struct DEVICE_PSL_NOTIFY {
    DWORD size;
    DWORD flags;
    DWORD process;
    DWORD thread;
};
