// Finds the settings file and applies its lines, by tables of keys.
#include "settings_file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "k17/find_row.h"
#include "os/file.h"

namespace {

using enum PanelFlag0;
using enum PanelFlag1;
using enum PanelFlag2d;

// Some bits of each of the three flag words.
struct Bits {
    uint32_t flags0 = 0, flags1 = 0, flags2d = 0;

    constexpr Bits() = default;
    constexpr Bits(PanelFlag0 flag) : flags0(static_cast<uint32_t>(flag)) {}
    constexpr Bits(PanelFlag1 flag) : flags1(static_cast<uint32_t>(flag)) {}
    constexpr Bits(PanelFlag2d flag) : flags2d(static_cast<uint32_t>(flag)) {}
    constexpr Bits(std::initializer_list<Bits> all) {
        for (const Bits& bits : all) {
            flags0 |= bits.flags0;
            flags1 |= bits.flags1;
            flags2d |= bits.flags2d;
        }
    }
};

struct Switch {
    std::string_view key;
    Bits bits;
};

// On when the value starts with '1', off for anything else.
constexpr Switch kLooseSwitches[] = {
    {"log.resolves", LogResolves},     {"log.pm4", LogPm4},
    {"log.pm4mem", LogPm4Memory},      {"log.dumpx", LogDumpx},
    {"log.shaders", LogShaders},       {"log.sc_dev", LogShaderCompiler},
    {"log.primitives", LogPrimitives}, {"forceGuardband", ForceGuardband},
    {"forceGmemSize", ForceGmemSize},
};

// On for "1", off for "0", unchanged for anything else.
constexpr Switch kExactSwitches[] = {
    {"enableOptimizedResourceUpdates", OptimizedResourceUpdates},
    {"enableInlineConstantUpdates", InlineConstantUpdates},
    {"allocateMultisampleBuffer", {Allocate2xMultisampleBuffer, Allocate4xMultisampleBuffer}},
    {"allocate2xMultisampleBuffer", Allocate2xMultisampleBuffer},
    {"allocate4xMultisampleBuffer", Allocate4xMultisampleBuffer},
    {"disableExtraSwapBlit", DisableExtraSwapBlit},
    {"waitForIdleAfterDraw", WaitForIdleAfterDraw},
    {"forceAutoTextureCompression", AutoTextureCompression},
    {"useUncachedVBOs", UncachedVbos},
    {"useSafeMode", SafeMode},
    {"enableMemoryPool", MemoryPool},
    {"disableSwapTsIdle", DisableSwapTimestampIdle},
    {"enableFastClears", FastClears},
    {"ditherSafeFastClears", DitherSafeFastClears},
    {"waitForIdleOnSubmit", WaitForIdleOnSubmit},
    {"2D.HwBlt", HardwareBlits},
};

constexpr struct Number {
    std::string_view key;
    int32_t panel_settings::*field;
} kNumbers[] = {
    {"guardbandValue", &panel_settings::guardband_value},
    {"gmemSize", &panel_settings::gmem_size},
    {"numBins_weight", &panel_settings::num_bins_weight},
    {"numGroups_weight", &panel_settings::num_groups_weight},
    {"veboSetting", &panel_settings::vebo_setting},
};

// "on" and "off" leave each other's bit alone; only "default" clears them.
constexpr struct Choice {
    std::string_view key, value;
    Bits set, clear;
} kChoices[] = {
    {"performance", "ifh", InfiniteFastHardware},
    {"performance", "ifd", InfiniteFastDriver},
    {"performance", "pvlNull", {InfiniteFastHardware, NullDeviceClient}},
    {"performance", "normal", {}, {InfiniteFastHardware, InfiniteFastDriver, NullDeviceClient}},
    {"performance",
     "es11ifd",
     {InfiniteFastDriver, Es11InfiniteFastDriver},
     {InfiniteFastHardware, NullDeviceClient}},
    {"binning", "sw", SoftwareBinning},
    {"binning", "hw", {}, SoftwareBinning},
    {"convertTristrips", "on", ConvertTristripsOn},
    {"convertTristrips", "off", ConvertTristripsOff},
    {"convertTristrips", "default", {}, {ConvertTristripsOn, ConvertTristripsOff}},
    {"convertTrifans", "on", ConvertTrifansOn},
    {"convertTrifans", "off", ConvertTrifansOff},
    {"convertTrifans", "default", {}, {ConvertTrifansOn, ConvertTrifansOff}},
    {"convertLineloops", "on", ConvertLineloopsOn},
    {"convertLineloops", "off", ConvertLineloopsOff},
    {"convertLineloops", "default", {}, {ConvertLineloopsOn, ConvertLineloopsOff}},
    {"facenessCulling", "on", FacenessCullingOn},
    {"facenessCulling", "off", FacenessCullingOff},
    {"facenessCulling", "default", {}, {FacenessCullingOn, FacenessCullingOff}},
    {"msaaSmoothing",
     "Normal",
     {Smoothing2xNormal, Smoothing4xNormal},
     {Smoothing2xHigh, Smoothing4xHigh}},
    {"msaaSmoothing",
     "High",
     {Smoothing2xHigh, Smoothing4xHigh},
     {Smoothing2xNormal, Smoothing4xNormal}},
    {"2xmsaaSmoothing", "Normal", Smoothing2xNormal, Smoothing2xHigh},
    {"2xmsaaSmoothing", "High", Smoothing2xHigh, Smoothing2xNormal},
    {"4xmsaaSmoothing", "Normal", Smoothing4xNormal, Smoothing4xHigh},
    {"4xmsaaSmoothing", "High", Smoothing4xHigh, Smoothing4xNormal},
    {"vboDataAlignment", "natural", NaturalVboAlignment},
    {"vboDataAlignment", "dword", {}, NaturalVboAlignment},
    {"2D.WaitTimestamp", "idle", WaitForIdle},
    {"2D.WaitTimestamp", "default", {}, WaitForIdle},
    {"clockGating", "off", ClockGatingOff},
    {"clockGating", "on", {}, ClockGatingOff},
};

constexpr struct SwapMode {
    std::string_view value;
    PanelSwapMode mode;
} kSwapModes[] = {{"noidle", PanelSwapMode::NoIdle},
                  {"idle", PanelSwapMode::Idle},
                  {"interrupt", PanelSwapMode::Interrupt}};

// The keys that complain of a value they do not know.
constexpr std::string_view kComplainingKeys[] = {
    "performance",      "binning",         "convertTristrips", "convertTrifans",
    "convertLineloops", "facenessCulling", "triJuice",         "vboDataAlignment"};

void change(panel_settings& settings, const Bits& bits, bool on) {
    settings.flags0.set(static_cast<PanelFlag0>(bits.flags0), on);
    settings.flags1.set(static_cast<PanelFlag1>(bits.flags1), on);
    settings.flags2d.set(static_cast<PanelFlag2d>(bits.flags2d), on);
}

// Nobody has seen the record yet, so a copy that an earlier line made can go.
void set_shader_name(panel_settings& settings, const std::string& name) {
    static constinit char* earlier = nullptr;
    auto* copy = static_cast<char*>(std::malloc(name.size() + 1));
    if (!copy) return;
    std::free(earlier);
    settings.sc_dev_shader_name = earlier = std::strcpy(copy, name.c_str());
}

bool apply_choice(panel_settings& settings, std::string_view key, std::string_view value) {
    for (const Choice& choice : kChoices) {
        if (choice.key != key || choice.value != value) continue;
        change(settings, choice.clear, false);
        change(settings, choice.set, true);
        return true;
    }
    if (key == "2D.eglSwapMode") {
        const SwapMode* swap = std::ranges::find(kSwapModes, value, &SwapMode::value);
        if (swap == std::end(kSwapModes)) return false;
        settings.egl_swap_mode = swap->mode;
        return true;
    }
    if (key != "triJuice" || value.size() != 1 || value[0] < '0' || value[0] > '3') return false;
    settings.tri_juice = value[0] - '0';
    return true;
}

void apply(panel_settings& settings, const std::string& key, const std::string& value) {
    if (const Switch* loose = k17::find_row(kLooseSwitches, &Switch::key, key)) {
        change(settings, loose->bits, value[0] == '1');
    } else if (const Switch* exact = k17::find_row(kExactSwitches, &Switch::key, key)) {
        if (value == "1" || value == "0") change(settings, exact->bits, value == "1");
    } else if (const Number* number = k17::find_row(kNumbers, &Number::key, key)) {
        // atoi, without its undefined behaviour for a number that does not fit.
        const long long parsed = std::strtoll(value.c_str(), nullptr, 10);
        settings.*number->field =
            static_cast<int32_t>(std::clamp<long long>(parsed, INT32_MIN, INT32_MAX));
    } else if (key == "log.sc_dev_shader_name") {
        set_shader_name(settings, value);
    } else if (!apply_choice(settings, key, value) && std::ranges::count(kComplainingKeys, key)) {
        std::printf("  ** Unrecognized value of '%s' for '%s'!\n", value.c_str(), key.c_str());
    }
}

std::string take_word(std::string_view& line) {
    constexpr std::string_view kSeparators = " =\n";
    line.remove_prefix(std::min(line.find_first_not_of(kSeparators), line.size()));
    std::string word(line.substr(0, line.find_first_of(kSeparators)));
    line.remove_prefix(word.size());
    return word;
}

}  // namespace

void panel_apply_lines(panel_settings* settings, std::FILE* file) {
    // A longer line arrives in pieces, each taken as a line.
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, file)) {
        std::string_view line = buffer;
        // The handheld's text mode drops the carriage return; the host's does not.
        if (line.ends_with("\r\n")) line.remove_suffix(2);
        const std::string key = take_word(line);
        const std::string value = take_word(line);
        if (!value.empty()) apply(*settings, key, value);
    }
}

// No exception may leave get_panel_settings: without memory for a line's words, the lines before
// it stay applied and the rest are not.
void panel_parse_file(panel_settings* settings) {
    for (const char* folder : {".", "\\release", "\\windows", ""}) {
        char path[32];
        std::snprintf(path, sizeof path, "%s\\varnel_panel.txt", folder);
        std::FILE* file = DeviceFileOpen(path, "r");
        if (!file) continue;
        try {
            panel_apply_lines(settings, file);
        } catch (const std::bad_alloc&) {
        }
        std::fclose(file);
        return;
    }
}
