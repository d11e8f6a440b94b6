// The log stream and the link, over TCP on loopback.
#include "new_watch.h"
#include "os/socket.h"
#include "scripted_hub.h"

namespace k17::test {
namespace {

using namespace k17::trace;
using namespace std::chrono_literals;
using testing::ElementsAre;

using Link = Hub;

constexpr uint32_t kBulk = 0x02040002;

// The link drops a connection whose message names no API or carries more than this; an API
// that it knows but no library serves is read and dropped.
constexpr auto kUnknownApi = Y3DToolsApi{0x05};
constexpr auto kUnservedApi = Y3DToolsApi{0x10};
constexpr uint32_t kLargestPayload = 0x8000000;

constexpr uint32_t command_of(Y3DToolsApi api, uint32_t item) {
    return record_id(api, Y3DToolsRecordClass::Command, item);
}

void write_bulk(uint32_t total_bytes) {
    const std::vector<uint8_t> payload(total_bytes - sizeof(Y3DToolsRecordHeader), 0xAB);
    write_record(kBulk, 0, elements_of(payload));
}

TEST_F(Link, PacketsFillAndAreNumberedFromZero) {
    constexpr uint32_t kFull = kPacketBytes - sizeof(Y3DToolsPacketHeader);
    // The text record with which read_all ends: header, instance, length and "end".
    constexpr uint32_t kEndText = sizeof(Y3DToolsRecordHeader) + 4 + 4 + sizeof "end";
    write_bulk(kFull);
    write_bulk(kFull - 7);  // leaves no room for another header
    write_bulk(5000);
    flush_log();
    flush_log();
    y3dToolsLog(1, "ignored", 7);
    EXPECT_EQ(pc.read_all().size(), 3u);

    Words sizes;
    for (const Y3DToolsPacketHeader& packet : pc.packets()) sizes.push_back(packet.payload_bytes);
    EXPECT_THAT(sizes, ElementsAre(kFull, kFull - 7, kFull, kFull, kFull, kFull, 5000 - 4 * kFull,
                                   kEndText));
    EXPECT_EQ(pc.packets().front().sequence, 0u);
}

TEST_F(Link, TextIsCutToItsBuffer) {
    y3dToolsLogText(kTextWaitsForPacket, 7, "a%sc", "b");
    y3dToolsLogText(kTextFlushesPacket, 7, "%200d", 1);
    EXPECT_THAT(pc.read_until(hub::kText).back().words(), ElementsAre(7, 4, 0x00636261));
    const Record cut = pc.read_until(hub::kText).back();
    EXPECT_EQ(cut.payload.size(), 136u);
    EXPECT_EQ(cut.payload.back(), 0);
}

TEST_F(Link, RecordsOfTwoThreadsStayWhole) {
    constexpr uint32_t kEach = 3000;
    const auto write = [](uint32_t writer) {
        for (uint32_t i = 0; i < kEach; ++i) write_record(kBulk, writer, writer, i, ~i);
    };
    std::thread other(write, 1);
    write(0);
    other.join();

    uint32_t next[2] = {};
    for (const Record& record : pc.read_all()) {
        const uint32_t i = next[record.instance & 1]++;
        ASSERT_EQ(record.words(), Words({record.instance, i, ~i}));
    }
    EXPECT_THAT(next, ElementsAre(kEach, kEach));
}

TEST_F(Link, MessagesReachOnlyRegisteredLibraries) {
    constexpr uint32_t kLongWords = 9997;
    EXPECT_EQ(yxpRegisterCB(link_key(kUnknownApi)), 0);
    EXPECT_EQ(yxpRegisterCB(link_key(Y3DToolsApi::Es2)), 1);
    pc.send(command_of(Y3DToolsApi::Es1, 3), {1});
    pc.send(command_of(kUnservedApi, 3), {1});
    pc.send(command_of(Y3DToolsApi::Es2, 0x36), Words(kLongWords));
    pc.settle();
    yxpDeregisterCB(link_key(Y3DToolsApi::Es2));
    pc.send(command_of(Y3DToolsApi::Es2, 3), {1});
    pc.settle();
    const size_t long_message = sizeof(Y3DToolsRecordHeader) + 4 * kLongWords;
    EXPECT_THAT(ShimNotes::take(), ElementsAre("decode " + std::to_string(long_message)));
}

TEST_F(Link, ReconnectsAfterNonsenseOrAReset) {
    const std::function<void()> faults[] = {
        [&] {
            pc.send_header({command_of(kUnknownApi, 2), 0, 0});
        },
        [&] {
            pc.send_header({hub::kCapture, kLargestPayload + 1, 0});
        },
        [&] { pc.disconnect(true); },
        [&] {
            pc.send_header({hub::kCapture, 4, 0});
            pc.disconnect();
        },
    };
    for (const auto& fault : faults) {
        fault();
        pc.accept_device();
        EXPECT_THAT(end_frames(), testing::IsEmpty());
    }
}

TEST_F(Link, PeerThatDropsAtOnceIsCalledAgainOnlyEverySecond) {
    constexpr auto kWatched = 2500ms;  // time for two reconnections a second apart
    pc.disconnect();
    int connections = 0;
    const auto end = std::chrono::steady_clock::now() + kWatched;
    for (auto now = std::chrono::steady_clock::now(); now < end;
         now = std::chrono::steady_clock::now()) {
        if (!pc.accept(std::chrono::duration_cast<std::chrono::milliseconds>(end - now))) break;
        ++connections;
        pc.disconnect();
    }
    EXPECT_GE(connections, 1);
    EXPECT_LE(connections, 3);
}

TEST_F(Link, ReleaseEndsThePauseAfterAnEmptyConnection) {
    pc.disconnect();
    pc.accept(1500ms);
    pc.disconnect();
    std::this_thread::sleep_for(50ms);  // into the pause before the next attempt
    const auto start = std::chrono::steady_clock::now();
    y3dToolsRelease(std::exchange(hub, nullptr));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
}

TEST_F(Link, PeerThatSentAMessageIsCalledAgainAtOnce) {
    for (int drop = 0; drop < 3; ++drop) {
        pc.settle();  // a whole message has arrived
        pc.disconnect();
        const auto start = std::chrono::steady_clock::now();
        pc.accept_device();
        EXPECT_LT(std::chrono::steady_clock::now() - start, 700ms) << drop;
    }
}

TEST_F(Link, SilentPeerIsDroppedAndItsPacketsLeaveAGap) {
    pc.disconnect();
    pc.accept_device(TraceSession::Mode::Silent);
    while (!pc.accept(0ms)) write_bulk(1012);
    wait_until(yxpIsConnectionActive, "the second connection");
    y3dToolsLogText(kTextFlushesPacket, 0, "back");
    pc.read_until(hub::kText);
    EXPECT_GT(pc.packets().front().sequence, 10u);
}

TEST_F(Link, ReleaseReturnsDuringCommandTraffic) {
    std::thread chatter([this] {
        while (pc.send(hub::kProfileLog, {1})) {
        }
    });
    wait_until([this] { return ToolsLock(), bool{hub->pending.profile_log}; }, "a command");
    y3dToolsRelease(std::exchange(hub, nullptr));
    EXPECT_EQ(yxpIsConnectionActive(), 0);
    chatter.join();
}

TEST(LinkWithoutAddress, StopsAtOnceAndTheHubIsCounted) {
    script_the_libraries();
    Y3DToolsInstance* hub = y3dToolsInit();
    EXPECT_EQ(y3dToolsInit(), hub);
    y3dToolsRelease(hub);
    EXPECT_EQ(y3dToolsGetInstancePtr(nullptr), hub);
    std::this_thread::sleep_for(20ms);  // into the link's one-second pause

    const auto start = std::chrono::steady_clock::now();
    y3dToolsRelease(hub);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 700ms);
    EXPECT_EQ(y3dToolsGetInstancePtr(nullptr), nullptr);
    EXPECT_EQ(load_count(L"es1trace.dll"), 0);
}

// Each run of the link holds one socket start-up, which only its end gives back.
TEST(LinkWithoutAddress, EveryRunStoppedWithinOneLockIsCleanedUp) {
    script_the_libraries();
    ASSERT_EQ(WSACleanup(), SOCKET_ERROR) << "a start-up that no link made";
    y3dToolsEnterCriticalSection();
    for (int run = 0; run < 3; ++run) {
        Y3DToolsInstance* hub = y3dToolsInit();
        ASSERT_NE(hub, nullptr);
        y3dToolsRelease(hub);
    }
    y3dToolsLeaveCriticalSection();
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
}

// No exception leaves the hub: without memory the hub is not made, nor is a link started.
TEST(LinkWithoutAddress, NoMemoryForTheLinkStartsNone) {
    script_the_libraries();
    Y3DToolsInstance* hub = nullptr;
    int refused = 0;
    {
        NewWatch watch("libtracehub");
        hub = y3dToolsInit();
        refused = watch.refused;
    }
    EXPECT_GT(refused, 0);
    EXPECT_EQ(hub, nullptr);
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR) << "a link was started";

    // A receiver that registers while the link is stopped starts it anew.
    hub = y3dToolsInit();
    ASSERT_NE(hub, nullptr);
    const uint32_t hub_key = link_key(Y3DToolsApi::Hub);
    yxpDeregisterCB(hub_key);
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR) << "the link is still running";
    int registered = -1;
    {
        NewWatch watch("libtracehub");
        registered = yxpRegisterCB(link_key(Y3DToolsApi::Es2));
        refused = watch.refused;
    }
    EXPECT_GT(refused, 0);
    EXPECT_EQ(registered, 0);
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR) << "a link was started";
    EXPECT_EQ(yxpRegisterCB(hub_key), 1);
    y3dToolsRelease(hub);
    EXPECT_EQ(y3dToolsGetInstancePtr(nullptr), nullptr);
}

TEST(Binding, IsAllOrNothing) {
    script_the_libraries();
    Exports incomplete = scripted_shim(L"yglTools");
    incomplete.erase(L"yglToolsDrvUpdateMetrics");
    substitute_library(L"es1trace.dll", incomplete);
    EXPECT_EQ(y3dToolsInit(), nullptr);
    EXPECT_EQ(load_count(L"egltrace.dll") + load_count(L"es1trace.dll"), 0);
    EXPECT_EQ(yxpRegisterCB(link_key(Y3DToolsApi::Egl)), 0);
}

}  // namespace
}  // namespace k17::test
