// Decodes the profiler's commands into pending settings.
#include <bit>
#include <new>

#include "instance.h"

namespace k17::trace::es1 {
namespace {

using Logging = YglToolsLoggingSettings;
using Overrides = YglToolsOverrideSettings;

constexpr uint32_t kLargestSizeAsked = 4096;
constexpr uint32_t kLargestSizeApplied = 1024;

constexpr Switch<Logging> kLoggingSwitches[] = {
    {kLogCalls, &Logging::calls},
    {kLogImageData, &Logging::image_data},
    {kLogArrayData, &Logging::array_data},
    {kLogSnapshots, &Logging::snapshots},
    {kLogTextures, &Logging::textures},
    {kLogTextureImages, &Logging::texture_images},
    {kLogBuffers, &Logging::buffers},
    {kLogBufferData, &Logging::buffer_data},
    {kLogRenderbuffers, &Logging::renderbuffers},
    {kLogFramebuffers, &Logging::framebuffers},
};

// The shims alone carry these out.
constexpr Switch<Overrides> kCallSwitches[] = {
    {kSkipRendering, &Overrides::skip_rendering},
    {kSkipDrawArrays, &Overrides::skip_draw_arrays},
    {kSkipDrawElements, &Overrides::skip_draw_elements},
    {kSkipBufferDraws, &Overrides::skip_buffer_draws},
    {kSkipClientDraws, &Overrides::skip_client_draws},
    {kStripColor, &Overrides::strip_color},
    {kStripDepth, &Overrides::strip_depth},
    {kStripStencil, &Overrides::strip_stencil},
    {kSkipDrawTexture, &Overrides::skip_draw_texture},
    {kSkipReadPixels, &Overrides::skip_read_pixels},
    {kSkipFinish, &Overrides::skip_finish},
    {kSkipFlush, &Overrides::skip_flush},
};

// These have to be pushed into the driver.
constexpr Switch<Overrides> kStateSwitches[] = {
    {kLightingOff, &Overrides::lighting_off},
    {kFogOff, &Overrides::fog_off},
    {kCullOff, &Overrides::cull_off},
    {kCullEverything, &Overrides::cull_everything},
    {kOnePixelScissor, &Overrides::one_pixel_scissor},
    {kAlphaTestOff, &Overrides::alpha_test_off},
    {kAlphaReject, &Overrides::alpha_reject},
    {kBlendOff, &Overrides::blend_off},
    {kStencilOff, &Overrides::stencil_off},
    {kStencilReject, &Overrides::stencil_reject},
    {kDepthOff, &Overrides::depth_off},
    {kDepthReject, &Overrides::depth_reject},
    {kColorWritesOff, &Overrides::color_writes_off},
};

// The length of the payload; 0 for a command that we do not know.
uint32_t payload_words(uint32_t id) {
    const auto is_among = [id](const auto& switches) {
        return std::ranges::any_of(switches, [id](const auto& row) { return row.command == id; });
    };
    if (id == kTextureSize || id == kTextureFilter || id == kSelectCounter) return 3;
    if (id == kTextureOff) return 2;
    return id == kConnect || id == kSkipNothing || is_among(kLoggingSwitches) ||
           is_among(kCallSwitches) || is_among(kStateSwitches);
}

bool set_texture_off(Overrides& pending, bool on, uint32_t unit) {
    if (unit >= kTextureUnits) return false;
    pending.texture_off[unit] = on;
    return true;
}

bool set_size(Overrides& pending, bool on, uint32_t width, uint32_t height) {
    for (const uint32_t side : {width, height})
        if (side > kLargestSizeAsked || std::popcount(side) > 1) return false;
    pending.size = {on, static_cast<GLint>(std::min(width, kLargestSizeApplied)),
                    static_cast<GLint>(std::min(height, kLargestSizeApplied))};
    return true;
}

bool set_filter(Overrides& pending, bool on, GLint minification, GLint magnification) {
    const auto is_plain = [](GLint filter) { return filter == GL_NEAREST || filter == GL_LINEAR; };
    const bool mipmaps =
        minification >= GL_NEAREST_MIPMAP_NEAREST && minification <= GL_LINEAR_MIPMAP_LINEAR;
    if (!(is_plain(minification) || mipmaps) || !is_plain(magnification)) return false;
    pending.filter = {on, minification, magnification};
    return true;
}

bool force_state(Overrides& pending, const Command& command) {
    const bool on = command.word(0) != 0;
    switch (command.id) {
    case kTextureOff:
        return set_texture_off(pending, on, command.word(1));
    case kTextureSize:
        return set_size(pending, on, command.word(1), command.word(2));
    case kTextureFilter:
        return set_filter(pending, on, command.word(1), command.word(2));
    default:
        return set_switch(kStateSwitches, command, pending);
    }
}

// False when there is no memory for the request.
bool select_counter(Counters& counters, const YglToolsCounterNode& node, bool on) {
    try {
        if (on)
            counters.requested.push_back(node);
        else
            std::erase(counters.requested, node);
    } catch (const std::bad_alloc&) {
        return false;
    }
    counters.selection_pending = true;
    return true;
}

// False rejects the command, and with it the rest of its message. An unknown one is accepted.
bool carry_out(YglToolsInstance& tools, const Command& command) {
    const uint32_t words = payload_words(command.id);
    if (words == 0) return true;
    if (command.payload_bytes != words * sizeof(uint32_t)) return false;

    if (command.id == kConnect) {
        tools.connected_pending = command.word(0) != 0;
    } else if (command.id == kSelectCounter) {
        return select_counter(tools.counters, {command.word(0), command.word(1)},
                              command.word(2) != 0);
    } else if (set_switch(kLoggingSwitches, command, tools.pending_logging)) {
        tools.logging_pending = true;
    } else if (command.id == kSkipNothing ||
               set_switch(kCallSwitches, command, tools.pending_overrides)) {
        tools.overrides_pending = true;
    } else if (force_state(tools.pending_overrides, command)) {
        tools.pending_overrides.dirty = tools.overrides_pending = true;
    } else {
        return false;
    }
    return true;
}

}  // namespace
}  // namespace k17::trace::es1

void yglToolsYXDecodeStream(const void* message, uint32_t length) {
    k17::trace::es1::instance_slot.decode(message, length, k17::trace::es1::carry_out);
}
