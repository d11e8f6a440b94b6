// The device client, all the way down to the kernel graphics layer.
#include <gmock/gmock.h>

#include <future>
#include <thread>

#include "k17/pvl.h"
#include "os/device.h"
#include "os/loader.h"
#include "os/memory.h"

namespace {

bool driver_is_active() {
    return CloseHandle(CreateFileW(L"PVL1:", 0, 0, nullptr, OPEN_EXISTING, 0, nullptr));
}

TEST(Library, FirstOpenActivatesTheDriverAndLastCloseReleasesEverything) {
    pvl_memdesc memory;
    EXPECT_FALSE(driver_is_active());
    EXPECT_EQ(pvl_library_close(), -8);
    EXPECT_EQ(pvl_device_getcount(), 0);
    EXPECT_EQ(pvl_memory_alloc(0, 16, 0, &memory), -2);

    ASSERT_EQ(pvl_library_open(0) | pvl_library_open(0), 0);
    EXPECT_TRUE(driver_is_active());
    EXPECT_EQ(pvl_device_getcount(), 2);
    const uint32_t all = pvl_memory_getlargestfreeblock(0, 0);
    EXPECT_EQ(pvl_library_close(), 0);
    EXPECT_EQ(pvl_memory_alloc(0, 16, 0, &memory), 0);
    const pvl_device_handle device = pvl_device_open(1, 0);
    EXPECT_EQ(pvl_library_close(), 0);
    EXPECT_EQ(pvl_device_waittimestamp(device, 5, 1), -2);

    ASSERT_EQ(pvl_library_open(0), 0);
    EXPECT_EQ(pvl_memory_getlargestfreeblock(0, 0), all);
    EXPECT_EQ(pvl_device_idle(device, 0), -8);
}

TEST(Library, ThreadsMayOpenAllocateAndCloseAtOnce) {
    std::vector<std::jthread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([] {
            for (int round = 0; round < 30; ++round) {
                pvl_memdesc memory;
                uint32_t timestamp;
                ASSERT_EQ(pvl_library_open(0), 0);
                const pvl_device_handle device = pvl_device_open(1, 0);
                ASSERT_EQ(pvl_memory_alloc(1, 5000, 0, &memory), 0);
                ASSERT_EQ(pvl_device_addtimestamp(device, &timestamp), 0);
                ASSERT_EQ(pvl_device_waittimestamp(device, timestamp, 10), 0);
                ASSERT_EQ(pvl_memory_free(&memory), 0);
                ASSERT_EQ(pvl_device_close(device), 0);
                ASSERT_EQ(pvl_library_close(), 0);
            }
        });
    }
}

// The first open needs the loader, which the other thread holds while it opens the client too.
TEST(Library, MayBeOpenedWhileAnotherThreadAttachesALibraryThatOpensIt) {
    auto loaded = std::async(std::launch::async, LoadLibraryW, L"slow_attach.dll");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(pvl_library_open(0), 0);
    EXPECT_NE(loaded.get(), nullptr);
}

class Client : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(pvl_library_open(0), 0);
        device = pvl_device_open(1, 0);
        ASSERT_EQ(device, 0x0DE00001u);
    }
    void TearDown() override { pvl_library_close(); }

    pvl_device_handle device;
};

TEST_F(Client, ChecksHandlesAndCountsStarts) {
    EXPECT_EQ(pvl_device_open(3, 0), 0u);
    for (uint32_t bad : {0x0DE00000u, 0x0DE00003u, 0x0DE10001u})
        EXPECT_EQ(pvl_device_idle(bad, 0), -5);
    EXPECT_EQ(pvl_context_destroy(device, 0x0CE00009), -5);
    EXPECT_EQ(pvl_v3_issuecommand(device, 1, 0, 0), -5);

    EXPECT_EQ(pvl_device_open(1, 0), device);
    EXPECT_EQ(pvl_device_close(device), 0);
    pvl_device_info info;
    EXPECT_EQ(pvl_device_getinfo(device, &info), 0);
    EXPECT_EQ(info.device_id, 1u);
    uint32_t value;
    EXPECT_EQ(pvl_v3_issuecommand(device, 255, 0x20, 77), 0);
    EXPECT_EQ(pvl_register_read(device, 0x20, &value), 0);
    EXPECT_EQ(value, 77u);
    EXPECT_EQ(pvl_device_close(device), 0);
    EXPECT_EQ(pvl_device_close(device), -8);
}

TEST_F(Client, HasEightContexts) {
    for (uint32_t id = 1; id <= 8; ++id)
        EXPECT_EQ(pvl_context_create(device, 2, 0), 0x0CE00000 + id);
    EXPECT_EQ(pvl_context_create(device, 2, 0), 0u);
    EXPECT_EQ(pvl_context_destroy(device, 0x0CE00003), 0);
    EXPECT_EQ(pvl_context_create(device, 2, 0), 0x0CE00003u);
}

TEST_F(Client, MemoryRoundTripsWithinItsBounds) {
    pvl_memdesc memory;
    ASSERT_EQ(pvl_memory_alloc(1, 12, PVL_MEMFLAGS_ALIGN_PAGE, &memory), 0);
    EXPECT_EQ(memory.size, 12u);
    EXPECT_EQ(memory.gpuaddr % 4096, 0u);
    EXPECT_EQ(pvl_memory_set(&memory, 0, '.', 12), 0);
    EXPECT_EQ(pvl_memory_write(&memory, "xy", 2, 10), 0);
    EXPECT_EQ(pvl_memory_write_multiple(&memory, "ab-cd", 3, 4, 2, 2, 1), 0);
    char text[13] = {};
    EXPECT_EQ(pvl_memory_write(&memory, text, 3, 10), -5);
    EXPECT_EQ(pvl_memory_write_multiple(&memory, text, 0, 0x80000000, 2, 3, 0), -5);
    EXPECT_EQ(pvl_memory_read(&memory, text, 2, 0xFFFFFFFF), -5);
    EXPECT_EQ(pvl_memory_set(&memory, 1, 0, 12), -5);
    EXPECT_EQ(pvl_memory_read(&memory, text, 12, 0), 0);
    EXPECT_STREQ(text, ".ab..cd...xy");

    uint32_t physical;
    EXPECT_EQ(pvl_translate_physaddr(static_cast<char*>(memory.hostptr) + 5, &physical), 0);
    EXPECT_EQ(physical, memory.gpuaddr);

    pvl_memdesc stale = memory;
    EXPECT_EQ(pvl_memory_free(&memory), 0);
    EXPECT_EQ(pvl_memory_read(&memory, text, 1, 0), -5);
    ASSERT_EQ(pvl_memory_alloc(1, 12, 0, &memory), 0);
    EXPECT_EQ(pvl_memory_free(&stale), -5);
    EXPECT_EQ(*static_cast<char*>(memory.hostptr), 0);
}

TEST_F(Client, ExhaustedMemoryComesBackAtItsTimestamp) {
    pvl_memdesc all, more;
    EXPECT_EQ(pvl_memory_alloc(0, 0xFFFFFFFF, 0, &more), -4);
    ASSERT_EQ(pvl_memory_alloc(0, pvl_memory_getlargestfreeblock(0, 0), 0, &all), 0);
    EXPECT_EQ(pvl_cp_freememontimestamp(device, &all, 1, PVL_TIMESTAMP_RETIRED), 0);
    EXPECT_EQ(pvl_memory_alloc(0, 1, 0, &more), -4);
    uint32_t timestamp;
    pvl_device_addtimestamp(device, &timestamp);
    EXPECT_EQ(pvl_memory_alloc(0, 1, 0, &more), 0);
}

TEST_F(Client, TimestampsPassWrapAndWakeWaiters) {
    auto waiter = std::async(std::launch::async, pvl_device_waittimestamp, device, 10, 1);
    EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds(10)), std::future_status::timeout);
    uint32_t timestamp = 0;
    while (timestamp < 10) ASSERT_EQ(pvl_device_addtimestamp(device, &timestamp), 0);
    EXPECT_EQ(waiter.get(), 0);
    EXPECT_EQ(pvl_cp_readtimestamp(device, 1), 10u);
    EXPECT_EQ(pvl_cp_readtimestamp(device, 3), 0u);
    const std::pair<uint32_t, int> cases[] = {{9, 0}, {10, 0}, {11, -1}, {20010, -1}, {20011, 0}};
    for (auto [wanted, result] : cases)
        EXPECT_EQ(pvl_cp_checktimestamp(device, wanted, 2), result) << wanted;
    EXPECT_EQ(pvl_device_waittimestamp(0, 1, 1), -5);
}

TEST_F(Client, EachSubmissionRaisesTheInterrupt) {
    const pvl_context_handle context = pvl_context_create(device, 2, 0);
    uint32_t count, timestamp;
    pvl_memdesc commands;
    pvl_memory_alloc(1, 16, 0, &commands);
    EXPECT_EQ(pvl_device_waitirq(device, 10, &count, 1), -10);
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(pvl_cp_issueibcommands(device, context, commands.gpuaddr, 0, &timestamp, 0), 0);
    EXPECT_EQ(pvl_device_waitirq(device, 10, &count, 1), 0);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(pvl_device_getirqcounter(device, context, 10, &count), 0);
    EXPECT_EQ(count, 2u);
}

}  // namespace
