// The process's tuning record (panelcfg), read once from "varnel_panel.txt".
#pragma once

#include <cstdint>

#include "k17/export.h"

// A word of switches. Driver controls change it while other threads read it, without a lock.
template <class Flag>
struct panel_flags {
    uint32_t bits;

    uint32_t load() const { return __atomic_load_n(&bits, __ATOMIC_RELAXED); }
    bool has(Flag flag) const { return load() & static_cast<uint32_t>(flag); }
    void set(Flag flag, bool on = true) {
        const auto mask = static_cast<uint32_t>(flag);
        on ? __atomic_fetch_or(&bits, mask, __ATOMIC_RELAXED)
           : __atomic_fetch_and(&bits, ~mask, __ATOMIC_RELAXED);
    }
};

enum class PanelFlag0 : uint32_t {
    InfiniteFastHardware = 1u << 0,
    InfiniteFastDriver = 1u << 1,
    LogResolves = 1u << 2,
    LogPm4 = 1u << 3,
    LogPm4Memory = 1u << 4,
    LogShaders = 1u << 5,
    SoftwareBinning = 1u << 6,
    ForceGuardband = 1u << 7,
    ForceGmemSize = 1u << 8,
    ConvertTristripsOn = 1u << 9,
    ConvertTristripsOff = 1u << 10,
    ConvertTrifansOn = 1u << 11,
    ConvertTrifansOff = 1u << 12,
    ConvertLineloopsOn = 1u << 13,
    ConvertLineloopsOff = 1u << 14,
    FacenessCullingOn = 1u << 15,
    FacenessCullingOff = 1u << 16,
    LogDumpx = 1u << 17,
    LogPrimitives = 1u << 18,
    Smoothing2xNormal = 1u << 19,
    Smoothing2xHigh = 1u << 20,
    Smoothing4xNormal = 1u << 21,
    Smoothing4xHigh = 1u << 22,
    Allocate2xMultisampleBuffer = 1u << 23,
    Allocate4xMultisampleBuffer = 1u << 24,
    OptimizedResourceUpdates = 1u << 25,
    DisableExtraSwapBlit = 1u << 26,
    WaitForIdleAfterDraw = 1u << 27,
    AutoTextureCompression = 1u << 28,
    UncachedVbos = 1u << 29,
    InlineConstantUpdates = 1u << 30,
    SafeMode = 1u << 31,
};

enum class PanelFlag1 : uint32_t {
    MemoryPool = 1u << 0,
    DisableSwapTimestampIdle = 1u << 1,
    NullDeviceClient = 1u << 2,
    Es11InfiniteFastDriver = 1u << 3,
    LogShaderCompiler = 1u << 4,
    FastClears = 1u << 5,
    WaitForIdleOnSubmit = 1u << 6,
    DitherSafeFastClears = 1u << 7,
    ClockGatingOff = 1u << 8,
    NaturalVboAlignment = 1u << 9,
};

enum class PanelFlag2d : uint32_t {
    HardwareBlits = 1u << 0,
    WaitForIdle = 1u << 1,
};

enum class PanelSwapMode : int32_t { NoIdle, Idle, Interrupt };

struct panel_settings {
    panel_flags<PanelFlag0> flags0;
    panel_flags<PanelFlag1> flags1;
    const char* resolve_log_path;
    const char* glslvs_path;
    const char* glslfs_path;
    const char* sc_dev_shader_name;
    const char* scdevdump_path;
    int32_t guardband_value;
    int32_t gmem_size;
    int32_t num_bins_weight;
    int32_t num_groups_weight;
    int32_t tri_juice;
    int32_t vebo_setting;
    panel_flags<PanelFlag2d> flags2d;
    PanelSwapMode egl_swap_mode;
};
static_assert(sizeof(void*) != 4 || sizeof(panel_settings) == 60);

// The same record for every caller, for the life of the process.
K17_API panel_settings* get_panel_settings();
