// The private heap, on an arena and chunks that the test supplies.
#include "private_heap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <set>

#include "os/poison.h"

namespace {

constexpr int kHeader = sizeof(os_heap_header);
constexpr int kGranule = alignof(os_heap_header);
constexpr int kSmallest = sizeof(os_heap_block);
constexpr int kExtension = 0x20000;
constexpr int32_t kEndTag = INT32_MIN;  // the size of the header that closes a region

class PrivateHeap : public testing::Test {
protected:
    void SetUp() override {
        heap = os_heap_init(std::malloc(os_heap::kSmallestArena), os_heap::kSmallestArena);
        os_heap_set_grow(
            heap, reinterpret_cast<uintptr_t>(&chunks), kExtension,
            [](uintptr_t user, size_t size) {
                return reinterpret_cast<Chunks*>(user)
                    ->emplace(std::malloc(size), size)
                    .first->first;
            },
            [](uintptr_t user, void* chunk) {
                reinterpret_cast<Chunks*>(user)->erase(chunk);
                std::free(chunk);
            });
    }

    void TearDown() override {
        os_heap_destroy(heap);
        EXPECT_TRUE(chunks.empty());
        std::free(heap);
    }

    char* alloc(int size) { return static_cast<char*>(os_heap_alloc(heap, size)); }
    char* resize(void* block, int size) {
        return static_cast<char*>(os_heap_realloc(heap, block, size));
    }

    // Tags agree, no free blocks touch, and the list holds exactly the free blocks.
    K17_TOUCHES_POISON bool is_sound() {
        std::set<void*> listed;
        for (auto* block = heap->free_list.next; block != &heap->free_list; block = block->next) {
            if (block->next->prev != block || !listed.insert(static_cast<void*>(block)).second)
                return false;
        }
        std::vector<void*> regions(heap->chunks, heap->chunks + heap->chunk_count);
        regions.push_back(heap + 1);
        for (void* region : regions) {
            for (int free_below = 0;;) {
                const auto* block = static_cast<os_heap_header*>(region);
                if (block->previous_size != free_below) return false;
                if (block->size == kEndTag) break;
                if (block->size > 0 && (free_below || !listed.erase(region))) return false;
                free_below = block->size > 0 ? block->size : 0;
                region = static_cast<char*>(region) + std::abs(block->size);
            }
        }
        return listed.empty();
    }

    using Chunks = std::map<void*, size_t>;
    Chunks chunks;
    os_heap* heap;
};

TEST_F(PrivateHeap, CarvesBlocksFromTheHighEnd) {
    char* first = alloc(1);
    char* second = alloc(kSmallest - kHeader);
    char* third = alloc(kSmallest - kHeader + 1);
    EXPECT_EQ(first - second, kSmallest);
    EXPECT_EQ(second - third, kSmallest + kGranule);
}

TEST_F(PrivateHeap, ResizesInPlaceDownwardsOrByMoving) {
    char* block = alloc(128);
    std::strcpy(block, "kept");
    EXPECT_EQ(resize(block, 128 - kSmallest), block);
    char* grown = resize(block, 256);
    EXPECT_EQ(grown, block - 128);
    for (int absurd : {-1, INT32_MAX, INT32_MAX - 8}) EXPECT_EQ(resize(grown, absurd), nullptr);
    char* shrunk = resize(grown, 16);
    EXPECT_NE(shrunk, grown);
    EXPECT_STREQ(shrunk, "kept");
}

TEST_F(PrivateHeap, ReturnsAChunkOnlyWhenAllOfItIsFree) {
    char* large = alloc(200000);
    ASSERT_EQ(chunks.size(), 1u);
    // The block with its header, the end tag and a spare word.
    EXPECT_EQ(chunks.begin()->second, size_t{200000 + kHeader + kHeader + 4});
    os_heap_release_one(heap, large);
    EXPECT_TRUE(chunks.empty());

    char* high = alloc(5000);
    char* low = alloc(5000);
    EXPECT_EQ(chunks.begin()->second, size_t{kExtension});
    os_heap_release_one(heap, low);
    EXPECT_EQ(chunks.size(), 1u);
    os_heap_release_one(heap, high);
    EXPECT_TRUE(chunks.empty());
}

TEST_F(PrivateHeap, StopsGrowingAtTheChunkLimit) {
    heap->minimum_extension = 1;
    for (int i = 0; i < os_heap::kMaxChunks; ++i) ASSERT_NE(alloc(4096), nullptr);
    EXPECT_EQ(alloc(4096), nullptr);
    EXPECT_EQ(chunks.size(), size_t{os_heap::kMaxChunks});
}

TEST_F(PrivateHeap, SeededRandomRunKeepsInvariantsAndContents) {
    std::mt19937 random(17);
    struct {
        char* data = nullptr;
        std::string contents;
    } blocks[64];
    for (int step = 0; step < 6000; ++step) {
        auto& [data, contents] = blocks[random() % 64];
        const int size = random() % 3 ? static_cast<int>(random() % (4u << random() % 14)) : 0;
        data = resize(data, size);
        ASSERT_EQ(data == nullptr, size == 0);
        ASSERT_EQ(reinterpret_cast<uintptr_t>(data) % alignof(std::max_align_t), 0u);
        contents.resize(std::min<size_t>(size, contents.size()));
        ASSERT_EQ(std::string_view(data, contents.size()), contents) << step;
        contents.assign(size, static_cast<char>(step));
        std::copy_n(contents.data(), size, data);
        ASSERT_TRUE(is_sound()) << step;
    }
    for (auto& block : blocks) os_heap_release_one(heap, block.data);
    EXPECT_TRUE(chunks.empty());
    EXPECT_EQ(heap->free_list.next, heap->free_list.prev);
}

}  // namespace
