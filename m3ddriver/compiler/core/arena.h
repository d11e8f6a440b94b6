// Bump allocation from client memory. Everything a compile makes lives in one of the Compiler's
// three arenas and goes back in bulk, so an abort leaks nothing: arena objects must not own memory
// from anywhere else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

namespace k17::sc {

struct Compiler;

inline constexpr std::size_t kArenaAlignment = alignof(std::max_align_t);
inline constexpr std::size_t kArenaBlockBytes = 12248;

struct alignas(kArenaAlignment) ArenaBlock {
    ArenaBlock* older;
    std::size_t size;  // Including this header.
};

struct Arena {
    Compiler* owner = nullptr;
    ArenaBlock* blocks = nullptr;  // Newest first.
    std::byte* cur = nullptr;
    std::byte* end = nullptr;
    std::byte* last = nullptr;  // The most recent allocation.
    bool freeLastEnabled = false;
};

// Never null: running out of client memory aborts the compile.
void* ArenaAlloc(Arena* arena, std::size_t size);
void* ArenaCalloc(Arena* arena, std::size_t count, std::size_t size);
void ArenaNewBlock(Arena* arena, std::size_t size);
// Reclaims only the most recent allocation; any other address is ignored.
void ArenaFreeLast(Arena* arena, void* address);
void ArenaFreeAll(Arena* arena);

// An array of default-constructed elements (zeros for plain numbers and pointers).
template <typename T>
T* ArenaArray(Arena* arena, std::size_t count) {
    T* items = static_cast<T*>(ArenaCalloc(arena, count, sizeof(T)));
    if constexpr (!std::is_trivially_default_constructible_v<T>) {
        for (std::size_t i = 0; i < count; ++i) new (items + i) T();
    }
    return items;
}

// Storage for an object, with its arena recorded in front so that it can be given back alone.
void* ArenaAllocObject(Arena* arena, std::size_t size);
void ArenaFreeObject(void* object);

template <typename T, typename... Args>
T* ArenaNew(Arena* arena, Args&&... args) {
    return new (ArenaAllocObject(arena, sizeof(T))) T(std::forward<Args>(args)...);
}

// For objects made by ArenaNew, through their own type or their first base.
template <typename T>
void ArenaDelete(T* object) {
    if (!object) return;
    object->~T();
    ArenaFreeObject(object);
}

}  // namespace k17::sc
