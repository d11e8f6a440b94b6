// sysport's locks, events, named memory, libraries, timers and statistics.
#include <gmock/gmock.h>

#include <cstring>
#include <future>

#include "display.h"
#include "from_c.h"
#include "k17/sysport.h"
#include "services/services.h"
#include "temporary_device.h"

namespace {

using k17::test::ChildProcess;
using k17::test::TemporaryDevice;
using testing::FieldsAre;

os_stats stats() {
    os_stats now;
    os_get_stats(&now);
    return now;
}

TEST(CCallers, IncludeTheHeaderAndSeeTheSameRecords) {
    EXPECT_EQ(sysport_round_trip_from_c(), 0);
    EXPECT_EQ(sysport_stats_size_in_c(), sizeof(os_stats));
    EXPECT_EQ(sysport_sysinfo_size_in_c(), sizeof(os_sysinfo));
}

TEST(Statistics, CountCallsWhetherOrNotTheyAllocate) {
    // Only the heap lock that start-up created.
    EXPECT_THAT(stats(), FieldsAre(0, 0, 0, 0, 0, 0, 1, 0));
    EXPECT_EQ(os_malloc(0), nullptr);
    EXPECT_EQ(os_calloc(0, 4), nullptr);
    os_free(nullptr);
    os_free(os_realloc(os_calloc(3, 4), 100));
    EXPECT_EQ(os_shared_calloc(2, 5), nullptr);
    os_shared_free(nullptr);
    os_mutex_free(os_mutex_create(nullptr));
    // Counted: os_calloc(3, 4) alone, both frees, the shared calloc that allocates nothing and
    // its free; created: the mutex, and the shared heap's lock at the first allocation.
    EXPECT_THAT(stats(), FieldsAre(1, 2, 3 * 4, 1, 1, 2 * 5, 1 + 2, 1));
}

TEST(Mutexes, OnlyNamedOnesCanBeTried) {
    os_mutex* named = os_mutex_create("lock");
    os_mutex* same = os_mutex_open("lock");
    os_mutex* unnamed = os_mutex_create(nullptr);
    for (os_mutex* mutex : {named, same, unnamed, unnamed}) ASSERT_EQ(os_mutex_lock(mutex), 0);
    EXPECT_EQ(std::async(os_mutex_locktry, same).get(), -1);
    auto blocked = std::async(std::launch::async,
                              [&] { return os_mutex_locktry(unnamed) | os_mutex_unlock(unnamed); });
    os_mutex_unlock(unnamed);
    EXPECT_EQ(blocked.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    for (os_mutex* mutex : {named, same, unnamed}) os_mutex_unlock(mutex);
    EXPECT_EQ(blocked.get(), 0);
    EXPECT_EQ(std::async(os_mutex_locktry, same).get(), 0);
    for (os_mutex* mutex : {named, same, unnamed}) EXPECT_EQ(os_mutex_free(mutex), 0);
}

TEST(Mutexes, AFailedWaitIsReported) {
    os_mutex* named = os_mutex_create("lock");
    CloseHandle(named->handle);
    EXPECT_EQ(os_mutex_lock(named), -1);
    os_mutex_free(named);
}

TEST(Names, OverlongOnesAreRefused) {
    EXPECT_EQ(os_mutex_free(os_mutex_create(std::string(255, 'n').c_str())), 0);
    EXPECT_EQ(os_mutex_create(std::string(256, 'n').c_str()), nullptr);
    EXPECT_EQ(os_nameshare_malloc(16, std::string(256, 'n').c_str(), 0), nullptr);
    EXPECT_EQ(os_lib_map(std::string(5000, 'n').c_str()), nullptr);
    os_lib_handle* library = os_lib_map("sysport.dll");
    EXPECT_EQ(os_lib_getaddr(library, "os_sleep"), reinterpret_cast<void*>(os_sleep));
    EXPECT_EQ(os_lib_getaddr(library, std::string(5000, 'n').c_str()), nullptr);
    EXPECT_EQ(os_lib_unmap(library), 0);
}

TEST(SyncBlocks, AreThreeNamedLocks) {
    EXPECT_EQ(os_syncblock_end(1), -1);
    for (int index : {-1, 3}) EXPECT_EQ(os_syncblock_start(index) & os_syncblock_end(index), -1);
    ASSERT_EQ(os_syncblock_start(1), 0);
    os_mutex* same = os_mutex_open("resourcewait");
    EXPECT_EQ(std::async(os_mutex_locktry, same).get(), -1);
    EXPECT_EQ(os_syncblock_end(1) | os_syncblock_free() | os_mutex_free(same), 0);
    EXPECT_EQ(os_syncblock_end(1), -1);
}

TEST(Events, ResetByHandOnlyForExactlyOne) {
    static os_handle event;
    for (const auto& [mode, by_hand] : {std::pair(0, false), {1, true}, {2, false}}) {
        event = os_event_create(mode);
        EXPECT_EQ(os_event_wait(event, 1), -1);
        uint32_t id = 0;
        os_thread_destroy(
            os_thread_create([](void*) -> uint32_t { return os_event_signal(event); }, &id));
        EXPECT_EQ(os_event_wait(event, -1), 0);
        EXPECT_EQ(os_event_wait(event, 0), by_hand ? 0 : -1) << mode;
        EXPECT_THAT(id, testing::Not(testing::AnyOf(0u, os_thread_getid())));
        os_event_destroy(event);
    }
}

TEST(NamedMemory, IsSharedWithOtherProcessesWhileAHandleIsOpen) {
    TemporaryDevice device;
    const auto first_byte = [](os_handle mapping) -> char& {
        return *static_cast<char*>(os_nameshare_map(64, mapping));
    };
    ChildProcess earlier([&] { return first_byte(os_nameshare_malloc(64, "table", 0)) = 9; });
    ASSERT_EQ(earlier.wait(), 9);
    ChildProcess reader([&] {
        while (!device.has_file("ready")) os_sleep(1);
        return first_byte(os_nameshare_malloc(64, "table", 1));
    });
    const os_handle mapping = os_nameshare_malloc(64, "table", 0);
    EXPECT_EQ(std::exchange(first_byte(mapping), 42), 0);
    device.write_file("ready", "");
    EXPECT_EQ(reader.wait(), 42);
    EXPECT_EQ(first_byte(os_nameshare_malloc(64, "table", 1)), 42);
    EXPECT_EQ(stats().shared_bytes, 64u);
    EXPECT_EQ(os_nameshare_map(65, mapping), nullptr);
}

TEST(CpuTimers, SumOutermostPairsInsideTheirWindow) {
    TemporaryDevice device;
    const char* names[] = {"idle", "draw"};
    const auto measure = [](os_cpu_timer_set* set, int index) {
        os_cpuTimerStart(set);
        os_cpuTimerStart(set);
        os_cpuTimerEnd(set, 0);
        os_sleep(10);
        os_cpuTimerEnd(set, index);
    };
    os_cpu_timer_set* late = os_cpuTimerInit(2, 600000, 1000);
    measure(late, 1);
    os_cpuTimerPrint(late, names, "times.csv");
    EXPECT_FALSE(device.has_file("current/times.csv"));

    os_cpu_timer_set* open = os_cpuTimerInit(2, 0, 600000);
    for (int index : {2, -1, 1}) measure(open, index);
    os_cpuTimerPrint(open, names, "times.csv");
    EXPECT_THAT(
        device.read_file("current/times.csv"),
        testing::MatchesRegex("counter_name, milliseconds\nidle, 0\ndraw, [1-9][0-9]+\n\n\n\n"));
}

TEST(Windows, ReportTheirClientRectangle) {
    const HWND window = DisplayCreateWindow(5, 5, 320, 240);
    int32_t out[4];
    ASSERT_EQ(os_window_getdimensions(window, out, out + 1, out + 2, out + 3), 0);
    EXPECT_THAT(out, testing::ElementsAre(0, 240, 320, 240));
    DestroyWindow(window);
    EXPECT_EQ(os_window_validate(window), -1);
}

}  // namespace
