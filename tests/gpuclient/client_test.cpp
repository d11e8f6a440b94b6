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
    EXPECT_EQ(pvl_library_close(), PVL_FAILURE_NOTINITIALIZED);
    EXPECT_EQ(pvl_device_getcount(), 0);
    EXPECT_EQ(pvl_memory_alloc(PVL_DEVICE_ANY, 16, 0, &memory), PVL_FAILURE_SYSTEMERROR);

    ASSERT_EQ(pvl_library_open(0) | pvl_library_open(0), 0);
    EXPECT_TRUE(driver_is_active());
    EXPECT_EQ(pvl_device_getcount(), int{PVL_DEVICE_COUNT});
    const uint32_t all = pvl_memory_getlargestfreeblock(PVL_DEVICE_ANY, 0);
    EXPECT_EQ(pvl_library_close(), 0);
    EXPECT_EQ(pvl_memory_alloc(PVL_DEVICE_ANY, 16, 0, &memory), 0);
    const pvl_device_handle device = pvl_device_open(PVL_DEVICE_3D, 0);
    EXPECT_EQ(pvl_library_close(), 0);
    EXPECT_EQ(pvl_device_waittimestamp(device, 5, 1), PVL_FAILURE_SYSTEMERROR);

    ASSERT_EQ(pvl_library_open(0), 0);
    EXPECT_EQ(pvl_memory_getlargestfreeblock(PVL_DEVICE_ANY, 0), all);
    EXPECT_EQ(pvl_device_idle(device, 0), PVL_FAILURE_NOTINITIALIZED);
}

TEST(Library, ThreadsMayOpenAllocateAndCloseAtOnce) {
    std::vector<std::jthread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([] {
            for (int round = 0; round < 30; ++round) {
                pvl_memdesc memory;
                uint32_t timestamp;
                ASSERT_EQ(pvl_library_open(0), 0);
                const pvl_device_handle device = pvl_device_open(PVL_DEVICE_3D, 0);
                ASSERT_EQ(pvl_memory_alloc(PVL_DEVICE_3D, 5000, 0, &memory), 0);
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
        device = pvl_device_open(PVL_DEVICE_3D, 0);
        ASSERT_EQ(device, 0x0DE00001u);
    }
    void TearDown() override { pvl_library_close(); }

    pvl_device_handle device;
};

TEST_F(Client, ChecksHandlesAndCountsStarts) {
    EXPECT_EQ(pvl_device_open(PVL_DEVICE_COUNT + 1, 0), 0u);
    for (uint32_t bad : {0x0DE00000u, 0x0DE00003u, 0x0DE10001u})
        EXPECT_EQ(pvl_device_idle(bad, 0), PVL_FAILURE_BADPARAM);
    EXPECT_EQ(pvl_context_destroy(device, 0x0CE00009), PVL_FAILURE_BADPARAM);
    EXPECT_EQ(pvl_v3_issuecommand(device, 1, 0, 0), PVL_FAILURE_BADPARAM);

    EXPECT_EQ(pvl_device_open(PVL_DEVICE_3D, 0), device);
    EXPECT_EQ(pvl_device_close(device), 0);
    pvl_device_info info;
    EXPECT_EQ(pvl_device_getinfo(device, &info), 0);
    EXPECT_EQ(info.device_id, PVL_DEVICE_3D);
    uint32_t value;
    EXPECT_EQ(pvl_v3_issuecommand(device, 255, 0x20, 77), 0);
    EXPECT_EQ(pvl_register_read(device, 0x20, &value), 0);
    EXPECT_EQ(value, 77u);
    EXPECT_EQ(pvl_device_close(device), 0);
    EXPECT_EQ(pvl_device_close(device), PVL_FAILURE_NOTINITIALIZED);
}

TEST_F(Client, HasEightContexts) {
    for (uint32_t id = 1; id <= PVL_CONTEXT_MAX; ++id)
        EXPECT_EQ(pvl_context_create(device, 2, 0), 0x0CE00000 + id);
    EXPECT_EQ(pvl_context_create(device, 2, 0), 0u);
    EXPECT_EQ(pvl_context_destroy(device, 0x0CE00003), 0);
    EXPECT_EQ(pvl_context_create(device, 2, 0), 0x0CE00003u);
}

TEST_F(Client, MemoryRoundTripsWithinItsBounds) {
    pvl_memdesc memory;
    ASSERT_EQ(pvl_memory_alloc(PVL_DEVICE_3D, 12, PVL_MEMFLAGS_ALIGN_PAGE, &memory), 0);
    EXPECT_EQ(memory.size, 12u);
    EXPECT_EQ(memory.gpuaddr % 4096, 0u);
    EXPECT_EQ(pvl_memory_set(&memory, 0, '.', 12), 0);
    EXPECT_EQ(pvl_memory_write(&memory, "xy", 2, 10), 0);
    EXPECT_EQ(pvl_memory_write_multiple(&memory, "ab-cd", 3, 4, 2, 2, 1), 0);
    char text[13] = {};
    EXPECT_EQ(pvl_memory_write(&memory, text, 3, 10), PVL_FAILURE_BADPARAM);
    EXPECT_EQ(pvl_memory_write_multiple(&memory, text, 0, 0x80000000, 2, 3, 0),
              PVL_FAILURE_BADPARAM);
    EXPECT_EQ(pvl_memory_read(&memory, text, 2, 0xFFFFFFFF), PVL_FAILURE_BADPARAM);
    EXPECT_EQ(pvl_memory_set(&memory, 1, 0, 12), PVL_FAILURE_BADPARAM);
    EXPECT_EQ(pvl_memory_read(&memory, text, 12, 0), 0);
    EXPECT_STREQ(text, ".ab..cd...xy");

    uint32_t physical;
    EXPECT_EQ(pvl_translate_physaddr(static_cast<char*>(memory.hostptr) + 5, &physical), 0);
    EXPECT_EQ(physical, memory.gpuaddr);

    pvl_memdesc stale = memory;
    EXPECT_EQ(pvl_memory_free(&memory), 0);
    EXPECT_EQ(pvl_memory_read(&memory, text, 1, 0), PVL_FAILURE_BADPARAM);
    ASSERT_EQ(pvl_memory_alloc(PVL_DEVICE_3D, 12, 0, &memory), 0);
    EXPECT_EQ(pvl_memory_free(&stale), PVL_FAILURE_BADPARAM);
    EXPECT_EQ(*static_cast<char*>(memory.hostptr), 0);
}

TEST_F(Client, ExhaustedMemoryComesBackAtItsTimestamp) {
    pvl_memdesc all, more;
    EXPECT_EQ(pvl_memory_alloc(PVL_DEVICE_ANY, 0xFFFFFFFF, 0, &more), PVL_FAILURE_OUTOFMEM);
    ASSERT_EQ(pvl_memory_alloc(PVL_DEVICE_ANY, pvl_memory_getlargestfreeblock(PVL_DEVICE_ANY, 0), 0,
                               &all),
              0);
    EXPECT_EQ(pvl_cp_freememontimestamp(device, &all, 1, PVL_TIMESTAMP_RETIRED), 0);
    EXPECT_EQ(pvl_memory_alloc(PVL_DEVICE_ANY, 1, 0, &more), PVL_FAILURE_OUTOFMEM);
    uint32_t timestamp;
    pvl_device_addtimestamp(device, &timestamp);
    EXPECT_EQ(pvl_memory_alloc(PVL_DEVICE_ANY, 1, 0, &more), 0);
}

TEST_F(Client, TimestampsPassWrapAndWakeWaiters) {
    auto waiter = std::async(std::launch::async, pvl_device_waittimestamp, device, 10, 1);
    EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds(10)), std::future_status::timeout);
    uint32_t timestamp = 0;
    while (timestamp < 10) ASSERT_EQ(pvl_device_addtimestamp(device, &timestamp), 0);
    EXPECT_EQ(waiter.get(), 0);
    EXPECT_EQ(pvl_cp_readtimestamp(device, PVL_TIMESTAMP_CONSUMED), 10u);
    EXPECT_EQ(pvl_cp_readtimestamp(device, PVL_TIMESTAMP_RETIRED + 1), 0u);
    // A timestamp further ahead than this is taken for one from before the counter wrapped.
    constexpr uint32_t kWrapWindow = 20000;
    const std::pair<uint32_t, int> cases[] = {{9, PVL_SUCCESS},
                                              {10, PVL_SUCCESS},
                                              {11, PVL_FAILURE},
                                              {10 + kWrapWindow, PVL_FAILURE},
                                              {10 + kWrapWindow + 1, PVL_SUCCESS}};
    for (auto [wanted, result] : cases)
        EXPECT_EQ(pvl_cp_checktimestamp(device, wanted, PVL_TIMESTAMP_RETIRED), result) << wanted;
    EXPECT_EQ(pvl_device_waittimestamp(0, 1, 1), PVL_FAILURE_BADPARAM);
}

TEST_F(Client, EachSubmissionRaisesTheInterrupt) {
    const pvl_context_handle context = pvl_context_create(device, 2, 0);
    uint32_t count, timestamp;
    pvl_memdesc commands;
    pvl_memory_alloc(PVL_DEVICE_3D, 16, 0, &commands);
    EXPECT_EQ(pvl_device_waitirq(device, PVL_INTERRUPT_COMMANDS_DONE, &count, 1),
              PVL_FAILURE_TIMEOUT);
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(pvl_cp_issueibcommands(device, context, commands.gpuaddr, 0, &timestamp, 0), 0);
    EXPECT_EQ(pvl_device_waitirq(device, PVL_INTERRUPT_COMMANDS_DONE, &count, 1), 0);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(pvl_device_getirqcounter(device, context, PVL_INTERRUPT_COMMANDS_DONE, &count), 0);
    EXPECT_EQ(count, 2u);
}

}  // namespace
