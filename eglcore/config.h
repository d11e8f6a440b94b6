// The 36 frame-buffer configurations. They are not stored, but computed from their identifiers.
#pragma once

#include <optional>

#include "records.h"

namespace k17::egl {

struct egl_config {
    int bytes_per_pixel() const { return buffer_size / 8; }

    EGLint buffer_size;
    EGLint alpha_size;
    EGLint blue_size;
    EGLint green_size;
    EGLint red_size;
    EGLint caveat = EGL_NONE;
    EGLint id;
    EGLint depth_size;
    EGLint level = 0;
    EGLint native_renderable = EGL_FALSE;
    EGLint native_visual_type = 0;
    EGLint native_visual_id = 0;
    EGLint sample_buffers;
    EGLint samples;
    EGLint stencil_size;
    EGLint surface_type;
    EGLint transparent_type = EGL_NONE;
    EGLint transparent_red = -1;
    EGLint transparent_green = -1;
    EGLint transparent_blue = -1;
    EGLint bind_to_texture_rgb;
    EGLint bind_to_texture_rgba;
    EGLint min_swap_interval = 0;
    EGLint max_swap_interval = 1;
    EGLint luminance_size = 0;
    EGLint color_buffer_type = EGL_RGB_BUFFER;
    EGLint renderable_type = EGL_OPENGL_ES_BIT | EGL_OPENVG_BIT | EGL_OPENGL_ES2_BIT;
    EGLint alpha_mask_size = 8;
    EGLint conformant = renderable_type;
};

inline constexpr EGLint kMaxPbufferExtent = 2048;

// The identifier must be valid, as those of surfaces and contexts are.
egl_config config_with_id(EGLint id);
std::optional<egl_config> find_config(EGLConfig handle);

// Where the channels lie in colour memory, which is not what surface descriptors say.
ChannelPositions stored_positions(const egl_config& config);

}  // namespace k17::egl
