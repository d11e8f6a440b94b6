// The growable byte queue.
#include <algorithm>
#include <bit>
#include <cstring>

#include "k17/trace_buffer.h"
#include "k17/tracehub.h"

namespace {

constexpr uint32_t kInitialCapacity = 32;
constexpr uint32_t kMaxCapacity = 1u << 31;  // the largest power of two that a size can hold

}  // namespace

// The buffer's fields without the shortcut switches, which live in the padding behind the locked
// flag: the class keeps the size that the tools libraries were built with.
struct Y3DToolsBufferFields {
    void* virtual_table;
    uint8_t* data;
    uint32_t capacity;
    bool locked;
    uint32_t locked_size, read_offset, write_offset;
};
static_assert(sizeof(Y3DToolsBuffer) == sizeof(Y3DToolsBufferFields));

Y3DToolsBuffer::Y3DToolsBuffer() { Resize(kInitialCapacity); }

Y3DToolsBuffer::Y3DToolsBuffer(const Y3DToolsBuffer& other) { *this = other; }

Y3DToolsBuffer& Y3DToolsBuffer::operator=(const Y3DToolsBuffer& other) {
    if (this == &other) return *this;
    Reset();
    if (!Resize(other.capacity_) || !other.data_) return *this;
    std::memcpy(data_, other.data_, other.capacity_);
    locked_ = other.locked_;
    locked_size_ = other.locked_size_;
    read_offset_ = other.read_offset_;
    write_offset_ = other.write_offset_;
    return *this;
}

Y3DToolsBuffer::~Y3DToolsBuffer() { y3dToolsDrvFree(data_); }

void Y3DToolsBuffer::Reset() {
    locked_ = false;
    locked_size_ = read_offset_ = write_offset_ = 0;
}

void Y3DToolsBuffer::Clear() {
    Reset();
    y3dToolsDrvFree(data_);
    data_ = nullptr;
    capacity_ = 0;
    Resize(kInitialCapacity);
}

void* Y3DToolsBuffer::Lock(uint32_t size) {
    if (size == 0 || !Resize(uint64_t{GetDataSize()} + size)) return nullptr;
    locked_ = true;
    locked_size_ = size;
    return data_ + write_offset_;
}

// Only the room that the last Lock handed out can be committed, and only once: bytes past it were
// never the caller's to write. Work between the two may have taken some of that room.
void Y3DToolsBuffer::Unlock(uint32_t written) {
    if (locked_) write_offset_ += std::min({written, locked_size_, capacity_ - write_offset_});
    locked_ = false;
}

void Y3DToolsBuffer::AppendChunk(const void* bytes, uint32_t size) {
    if (!bytes || size == 0 || !Resize(uint64_t{GetDataSize()} + size)) return;
    std::memcpy(data_ + write_offset_, bytes, size);
    write_offset_ += size;
    // Appended into a locked room, the bytes take that much of it, whether or not the unread bytes
    // moved to make room for them.
    if (locked_) locked_size_ -= std::min(locked_size_, size);
}

void Y3DToolsBuffer::Free(uint32_t size) { read_offset_ += std::min(size, GetDataSize()); }

void* Y3DToolsBuffer::GetDataPointer() const { return data_ + read_offset_; }

uint32_t Y3DToolsBuffer::GetDataSize() const { return write_offset_ - read_offset_; }

// Makes `need` bytes fit from the first unread one, by moving those to the front or by growing.
bool Y3DToolsBuffer::Resize(uint64_t need) {
    if (!bypass_.buffer_tail && capacity_ - read_offset_ >= need) return true;
    if (need > kMaxCapacity) return false;
    const uint32_t capacity = std::max(capacity_, std::bit_ceil(static_cast<uint32_t>(need)));
    // Within its own block when the unread bytes only move to the front.
    const bool compacts = capacity == capacity_ && !bypass_.buffer_compaction;
    auto* block = compacts ? data_ : static_cast<uint8_t*>(y3dToolsDrvCalloc(capacity));
    if (!block) return false;

    if (data_) std::memmove(block, GetDataPointer(), GetDataSize());
    if (block != data_) y3dToolsDrvFree(data_);
    data_ = block;
    capacity_ = capacity;
    write_offset_ -= read_offset_;
    read_offset_ = 0;
    return true;
}
