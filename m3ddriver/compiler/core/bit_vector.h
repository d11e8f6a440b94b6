// Sets of small integers: a flat bit vector, and a sparse set that is emptied in constant time.
#pragma once

#include <cstdint>

#include "core/arena.h"

namespace k17::sc {

struct BitVector {
    static constexpr int kWordBits = 32;

    std::int32_t wordCount = 0;
    std::int32_t bitCount = 0;
    std::uint32_t* words = nullptr;

    bool test(int bit) const { return (words[bit / kWordBits] >> bit % kWordBits & 1) != 0; }
    void set(int bit) { words[bit / kWordBits] |= 1u << bit % kWordBits; }
    void clear(int bit) { words[bit / kWordBits] &= ~(1u << bit % kWordBits); }
    bool holds(int bit) const { return bit >= 0 && bit < bitCount; }
};

BitVector* BitVectorNew(int bits, Arena* arena);  // All clear; release with ArenaDelete.
void BitVectorClear(BitVector* vector);
void BitVectorFill(BitVector* vector);
// Both work over the words that the two vectors have in common.
void BitVectorOr(BitVector* to, const BitVector* from);
void BitVectorCopy(BitVector* to, const BitVector* from);
// Adds clear bits in place; false, and no change, when they would need another word.
bool BitVectorGrow(BitVector* vector, int extraBits);
// A larger vector with the same bits.
BitVector* BitVectorEnlarged(const BitVector* vector, int bits, Arena* arena);
// The start of the first run of clear bits of that length, or -1.
int BitVectorFindFreeRun(const BitVector* vector, int length);
int BitVectorFirstSet(const BitVector* vector);   // -1 for none.
int BitVectorLastClear(const BitVector* vector);  // Likewise.
int BitVectorCount(const BitVector* vector);
inline void BitVectorCopyWords(BitVector* to, const BitVector* from) { BitVectorCopy(to, from); }

struct SparseSet {
    std::uint32_t* sparse = nullptr;  // Member to position in `dense`; stale for non-members.
    std::uint32_t* dense = nullptr;
    std::uint32_t count = 0;
    std::uint32_t capacity = 0;

    bool contains(std::uint32_t n) const {
        return n < capacity && sparse[n] < count && dense[sparse[n]] == n;
    }
    void clear() { count = 0; }
    const std::uint32_t* begin() const { return dense; }
    const std::uint32_t* end() const { return dense + count; }
};

// An empty set for the numbers below the capacity; other numbers are never members.
SparseSet* ArenaListCtor(SparseSet* set, std::uint32_t capacity, Arena* arena);
void SparseSetInsert(SparseSet* set, std::uint32_t n);
void SparseSetRemove(SparseSet* set, std::uint32_t n);

}  // namespace k17::sc
