// Bit vectors and sparse sets.
#include "core/bit_vector.h"

#include <algorithm>

namespace k17::sc {
namespace {

int WordsFor(int bits) { return bits / BitVector::kWordBits + (bits % BitVector::kWordBits != 0); }

}  // namespace

BitVector* BitVectorNew(int bits, Arena* arena) {
    const int wordCount = WordsFor(bits);
    // One allocation, so that ArenaDelete gives the words back too.
    void* memory = ArenaAllocObject(
        arena, sizeof(BitVector) + static_cast<std::size_t>(wordCount) * sizeof(std::uint32_t));
    auto* vector = new (memory) BitVector{wordCount, bits};
    vector->words = reinterpret_cast<std::uint32_t*>(vector + 1);
    BitVectorClear(vector);
    return vector;
}

void BitVectorClear(BitVector* vector) { std::fill_n(vector->words, vector->wordCount, 0u); }

void BitVectorFill(BitVector* vector) { std::fill_n(vector->words, vector->wordCount, ~0u); }

void BitVectorOr(BitVector* to, const BitVector* from) {
    const int common = std::min(to->wordCount, from->wordCount);
    for (int i = 0; i < common; ++i) to->words[i] |= from->words[i];
}

void BitVectorCopy(BitVector* to, const BitVector* from) {
    std::copy_n(from->words, std::min(to->wordCount, from->wordCount), to->words);
}

bool BitVectorGrow(BitVector* vector, int extraBits) {
    const int bits = vector->bitCount + extraBits;
    if (WordsFor(bits) != vector->wordCount) return false;
    for (; vector->bitCount < bits; ++vector->bitCount) vector->clear(vector->bitCount);
    return true;
}

BitVector* BitVectorEnlarged(const BitVector* vector, int bits, Arena* arena) {
    BitVector* larger = BitVectorNew(bits, arena);
    BitVectorCopy(larger, vector);
    return larger;
}

int BitVectorFindFreeRun(const BitVector* vector, int length) {
    int run = 0;
    for (int bit = 0; bit < vector->bitCount; ++bit) {
        run = vector->test(bit) ? 0 : run + 1;
        if (run == length) return bit + 1 - length;
    }
    return -1;
}

int BitVectorFirstSet(const BitVector* vector) {
    for (int bit = 0; bit < vector->bitCount; ++bit) {
        if (vector->test(bit)) return bit;
    }
    return -1;
}

int BitVectorLastClear(const BitVector* vector) {
    int bit = vector->bitCount - 1;
    while (bit >= 0 && vector->test(bit)) --bit;
    return bit;
}

int BitVectorCount(const BitVector* vector) {
    int count = 0;
    for (int bit = 0; bit < vector->bitCount; ++bit) count += vector->test(bit);
    return count;
}

SparseSet* ArenaListCtor(SparseSet* set, std::uint32_t capacity, Arena* arena) {
    // Saturates instead of wrapping, so that the arena refuses the request.
    const auto bytes = static_cast<std::size_t>(
        std::min<std::uint64_t>(std::uint64_t{capacity} * sizeof(std::uint32_t), SIZE_MAX));
    set->dense = static_cast<std::uint32_t*>(ArenaAlloc(arena, bytes));
    set->sparse = static_cast<std::uint32_t*>(ArenaAlloc(arena, bytes));
    set->count = 0;
    set->capacity = capacity;
    return set;
}

void SparseSetInsert(SparseSet* set, std::uint32_t n) {
    if (n >= set->capacity || set->contains(n)) return;
    set->sparse[n] = set->count;
    set->dense[set->count++] = n;
}

void SparseSetRemove(SparseSet* set, std::uint32_t n) {
    if (!set->contains(n)) return;
    const std::uint32_t moved = set->dense[--set->count];
    set->dense[set->sparse[n]] = moved;
    set->sparse[moved] = set->sparse[n];
}

}  // namespace k17::sc
