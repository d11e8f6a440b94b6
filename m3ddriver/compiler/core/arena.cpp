// Arena blocks and bump allocation.
#include "core/arena.h"

#include <algorithm>
#include <cstring>

#include "core/compiler.h"
#include "os/poison.h"

namespace k17::sc {
namespace {

// Far beyond any compile, and small enough that no sum below can wrap.
constexpr std::size_t kLargestRequest = std::size_t{1} << 30;
// Keeps neighbours apart, so that the address sanitizer sees an overrun.
constexpr std::size_t kGuardBytes = kPoisoning ? kArenaAlignment : 0;

struct alignas(kArenaAlignment) ObjectHeader {
    Arena* owner;
};

[[noreturn]] void AbortTooLarge(Arena* arena) { CompilerAbort(arena->owner, Status::OutOfMemory); }

std::size_t RoundedSize(Arena* arena, std::size_t size) {
    if (size > kLargestRequest) AbortTooLarge(arena);
    return (size + kArenaAlignment - 1) & ~(kArenaAlignment - 1);
}

}  // namespace

void ArenaNewBlock(Arena* arena, std::size_t size) {
    const std::size_t space = RoundedSize(arena, std::max(size, kArenaBlockBytes));
    void* memory = CompilerAllocOrAbort(arena->owner, sizeof(ArenaBlock) + space);
    arena->blocks = new (memory) ArenaBlock{arena->blocks, sizeof(ArenaBlock) + space};
    arena->cur = arena->last = reinterpret_cast<std::byte*>(arena->blocks + 1);
    arena->end = arena->cur + space;
    poison_memory(arena->cur, space);
}

void* ArenaAlloc(Arena* arena, std::size_t size) {
    const std::size_t taken = RoundedSize(arena, size) + kGuardBytes;
    if (!arena->blocks || taken > static_cast<std::size_t>(arena->end - arena->cur)) {
        ArenaNewBlock(arena, taken);
    }
    arena->last = arena->cur;
    arena->cur += taken;
    unpoison_memory(arena->last, size);
    return arena->last;
}

void* ArenaCalloc(Arena* arena, std::size_t count, std::size_t size) {
    if (size != 0 && count > kLargestRequest / size) AbortTooLarge(arena);
    return std::memset(ArenaAlloc(arena, count * size), 0, count * size);
}

void ArenaFreeLast(Arena* arena, void* address) {
    if (!arena->freeLastEnabled || !address || address != arena->last) return;
    const auto size = static_cast<std::size_t>(arena->cur - arena->last);
    // Arena memory is handed out zero-filled.
    unpoison_memory(arena->last, size);
    std::memset(arena->last, 0, size);
    poison_memory(arena->last, size);
    arena->cur = arena->last;
}

void ArenaFreeAll(Arena* arena) {
    while (ArenaBlock* block = arena->blocks) {
        arena->blocks = block->older;
        unpoison_memory(block, block->size);
        CompilerFree(arena->owner, block);
    }
    arena->cur = arena->end = arena->last = nullptr;
}

void* ArenaAllocObject(Arena* arena, std::size_t size) {
    auto* header = new (ArenaAlloc(arena, sizeof(ObjectHeader) + size)) ObjectHeader{arena};
    poison_memory(header, sizeof(ObjectHeader));
    return header + 1;
}

void ArenaFreeObject(void* object) {
    ObjectHeader* header = static_cast<ObjectHeader*>(object) - 1;
    unpoison_memory(header, sizeof(ObjectHeader));
    Arena* owner = header->owner;
    poison_memory(header, sizeof(ObjectHeader));
    ArenaFreeLast(owner, header);
}

}  // namespace k17::sc
