// The fixed-function state of one ES 1.1 context, and how an entry finds it. Setters store and
// stamp; whatever is derived from the state is computed at the next draw.
#pragma once

#include <optional>

#include "core/bypass.h"
#include "core/es2_binding.h"
#include "core/sent_state.h"
#include "k17/context_selection.h"
#include "k17/es1_api.h"
#include "k17/os_scoped.h"
#include "k17/panel_settings.h"
#include "program/state_key.h"
#include "state/lighting.h"
#include "state/matrix_stacks.h"
#include "texture/unit.h"

namespace k17::es1 {

struct es1_program_cache;
struct es1_program_entry;

inline constexpr int kMaxPointSize = 128;
inline constexpr int kMaxViewportSize = 2048;

struct es1_shader_text {
    char* text = nullptr;
    int32_t capacity = 0;
    int32_t length = 0;
    bool out_of_memory = false;  // a piece is missing
};

enum class PrimitiveClass { Triangles, DrawTexture, Points, Lines };

struct Hints {
    GLenum perspective_correction = GL_DONT_CARE;
    GLenum point_smooth = GL_DONT_CARE;
    GLenum line_smooth = GL_DONT_CARE;
    GLenum fog = GL_DONT_CARE;
    GLenum generate_mipmap = GL_DONT_CARE;
};

struct ClientArray {
    bool enabled = false;
    GLint size = 4;
    GLenum type = GL_FLOAT;
    GLsizei stride = 0;
    const void* pointer = nullptr;  // an offset while there is a buffer
    GLuint buffer = 0;
};

struct ClientArrays {
    ClientArray vertex;
    ClientArray texcoord[kTextureUnits];
    ClientArray color;
    ClientArray normal = {.size = 3};
    ClientArray matrix_index;
    ClientArray weight;
    ClientArray point_size = {.size = 1};
};

struct LineState {
    bool smooth = false;
    float width = 1;

    // Smooth lines grow by a pixel, over which their edges fade.
    float drawn_width() const { return smooth ? width + 1.0f : width; }
};

struct AlphaTestState {
    bool enabled = false;
    GLenum function = GL_ALWAYS;
    float reference = 0;
    bool in_shader = false;  // otherwise es2core holds the state and does the test
};

struct ClipPlane {
    Vec4 eye = {};
    Vec4 given = {};
};

struct Viewport {
    GLint x, y;
    GLsizei width, height;
};

struct CurrentAttributes {
    Vec4 color = kWhite;
    Vec4 texcoord[kTextureUnits] = {{0, 0, 0, 1}, {0, 0, 0, 1}};
    Vec3 normal = {0, 0, 1};
    float fog_coordinate = 0;
};

struct PointState {
    float size = 1;
    float min_size = 0;
    float max_size = kMaxPointSize;
    float fade_threshold = 1;
    Vec3 attenuation = {1, 0, 0};
    bool attenuated = false;
    bool smooth = false;
    bool sprite = false;
};

struct FogState {
    bool enabled = false;
    GLenum source = GL_FRAGMENT_DEPTH;
    GLenum mode = GL_EXP;
    float start = 0;
    float end = 1;
    float density = 1;
    Vec4 color = {};
    bool blend_in_shader = false;  // otherwise the shader only hands es2core the factor
};

// What the choice of program depends on: the key, and what shapes the text from outside it. A saved
// copy, not a stamp: many setters write the key and every draw remakes part of it, so no setter
// could stamp it whole, and comparing it costs less than stamping each write.
struct SelectedFrom {
    es1_state_key key;
    uint32_t light_types;
    bool point_attenuation;
};

// Used by one thread at a time, so it has no lock.
struct es1_context {
    os_lib_handle* es2_module = nullptr;
    void* es2_context = nullptr;
    int es1_tls_from_egl = -1;  // the slot in which this context's creator keeps its current one
    bool initialised = false;
    es1_context* next = nullptr;  // in the list of living contexts, under that list's lock
    uint32_t serial = 0;          // tells it from an earlier context at the same address

    es1_program_cache* cache = nullptr;
    es1_program_entry* current_entry = nullptr;  // whose program es2core has in use
    SelectedFrom selected_from = {};             // the state for which it was chosen
    es1_shader_text shader_text;
    es1_state_key key = {};           // some enables live only here
    TextureStamps tex_dirty;          // when the inputs of the key's texture words changed
    TextureKeyMade texture_key_made;  // and when a draw last made them

    // The descriptors are the caller's, and valid only while it makes the context current.
    const egl_surface_desc* draw_surface = nullptr;
    const egl_surface_desc* read_surface = nullptr;
    PrimitiveClass primitive_class = PrimitiveClass::Triangles;  // of the draw under way

    Hints hints;
    GLuint array_buffer = 0;
    GLuint element_array_buffer = 0;
    ClientArrays arrays;
    LineState lines;
    bool sample_alpha_to_one = false;  // only stored
    AlphaTestState alpha_test;
    ClipPlane clip_plane;
    Viewport viewport = {};
    float depth_near = 0;
    float depth_far = 1;
    GLenum error = GL_NO_ERROR;

    int active_unit = 0;
    int client_unit = 0;
    TextureUnit units[kTextureUnits];
    MatrixStacks matrices;
    MatrixPalette palette;
    LightingState lighting;
    bool rescale_normal = false;
    CurrentAttributes current;
    PointState points;
    FogState fog;
    float alpha_factor = 1;
    ShadowTable shadows;

    bool no_op = false;  // a measuring mode in which most setters and all draws do nothing
    Bypass bypass;       // the shortcuts that a test has turned off

    // What the setters changed, and what es2core holds of this context's arrays and fog colour.
    ChangeClock changes;
    SentAttributes sent_attributes;
    uint64_t fog_color_sent = 0;
    const panel_settings* settings = nullptr;

    TextureUnit& unit() { return units[active_unit]; }
    const TextureUnit& unit() const { return units[active_unit]; }

    void update_varying_color() {
        key.raster_bits.varying_color = arrays.color.enabled || key.transform_bits.lighting;
    }

    void touch(Feed feed) { changes.touch(feed); }

    // Stamps an input of a texture unit's words of the key.
    void stamp_unit(Stamp UnitStamps::*input, int unit) {
        changes.stamp(tex_dirty.units[unit].*input, tex_dirty.latest);
    }
    void stamp_whole_unit(int unit) {
        changes.stamp(tex_dirty.latest);
        tex_dirty.units[unit] = {tex_dirty.latest, tex_dirty.latest, tex_dirty.latest};
    }
    void stamp_alpha_test() { changes.stamp(tex_dirty.alpha_test); }
};

es1_context* es1_alloc_context();
void es1_destroy_context(es1_context* ctx);

// Runs once the es2core context is current. False when es2core lacks an entry that is needed.
bool es1_context_make_current(es1_context& ctx, const egl_surface_desc* draw,
                              const egl_surface_desc* read);

// While a thread has a guest, its entries act on that in place of its current context.
es1_context* exchange_guest(es1_context* ctx);
bool is_guest(const es1_context& ctx);

// The process's contexts, and which of them each thread made current last.
extern ContextSelection<es1_context> es1_contexts;

// Inline, since every entry begins here.
inline es1_context* current_context() { return es1_contexts.current(); }

// For the entries that do nothing in no-op mode.
inline es1_context* entry_context() {
    es1_context* ctx = current_context();
    return ctx && !ctx->no_op ? ctx : nullptr;
}

// Keeps the first error. One that is pending in es2core counts as earlier.
void es1_set_error(GLenum code);

// For validators: `return ok || fail(GL_INVALID_VALUE);`
inline bool fail(GLenum code) {
    es1_set_error(code);
    return false;
}

// As above, for entries that take an array: a null one gives GL_INVALID_VALUE and no context.
inline es1_context* current_context(const void* array) {
    es1_context* ctx = current_context();
    return ctx && (array || fail(GL_INVALID_VALUE)) ? ctx : nullptr;
}

inline es1_context* entry_context(const void* array) {
    es1_context* ctx = entry_context();
    return ctx && (array || fail(GL_INVALID_VALUE)) ? ctx : nullptr;
}

// The index of a numbered constant, such as GL_LIGHT3 counted from GL_LIGHT0.
constexpr std::optional<int> index_in(GLenum value, GLenum first, int count) {
    if (value - first >= static_cast<GLenum>(count)) return std::nullopt;
    return static_cast<int>(value - first);
}

// Carries the fog enable, mode and coordinate source into the key.
void es1_update_fog_state(es1_context& ctx);

}  // namespace k17::es1
