// The result codes and records that pass unchanged between the kernel graphics layer and the users
// of the device client.
#pragma once

#include <cstdint>

inline constexpr int PVL_SUCCESS = 0;
inline constexpr int PVL_FAILURE = -1;
inline constexpr int PVL_FAILURE_SYSTEMERROR = -2;
inline constexpr int PVL_FAILURE_DEVICEERROR = -3;
inline constexpr int PVL_FAILURE_OUTOFMEM = -4;
inline constexpr int PVL_FAILURE_BADPARAM = -5;
inline constexpr int PVL_FAILURE_NOTSUPPORTED = -6;
inline constexpr int PVL_FAILURE_NOMOREAVAILABLE = -7;
inline constexpr int PVL_FAILURE_NOTINITIALIZED = -8;
inline constexpr int PVL_FAILURE_ALREADYINITIALIZED = -9;
inline constexpr int PVL_FAILURE_TIMEOUT = -10;
inline constexpr int PVL_FAILURE_OFFSETINVALID = -11;

inline constexpr uint32_t PVL_DEVICE_ANY = 0;
inline constexpr uint32_t PVL_DEVICE_3D = 1;
inline constexpr uint32_t PVL_DEVICE_VECTOR = 2;
inline constexpr uint32_t PVL_DEVICE_COUNT = 2;
inline constexpr uint32_t PVL_CONTEXT_MAX = 8;

// A block of GPU memory. It starts on a page, is zeroed, and is mapped below 2 GiB.
struct pvl_memdesc {
    void* hostptr;
    uint32_t gpuaddr;  // non-zero once allocated
    uint32_t size;
    uint32_t flags;
    uint32_t serial;  // tells a stale descriptor from a later block at the same address
};
static_assert(sizeof(void*) != 4 || sizeof(pvl_memdesc) == 20);

inline constexpr uint32_t PVL_MEMFLAGS_ALIGN_PAGE = 0xC0000;  // log2 of the alignment, from bit 16

inline constexpr uint32_t PVL_TIMESTAMP_CONSUMED = 1;  // the commands have been read
inline constexpr uint32_t PVL_TIMESTAMP_RETIRED = 2;   // their results are in memory

inline constexpr uint32_t PVL_TIMEOUT_NONE = 0xFFFFFFFF;
// Raised at the end of each submission.
inline constexpr uint32_t PVL_INTERRUPT_COMMANDS_DONE = 10;

inline constexpr uint32_t PVL_PROP_DEVICE_INFO = 1;
inline constexpr uint32_t PVL_PROP_DEVICE_SHADOW = 2;
inline constexpr uint32_t PVL_PROP_DEVICE_POWER = 3;
inline constexpr uint32_t PVL_PROP_SHMEM = 4;
inline constexpr uint32_t PVL_PROP_SHMEM_APERTURES = 5;

struct pvl_device_info {
    uint32_t device_id;
    uint32_t chip_id;
    uint32_t mmu_enabled;
    uint32_t gmem_address;
    uint32_t gmem_size;
    uint32_t reserved;
};
static_assert(sizeof(pvl_device_info) == 24);

struct pvl_timestamp_words {
    uint32_t consumed;
    uint32_t reserved;
    uint32_t retired;
};

// The access mode in which a client may read the words itself.
inline constexpr uint32_t PVL_SHADOW_READABLE = 4;

struct pvl_timestamp_shadow {
    pvl_timestamp_words* words;
    uint32_t size;
    uint32_t access_mode;
};
static_assert(sizeof(void*) != 4 || sizeof(pvl_timestamp_shadow) == 12);

inline constexpr uint32_t PVL_PWRFLAGS_OVERRIDE_ON = 16;
inline constexpr uint32_t PVL_PWRFLAGS_OVERRIDE_OFF = 32;

struct pvl_power_property {
    uint32_t value;
    uint32_t flags;
};

struct pvl_shmem_property {
    uint32_t aperture_count;
    uint32_t reserved[3];
};

struct pvl_aperture_property {
    uint32_t gpu_base;
    uint32_t size;
};
