// The compiler's arena and the containers built on it.
#include "core/containers.h"

#include <gmock/gmock.h>

#include <vector>

#include "core_fixture.h"

namespace k17::sc {
namespace {

using testing::ElementsAre;

class Containers : public CoreFixture {
protected:
    Arena* arena = compiler->passArena();
};

int CompareInts(int a, int b) { return a != b; }
std::uint32_t HashInt(int n) { return static_cast<std::uint32_t>(n); }

TEST_F(Containers, ArenaMemoryIsAlignedAndGoesBackInBulk) {
    const int before = client.outstanding;
    for (std::size_t size :
         {std::size_t{1}, std::size_t{3}, kArenaBlockBytes + 1, std::size_t{7}}) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(ArenaAlloc(arena, size)) % kArenaAlignment, 0u);
    }
    EXPECT_GT(client.outstanding, before);
    ArenaFreeAll(arena);
    EXPECT_EQ(client.outstanding, before);
}

TEST_F(Containers, OnlyTheLatestAllocationIsReclaimedAndComesBackZeroed) {
    arena->freeLastEnabled = true;
    int* older = ArenaArray<int>(arena, 1);
    int* latest = ArenaArray<int>(arena, 1);
    *older = *latest = 7;
    ArenaFreeLast(arena, older);
    ArenaFreeLast(arena, latest);
    ArenaFreeLast(arena, latest);

    auto* reused = static_cast<int*>(ArenaAlloc(arena, sizeof(int)));
    EXPECT_EQ(reused, latest);
    EXPECT_EQ(*reused, 0);
    EXPECT_EQ(*older, 7);
}

TEST_F(Containers, SizesThatWouldWrapAbort) {
    EXPECT_EQ(AbortStatus([&] { ArenaAlloc(arena, SIZE_MAX - 2); }), Status::OutOfMemory);
    EXPECT_EQ(AbortStatus([&] { ArenaCalloc(arena, SIZE_MAX / 4 + 2, 4); }), Status::OutOfMemory);
}

TEST_F(Containers, ArrayGrowsInsertsAndRemoves) {
    PtrArray<int> array(arena);
    *PtrArrayAt(&array, 5) = 9;
    EXPECT_EQ(array.capacity, 8);
    *PtrArrayInsertAt(&array, 1) = 4;
    EXPECT_THAT(std::vector(array.begin(), array.end()), ElementsAre(0, 4, 0, 0, 0, 0, 9));

    PtrArrayRemoveAt(&array, 7);
    EXPECT_TRUE(PtrArrayRemove(&array, 0));
    EXPECT_FALSE(PtrArrayRemove(&array, 5));
    EXPECT_THAT(std::vector(array.begin(), array.end()), ElementsAre(4, 0, 0, 0, 0, 9));
}

TEST_F(Containers, SortOrdersArraysOfEveryLength) {
    for (int length = 0; length <= 45; ++length) {
        PtrArray<int> array(arena);
        for (int i = 0; i < length; ++i) array.push_back((i * 37 + 11) % 47);
        std::vector expected(array.begin(), array.end());
        std::ranges::sort(expected);
        PtrArraySort(&array, [](int a, int b) { return a - b; });
        EXPECT_EQ(std::vector(array.begin(), array.end()), expected) << length;
    }
}

TEST_F(Containers, HashSetDoublesWhenABucketOutgrowsTheTable) {
    HashSet<int> set;
    for (auto [requested, buckets] : {std::pair{1024u, 1024u}, {1025u, 2048u}, {0u, 2u}}) {
        EXPECT_EQ(HashSetInit(&set, arena, CompareInts, HashInt, requested)->bucketCount, buckets);
    }
    for (int n : {2, 4, 6}) HashSetInsert(&set, n);
    EXPECT_EQ(set.bucketCount, 4u);

    HashSetRemove(&set, 4);
    EXPECT_EQ(HashSetFind(&set, 4), 0);
    EXPECT_EQ(HashSetFind(&set, 6), 6);
    std::vector<int> met;
    HashIter<int> iter;
    for (HashIterInit(&iter, &set); iter.current; HashIterNext(&iter)) met.push_back(iter.current);
    EXPECT_THAT(met, ElementsAre(6, 2));
}

TEST_F(Containers, HashMapKeepsEachPairOnceAndFindsTheNewest) {
    HashMap<int, int> map;
    HashMapCtor(&map, arena, CompareInts, HashInt, 8);
    HashMapInsert(&map, 1, 10);
    HashMapInsert(&map, 1, 10);
    HashMapInsert(&map, 1, 20);
    EXPECT_EQ(map.elementCount, 2u);
    EXPECT_EQ(HashMapFind(&map, 1), 20);
    HashMapClear(&map);
    EXPECT_EQ(HashMapFind(&map, 1), 0);
}

TEST_F(Containers, BitVectorGrowsOnlyWithinItsWords) {
    BitVector* bits = BitVectorNew(30, arena);
    BitVectorFill(bits);
    bits->clear(3);
    EXPECT_FALSE(BitVectorGrow(bits, 3));
    EXPECT_EQ(BitVectorFindFreeRun(bits, 2), -1);
    EXPECT_TRUE(BitVectorGrow(bits, 2));
    EXPECT_EQ(BitVectorFindFreeRun(bits, 1), 3);
    EXPECT_EQ(BitVectorFindFreeRun(bits, 2), 30);
}

TEST_F(Containers, SparseSetIgnoresStaleEntriesAndNumbersOutsideIt) {
    SparseSet set;
    ArenaListCtor(&set, 8, arena);
    for (unsigned n : {5u, 2u, 5u, 7u, 8u}) SparseSetInsert(&set, n);
    SparseSetRemove(&set, 5);
    EXPECT_THAT(std::vector(set.begin(), set.end()), ElementsAre(7u, 2u));
    EXPECT_FALSE(set.contains(5));
    set.clear();
    EXPECT_FALSE(set.contains(2));
}

TEST_F(Containers, ListWalkSurvivesMovingTheCurrentElement) {
    struct Item : ListItem<Item> {
        int value = 0;
    } items[4];
    List<Item> all, odd;
    for (int i = 0; i < 4; ++i) {
        items[i].value = i;
        ListAppend(&all, &items[i]);
    }
    for (Item* item : all) {
        if (item->value % 2 == 0) continue;
        ListUnlink(item);
        ListPrepend(&odd, item);
    }
    EXPECT_EQ(ListLength(&all), 2);
    EXPECT_EQ(all.first()->Next(), &items[2]);
    EXPECT_EQ(odd.first(), &items[3]);
    EXPECT_EQ(odd.last()->Next(), nullptr);
}

}  // namespace
}  // namespace k17::sc
