// Where kernport differs from sysport.
#include "k17/kernport.h"

#include <gmock/gmock.h>

#include "services.h"
#include "temporary_device.h"

namespace {

constexpr int kPage = 4096;

TEST(Kernport, CountsItsRecordsAndAllocatesOnlyThroughMalloc) {
    EXPECT_EQ(kos_calloc(3, 4), nullptr);
    EXPECT_EQ(kos_realloc(nullptr, 4), nullptr);
    kos_free(kos_malloc(0));
    EXPECT_EQ(kos_mutex_create(std::string(256, 'n').c_str()), nullptr);
    kos_mutex_free(kos_mutex_create("lock"));
    os_stats stats;
    kos_get_stats(&stats);
    // Counted: the calloc, the empty malloc and both mutex records, the refused one freed again.
    EXPECT_THAT(stats, testing::FieldsAre(4, 3, 3 * 4 + 2 * sizeof(os_mutex), 0, 0, 0, 1, 1));
}

TEST(Kernport, AnyNonZeroModeMakesAManualEvent) {
    const os_handle event = kos_event_create(2);
    kos_event_signal(event);
    EXPECT_EQ(kos_event_wait(event, 0) | kos_event_wait(event, 0), 0);
}

TEST(Kernport, AllocatesWholePhysicalPages) {
    void* pages;
    uint32_t address = 0;
    ASSERT_EQ(kos_alloc_physical(&pages, &address, 3), 0);
    EXPECT_EQ(static_cast<char*>(pages)[3 * kPage - 1], 0);
    EXPECT_EQ(kos_free_physical(pages), 0);
    EXPECT_EQ(kos_free_physical(pages), -1);
    EXPECT_EQ(kos_alloc_physical(&pages, &address, 0x100001), -1);
    EXPECT_EQ(pages, nullptr);
}

TEST(Kernport, WritesFilesOfTheDevice) {
    k17::test::TemporaryDevice device;
    std::FILE* file = kos_fopen("\\dump.txt", "w");
    EXPECT_EQ(kos_fprintf(file, "%s %d", "page", 12), 7);
    EXPECT_EQ(kos_fclose(file), 0);
    EXPECT_EQ(device.read_file("dump.txt"), "page 12");
}

}  // namespace
