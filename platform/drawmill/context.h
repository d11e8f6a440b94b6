// A back end context: everything that decides what the next draw does.
#pragma once

#include <array>
#include <vector>

#include "buffers.h"
#include "bypass.h"
#include "drawmill.h"
#include "gpu/pipeline.h"
#include "k17/panel_settings.h"
#include "programs.h"
#include "render_state.h"
#include "targets.h"
#include "texture.h"

struct dw_context {
    pvl_device_handle device;
    const panel_settings* settings;
    uint32_t id;
    k17::drawmill::Bypass bypass = k17::drawmill::Bypass::from_environment();

    k17::drawmill::Targets targets;
    k17::gpu::Rect tile = k17::gpu::kEverywhere;  // oriented like the viewport
    k17::drawmill::ClientState state;

    k17::drawmill::PerDrawPool per_draw_buffers;
    k17::drawmill::AttachedStreams streams;
    k17::drawmill::TextureTable textures;
    k17::drawmill::Executable executable;
    std::array<k17::gpu::Constants, DW_STAGE_FRAGMENT + 1> constants{};  // by dw_stage

    k17::gpu::Pipeline pipeline;
    k17::drawmill::Executable blit_programs;  // made at the first blit
    std::vector<float> logged_positions;

    bool is_set(PanelFlag0 flag) const { return settings && settings->flags0.has(flag); }
    // Everything is checked as usual, but nothing reaches the GPU.
    bool skips_drawing() const { return is_set(PanelFlag0::InfiniteFastHardware); }
};
