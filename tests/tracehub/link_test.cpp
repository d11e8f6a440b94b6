// The log stream and the link, over TCP on loopback.
#include "scripted_hub.h"

namespace k17::test {
namespace {

using namespace k17::trace;
using namespace std::chrono_literals;
using testing::ElementsAre;

using Link = Hub;

constexpr uint32_t kBulk = 0x02040002;

void write_bulk(uint32_t total_bytes) {
    const std::vector<uint8_t> payload(total_bytes - sizeof(Y3DToolsRecordHeader), 0xAB);
    write_record(kBulk, 0, elements_of(payload));
}

TEST_F(Link, PacketsFillAndAreNumberedFromZero) {
    write_bulk(1012);
    write_bulk(1005);  // leaves no room for another header
    write_bulk(5000);
    flush_log();
    flush_log();
    y3dToolsLog(1, "ignored", 7);
    EXPECT_EQ(pc.read_all().size(), 3u);

    Words sizes;
    for (const Y3DToolsPacketHeader& packet : pc.packets()) sizes.push_back(packet.payload_bytes);
    EXPECT_THAT(sizes, ElementsAre(1012, 1005, 1012, 1012, 1012, 1012, 952, 24));
    EXPECT_EQ(pc.packets().front().sequence, 0u);
}

TEST_F(Link, TextIsCutToItsBuffer) {
    y3dToolsLogText(0, 7, "a%sc", "b");
    y3dToolsLogText(1, 7, "%200d", 1);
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
    EXPECT_EQ(yxpRegisterCB(0x05000000), 0);
    EXPECT_EQ(yxpRegisterCB(link_key(Y3DToolsApi::Es2)), 1);
    pc.send(0x03020003, {1});
    pc.send(0x10020003, {1});
    pc.send(0x04020036, Words(9997));
    pc.settle();
    yxpDeregisterCB(link_key(Y3DToolsApi::Es2));
    pc.send(0x04020003, {1});
    pc.settle();
    EXPECT_THAT(ShimNotes::take(), ElementsAre("decode 40000"));
}

TEST_F(Link, ReconnectsAfterNonsenseOrAReset) {
    const std::function<void()> faults[] = {
        [&] {
            pc.send_header({0x05020002, 0, 0});
        },
        [&] {
            pc.send_header({hub::kCapture, 0x8000001, 0});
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

TEST_F(Link, SilentPeerIsDroppedAndItsPacketsLeaveAGap) {
    pc.disconnect();
    pc.accept_device(TraceSession::Mode::Silent);
    while (!pc.accept(0ms)) write_bulk(1012);
    wait_until(yxpIsConnectionActive, "the second connection");
    y3dToolsLogText(1, 0, "back");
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
