// The settings record, as a process finds it for a given settings file.
#include <gmock/gmock.h>

#include <random>
#include <thread>

#include "k17/panel_settings.h"
#include "new_watch.h"
#include "temporary_device.h"

namespace {

using k17::test::ChildProcess;
using k17::test::TemporaryDevice;
using testing::FieldsAre;
using testing::StrEq;

constexpr uint32_t kFlags0 = 0x43A80000;
constexpr uint32_t kFlags1 = 0x221;

TEST(Settings, DefaultWithoutAFile) {
    TemporaryDevice device;
    EXPECT_THAT(
        *get_panel_settings(),
        FieldsAre(FieldsAre(kFlags0), FieldsAre(kFlags1), StrEq("./release/resolve_log.txt"),
                  StrEq("./release/glslvs.txt"), StrEq("./release/glslfs.txt"), StrEq("unknown"),
                  StrEq("./release/scdevdump.txt"), 0, 0, 80, 20, 0, 22, FieldsAre(1u),
                  PanelSwapMode::Interrupt));
}

TEST(Settings, ComeFromTheFirstFileOnTheSearchPath) {
    TemporaryDevice device;
    int rank = 0;
    for (std::string folder : {"", "windows/", "release/", "current/"}) {
        device.write_file(folder + "varnel_panel.txt", "veboSetting " + std::to_string(++rank));
        EXPECT_EQ(ChildProcess([] { return get_panel_settings()->vebo_setting; }).wait(), rank);
    }
}

TEST(Settings, LinesChangeTheFlagWords) {
    const struct {
        std::string lines;
        uint32_t toggled0, toggled1;
    } cases[] = {
        {"log.pm4 10", 1 << 3, 0},
        {"log.pm4=1\nlog.pm4 yes", 0, 0},
        {"useSafeMode yes\nenableMemoryPool 00", 0, 0},
        {"useSafeMode = 1\r\nenableMemoryPool==0\r\n", 1u << 31, 1},
        {"performance pvlNull", 1, 4},
        {"performance pvlNull\nperformance es11ifd", 2, 8},
        {"performance es11ifd\nperformance normal", 0, 8},
        {"convertTrifans on\nconvertTrifans off", 3 << 11, 0},
        {"facenessCulling on\nfacenessCulling default", 0, 0},
        {"msaaSmoothing High", 0xF << 19, 0},
        {"4xmsaaSmoothing High\nallocateMultisampleBuffer 0", 3 << 21 | 3 << 23, 0},
        {"clockGating off\nvboDataAlignment dword", 0, 3 << 8},
        {"performance\n= ifh\nPerformance ifh", 0, 0},
        {std::string(255, '#') + "binning sw", 1 << 6, 0},
    };
    TemporaryDevice device;
    for (const auto& row : cases) {
        device.write_file("varnel_panel.txt", row.lines);
        ChildProcess reader([&] {
            const panel_settings& settings = *get_panel_settings();
            return settings.flags0.bits != (kFlags0 ^ row.toggled0) ||
                   settings.flags1.bits != (kFlags1 ^ row.toggled1);
        });
        EXPECT_EQ(reader.wait(), 0) << row.lines;
    }
}

TEST(Settings, NumbersNamesAndComplaints) {
    TemporaryDevice device;
    device.write_file(
        "varnel_panel.txt",
        "gmemSize 0x40000\nguardbandValue -12px\ntriJuice 3\ntriJuice 4\nbinning auto\n"
        "log.sc_dev_shader_name a\nlog.sc_dev_shader_name sky\n2D.HwBlt 0\n"
        "2D.WaitTimestamp idle\n2D.eglSwapMode noidle\n2D.eglSwapMode what\n");
    testing::internal::CaptureStdout();
    const panel_settings& settings = *get_panel_settings();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "  ** Unrecognized value of '4' for 'triJuice'!\n"
              "  ** Unrecognized value of 'auto' for 'binning'!\n");
    EXPECT_EQ(settings.gmem_size, 0);
    EXPECT_EQ(settings.guardband_value, -12);
    EXPECT_EQ(settings.tri_juice, 3);
    EXPECT_STREQ(settings.sc_dev_shader_name, "sky");
    EXPECT_EQ(settings.flags2d.bits, 2u);
    EXPECT_EQ(settings.egl_swap_mode, PanelSwapMode::NoIdle);
}

// No exception leaves get_panel_settings: a line whose words find no memory ends the file there.
TEST(Settings, WithoutMemoryTheLinesBeforeStayApplied) {
    TemporaryDevice device;
    device.write_file("varnel_panel.txt",
                      "veboSetting 5\nlog.sc_dev_shader_name sky\ntriJuice 3\n");
    const panel_settings* settings = nullptr;
    int refused = 0;
    {
        k17::test::NewWatch watch("libpanelcfg");
        settings = get_panel_settings();
        refused = watch.refused;
    }
    EXPECT_GT(refused, 0);
    EXPECT_EQ(settings->vebo_setting, 5);
    EXPECT_STREQ(settings->sc_dev_shader_name, "unknown");
    EXPECT_EQ(settings->tri_juice, 0);
}

TEST(Settings, EveryThreadSeesTheLastLineOfAGarbledFile) {
    std::mt19937 random(17);
    std::string garbage(200000, 0);
    for (char& byte : garbage) byte = static_cast<char>(random());
    TemporaryDevice device;
    device.write_file("varnel_panel.txt", garbage + "\nnumBins_weight 7");
    std::vector<std::jthread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([] { EXPECT_EQ(get_panel_settings()->num_bins_weight, 7); });
}

}  // namespace
