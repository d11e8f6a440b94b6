// Every image that reaches the GPU is made here, and checked against the memory beneath it.
#include "memory.h"

#include <climits>
#include <new>

#include "os/memory.h"

namespace k17::drawmill {
namespace {

// A descriptor that EGL made up for a bitmap has addresses but no size.
std::size_t size_of(const pvl_memdesc& memory) {
    if (memory.size != 0) return memory.size;
    std::size_t available = 0;
    return ResolvePhysMem(memory.gpuaddr, &available) == memory.hostptr ? available : 0;
}

}  // namespace

int allocate_graphics_memory(uint32_t size, pvl_memdesc& memory) {
    return pvl_memory_alloc(PVL_DEVICE_ANY, size, PVL_MEMFLAGS_ALIGN_PAGE, &memory);
}

Block::Block(uint64_t size) : size_(static_cast<std::size_t>(size)) {
    // The GPU works out offsets within an image in 32 signed bits.
    if (size > INT32_MAX) throw std::bad_alloc();
    if (size > 0 &&
        allocate_graphics_memory(static_cast<uint32_t>(size), descriptor_) != PVL_SUCCESS) {
        throw std::bad_alloc();
    }
}

Block::~Block() {
    if (descriptor_.hostptr) pvl_memory_free(&descriptor_);
}

bool is_valid_size(int width, int height, int depth) {
    const auto valid = [](int size) { return size > 0 && size <= gpu::kMaxImageSize; };
    return valid(width) && valid(height) && valid(depth);
}

Pixels allocate_pixels(gpu::Format format, int width, int height, int depth, int row_length) {
    const uint64_t row = gpu::row_bytes(format, row_length);
    const uint64_t slice = row * gpu::row_count(format, height);
    auto block = std::make_shared<Block>(slice * depth);
    const gpu::Image image{
        block->bytes().data(),      format, width, height, depth, static_cast<int32_t>(row),
        static_cast<int32_t>(slice)};
    return {image, std::move(block)};
}

Pixels copy_of(const gpu::Image& image) {
    Pixels copy =
        allocate_pixels(image.format, image.width, image.height, image.depth, image.width);
    gpu::copy_image(image, copy.image);
    return copy;
}

gpu::Image place_image(gpu::Image layout, const pvl_memdesc& memory) {
    if (!memory.hostptr || !is_valid_size(layout.width, layout.height, layout.depth)) return {};
    const auto row = static_cast<int64_t>(gpu::row_bytes(layout.format, layout.width));
    if (layout.row_pitch < row || layout.slice_pitch < 0) return {};
    const int64_t end =
        int64_t{layout.slice_pitch} * (layout.depth - 1) +
        int64_t{layout.row_pitch} * (gpu::row_count(layout.format, layout.height) - 1) + row;
    if (end > static_cast<int64_t>(size_of(memory))) return {};
    layout.data = static_cast<std::byte*>(memory.hostptr);
    return layout;
}

gpu::Image map_image(gpu::Format format, int width, int height, int pitch,
                     const pvl_memdesc& memory) {
    if (!is_valid_size(width, height)) return {};
    if (pitch == 0)
        pitch = static_cast<int>(gpu::row_bytes(format, align_up(width, kPitchAlignment)));
    return place_image({nullptr, format, width, height, 1, pitch, 0}, memory);
}

}  // namespace k17::drawmill
