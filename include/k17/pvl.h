// The device client (gpuclient): how every user-mode library reaches the GPU. Results are the PVL_*
// codes of pvl_types.h unless a comment says otherwise.
#pragma once

#include "k17/export.h"
#include "k17/pvl_types.h"

using pvl_device_handle = uint32_t;
using pvl_context_handle = uint32_t;

// Flags of pvl_library_open.
inline constexpr uint32_t PVL_OPEN_LOG_PACKETS = 0x80;
inline constexpr uint32_t PVL_OPEN_LOG_PACKET_MEMORY = 0x100;
inline constexpr uint32_t PVL_OPEN_LOG_DUMPX = 0x400;
inline constexpr uint32_t PVL_OPEN_INFINITE_FAST_HARDWARE = 0x1000;
inline constexpr uint32_t PVL_OPEN_NULL_DRIVER = 0x2000;

// Flags of pvl_device_open.
inline constexpr uint32_t PVL_DEVICE_SAFE_MODE = 0x1;
inline constexpr uint32_t PVL_DEVICE_NO_CLOCK_GATING = 0x20;

K17_API int pvl_library_open(uint32_t flags);
K17_API int pvl_library_close();

// Answers the handle, or 0.
K17_API pvl_device_handle pvl_device_open(uint32_t device_id, uint32_t flags);
K17_API int pvl_device_close(pvl_device_handle device);
K17_API int pvl_device_idle(pvl_device_handle device, uint32_t timeout);
// Answers the count: 0 until the library has been opened.
K17_API int pvl_device_getcount();
K17_API int pvl_device_getinfo(pvl_device_handle device, pvl_device_info* info);
K17_API int pvl_device_setpowerstate(pvl_device_handle device, uint32_t flags);
K17_API int pvl_device_waitirq(pvl_device_handle device, uint32_t interrupt, uint32_t* count,
                               uint32_t timeout);
K17_API int pvl_device_getirqcounter(pvl_device_handle device, pvl_context_handle context,
                                     uint32_t interrupt, uint32_t* count);
K17_API int pvl_device_addtimestamp(pvl_device_handle device, uint32_t* timestamp);
// Returns once the timestamp has retired; the time-out only bounds each wait in between.
K17_API int pvl_device_waittimestamp(pvl_device_handle device, uint32_t timestamp,
                                     uint32_t timeout);
K17_API int pvl_register_read(pvl_device_handle device, uint32_t offset, uint32_t* value);

// Answers the handle, or 0.
K17_API pvl_context_handle pvl_context_create(pvl_device_handle device, uint32_t type,
                                              uint32_t flags);
K17_API int pvl_context_destroy(pvl_device_handle device, pvl_context_handle context);
K17_API int pvl_context_bind_gmem_shadow(pvl_device_handle device, pvl_context_handle context,
                                         uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                                         uint32_t shadow_x, uint32_t shadow_y, uint32_t pitch,
                                         const pvl_memdesc* shadow);

K17_API int pvl_cp_issueibcommands(pvl_device_handle device, pvl_context_handle context,
                                   uint32_t gpuaddr, uint32_t dwords, uint32_t* timestamp,
                                   uint32_t flags);
// Answers the timestamp, or 0.
K17_API uint32_t pvl_cp_readtimestamp(pvl_device_handle device, uint32_t type);
// PVL_SUCCESS when the timestamp has passed, PVL_FAILURE when not yet.
K17_API int pvl_cp_checktimestamp(pvl_device_handle device, uint32_t timestamp, uint32_t type);
K17_API int pvl_cp_freememontimestamp(pvl_device_handle device, pvl_memdesc* memory,
                                      uint32_t timestamp, uint32_t type);
K17_API int pvl_v3_issuecommand(pvl_device_handle device, uint32_t target, uint32_t address,
                                uint32_t data);

// Takes a device id (PVL_DEVICE_ANY for none in particular), not a handle.
K17_API int pvl_memory_alloc(uint32_t device_id, uint32_t size, uint32_t flags,
                             pvl_memdesc* memory);
K17_API int pvl_memory_free(pvl_memdesc* memory);
K17_API int pvl_memory_set(const pvl_memdesc* memory, uint32_t offset, uint32_t value,
                           uint32_t size);
// Answers the size, or 0.
K17_API uint32_t pvl_memory_getlargestfreeblock(uint32_t device_id, uint32_t flags);
K17_API int pvl_memory_read(const pvl_memdesc* memory, void* destination, uint32_t size,
                            uint32_t offset);
K17_API int pvl_memory_write(const pvl_memdesc* memory, const void* source, uint32_t size,
                             uint32_t offset);
K17_API int pvl_memory_write_multiple(const pvl_memdesc* memory, const void* source,
                                      uint32_t source_stride, uint32_t destination_stride,
                                      uint32_t row_bytes, uint32_t rows, uint32_t offset);
K17_API int pvl_memory_cacheoperation(const pvl_memdesc* memory, uint32_t offset, uint32_t size,
                                      uint32_t operation);
K17_API int pvl_memory_fromhostpointer(uint32_t device_id, pvl_memdesc* memory, void* pointer);
K17_API void* pvl_sharedmem_gethostaddr(const pvl_memdesc* memory);
// Stores the physical address of the page, without the offset inside it.
K17_API int pvl_translate_physaddr(void* address, uint32_t* physical_address);
