// The kernel graphics layer, which owns the GPU. Only the stream driver calls it, from any thread.
// Results are PVL_* codes unless a comment says otherwise. Work completes during the submitting
// call.
#pragma once

#include "k17/export.h"
#include "k17/pvl_types.h"

K17_API int kpvl_driver_init(uintptr_t context, const void* bus_context);
K17_API int kpvl_driver_close();
// A client process announces itself and leaves. Its last exit releases what it still holds.
K17_API int kpvl_driver_entry(uint32_t flags);
K17_API int kpvl_driver_exit();
K17_API int kpvl_driver_destroy(uint32_t process);
// Non-zero while suspended. A suspended GPU refuses work with PVL_FAILURE_DEVICEERROR.
K17_API int kpvl_driver_issuspended();
K17_API int kpvl_driver_suspend();
K17_API int kpvl_driver_resume();

K17_API int kpvl_device_start(uint32_t device, uint32_t flags);
K17_API int kpvl_device_stop(uint32_t device);
K17_API int kpvl_device_idle(uint32_t device, uint32_t timeout);
K17_API int kpvl_device_getproperty(uint32_t device, uint32_t type, void* value, uint32_t size);
K17_API int kpvl_device_setproperty(uint32_t device, uint32_t type, const void* value,
                                    uint32_t size);
K17_API int kpvl_device_regread(uint32_t device, uint32_t offset, uint32_t* value);
K17_API int kpvl_device_regwrite(uint32_t device, uint32_t offset, uint32_t value);
// Waits until the interrupt has come at least once since the last wait, and stores how often.
K17_API int kpvl_device_waitirq(uint32_t device, uint32_t interrupt, uint32_t* count,
                                uint32_t timeout);
// Stores how often the context's work has raised the interrupt.
K17_API int kpvl_device_getirqcounter(uint32_t device, uint32_t context, uint32_t interrupt,
                                      uint32_t* count);

K17_API int kpvl_cmdstream_issueibcmds(uint32_t device, uint32_t context, uint32_t gpuaddr,
                                       uint32_t dwords, uint32_t* timestamp, uint32_t flags);
// Answers the timestamp itself.
K17_API uint32_t kpvl_cmdstream_readtimestamp(uint32_t device, uint32_t type);
K17_API int kpvl_cmdstream_freememontimestamp(uint32_t device, pvl_memdesc* memory,
                                              uint32_t timestamp, uint32_t type);
// Waits for the timestamps to advance, for a short while at most: callers check and wait again.
K17_API int kpvl_cmdstream_waittimestampevent(uint32_t device, uint32_t timeout);
K17_API int kpvl_add_timestamp(uint32_t device, uint32_t* timestamp);
K17_API int kpvl_cmdwindow_write(uint32_t device, uint32_t target, uint32_t address, uint32_t data);

K17_API int kpvl_context_create(uint32_t device, uint32_t type, uint32_t* context, uint32_t flags);
K17_API int kpvl_context_destroy(uint32_t device, uint32_t context);
// Names the memory in which a rectangle of the context's on-chip pixels is kept while it is
// switched out.
K17_API int kpvl_drawctxt_bind_gmem_shadow(uint32_t device, uint32_t context, uint32_t x,
                                           uint32_t y, uint32_t width, uint32_t height,
                                           uint32_t shadow_x, uint32_t shadow_y, uint32_t pitch,
                                           const pvl_memdesc* shadow);

K17_API int kpvl_sharedmem_alloc(uint32_t device, uint32_t size, uint32_t flags,
                                 pvl_memdesc* memory);
K17_API int kpvl_sharedmem_free(pvl_memdesc* memory);
K17_API int kpvl_sharedmem_read(const pvl_memdesc* memory, void* destination, uint32_t offset,
                                uint32_t size);
K17_API int kpvl_sharedmem_write(const pvl_memdesc* memory, uint32_t offset, const void* source,
                                 uint32_t size);
// Fills bytes with the low byte of the value.
K17_API int kpvl_sharedmem_set(const pvl_memdesc* memory, uint32_t offset, uint32_t value,
                               uint32_t size);
// Answers the size itself.
K17_API uint32_t kpvl_sharedmem_largestfreeblock(uint32_t device, uint32_t flags);
