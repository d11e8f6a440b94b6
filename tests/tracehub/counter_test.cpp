// Counter samples: the sampling ring and the per-draw slices.
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstddef>

#include "scripted_hub.h"

namespace k17::test {
namespace {

using namespace k17::trace;
using namespace k17::trace::hub;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr uint32_t kSampling = static_cast<uint32_t>(Y3DToolsMonitorQueueId::Sampling);
constexpr uint32_t kPerDraw = static_cast<uint32_t>(Y3DToolsMonitorQueueId::PerDraw);
constexpr uint32_t kGroup = 6;

// As a sample's type word.
constexpr uint32_t kUnsigned32 = static_cast<uint32_t>(Y3DToolsCounterValueType::Unsigned32);
constexpr uint32_t kUnsigned64 = static_cast<uint32_t>(Y3DToolsCounterValueType::Unsigned64);
constexpr uint32_t kFloat = static_cast<uint32_t>(Y3DToolsCounterValueType::Float);

// Slice, type and both value words of each sample.
std::vector<Words> samples_in(const Records& records) {
    constexpr size_t kSlice = offsetof(Y3DToolsCounterSample, slice) / 4,
                     kType = offsetof(Y3DToolsCounterSample, type) / 4,
                     kValue = offsetof(Y3DToolsCounterSample, value) / 4;
    std::vector<Words> samples;
    for (const Record& sample : with_id(records, kCounterSample))
        samples.push_back({sample.word(kSlice), sample.word(kType), sample.word(kValue),
                           sample.word(kValue + 1)});
    return samples;
}

TEST_F(Hub, SamplesArriveWhenTheRingComesRound) {
    for (const uint32_t counter : {GL_UNSIGNED_INT64_TVX, GL_FLOAT, GL_FLOAT, GL_PERCENTAGE_TVX})
        pc.send(kSelectCounter, {kSampling, 1, kGroup, counter});
    pc.send(kSelectCounter, {kSampling, 0, kGroup, GL_PERCENTAGE_TVX});
    pc.send(kSelectCounter, {kSampling, 2, kGroup, GL_FLOAT});
    pc.send(kSamplingOn, {0, 3, 1});
    for (gpu.work = 10; gpu.work < 13; ++gpu.work) EXPECT_THAT(end_frames(), IsEmpty());
    EXPECT_TRUE(gpu.global_mode);
    EXPECT_THAT(samples_in(end_frames()),
                ElementsAre(Words{1, kUnsigned64, 11, 1}, Words{1, kFloat, 11, 0}));

    gpu.missing_bytes = 4;
    EXPECT_THAT(samples_in(end_frames()), ElementsAre(Words{2, kUnsigned64, 12, 1}));
    pc.send(kSamplingOn, {0, 5, 1});
    end_frames();
    EXPECT_EQ(gpu.live_monitors, 5);
    pc.send(kReset);
    end_frames();
    EXPECT_EQ(gpu.live_monitors, 0);
    EXPECT_FALSE(gpu.global_mode);
}

TEST_F(Hub, NoContextMeansNoMonitors) {
    gpu.context_current = false;
    pc.send(kSelectCounter, {kSampling, 1, kGroup, GL_FLOAT});
    pc.send(kSamplingOn, {0, 3, 1});
    EXPECT_THAT(end_frames(5), IsEmpty());
    EXPECT_EQ(gpu.live_monitors, 0);
}

// Slice and draw numbers run to the largest word, and then start again from 1: 0 names no slice.
TEST_F(Hub, SliceAndDrawNumbersSkipZeroWhenTheyWrap) {
    pc.send(kSamplingOn, {0, 3, 1});
    end_frames();
    for (const auto& [before, after] : {std::pair{UINT32_MAX - 1, UINT32_MAX}, {UINT32_MAX, 1u}}) {
        hub->slice_id = before;
        end_frames();
        EXPECT_EQ(hub->slice_id, after);
        hub->draw_number = before;
        EXPECT_EQ(hub->take_draw_number(), before);
        EXPECT_EQ(hub->draw_number, after);
    }
}

TEST_F(Hub, PerDrawSlicesAreFlushedAtTheBoundary) {
    pc.send(kSelectCounter, {kPerDraw, 1, kGroup, GL_UNSIGNED_INT});
    pc.send(kPerDrawOn, {1});
    end_frames();
    for (gpu.work = 20; gpu.work < 22; ++gpu.work) {
        y3dToolsMonitorQueueBeginTimeSlice(hub->per_draw_queue, hub->take_draw_number());
        y3dToolsMonitorQueueEndTimeSlice(hub->per_draw_queue);
    }
    pc.send(kPerDrawOff);
    EXPECT_THAT(samples_in(end_frames(2)),
                ElementsAre(Words{1, kUnsigned32, 20, 0}, Words{2, kUnsigned32, 21, 0}));
}

}  // namespace
}  // namespace k17::test
