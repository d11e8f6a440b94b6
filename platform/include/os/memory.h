// Virtual memory, file mappings, and the physical memory that the GPU can reach.
#pragma once

#include "os/base.h"

inline constexpr DWORD MEM_COMMIT = 0x1000;
inline constexpr DWORD MEM_RESERVE = 0x2000;
inline constexpr DWORD MEM_DECOMMIT = 0x4000;
inline constexpr DWORD MEM_RELEASE = 0x8000;
// With MEM_RESERVE: reserve in the area that all processes of the device see at the same addresses,
// where the handheld puts large reservations unasked. Such a reservation lasts as long as the
// device.
inline constexpr DWORD MEM_SHARED_AREA = 0x10000000;

inline constexpr DWORD PAGE_NOACCESS = 0x01;
inline constexpr DWORD PAGE_READWRITE = 0x04;
inline constexpr DWORD PAGE_EXECUTE_READWRITE = 0x40;

inline constexpr DWORD kPageShift = 12;
inline constexpr DWORD kPageSize = 1 << kPageShift;

K17_API void* VirtualAlloc(void* address, size_t size, DWORD type, DWORD protection);
K17_API BOOL VirtualFree(void* address, size_t size, DWORD type);
// Makes code that was just written visible to the CPU.
K17_API BOOL FlushInstructionCache(HANDLE process, void* address, DWORD size);

// A library's data section that is common to all processes of the device, zero when the first of
// them asks. Null on failure.
K17_API void* MapSharedSection(const wchar_t* name, size_t size);

inline constexpr DWORD FILE_MAP_ALL_ACCESS = 0xF001F;

// Only mappings of the paging file exist: `file` is INVALID_HANDLE_VALUE. When the name is in use,
// that mapping is opened and the last error is ERROR_ALREADY_EXISTS.
K17_API HANDLE CreateFileMappingW(HANDLE file, void* security, DWORD protection, DWORD size_high,
                                  DWORD size_low, const wchar_t* name);
K17_API void* MapViewOfFile(HANDLE mapping, DWORD access, DWORD offset_high, DWORD offset_low,
                            size_t size);
K17_API BOOL UnmapViewOfFile(const void* view);

// The physical addresses that AllocPhysMem hands out.
inline constexpr uint32_t kPhysMemBase = 0x08000000;
inline constexpr uint32_t kPhysMemSize = 256 << 20;

// Zeroed, contiguous pages, mapped below 2 GiB: GPU memory and the pixels of bitmaps. The physical
// address is the one that the GPU uses.
K17_API void* AllocPhysMem(DWORD size, DWORD protection, DWORD alignment_mask, DWORD flags,
                           uint32_t* physical_address);
K17_API BOOL FreePhysMem(void* address);
K17_API DWORD GetLargestFreePhysMem();
// What a bus master sees: the mapping of a physical address, and in *available the bytes from there
// to the end of its allocation. Null when nothing is allocated there.
K17_API void* ResolvePhysMem(uint32_t physical_address, size_t* available);

inline constexpr DWORD LOCKFLAG_QUERY_ONLY = 2;

// Stores the page frame number of each page of the range; fails when one cannot be read.
K17_API BOOL LockPages(void* address, DWORD size, DWORD* frames, DWORD flags);
// A driver's view of its caller's memory; null unless the whole range can be read.
K17_API void* MapCallerPtr(void* address, DWORD size);
// True unless the whole range can be written. It changes nothing.
K17_API BOOL IsBadWritePtr(void* address, DWORD size);
