// What the profiler may ask for. The initial values of both records are those of a reset.
#pragma once

#include "driver.h"

namespace k17::trace::es1 {

// A value of 0 leaves that half alone.
struct SizeOverride {
    bool on;
    GLint width;
    GLint height;
};

struct FilterOverride {
    bool operator==(const FilterOverride&) const = default;

    bool on;
    GLint minification;
    GLint magnification;
};

struct YglToolsOverrideSettings {
    // Live: the next rendering call has to push the state. Pending: some command has forced state
    // since the last reset.
    Live<bool> dirty;

    Live<bool> skip_rendering;
    Live<bool> skip_draw_arrays;
    Live<bool> skip_draw_elements;
    Live<bool> skip_buffer_draws;
    Live<bool> skip_client_draws;
    Live<bool> strip_color;
    Live<bool> strip_depth;
    Live<bool> strip_stencil;
    Live<bool> skip_draw_texture;
    Live<bool> skip_read_pixels;
    Live<bool> skip_finish;
    Live<bool> skip_flush;

    Live<bool> texture_off[kTextureUnits];
    SizeOverride size{};  // shims read neither of these two
    FilterOverride filter{};

    Live<bool> lighting_off;
    Live<bool> fog_off;
    Live<bool> cull_off;
    Live<bool> cull_everything;
    Live<bool> one_pixel_scissor;
    Live<bool> alpha_test_off;
    Live<bool> alpha_reject;
    Live<bool> blend_off;
    Live<bool> stencil_off;
    Live<bool> stencil_reject;
    Live<bool> depth_off;
    Live<bool> depth_reject;
    Live<bool> color_writes_off;
};

struct YglToolsLoggingSettings {
    Live<bool> calls;
    Live<bool> snapshots;   // before rendering, upload and read-back calls
    Live<bool> image_data;  // in texture upload records
    Live<bool> array_data;  // before draws, and in buffer upload records
    Live<bool> textures;
    Live<bool> texture_images;
    Live<bool> buffers;
    Live<bool> buffer_data;
    Live<bool> renderbuffers;
    Live<bool> framebuffers;
};

using OverrideSwitch = Live<bool> YglToolsOverrideSettings::*;
using LoggingSwitch = Live<bool> YglToolsLoggingSettings::*;

}  // namespace k17::trace::es1
