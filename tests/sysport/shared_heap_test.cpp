// The shared heap, and the routing between the two heaps.
#include <gmock/gmock.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "k17/sysport.h"
#include "membucket.h"
#include "os/loader.h"
#include "os/poison.h"
#include "os/registry.h"
#include "temporary_device.h"

namespace {

using k17::test::ChildProcess;
using k17::test::TemporaryDevice;

constexpr int kPage = 4096;
constexpr int kOnePage = kPage - sizeof(membucket_block);
constexpr uint32_t kBlockMagic = 0x13131313;  // in the header of every shared block
constexpr int kDefaultThreshold = 16 << 10;
constexpr int kLowestThreshold = 128;
// The system's one lock around the shared heap.
constexpr char kSharedHeapLock[] = "{5CB33C67-6305-4db6-8704-626F96A73B3B}";

K17_TOUCHES_POISON bool is_shared(void* block) {
    return reinterpret_cast<uintptr_t>(block) % kPage == sizeof(membucket_block) &&
           (static_cast<membucket_block*>(block) - 1)->magic == kBlockMagic;
}

K17_TOUCHES_POISON void corrupt(void* block) {
    (static_cast<membucket_block*>(block) - 1)->magic = 0;
}

struct Bucket : membucket_descriptor {
    explicit Bucket(int pages) { membucket_reserve(this, pages * kPage); }
    // The page at which the block starts, or -1.
    int alloc(int size) {
        auto* block = static_cast<std::byte*>(membucket_alloc(this, size));
        return block ? static_cast<int>((block - base) / kPage) : -1;
    }
    void* payload(int page) { return base + page * kPage + sizeof(membucket_block); }
};

TEST(MemBucket, SkipsExactGapsAndTheSpaceBeforeItsFirstBlock) {
    Bucket bucket(16);
    for (int absurd : {16 * kPage, INT32_MAX}) EXPECT_EQ(bucket.alloc(absurd), -1);
    EXPECT_EQ(bucket.alloc(kOnePage), 0);
    EXPECT_EQ(bucket.alloc(kOnePage), 1);
    EXPECT_EQ(bucket.alloc(kOnePage + 1), 2);
    EXPECT_EQ(bucket.alloc(1), 4);
    membucket_free(&bucket, bucket.payload(0));
    membucket_free(&bucket, bucket.payload(2));
    membucket_free(&bucket, bucket.payload(3));
    EXPECT_EQ(bucket.alloc(kOnePage + 1), 5);
    EXPECT_EQ(bucket.alloc(1), 2);
    EXPECT_EQ(bucket.alloc(8 * kPage), -1);
}

TEST(MemBucket, ReportsACorruptedHeader) {
    Bucket bucket(16);
    bucket.alloc(1);
    corrupt(bucket.payload(bucket.alloc(1)));
    testing::internal::CaptureStderr();
    EXPECT_EQ(bucket.alloc(1), -1);
    membucket_free(&bucket, bucket.payload(1));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\t\t\t<MemBucket::Alloc - ERR_FATAL **HeapCorruption ->Next**>"
              "\t\t\t<MemBucket::Free - ERR_FATAL **HeapCorruption**>");
}

TEST(Routing, SplitsAtTheThresholdAndResizesAcrossIt) {
    EXPECT_FALSE(is_shared(os_malloc(kDefaultThreshold - 1)));
    EXPECT_TRUE(is_shared(os_malloc(kDefaultThreshold)));

    auto* text = std::strcpy(static_cast<char*>(os_malloc(100)), "kept");
    for (size_t size : {20000, 30000, 100, 40 << 20, 50}) {
        text = static_cast<char*>(os_realloc(text, size));
        EXPECT_EQ(is_shared(text), size == 20000 || size == 30000) << size;
        EXPECT_STREQ(text, "kept");
    }
    EXPECT_EQ(os_realloc(text, 0x80000000), nullptr);
    EXPECT_EQ(os_malloc(0x7FFFFFFF), nullptr);
    EXPECT_EQ(os_calloc(0x10000, 0x10000), nullptr);
    EXPECT_EQ(os_realloc(text, 0), nullptr);
}

TEST(Routing, TakesThresholdAndRegionSizeFromTheRegistry) {
    TemporaryDevice device;
    device.write_file("registry.txt", R"([Drivers\Builtin\GL\SharedHeapSettings]
        "SharedHeapSize"=dword:8000
        "SharedHeapAllocThreshold"=dword:1000)");
    ChildProcess with_system_threshold(
        [] { return is_shared(os_malloc(4095)) || !is_shared(os_malloc(4096)); });
    EXPECT_EQ(with_system_threshold.wait(), 0);

    wchar_t executable[80];
    GetModuleFileNameW(nullptr, executable, 80);
    HKEY key;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Drivers\\Builtin\\GL\\SharedHeapSettings\\Processes", 0,
                    nullptr, 0, 0, nullptr, &key, nullptr);
    const DWORD too_low = kLowestThreshold / 2;
    RegSetValueExW(key, executable, 0, REG_DWORD, &too_low, sizeof too_low);
    EXPECT_FALSE(is_shared(os_malloc(kLowestThreshold - 1)));
    EXPECT_TRUE(is_shared(os_malloc(kLowestThreshold)));
    EXPECT_FALSE(is_shared(os_malloc(0x8000))) << "as large as the whole region";
}

// Answers false when another allocation overwrote one of its blocks.
bool churn(char mark, int rounds) {
    constexpr size_t kSize = 20000;
    const std::string marked(kSize, mark);
    void* blocks[4] = {};
    for (int round = 0; round < rounds; ++round) {
        void*& block = blocks[round % 4];
        if (block && std::memcmp(block, marked.data(), kSize) != 0) return false;
        os_free(block);
        block = std::memset(os_malloc(kSize), mark, kSize);
        if (!is_shared(block)) return false;
    }
    return true;
}

TEST(Routing, ThreadsMayMakeTheFirstAllocationTogether) {
    std::vector<std::jthread> threads;
    for (char mark : {'a', 'b', 'c', 'd'})
        threads.emplace_back([mark] { EXPECT_TRUE(churn(mark, 100)); });
}

TEST(SharedHeap, SpansProcessesAndSurvivesOneKilledWithTheLock) {
    TemporaryDevice device;
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ChildProcess victim([&] {
        void* block = std::strcpy(static_cast<char*>(os_malloc(20000)), "from the other process");
        churn('v', 300);
        os_mutex_lock(os_mutex_open(kSharedHeapLock));
        return write(ends[1], &block, sizeof block) < 0 ? 1 : pause();
    });
    ChildProcess rival([] { return churn('r', 600) ? 0 : 1; });

    char* foreign = nullptr;
    ASSERT_GT(read(ends[0], &foreign, sizeof foreign), 0);
    os_mutex* lock = os_mutex_open(kSharedHeapLock);
    EXPECT_EQ(os_mutex_lockwait(lock, 20), -1);
    std::jthread own([] { EXPECT_TRUE(churn('o', 300)); });
    victim.kill();
    own.join();
    EXPECT_EQ(rival.wait(), 0);
    EXPECT_STREQ(foreign, "from the other process");
    os_mutex_free(lock);
}

#ifdef K17_ADDRESS_SANITIZER
TEST(Poisoning, OverrunsAndUseAfterFreeAreCaught) {
    for (size_t size : {13, 32, 20000}) {
        auto* block = static_cast<char*>(os_malloc(size));
        EXPECT_DEATH(block[size] = 1, "use-after-poison");
        EXPECT_DEATH(block[-1] = 1, "use-after-poison");
        os_free(block);
        EXPECT_DEATH(block[0] = 1, "use-after-poison");
    }
}
#endif

}  // namespace
