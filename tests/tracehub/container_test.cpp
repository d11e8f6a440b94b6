// The byte queue and the keyed table.
#include <gmock/gmock.h>

#include <string>

#include "k17/trace_buffer.h"
#include "k17/tracehub.h"

namespace {

std::string contents(const Y3DToolsBuffer& buffer) {
    return {static_cast<const char*>(buffer.GetDataPointer()), buffer.GetDataSize()};
}

TEST(Buffer, CompactsBeforeItGrows) {
    const std::string text = "0123456789abcdefghijklmnopqrst";
    Y3DToolsBuffer buffer;
    buffer.AppendChunk(text.data(), 30);
    buffer.Free(20);
    buffer.AppendChunk(text.data(), 22);
    EXPECT_EQ(buffer.capacity(), 32u);
    buffer.AppendChunk("!", 1);
    EXPECT_EQ(buffer.capacity(), 64u);
    EXPECT_EQ(contents(buffer), text.substr(20) + text.substr(0, 22) + "!");

    const Y3DToolsBuffer copy = buffer;
    buffer.Clear();
    EXPECT_EQ(buffer.capacity(), 32u);
    EXPECT_EQ(copy.GetDataSize(), 33u);
}

TEST(Buffer, LockCommitsWhatWasWrittenAndRefusesWhatWraps) {
    Y3DToolsBuffer buffer;
    EXPECT_EQ(buffer.Lock(0), nullptr);
    std::string("abcd").copy(static_cast<char*>(buffer.Lock(100)), 4);
    buffer.Unlock(3);
    for (const uint32_t size : {UINT32_MAX, UINT32_MAX - 2, 1u << 31}) {
        EXPECT_EQ(buffer.Lock(size), nullptr);
        buffer.AppendChunk("x", size);
    }
    EXPECT_EQ(contents(buffer), "abc");
}

TEST(Table, NewerEntriesHideOlderAndWalksGoOnWithTheNextBucket) {
    EXPECT_EQ(y3dToolsTableCreateTable(0), nullptr);
    Y3DToolsTable* table = y3dToolsTableCreateTable(2);
    for (const auto& [key, value] : {std::pair(4, 10), {4, 11}, {2, 12}, {1, 13}})
        EXPECT_EQ(y3dToolsTableInsertEntry(table, key, value), 1);
    EXPECT_EQ(y3dToolsTableDeleteEntry(table, 4), 11u);
    EXPECT_EQ(y3dToolsTableFindEntry(table, 4), 10u);
    EXPECT_EQ(y3dToolsTableDeleteEntry(table, 6), 0u);

    std::vector<uintptr_t> seen;
    const auto see_and_stop = [](uint32_t, uintptr_t value, void* list) {
        static_cast<std::vector<uintptr_t>*>(list)->push_back(value);
        return 0;
    };
    y3dToolsTableIterate(table, see_and_stop, &seen);
    y3dToolsTableDestroyTable(table, see_and_stop, &seen);
    EXPECT_THAT(seen, testing::ElementsAre(12, 13, 12, 10, 13));
}

TEST(Table, FreeKeysGoRound) {
    Y3DToolsTable* table = y3dToolsTableCreateTable(8);
    y3dToolsTableInsertEntry(table, 2, 1);
    for (const uint32_t key : {1, 3, 1}) EXPECT_EQ(y3dToolsTableGetAvailableKey(table, 4), key);
    y3dToolsTableInsertEntry(table, 1, 1);
    y3dToolsTableInsertEntry(table, 3, 1);
    for (const uint32_t limit : {4, 1, 0})
        EXPECT_EQ(y3dToolsTableGetAvailableKey(table, limit), 0u);
    y3dToolsTableDestroyTable(table, nullptr, nullptr);
}

TEST(Wrappers, StringCopyCutsAndFills) {
    using namespace std::string_literals;
    const struct {
        size_t size;
        const char* source;
        std::string field;
    } cases[] = {
        {5, "ab", "ab\0\0\0#"s}, {3, "wxyz", "wx\0###"s}, {1, "ab", "\0#####"s},
        {0, "ab", "######"},     {4, nullptr, "######"},
    };
    for (const auto& [size, source, expected] : cases) {
        std::string field = "######";
        y3dToolsDrvStrCpy(field.data(), size, source);
        EXPECT_EQ(field, expected) << size << " " << (source ? source : "null");
    }
}

}  // namespace
