// The state of one OpenGL ES 2.0 context, and the prologue with which every entry finds it.
#pragma once

#include <array>

#include "core/bypass.h"
#include "core/share_group.h"
#include "core/values.h"
#include "draw/buffer.h"
#include "draw/vertex_attrib.h"
#include "drawmill.h"
#include "framebuffer/framebuffer.h"
#include "k17/context_selection.h"
#include "k17/es2_api.h"
#include "k17/panel_settings.h"
#include "texture/texture.h"

namespace k17::es2 {

struct es2_program;

// The largest viewport, and the largest texture that can be attached to a framebuffer.
inline constexpr int32_t kMaxRenderSize = 800;

using Color = std::array<float, 4>;

inline Color clamp_color(float red, float green, float blue, float alpha) {
    return {clamp_to_unit(red), clamp_to_unit(green), clamp_to_unit(blue), clamp_to_unit(alpha)};
}

struct Rect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

struct es2_context_node {
    uint32_t device = 0;
    void* display = nullptr;
    es2_context* context = nullptr;
    es2_context_node* next = nullptr;
};

struct StencilState {
    GLenum function = GL_ALWAYS;
    uint8_t value_mask = 0;  // the standard starts with all ones
    uint8_t reference = 0;
    GLenum fail = GL_KEEP;
    GLenum depth_fail = GL_KEEP;
    GLenum pass = GL_KEEP;
    uint8_t write_mask = 0xFF;
};

struct BlendState {
    GLenum source_rgb = GL_ONE;
    GLenum source_alpha = GL_ONE;
    GLenum destination_rgb = GL_ZERO;
    GLenum destination_alpha = GL_ZERO;
    GLenum equation_rgb = GL_FUNC_ADD;
    GLenum equation_alpha = GL_FUNC_ADD;
    Color color = {0, 0, 0, 1};  // the standard starts with alpha 0
};

struct Hints {
    GLenum generate_mipmap = GL_DONT_CARE;
    GLenum texture_compression = GL_DONT_CARE;
    GLenum shader_derivative = GL_DONT_CARE;
};

struct Limits {
    int32_t subpixel_bits = 4;
    int32_t log2_2d_size = 0;
    int32_t log2_cube_map_size = 0;
    int32_t log2_3d_size = 0;
    int32_t viewport_width = kMaxRenderSize;
    int32_t viewport_height = kMaxRenderSize;
    float point_size_range[2] = {};
    float line_width_range[2] = {};
    int32_t vertex_attributes = 0;
    int32_t vertex_constants = 0;
    int32_t vertex_texture_units = 0;
    int32_t varying_vectors = 0;
    int32_t fragment_constants = 0;
    int32_t fragment_texture_units = 0;
    int32_t anisotropy = 16;

    int32_t texture_units() const { return vertex_texture_units + fragment_texture_units; }
};

// What the current render targets offer.
struct FramebufferBits {
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
    int32_t alpha = 0;
    int32_t depth = 0;
    int32_t stencil = 0;
    int32_t samples = 0;
};

// Masks of dw_enable bits.
struct Enables {
    uint32_t flags = DW_ENABLE_DITHER | DW_ENABLE_MULTISAMPLE;
    uint32_t forced_off = 0;  // held off by write-only rendering,
    uint32_t saved = 0;       // which keeps the application's wishes for them here

    bool has(uint32_t bit) const { return flags & bit; }
};

struct ActiveMonitor {
    GLuint name = 0;
    bool active = false;
};

struct es2_context {
    es2_share_group* shared = nullptr;
    es2_context_node* node = nullptr;
    dw_context* backend = nullptr;
    uint32_t backend_id = 0;
    GLenum error = GL_NO_ERROR;
    es2_surface* draw_surface = nullptr;  // null before the first make current, and once freed
    es2_surface* read_surface = nullptr;

    std::array<bool, 4> color_mask = {true, true, true, true};
    bool depth_mask = true;
    Color clear_color = {};
    float clear_depth = 1;
    GLint clear_stencil = 0;
    bool tiling = false;
    bool write_only = false;
    Rect scissor = {0, 0, 640, 480};
    StencilState stencil[2];  // by dw_face
    GLenum depth_function = GL_LESS;
    BlendState blend;
    GLenum logic_operation = GL_COPY;
    GLenum alpha_function = GL_ALWAYS;
    float alpha_reference = 0;
    Color fog_color = {};

    int32_t pack_alignment_log2 = 2;
    int32_t unpack_alignment_log2 = 2;

    Hints hints;
    Limits limits;

    FramebufferBits bits;
    Rect viewport;
    float depth_near = 0;
    float depth_far = 1;
    float line_width = 1;
    float polygon_offset_factor = 0;
    float polygon_offset_units = 0;
    GLenum cull_face = GL_BACK;
    GLenum front_face = GL_CCW;
    float sample_coverage = 1;
    bool sample_coverage_invert = false;
    int32_t active_unit = 0;
    Enables enables;

    VertexState vertices;

    es2_program* program = nullptr;
    es2_buffer* array_buffer = &default_array_buffer;
    es2_buffer* element_buffer = &default_element_buffer;
    OsVector<es2_texture*> textures[kTextureTargetCount];  // by TextureTarget::index, then by unit
    es2_buffer default_array_buffer;
    es2_buffer default_element_buffer;
    OsPtr<es2_texture> default_textures[kTextureTargetCount];
    es2_framebuffer* framebuffer = nullptr;
    es2_framebuffer default_framebuffer;
    es2_renderbuffer* renderbuffer = nullptr;
    es2_renderbuffer default_renderbuffer;

    bool defaults_sent = false;
    bool was_current = false;
    bool counted_by_tools = false;
    bool dying = false;
    dw_orientation orientation = DW_ORIENTATION_WINDOW;  // of the scissor and front face last sent
    uint32_t attachment_changes_seen = 0;  // the share group's count when the targets were sent
    ActiveMonitor monitor;
    egl_client_callbacks callbacks = {};
    panel_settings* settings = nullptr;
    int tls_index = -1;      // the slot in which this context's creator keeps the current context
    uint32_t serial = 0;     // tells it from an earlier context at the same address
    bool withdrawn = false;  // under the list lock: being destroyed, so no thread may select it
    Bypass bypass;           // the shortcuts that this context goes without

    // The INFINITE_FAST_DRIVER control.
    bool infinitely_fast() const { return settings->flags0.has(PanelFlag0::InfiniteFastDriver); }
    bool draws_offscreen() const { return framebuffer != &default_framebuffer; }
};

// Serialises context creation and destruction, compiling and linking. It exists while any context
// does, and is taken before a share group's mutex.
extern os_mutex* es2_global_mutex;

es2_context* create_context(es2_context* share, void* display, uint32_t device, int tls_index,
                            const egl_client_callbacks& callbacks);
void destroy_context(es2_context* ctx);

// Makes the calling thread's entries look for their context in this context's thread-local slot.
void select_context(es2_context& ctx);

void set_context_surfaces(es2_context& ctx, es2_surface* draw, es2_surface* read);
// A context that is no longer current must not keep a surface record that is about to be freed.
void forget_surface(const es2_surface& surface);

// The process's contexts, and which of them each thread made current last. The list lock also
// guards the global mutex's existence and the contexts' surface pointers.
extern ContextSelection<es2_context> es2_contexts;

// The calling thread's context, or null.
inline es2_context* current_context() { return es2_contexts.current(); }

// The usual prologue: null also while the driver is infinitely fast.
inline es2_context* entry_context() {
    es2_context* ctx = current_context();
    return ctx && !ctx->infinitely_fast() ? ctx : nullptr;
}

// Keeps the first error since the last glGetError.
void es2_set_error(GLenum code);

// Records an error in a function whose result says "failed" by being false or null.
template <class Result = bool>
Result fail(GLenum code) {
    es2_set_error(code);
    return Result{};
}

}  // namespace k17::es2
