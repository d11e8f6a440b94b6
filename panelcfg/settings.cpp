// The process's settings record and its defaults.
#include "os/loader.h"
#include "settings_file.h"

namespace {

constexpr uint32_t bits_of(auto... flags) { return (static_cast<uint32_t>(flags) | ...); }

constinit panel_settings settings = {
    .flags0 = {bits_of(PanelFlag0::Smoothing2xNormal, PanelFlag0::Smoothing4xNormal,
                       PanelFlag0::Allocate2xMultisampleBuffer,
                       PanelFlag0::Allocate4xMultisampleBuffer,
                       PanelFlag0::OptimizedResourceUpdates, PanelFlag0::InlineConstantUpdates)},
    .flags1 = {bits_of(PanelFlag1::MemoryPool, PanelFlag1::FastClears,
                       PanelFlag1::NaturalVboAlignment)},
    .resolve_log_path = "./release/resolve_log.txt",
    .glslvs_path = "./release/glslvs.txt",
    .glslfs_path = "./release/glslfs.txt",
    .sc_dev_shader_name = "unknown",
    .scdevdump_path = "./release/scdevdump.txt",
    .num_bins_weight = 80,
    .num_groups_weight = 20,
    .vebo_setting = 22,
    .flags2d = {bits_of(PanelFlag2d::HardwareBlits)},
    .egl_swap_mode = PanelSwapMode::Interrupt,
};

}  // namespace

K17_PASSIVE_LIBRARY_ENTRY(panel_dll_main)

panel_settings* get_panel_settings() {
    // A second thread waits here until the file has been applied.
    static panel_settings* const filled = (panel_parse_file(&settings), &settings);
    return filled;
}
