// The contiguous memory that the GPU can address, and the page queries that drivers make.
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include "address_space.h"
#include "object.h"
#include "os/poison.h"

using namespace k17os;

namespace {

// Ordinary pages get frames from here up, where the GPU finds nothing.
constexpr DWORD kFirstOrdinaryFrame = 0x80000;
constexpr size_t kGuardSize = kPoisoning ? kPageSize : 0;
// Smaller blocks are cheaper to clear than to fault in again.
constexpr size_t kReturnToHostSize = 4 << 20;

// Ranges are kept as offset -> size. Free pages are always zero. A free reuses the nodes of the
// maps, so that it needs no memory of its own and cannot fail for want of it.
struct PhysicalMemory {
    using Ranges = std::map<size_t, size_t>;

    std::span<std::byte> window = physical_window();
    std::mutex lock;
    Ranges allocations;
    Ranges gaps = {{0, window.size()}};

    size_t offset_of(const void* address) const {
        return reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(window.data());
    }

    // `node` is the freed allocation's.
    void add_gap(Ranges::node_type node, size_t size) {
        const size_t offset = node.key();
        if (const auto above = gaps.extract(offset + size)) size += above.mapped();
        node.mapped() = size;
        const auto gap = gaps.insert(std::move(node)).position;
        if (gap == gaps.begin()) return;
        auto& [below_offset, below_size] = *std::prev(gap);
        if (below_offset + below_size != offset) return;
        below_size += size;
        gaps.erase(gap);
    }
};

size_t footprint(size_t size) { return whole_pages(size) + kGuardSize; }

// The host's futex operations touch a word on our behalf, and answer EFAULT where we would fault.
// This one compares the word, and moves no waiter.
bool can_read(uintptr_t word) {
    uint32_t idle = 0;
    return syscall(SYS_futex, word, FUTEX_CMP_REQUEUE_PRIVATE, 0, nullptr, &idle, 0) >= 0 ||
           errno != EFAULT;
}

// This one adds 0 to it atomically, so another thread's store is not lost.
bool can_write(uintptr_t word) {
    uint32_t idle = 0;
    return syscall(SYS_futex, &idle, FUTEX_WAKE_OP_PRIVATE, 0, nullptr, word,
                   FUTEX_OP(FUTEX_OP_ADD, 0, FUTEX_OP_CMP_EQ, 0)) >= 0 ||
           errno != EFAULT;
}

bool every_page(const void* address, size_t size, bool (*test)(uintptr_t)) {
    const auto start = reinterpret_cast<uintptr_t>(address);
    const uintptr_t first = start & ~uintptr_t{kPageSize - 1};
    if (first == 0 || start + size < start || size > INT32_MAX) return false;
    for (size_t done = 0; done < start + size - first; done += kPageSize) {
        if (!test(first + done)) return false;
    }
    return true;
}

}  // namespace

void* AllocPhysMem(DWORD size, DWORD, DWORD alignment_mask, DWORD, uint32_t* physical_address) {
    return guarded(static_cast<void*>(nullptr), [&]() -> void* {
        if (size == 0 || alignment_mask >= kPageSize) return fail<void*>(ERROR_INVALID_PARAMETER);
        auto& memory = the<PhysicalMemory>();
        if (size > memory.window.size()) return fail<void*>(ERROR_NOT_ENOUGH_MEMORY);
        const size_t needed = footprint(size);

        std::lock_guard lock(memory.lock);
        const auto gap =
            std::ranges::find_if(memory.gaps, [&](auto& g) { return g.second >= needed; });
        if (gap == memory.gaps.end()) return fail<void*>(ERROR_NOT_ENOUGH_MEMORY);
        const auto [offset, gap_size] = *gap;
        // The one node that an allocation needs comes first; after it nothing can fail.
        if (!memory.allocations.try_emplace(offset, size).second)
            return fail<void*>(ERROR_INVALID_PARAMETER);
        auto rest = memory.gaps.extract(gap);
        if (gap_size > needed) {
            rest.key() = offset + needed;
            rest.mapped() = gap_size - needed;
            memory.gaps.insert(std::move(rest));
        }

        std::byte* start = &memory.window[offset];
        poison_memory(start, needed);
        unpoison_memory(start, size);
        if (physical_address) *physical_address = kPhysMemBase + static_cast<uint32_t>(offset);
        return start;
    });
}

BOOL FreePhysMem(void* address) {
    return guarded(FALSE, [&] {
        // Nothing was allocated before the first allocation made the record.
        auto& memory = the<PhysicalMemory>();
        std::lock_guard lock(memory.lock);
        auto allocation = memory.allocations.extract(memory.offset_of(address));
        if (!allocation) return fail(ERROR_INVALID_PARAMETER);
        const size_t size = whole_pages(allocation.mapped());
        unpoison_memory(address, size);
        if (size < kReturnToHostSize || !map_fresh_pages(address, size, PROT_READ | PROT_WRITE)) {
            std::memset(address, 0, size);
        }
        poison_memory(address, size);
        memory.add_gap(std::move(allocation), footprint(size));
        return TRUE;
    });
}

DWORD GetLargestFreePhysMem() {
    return guarded(DWORD{0}, [&] {
        auto& memory = the<PhysicalMemory>();
        std::lock_guard lock(memory.lock);
        size_t largest = kGuardSize;
        for (const auto& [offset, size] : memory.gaps) largest = std::max(largest, size);
        return static_cast<DWORD>(largest - kGuardSize);
    });
}

void* ResolvePhysMem(uint32_t physical_address, size_t* available) {
    *available = 0;
    return guarded(static_cast<void*>(nullptr), [&]() -> void* {
        const size_t offset = physical_address - kPhysMemBase;
        auto& memory = the<PhysicalMemory>();
        std::lock_guard lock(memory.lock);
        const auto above = memory.allocations.upper_bound(offset);
        if (above == memory.allocations.begin()) return nullptr;
        const auto [start, size] = *std::prev(above);
        if (offset - start >= size) return nullptr;
        *available = start + size - offset;
        return &memory.window[offset];
    });
}

BOOL LockPages(void* address, DWORD size, DWORD* frames, DWORD) {
    return guarded(FALSE, [&] {
        if (size == 0 || !every_page(address, size, can_read)) return fail(ERROR_INVALID_PARAMETER);
        const auto& memory = the<PhysicalMemory>();
        const auto start = reinterpret_cast<uintptr_t>(address);
        for (uintptr_t page = start >> kPageShift; page <= (start + size - 1) >> kPageShift;
             ++page) {
            const size_t offset = memory.offset_of(reinterpret_cast<void*>(page << kPageShift));
            *frames++ = static_cast<DWORD>(offset < memory.window.size()
                                               ? (kPhysMemBase + offset) >> kPageShift
                                               : kFirstOrdinaryFrame + page % kFirstOrdinaryFrame);
        }
        return TRUE;
    });
}

void* MapCallerPtr(void* address, DWORD size) {
    return every_page(address, size, can_read) ? address : nullptr;
}

BOOL IsBadWritePtr(void* address, DWORD size) { return !every_page(address, size, can_write); }
