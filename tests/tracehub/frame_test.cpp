// Commands, frame boundaries, captures and resolve timing.
#include <future>

#include "k17/egl_trace_format.h"
#include "scripted_hub.h"

namespace k17::test {
namespace {

using namespace k17::trace;
using namespace k17::trace::hub;
using testing::ElementsAre;
using testing::IsEmpty;

void* tools(const char* name) { return const_cast<char*>(name); }

TEST_F(Hub, RegistersFirstAndThenCallsEachLibrary) {
    y3dToolsSetYEGLToolsPtr(hub, tools("egl"));
    void *es1 = tools("es1"), *es2 = tools("es2"), *gone = tools("gone");
    for (void* instance : {gone, es2, es2}) y3dToolsAddYGL2ToolsStateEntry(hub, instance);
    y3dToolsRemoveYGL2ToolsStateEntry(hub, gone);
    y3dToolsAddYGLToolsStateEntry(hub, es1);
    pc.send(kConnect, {}, 1234);

    const Records records = end_frames();
    ASSERT_THAT(ids_of(records),
                ElementsAre(kVersions, kApplication, kCommandList, kRegistrationEnd));
    EXPECT_THAT(records[0].words(), ElementsAre(kRegistrationVersion, 2, kCommandVersion, 4));
    constexpr size_t kNameBytes = 128;
    ASSERT_EQ(records[1].payload.size(), kNameBytes + 4);
    const std::string name(reinterpret_cast<const char*>(records[1].payload.data()));
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(name, std::string(y3dToolsDrvGetAppName()).substr(0, kNameBytes - 1));
    EXPECT_EQ(records[1].word(kNameBytes / 4), y3dToolsDrvGetProcessID());
    EXPECT_THAT(records[2].words(),
                ElementsAre(kConnect, kReset, kCapture, kStopCapture, kSamplingOn, kSamplingOff,
                            kPerDrawOn, kPerDrawOff, kProfileLog));
    EXPECT_EQ(records[3].payload.size(), 0u);
    EXPECT_EQ(records[3].instance, y3dToolsGetInstanceID(hub));
    EXPECT_THAT(ShimNotes::take(), ElementsAre("egl.Connected", "egl.Register", "es1.Register",
                                               "es2.Register", "egl.Sync", "es1.Sync", "es2.Sync"));
}

TEST_F(Hub, EglToolsThatComeAfterTheConnectCommandAreStillConnected) {
    pc.send(kConnect);
    pc.settle();
    y3dToolsSetYEGLToolsPtr(hub, tools("egl"));
    EXPECT_THAT(ShimNotes::take(), ElementsAre("egl.Connected"));
}

TEST_F(Hub, CaptureRunsItsFramesAndIsNotRestartedByOtherSettings) {
    end_frames(9);
    pc.send(kCapture, {2});
    std::vector<std::pair<uint32_t, Words>> events;
    for (const Record& record : end_frames(4)) events.emplace_back(record.id, record.words());
    EXPECT_EQ(events, decltype(events)({{kCaptureStarted, {}},
                                        {kFrameStart, {11}},
                                        {kFrameEnd, {11}},
                                        {kFrameStart, {12}},
                                        {kFrameEnd, {12}},
                                        {kCaptureStopped, {}}}));
    pc.send(kProfileLog, {1});
    EXPECT_THAT(end_frames(2), IsEmpty());
}

TEST_F(Hub, EndlessCaptureEndsByStopOrReset) {
    for (const uint32_t command : {kStopCapture, kReset}) {
        pc.send(kCapture, {kCaptureForever});
        EXPECT_EQ(with_id(end_frames(3), kFrameStart).size(), 3u);
        pc.send(command);
        Words expected = {kFrameEnd, kCaptureStopped};
        if (command == kReset) expected.push_back(kResetDone);
        EXPECT_EQ(ids_of(end_frames()), expected);
    }
    EXPECT_TRUE(hub->ends_frame(kDelimitGlClear));
}

TEST_F(Hub, OnlyTheEndlessCountIsNotCountedDown) {
    for (const uint32_t count : {kCaptureForever - 1, kCaptureForever}) {
        pc.send(kCapture, {count});
        EXPECT_EQ(with_id(end_frames(3), kFrameStart).size(), 3u);
        // The first boundary starts the capture; the next two end a captured frame each.
        EXPECT_EQ(hub->live.capture_count, count == kCaptureForever ? count : count - 2) << count;
        pc.send(kStopCapture);
        EXPECT_EQ(ids_of(end_frames()), Words({kFrameEnd, kCaptureStopped}));
    }
}

TEST_F(Hub, RejectedCommandEndsItsMessage) {
    const uint32_t stranger = y3dToolsGetInstanceID(hub) + 1;
    constexpr uint32_t kUnknownQueue = static_cast<uint32_t>(Y3DToolsMonitorQueueId::PerDraw) + 1;
    constexpr uint32_t kMostSlots = 256;
    const struct {
        const char* what;
        Words first;
        bool accepted;
    } cases[] = {
        {"a counter of an unknown queue", {kSelectCounter, 16, 0, kUnknownQueue, 1, 1, 1}, true},
        {"the hub by its id",
         {kSamplingOn, 12, y3dToolsGetInstanceID(hub), 100, kMostSlots, 0},
         true},
        {"too many slots", {kSamplingOn, 12, 0, 100, kMostSlots + 1, 0}, false},
        {"too long", {kCapture, 8, 0, 1, 1}, false},
        {"longer than the message", {kCapture, 400, 0}, false},
        {"another instance", {kReset, 0, stranger}, false},
        {"a frame start", {kFrameStart, 4, 0, 1}, false},
        {"a frame end", {kFrameEnd, 4, 0, 1}, false},
        {"a counter sample", {kCounterSample, 4, 0, 1}, false},
        {"a text", {kText, 4, 0, 1}, false},
        {"another API", {egl::kLogCalls, 4, 0, 1}, false},
    };
    uint32_t mask = 0;
    for (auto [what, message, accepted] : cases) {
        for (const uint32_t word : {kFrameDelimiters, 4u, 0u, ++mask}) message.push_back(word);
        y3dToolsYXDecodeStream(message.data(), elements_of(message).size);
        EXPECT_EQ(hub->pending.frame_delimiters == mask, accepted) << what;
    }
}

TEST(NestedBoundary, ReturnsAtOnce) {
    script_the_libraries();
    Exports shim = scripted_shim(L"ygl2Tools");
    shim[L"ygl2ToolsSync"] = export_of(+[](Y3DToolsInstance* hub) { y3dToolsNewFrame(hub); });
    substitute_library(L"es2trace.dll", shim);
    Y3DToolsInstance* hub = y3dToolsInit();
    y3dToolsAddYGL2ToolsStateEntry(hub, hub);
    y3dToolsNewFrame(hub);
    EXPECT_EQ(hub->frame_number, 2u);
    y3dToolsRelease(hub);
}

// The PC sends a library its switches ahead of the capture that needs them. A capture that arrives
// while the libraries take theirs may have come after their switches, so it waits for them.
TEST(CaptureDuringSync, StartsAtTheNextBoundary) {
    script_the_libraries();
    Exports shim = scripted_shim(L"yeglTools");
    shim[L"yeglToolsSync"] = export_of(+[](Y3DToolsInstance* hub) {
        const Words capture = {hub::kCapture, 4, 0, 1};
        if (hub->frame_number == 1) y3dToolsYXDecodeStream(capture.data(), 16);
    });
    substitute_library(L"egltrace.dll", shim);
    Y3DToolsInstance* hub = y3dToolsInit();
    y3dToolsSetYEGLToolsPtr(hub, hub);
    y3dToolsNewFrame(hub);
    EXPECT_FALSE(hub->capturing());
    y3dToolsNewFrame(hub);
    EXPECT_TRUE(hub->capturing());
    y3dToolsRelease(hub);
}

// The shim joins while holding EGL's locks, for which the boundary may be waiting.
TEST(JoiningShim, DoesNotWaitForAnotherThreadsBoundary) {
    static std::future<void> joining;
    script_the_libraries();
    Exports shim = scripted_shim(L"yeglTools");
    shim[L"yeglToolsSync"] = export_of(+[](Y3DToolsInstance* hub) {
        static char tools[] = "late";
        joining = std::async(std::launch::async, y3dToolsAddYGL2ToolsStateEntry, hub, tools);
        EXPECT_EQ(joining.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    });
    substitute_library(L"egltrace.dll", shim);
    Y3DToolsInstance* hub = y3dToolsInit();
    y3dToolsSetYEGLToolsPtr(hub, hub);
    y3dToolsNewFrame(hub);
    joining.get();
    EXPECT_THAT(ShimNotes::take(), ElementsAre("late.Sync"));
    y3dToolsRelease(hub);
}

TEST_F(Hub, OutermostResolveIsReportedWhileCapturing) {
    const auto resolve = [] {
        y3dToolsDriverProfileResolveEnter();
        y3dToolsDriverProfileResolveEnter();
        y3dToolsDriverProfileUnresolve();
        y3dToolsDriverProfileResolveExit(0, 0);
        y3dToolsDriverProfileUnresolve();
        y3dToolsDrvSleep(2);
        y3dToolsDriverProfileResolveExit(3, 4);
    };
    resolve();
    y3dToolsDriverProfileResolveExit(0, 0);  // unmatched
    pc.send(kProfileLog, {1});
    pc.send(kCapture, {1});
    EXPECT_THAT(with_id(end_frames(), kDriverProfile), IsEmpty());
    resolve();
    const Records records = pc.read_all();
    ASSERT_THAT(ids_of(records), ElementsAre(kDriverProfile));
    EXPECT_THAT(records[0].words(), ElementsAre(3, 4, testing::Ge(2000u), 0, 2, 0));
}

}  // namespace
}  // namespace k17::test
