// Claims the fixed windows before the application can fill the low addresses.
#include "address_space.h"

#include <sys/mman.h>

#include "object.h"

namespace k17os {
namespace {

constexpr uintptr_t kSharedAddress = 0x50000000;
constexpr size_t kWindowSize = kPhysMemSize;
constexpr uintptr_t kLowLimit = 0x80000000;
constexpr int kAnonymous = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;

std::span<std::byte> claim(uintptr_t address) {
    void* wanted = reinterpret_cast<void*>(address);
    void* window = mmap(wanted, kWindowSize, PROT_READ | PROT_WRITE, kAnonymous, -1, 0);
    if (window == wanted) return {static_cast<std::byte*>(window), kWindowSize};
    if (window != MAP_FAILED) munmap(window, kWindowSize);
    return {};
}

std::span<std::byte> claim_any_low() {
    for (uintptr_t address = kLowLimit - 2 * kWindowSize; address; address -= kWindowSize) {
        if (const auto window = claim(address); !window.empty()) return window;
    }
    return {};
}

struct Windows {
    std::span<std::byte> shared = claim(kSharedAddress);
    std::span<std::byte> physical = claim_any_low();
};

[[gnu::constructor]] void claim_windows() { the<Windows>(); }

}  // namespace

std::span<std::byte> shared_window() { return the<Windows>().shared; }

std::span<std::byte> physical_window() { return the<Windows>().physical; }

bool map_fresh_pages(void* start, size_t size, int host_protection) {
    return mmap(start, size, host_protection, kAnonymous | MAP_FIXED, -1, 0) == start;
}

}  // namespace k17os
