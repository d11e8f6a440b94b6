// The two windows of the address space that the platform library claims when it is loaded.
#pragma once

#include <cstddef>
#include <span>

#include "os/memory.h"

namespace k17os {

// At the same address in every process; empty when the host had something else there.
std::span<std::byte> shared_window();
// Below 2 GiB; empty when there was no room.
std::span<std::byte> physical_window();

// Replaces a range with fresh, zeroed pages.
bool map_fresh_pages(void* start, size_t size, int host_protection);

constexpr size_t whole_pages(size_t size) {
    return (size + kPageSize - 1) & ~size_t{kPageSize - 1};
}

}  // namespace k17os
