// Graphics memory: blocks from the device client, and images that live in them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "gpu/image.h"
#include "k17/pvl.h"

namespace k17::drawmill {

// Rows of surfaces, and of the images that EGL makes, hold a multiple of this many pixels.
inline constexpr int kPitchAlignment = 32;

constexpr int align_up(int value, int alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

int allocate_graphics_memory(uint32_t size, pvl_memdesc& memory);

// Shared by the object that it belongs to and every context that may still reach it.
class Block {
public:
    // Zeroed. Throws std::bad_alloc when the device has no room.
    explicit Block(uint64_t size);
    ~Block();
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    const pvl_memdesc& descriptor() const { return descriptor_; }
    std::span<std::byte> bytes() const {
        return {static_cast<std::byte*>(descriptor_.hostptr), size_};
    }

private:
    pvl_memdesc descriptor_{};
    std::size_t size_;
};

struct Pixels {
    gpu::Image image;
    std::shared_ptr<Block> block;  // null when the memory is a client's
};

bool is_valid_size(int width, int height, int depth = 1);

// Rows hold `row_length` pixels and follow each other directly. Throws like Block.
Pixels allocate_pixels(gpu::Format format, int width, int height, int depth, int row_length);
// Tightly packed. Throws like Block.
Pixels copy_of(const gpu::Image& image);

// Puts `layout` over a client's memory. The result is empty unless all of it fits.
gpu::Image place_image(gpu::Image layout, const pvl_memdesc& memory);

// The same for a single slice with rows `pitch` bytes apart, or aligned ones where that is 0.
gpu::Image map_image(gpu::Format format, int width, int height, int pitch,
                     const pvl_memdesc& memory);

}  // namespace k17::drawmill
