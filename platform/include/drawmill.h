// drawmill: the render back end of the OpenGL ES 2.0 and Direct3D Mobile drivers.
//
// Calls that can fail return 0 or a negative dw_result; allocations return null. Setters ignore a
// code outside its range. Work is complete when the call that submits it returns. One thread uses a
// context at a time; textures, buffers, surfaces and programs may serve any context of the process,
// and may be freed while a context still has them loaded, attached or targeted.
#pragma once

#include <cstdint>

#include "k17/client_api.h"
#include "k17/export.h"
#include "k17/pvl.h"

struct glsl_linker_data;
struct panel_settings;

struct dw_context;
struct dw_fence;
struct dw_gpuprogram;
struct dw_perfcounter;
struct dw_vbo;

enum dw_result : int32_t {
    DW_OK = 0,
    DW_ERROR_INVALID = -1,
    DW_ERROR_OUT_OF_MEMORY = -2,
};

// ---- Limits and helpers ----

enum dw_range : int32_t { DW_RANGE_POINT_SIZE = 1, DW_RANGE_LINE_WIDTH = 2 };

enum dw_shader_kind : int32_t {
    DW_SHADER_BINNING = 0,        // sorts primitives into tiles; this GPU has no tiles to sort into
    DW_SHADER_BINNED_VERTEX = 1,  // the vertex program of a tiled pass, likewise never run
    DW_SHADER_VERTEX = 4,
    DW_SHADER_FRAGMENT = 5,
};

K17_API int32_t dw_texture_2dmaxsize();
K17_API int32_t dw_texture_cubemapmaxsize();
K17_API int32_t dw_texture_3dmaxsize();
// Writes the smallest and the largest value of a dw_range.
K17_API void dw_state_queryrange(int32_t which, float range[2]);
// `inputs` are attributes for DW_SHADER_VERTEX and varying vectors for DW_SHADER_FRAGMENT.
K17_API void dw_gpushader_supportedvalues(int32_t kind, int32_t* inputs,
                                          int32_t* constant_registers, int32_t* texture_units);
K17_API int32_t dw_mathfn_log2(uint32_t value);      // rounded down; 0 for 0
K17_API uint32_t dw_mathfn_pow2dim(uint32_t value);  // rounded up to a power of two; 1 for 0
K17_API uint32_t dw_modulo3(uint32_t value);
K17_API uint16_t dw_float_to_half_float(float value);
K17_API float dw_half_float_to_float(uint16_t value);

// ---- Surfaces ----

// Channels are named from the most significant bit in 16-bit formats, and in byte order otherwise.
enum dw_surface_format : int32_t {
    DW_SURFACE_NONE = 0,
    DW_SURFACE_RGB565 = 1,
    DW_SURFACE_RGBA4444 = 2,
    DW_SURFACE_ARGB4444 = 3,
    DW_SURFACE_RGBA5551 = 4,
    DW_SURFACE_ARGB1555 = 5,
    DW_SURFACE_RGBX8888 = 6,
    DW_SURFACE_RGBA8888 = 7,
    DW_SURFACE_BGRA8888 = 8,
    DW_SURFACE_RGBA16F = 9,  // the two half-float formats can be read but not drawn into
    DW_SURFACE_RGB16F = 10,
    DW_SURFACE_DEPTH16 = 11,
    DW_SURFACE_DEPTH24 = 12,  // in the upper bits of 32
    DW_SURFACE_DEPTH24_STENCIL8 = 13,
};

// A render target: either one that drawmill made, or a record that the caller keeps for memory of
// its own. Such a record is copied by the call that takes it; its flags must stay below bit 8.
using dw_surface = es2_surface_buffer;

enum dw_read_caller : int32_t {
    DW_READ_PIXELS = 0,
    DW_READ_COPY_IMAGE = 3,
    DW_READ_COPY_SUBIMAGE = 4,
};

enum dw_swap_mode : uint32_t {
    DW_SWAP_IDLE = 1,
    DW_SWAP_NO_IDLE = 2,
    DW_SWAP_FLIP = 4,      // hand the finished buffer to its claim_buffer function
    DW_SWAP_PRESERVE = 8,  // added to any of them: the next buffer starts as a copy
};

struct dw_texture;

// The pitch is the width rounded up to 32 pixels. `depth` must be 1.
K17_API dw_surface* dw_surface_alloc(dw_context* context, int32_t format, int32_t width,
                                     int32_t height, int32_t depth);
// A surface over the caller's memory. `pitch` is in bytes; 0 means rows of a multiple of 32 pixels.
K17_API dw_surface* dw_surface_map_image(int32_t format, int32_t width, int32_t height,
                                         int32_t depth, const pvl_memdesc* memory,
                                         int32_t pitch = 0);
// Surfaces over a texture level. Their width, height and depth are those of the texture's base
// level at the time; their pixels are always the level's current ones. A level or slice that does
// not exist gives a surface without pixels, not null.
K17_API dw_surface* dw_surface_map_texture2d(dw_context* context, dw_texture* texture,
                                             int32_t level);
K17_API dw_surface* dw_surface_map_cubeface(dw_context* context, dw_texture* texture, int32_t face,
                                            int32_t level);
K17_API dw_surface* dw_surface_map_texture3d(dw_context* context, dw_texture* texture,
                                             int32_t level, int32_t z_offset);
K17_API void dw_surface_free(dw_context* context, dw_surface* surface);  // accepts null

// Copies a rectangle out, row `y` first; with `window` set, rows count from the end of the memory.
// Without `raw` pixels arrive as RGBA bytes (depth as grey). With it they arrive as stored, except
// that DW_READ_PIXELS drops the padding of RGBX8888 and DEPTH24 (3 bytes) and RGB16F (6 bytes).
// Destination rows hold `row_length` pixels (0: `width`), padded to 2^alignment_log2 bytes.
// Destination pixels that lie outside the surface are left alone.
K17_API int32_t dw_surface_read(dw_context* context, int32_t caller, const dw_surface* surface,
                                void* destination, int32_t raw, int32_t x, int32_t y, int32_t width,
                                int32_t height, int32_t alignment_log2, int32_t window,
                                int32_t row_length = 0);
// Completes the frame in `finished`. A context that was drawing into it goes on in `next`.
K17_API int32_t dw_surface_swap(dw_context* context, uint32_t mode, dw_surface* finished,
                                dw_surface* next);
// Returns the address of the pixels, or null when there are none.
K17_API void* dw_surface_lock(dw_context* context, dw_surface* surface, uint32_t flags);
K17_API void dw_surface_unlock(dw_context* context, dw_surface* surface);
K17_API void dw_surface_setnativewindow(dw_context* context, dw_surface* surface, uintptr_t window);
// Stretches one rectangle into another, whatever the render state. The source rectangle must lie
// within its surface; the destination is clipped.
K17_API int32_t dw_blt3d(dw_context* context, dw_surface* destination, int32_t x, int32_t y,
                         int32_t width, int32_t height, const dw_surface* source, int32_t source_x,
                         int32_t source_y, int32_t source_width, int32_t source_height,
                         int32_t linear);

// ---- Contexts ----

enum dw_resolve_reason : int32_t {
    DW_RESOLVE_TARGET_CHANGE = 7,
    DW_RESOLVE_FLUSH = 13,
    DW_RESOLVE_FINISH = 14,
};

enum dw_tile_result : int32_t {
    DW_TILE_OK = 0,
    DW_TILE_INVALID_VALUE = 1,
    DW_TILE_INVALID_OPERATION = 2,
    DW_TILE_OUT_OF_MEMORY = 3,
};

// `settings` is read anew at every draw. `owner` is the caller's own and may be null.
K17_API dw_context* dw_context_create(uint32_t device, const panel_settings* settings, uint32_t* id,
                                      void* owner = nullptr);
K17_API void dw_context_destroy(dw_context* context);
// Any target may be null or without memory. `multisample` counts when it has memory and several
// samples: drawing then goes there, and `color` receives the resolved picture.
K17_API int32_t dw_context_setrendertargets(dw_context* context, const dw_surface* color,
                                            const dw_surface* depth, const dw_surface* multisample);
// The caller frees the memory with pvl_memory_free. `row_bytes` is a hint and may be 0.
K17_API int32_t dw_allocate_graphics_memory(dw_context* context, uint32_t size, pvl_memdesc* memory,
                                            uint32_t row_bytes = 0);
// Brings the colour target's memory up to date.
K17_API int32_t dw_resolve(dw_context* context, int32_t reason);
// Confines drawing and clearing to a rectangle until dw_context_endtiling. Returns a
// dw_tile_result.
K17_API int32_t dw_context_activatetile(dw_context* context, int32_t x, int32_t y, int32_t width,
                                        int32_t height, int32_t preserve_color,
                                        int32_t preserve_depth_stencil);
K17_API void dw_context_endtiling(dw_context* context, int32_t preserve_color,
                                  int32_t preserve_depth_stencil, uint32_t preserve_mask);

// ---- Render state ----

// A new context has DITHER, VIEWPORT_TRANSFORM, CLIP and MULTISAMPLE on.
enum dw_enable : uint32_t {
    DW_ENABLE_BLEND = 0x1,
    DW_ENABLE_CULL_FACE = 0x2,
    DW_ENABLE_DEPTH_TEST = 0x4,
    DW_ENABLE_DITHER = 0x8,  // colours are rounded to the nearest either way
    DW_ENABLE_POLYGON_OFFSET = 0x10,
    DW_ENABLE_SAMPLE_COVERAGE = 0x20,
    DW_ENABLE_ALPHA_TO_COVERAGE = 0x40,
    DW_ENABLE_SCISSOR_TEST = 0x80,
    DW_ENABLE_STENCIL_TEST = 0x100,
    DW_ENABLE_POLYGON_MODE = 0x200,
    DW_ENABLE_FOG = 0x400,         // no effect: a program that writes a fog factor is fogged
    DW_ENABLE_VERTEX_FOG = 0x800,  // no effect either
    DW_ENABLE_VIEWPORT_TRANSFORM = 0x1000,  // off: positions are window x, y, z and 1 / w
    DW_ENABLE_CLIP = 0x2000,
    DW_ENABLE_ALPHA_TEST = 0x4000,
    DW_ENABLE_LAST_PIXEL = 0x8000,
    DW_ENABLE_MULTISAMPLE = 0x10000,
    DW_ENABLE_LOGIC_OP = 0x20000,
    DW_ENABLE_GLOBAL_COUNTERS = 0x40000,  // no effect: the counters always run
};

enum dw_compare : int32_t {
    DW_COMPARE_NEVER,
    DW_COMPARE_LESS,
    DW_COMPARE_EQUAL,
    DW_COMPARE_LEQUAL,
    DW_COMPARE_GREATER,
    DW_COMPARE_NOTEQUAL,
    DW_COMPARE_GEQUAL,
    DW_COMPARE_ALWAYS,
};

enum dw_blend_operation : int32_t {
    DW_BLEND_ADD,
    DW_BLEND_SUBTRACT,
    DW_BLEND_MIN,
    DW_BLEND_MAX,
    DW_BLEND_REVERSE_SUBTRACT,
};

enum dw_blend_factor : int32_t {
    DW_FACTOR_ZERO = 0,
    DW_FACTOR_ONE = 1,
    DW_FACTOR_SRC_COLOR = 4,
    DW_FACTOR_ONE_MINUS_SRC_COLOR = 5,
    DW_FACTOR_SRC_ALPHA = 6,
    DW_FACTOR_ONE_MINUS_SRC_ALPHA = 7,
    DW_FACTOR_DST_COLOR = 8,
    DW_FACTOR_ONE_MINUS_DST_COLOR = 9,
    DW_FACTOR_DST_ALPHA = 10,
    DW_FACTOR_ONE_MINUS_DST_ALPHA = 11,
    DW_FACTOR_CONSTANT_COLOR = 12,
    DW_FACTOR_ONE_MINUS_CONSTANT_COLOR = 13,
    DW_FACTOR_CONSTANT_ALPHA = 14,
    DW_FACTOR_ONE_MINUS_CONSTANT_ALPHA = 15,
    DW_FACTOR_SRC_ALPHA_SATURATE = 16,
};

enum dw_stencil_operation : int32_t {
    DW_STENCIL_KEEP,
    DW_STENCIL_ZERO,
    DW_STENCIL_REPLACE,
    DW_STENCIL_INCR,
    DW_STENCIL_DECR,
    DW_STENCIL_INVERT,
    DW_STENCIL_INCR_WRAP,
    DW_STENCIL_DECR_WRAP,
};

// Truth tables over source bits 1100 and destination bits 1010.
enum dw_logic_operation : int32_t {
    DW_ROP_CLEAR,
    DW_ROP_NOR,
    DW_ROP_AND_INVERTED,
    DW_ROP_COPY_INVERTED,
    DW_ROP_AND_REVERSE,
    DW_ROP_INVERT,
    DW_ROP_XOR,
    DW_ROP_NAND,
    DW_ROP_AND,
    DW_ROP_EQUIV,
    DW_ROP_NOOP,
    DW_ROP_OR_INVERTED,
    DW_ROP_COPY,
    DW_ROP_OR_REVERSE,
    DW_ROP_OR,
    DW_ROP_SET,
};

enum dw_face : int32_t { DW_FACE_BACK, DW_FACE_FRONT };
enum dw_cull : int32_t { DW_CULL_FRONT, DW_CULL_BACK, DW_CULL_FRONT_AND_BACK };
// As seen with the first row of the target's memory at the top.
enum dw_winding : int32_t { DW_WINDING_CCW, DW_WINDING_CW };
// WINDOW: y counts from the last row of the target's memory. OFFSCREEN: from the first.
enum dw_orientation : int32_t { DW_ORIENTATION_WINDOW, DW_ORIENTATION_OFFSCREEN };
enum dw_fill : int32_t { DW_FILL_POINT, DW_FILL_LINE, DW_FILL_SOLID };
enum dw_pixel_center_mode : int32_t { DW_CENTER_INTEGER, DW_CENTER_HALF };
// How vertices snap to the sub-pixel grid.
enum dw_rounding : int32_t { DW_ROUND_TRUNCATE, DW_ROUND_NEAREST, DW_ROUND_EVEN };
enum dw_provoking : int32_t { DW_PROVOKE_FIRST, DW_PROVOKE_LAST };

// OPENGL clips z to -w..w. DIRECT3D clips it to 0..w and brings that interface's other conventions:
// viewport and scissor count from the first row whatever their orientation, clip-space y points
// towards that row, a short mipmap chain is usable, and a polygon offset unit is 64 depth steps.
enum dw_clip_convention : int32_t { DW_CLIP_OPENGL, DW_CLIP_DIRECT3D };

K17_API void dw_state_enables(dw_context* context, uint32_t bits, int32_t on);
K17_API void dw_viewport(dw_context* context, int32_t orientation, int32_t x, int32_t y,
                         int32_t width, int32_t height);
K17_API void dw_scissor(dw_context* context, int32_t orientation, int32_t x, int32_t y,
                        int32_t width, int32_t height);
K17_API void dw_depth_range(dw_context* context, float near_z, float far_z);
K17_API void dw_depth_range_normalized(dw_context* context, float min_z, float max_z);
K17_API void dw_clip_mode(dw_context* context, int32_t convention);
K17_API void dw_pixel_center(dw_context* context, int32_t mode);
K17_API void dw_round_mode(dw_context* context, int32_t rounding);
K17_API void dw_provoking_mode(dw_context* context, int32_t provoking);
K17_API void dw_cull_face(dw_context* context, int32_t cull);
K17_API void dw_front_face(dw_context* context, int32_t winding);
K17_API void dw_polygon_mode(dw_context* context, int32_t face, int32_t fill);
K17_API void dw_polygon_offset(dw_context* context, float factor, float units);
K17_API void dw_line_width(dw_context* context, float width);
K17_API void dw_point_size(dw_context* context, float size);  // unless the program writes one
// Bit i set: interpolator i is smooth. Clear: it takes the provoking vertex's value.
K17_API void dw_shade_mode_mask(dw_context* context, uint32_t mask);
// Four bits for each of interpolators 8 * half to 8 * half + 7: components that take the short way
// round a cylinder of circumference 1.
K17_API void dw_wrap_mode_mask(dw_context* context, int32_t half, uint32_t mask);
K17_API void dw_fog_color(dw_context* context, uint8_t red, uint8_t green, uint8_t blue);
K17_API void dw_alpha_func(dw_context* context, int32_t compare);
K17_API void dw_alpha_ref(dw_context* context, uint32_t reference);  // 0 to 255
K17_API void dw_alpha_ref_float(dw_context* context, float reference);
K17_API void dw_sample_coverage(dw_context* context, float value, int32_t invert);
K17_API void dw_depth_func(dw_context* context, int32_t compare);
K17_API void dw_depth_mask(dw_context* context, int32_t on);
K17_API void dw_stencil_func(dw_context* context, int32_t face, int32_t compare, uint32_t reference,
                             uint32_t mask);
K17_API void dw_stencil_op(dw_context* context, int32_t face, int32_t fail, int32_t depth_fail,
                           int32_t pass);
K17_API void dw_stencil_mask(dw_context* context, int32_t face, uint32_t mask);
K17_API void dw_blend_color(dw_context* context, uint8_t red, uint8_t green, uint8_t blue,
                            uint8_t alpha);
K17_API void dw_blend_equation(dw_context* context, int32_t rgb, int32_t alpha);
K17_API void dw_blend_func(dw_context* context, int32_t source_rgb, int32_t destination_rgb,
                           int32_t source_alpha, int32_t destination_alpha);
K17_API void dw_rop(dw_context* context, int32_t operation);
K17_API void dw_color_mask(dw_context* context, int32_t red, int32_t green, int32_t blue,
                           int32_t alpha);
K17_API void dw_clear_color(dw_context* context, const float rgba[4]);
K17_API void dw_clear_depth(dw_context* context, float depth);
K17_API void dw_clear_stencil(dw_context* context, int32_t stencil);

// ---- Vertex and index buffers ----

enum dw_vbo_kind : int32_t {
    DW_VBO_PERSISTENT = 1,
    DW_VBO_PER_DRAW = 2,  // belongs to the context once it is attached or drawn from
};

enum dw_vertex_type : int32_t {
    DW_VERTEX_BYTE,
    DW_VERTEX_UNSIGNED_BYTE,
    DW_VERTEX_SHORT,
    DW_VERTEX_UNSIGNED_SHORT,
    DW_VERTEX_FLOAT,
    DW_VERTEX_FIXED,
    DW_VERTEX_HALF_FLOAT,
    DW_VERTEX_UNSIGNED_10_10_10_2,
    DW_VERTEX_SIGNED_10_10_10_2,
};

// Two bits for each of x, y, z and w: the stored component that it reads.
inline constexpr uint32_t DW_SWIZZLE_XYZW = 0xE4;
inline constexpr uint32_t DW_SWIZZLE_ZYXW = 0xC6;

// One vertex stream. A caller may derive its own record from this one.
struct dw_vertex_attrib {
    int32_t type;  // dw_vertex_type
    int32_t component_size;
    int32_t components;
    int32_t stride;  // in bytes
    int32_t normalized;
    uint32_t swizzle;
    const void* data;  // vertex 0, for dw_vbo_cache_vertex_attrib
    uintptr_t offset;  // of vertex 0 within a persistent buffer
    dw_vbo* vbo;
};

K17_API dw_vbo* dw_vbo_alloc(dw_context* context, int32_t kind, uint32_t size);
K17_API void dw_vbo_free(dw_context* context, dw_vbo* vbo);  // accepts null
// Copies the buffer's whole size from `source`.
K17_API int32_t dw_vbo_cache_buffer(dw_context* context, dw_vbo* vbo, const void* source);
// Makes vertices first .. first + count - 1 of attrib->data the contents of a per-draw buffer. The
// buffer's own stride then counts, instead of the record's stride and offset.
K17_API int32_t dw_vbo_cache_vertex_attrib(dw_context* context, dw_vbo* vbo, uint32_t first,
                                           uint32_t count, const dw_vertex_attrib* attrib);
K17_API int32_t dw_vbo_cache_valid(const dw_vbo* vbo);    // it has been filled
K17_API int32_t dw_vbo_cache_current(const dw_vbo* vbo);  // and not invalidated since
K17_API void dw_vbo_cache_invalidate(dw_vbo* vbo, uint32_t offset, uint32_t size);
K17_API void dw_vbo_setelements_stride(dw_vbo* vbo, uint32_t stride);
// Copies up to `size` bytes back, for what dw_process_vertices wrote.
K17_API void dw_vbo_sync_client_buffer(const dw_vbo* vbo, void* destination, uint32_t size);
// Replaces all streams: record k feeds vertex input inputs[k], or none where that is negative. The
// records are copied; the buffers' contents are read at each draw.
K17_API int32_t dw_primitive_attachvbos(dw_context* context, int32_t count,
                                        const dw_vertex_attrib* const* records,
                                        const int32_t* inputs);

// ---- Draws ----

enum dw_primitive : int32_t {
    DW_POINTS,
    DW_LINES,
    DW_LINE_LOOP,
    DW_LINE_STRIP,
    DW_TRIANGLES,
    DW_TRIANGLE_STRIP,
    DW_TRIANGLE_FAN,
};

enum dw_index_type : int32_t { DW_INDEX_16, DW_INDEX_32, DW_INDEX_8 };

enum dw_clear_bit : uint32_t { DW_CLEAR_COLOR = 1, DW_CLEAR_DEPTH = 2, DW_CLEAR_STENCIL = 4 };

struct dw_index_source {
    const void* pointer;  // read when there is no filled buffer
    dw_vbo* vbo;
};

K17_API int32_t dw_primitive_drawarrays(dw_context* context, int32_t primitive, uint32_t first,
                                        uint32_t count);
// `first` counts indices. A range beyond the buffer is refused.
K17_API int32_t dw_primitive_drawelements(dw_context* context, int32_t primitive, int32_t type,
                                          const dw_index_source* indices, uint32_t first,
                                          uint32_t count);
// Obeys the scissor test and the write masks.
K17_API int32_t dw_primitive_clear(dw_context* context, uint32_t mask);
// While the settings' log.primitives switch is on: the clip coordinates of the last draw, four
// floats for each of *count vertices, valid until the next draw. Otherwise null.
K17_API const float* dw_primitive_query_xform_buffer(dw_context* context, uint32_t* count);
// Runs the vertex program alone; its memory export n goes where destination[n] says. Colours in
// bytes are packed; every other element is stored as floats, even where its type says fixed point.
K17_API int32_t dw_process_vertices(dw_context* context, uint32_t source_first,
                                    uint32_t destination_first, uint32_t count,
                                    const dw_vertex_attrib* const* destination,
                                    int32_t destination_count);

// ---- GPU programs ----

enum dw_stage : int32_t { DW_STAGE_VERTEX, DW_STAGE_FRAGMENT };

enum dw_binary_result : int32_t {
    DW_BINARY_OK = 0,
    DW_BINARY_OUT_OF_MEMORY = 1,
    DW_BINARY_REJECTED = -1,
};

enum dw_link_type : uint32_t { DW_LINK_FLOAT, DW_LINK_INTEGER, DW_LINK_BOOLEAN };
enum dw_link_subtype : uint32_t { DW_LINK_LITERAL, DW_LINK_POSITION_BIAS, DW_LINK_EXPORT_ADDRESS };

// A constant that the compiler placed, and that is loaded along with the microcode.
struct dw_link_record {
    uint32_t type;            // dw_link_type
    uint32_t register_count;  // 1
    uint32_t subtype;         // dw_link_subtype
    uint32_t id;              // the register
    uint32_t value[4];        // float bits; loop count, start and step; or a boolean in value[0]
};

struct dw_vertex_slot {
    uint32_t reserved0[2];
    uint32_t fetch_constant;
    uint32_t input;
    uint32_t reserved1;
};

struct dw_export_record {
    int32_t words[7];
};

// What the compiler found out about a set of microcode programs. Of the three vertex programs only
// the plain one runs here, and only its link records and the pixel program's are needed; they are
// copied. Arrays of two are indexed by DW_SHADER_BINNING and DW_SHADER_BINNED_VERTEX.
struct dw_linker_data {
    const dw_vertex_slot* slots;
    uint32_t slot_count;
    uint32_t reserved0[6];
    const dw_link_record* vertex_records;
    uint32_t vertex_record_count;
    const dw_link_record* binning_records[2];
    uint32_t binning_record_counts[2];
    const dw_link_record* pixel_records;
    uint32_t pixel_record_count;
    uint32_t vertex_results[5];
    uint32_t binning_results[2][5];
    uint32_t pixel_results[7];
    uint32_t reserved1[12];
    const dw_export_record* vertex_exports;
    uint32_t vertex_export_word;
    const dw_export_record* binning_exports[2];
    uint32_t binning_export_words[2];
    uint32_t reserved2[13];
};

static_assert(sizeof(dw_link_record) == 32 && sizeof(dw_vertex_slot) == 20);
static_assert(sizeof(void*) != 4 ||
              (sizeof(dw_linker_data) == 276 && sizeof(dw_vertex_attrib) == 36));

K17_API dw_gpuprogram* dw_gpuprogram_alloc(dw_context* context);
K17_API void dw_gpuprogram_free(dw_context* context, dw_gpuprogram* program);  // accepts null
// Takes the code of a GLSL link; `linked` may be freed afterwards.
K17_API int32_t dw_gpuprogram_setshaderbinary_and_linkerdata(dw_context* context,
                                                             dw_gpuprogram* program,
                                                             const glsl_linker_data* linked);
// Copies `count` microcode images, each of a dw_shader_kind and a length in 32-bit words.
K17_API int32_t dw_gpuprogram_setshaderbinary(dw_context* context, dw_gpuprogram* program,
                                              int32_t count, const int32_t* kinds,
                                              const uint32_t* const* microcode,
                                              const uint32_t* lengths);
K17_API int32_t dw_gpuprogram_setlinkerdata(dw_context* context, dw_gpuprogram* program,
                                            const dw_linker_data* linker_data);
// Makes the program, as it is now, the one that draws. Constants and samplers stay as they are.
K17_API int32_t dw_gpuprogram_loadexecutable(dw_context* context, dw_gpuprogram* program,
                                             int32_t force);
// Writes `components` floats of each of `count` elements from float index `first` on. Elements are
// four floats apart, in the registers and in `values` alike. `bank` must be 0.
K17_API int32_t dw_gpuprogram_loadconstants(dw_context* context, int32_t bank, int32_t stage,
                                            int32_t first, int32_t components, int32_t count,
                                            const float* values);
// Other slots keep their textures. Images and sampling state are read anew at every draw.
K17_API int32_t dw_gpuprogram_loadsamplers(dw_context* context, int32_t count, const int32_t* slots,
                                           dw_texture* const* textures);

// `locations` has an entry for each of linked->attributes. Free the image with
// dw_gpuprogram_binary_free.
K17_API int32_t dw_gpuprogram_binary_build(const glsl_linker_data* linked, const int32_t* locations,
                                           const char* vertex_source, const char* fragment_source,
                                           int32_t* size, void** image);
// Returns a dw_binary_result. On success the caller frees *linked with __free_linker_data and the
// sources with os_free, and `locations` is filled, with -1 after the last attribute. On failure all
// three are null and `locations` is unchanged.
K17_API int32_t dw_gpuprogram_binary_load(int32_t size, const void* image,
                                          glsl_linker_data** linked, int32_t max_locations,
                                          int32_t* locations, char** vertex_source,
                                          char** fragment_source);
K17_API void dw_gpuprogram_binary_free(void* image);  // accepts null

// ---- Textures ----

enum dw_texture_kind : int32_t {
    DW_TEXTURE_2D = 1,
    DW_TEXTURE_3D = 2,
    DW_TEXTURE_CUBE = 3,
    DW_TEXTURE_YUV = 4,
};

enum dw_texture_flag : uint32_t {
    DW_TEXTURE_MAY_COMPRESS = 2,  // a permission that this GPU does not use
    DW_TEXTURE_VALID = 4,         // it holds an image
};

// Named like dw_surface_format.
enum dw_texel_format : int32_t {
    DW_TEXEL_L8 = 0,
    DW_TEXEL_A8 = 1,
    DW_TEXEL_LA8 = 2,
    DW_TEXEL_RGB565 = 3,
    DW_TEXEL_RGBA4444 = 4,
    DW_TEXEL_ARGB4444 = 5,
    DW_TEXEL_RGBA5551 = 6,
    DW_TEXEL_ARGB1555 = 7,
    DW_TEXEL_RGBX8888 = 8,
    DW_TEXEL_RGBA8888 = 9,
    DW_TEXEL_BGRA8888 = 10,
    DW_TEXEL_L16F = 11,
    DW_TEXEL_A16F = 12,
    DW_TEXEL_LA16F = 13,
    DW_TEXEL_RGB16F = 14,
    DW_TEXEL_RGBX16F = 15,
    DW_TEXEL_RGBA16F = 16,
    DW_TEXEL_L32F = 17,
    DW_TEXEL_A32F = 18,
    DW_TEXEL_LA32F = 19,
    DW_TEXEL_RGB32F = 20,
    DW_TEXEL_RGBX32F = 21,
    DW_TEXEL_RGBA32F = 22,
    DW_TEXEL_KTC_RGB = 23,
    DW_TEXEL_KTC_EXPLICIT_ALPHA = 24,
    DW_TEXEL_KTC_INTERPOLATED_ALPHA = 25,
    DW_TEXEL_NRX_ONE_CHANNEL = 26,
    DW_TEXEL_NRX_TWO_CHANNELS = 27,
    DW_TEXEL_ETC1 = 28,
    DW_TEXEL_RESERVED_COMPRESSED_0 = 29,  // these two cannot be loaded
    DW_TEXEL_RESERVED_COMPRESSED_1 = 30,
    DW_TEXEL_DEPTH16 = 31,
    DW_TEXEL_DEPTH32 = 32,  // the upper 24 bits count
    DW_TEXEL_DEPTH24_STENCIL8 = 33,
    DW_TEXEL_RGB10_A2 = 34,  // red in the lowest bits
    DW_TEXEL_RGB10_X2 = 35,
    DW_TEXEL_YUYV = 36,
    DW_TEXEL_UYVY = 37,
    DW_TEXEL_YV12 = 38,    // 4:2:0 in planes Y, V and U
    DW_TEXEL_NV21 = 41,    // 4:2:0 in planes Y and VU
    DW_TEXEL_YUV422 = 43,  // 4:2:2 in planes Y and UV
    DW_TEXEL_RGB888 = 45,
};

enum dw_texture_state : int32_t {
    DW_TEXSTATE_MAG_FILTER = 0,  // dw_filter
    DW_TEXSTATE_MIN_FILTER = 1,
    DW_TEXSTATE_MIP_FILTER = 2,  // dw_mip_filter
    DW_TEXSTATE_WRAP_S = 3,      // dw_wrap
    DW_TEXSTATE_WRAP_T = 4,
    DW_TEXSTATE_WRAP_R = 5,
    DW_TEXSTATE_LOD_BIAS = 6,         // ten bits of two's complement, in 32nds
    DW_TEXSTATE_ANISOTROPY = 7,       // dw_anisotropy
    DW_TEXSTATE_ANISOTROPIC_MAG = 8,  // 0 or 1
    DW_TEXSTATE_ANISOTROPIC_MIN = 9,
};

enum dw_filter : int32_t { DW_FILTER_NEAREST, DW_FILTER_LINEAR };
enum dw_mip_filter : int32_t { DW_MIP_NEAREST, DW_MIP_LINEAR, DW_MIP_NONE };
enum dw_wrap : int32_t { DW_WRAP_REPEAT, DW_WRAP_MIRROR, DW_WRAP_CLAMP };
enum dw_anisotropy : int32_t {
    DW_ANISOTROPY_OFF,
    DW_ANISOTROPY_1,
    DW_ANISOTROPY_2,
    DW_ANISOTROPY_4,
    DW_ANISOTROPY_8,
    DW_ANISOTROPY_16,
};

// A mipmap chain: a texture, a cube face or a YUV plane. Read-only to callers. The sizes are those
// of level 0, and are 0 while it is empty. A level is present only while its size and format agree.
struct dw_image {
    uint16_t width;
    uint16_t height;
    uint16_t depth;
    int32_t format;  // dw_texel_format
    int32_t highest_level;
    uint32_t present_levels;  // bit n: level n
};

struct dw_plane {
    dw_image* image;
    int32_t bytes_per_texel;
    int32_t horizontal_divisor;
    int32_t vertical_divisor;
};

// The part of a texture that callers may read.
struct dw_texture {
    int32_t kind;    // dw_texture_kind
    uint32_t flags;  // dw_texture_flag
    int32_t format;  // dw_texel_format of its first image
    int32_t attachment_count;
    int32_t plane_count;  // 1 unless the format is planar
    dw_plane planes[3];
};

K17_API dw_texture* dw_texture_alloc(int32_t kind, uint32_t flags);
K17_API void dw_texture_free(dw_context* context, dw_texture* texture);  // accepts null
K17_API int32_t dw_texture_setstate(dw_texture* texture, int32_t state, int32_t value);
K17_API int32_t dw_texture_getstate(const dw_texture* texture, int32_t state, int32_t* value);
// Caps what the context samples of any texture. A null pointer keeps a limit, 0 lifts it.
K17_API void dw_texture_setmaxdimensions(dw_context* context, const int32_t* width,
                                         const int32_t* height, const int32_t* depth);

// These work on a texture of any kind, and give null only for a face or plane out of range.
K17_API dw_image* dw_texture_get2dimage(dw_texture* texture);
K17_API dw_image* dw_texture_get3dimage(dw_texture* texture);
K17_API dw_image* dw_texture_getcubemapface(dw_texture* texture, int32_t face);
K17_API dw_image* dw_texture_get2dplanar(dw_texture* texture, int32_t plane);

K17_API int32_t dw_texture_gettarget(const dw_texture* texture);
K17_API int32_t dw_texture_getformat(const dw_texture* texture);
K17_API void dw_texture_getdimensions(const dw_texture* texture, int32_t* width, int32_t* height,
                                      int32_t* depth);
// Bytes for each texel (of the first plane); 0 for a compressed or unknown format.
K17_API int32_t dw_texture_gettexelstride(int32_t format);
K17_API int32_t dw_texture_islevelpresent(const dw_texture* texture, const dw_image* image,
                                          int32_t level, int32_t depth);
K17_API void dw_texture_increase_attachment_count(dw_texture* texture);
K17_API void dw_texture_decrease_attachment_count(dw_texture* texture);

// Slices are `pitch` * `height` bytes apart. The further planes of a planar format follow the
// first, tightly packed. Null data leaves the level zeroed; a size of 0 removes it.
K17_API int32_t dw_texture_loadimage(dw_context* context, dw_texture* texture, dw_image* image,
                                     int32_t level, int32_t format, int32_t width, int32_t height,
                                     int32_t depth, int32_t pitch, const void* data);
// Defines a level as dw_texture_loadimage does, and gives its texels for the caller to write
// every one of them: rows of `width` texels follow each other directly, and slices their rows.
// They are not zeroed first, so until then a level that keeps its memory holds what it held
// before. Null where the level is not defined, or empty; planar formats have none.
K17_API void* dw_texture_defineimage(dw_context* context, dw_texture* texture, dw_image* image,
                                     int32_t level, int32_t format, int32_t width, int32_t height,
                                     int32_t depth);
// Writes into any level that holds an image, in the level's own format, whether or not the level
// agrees with the rest of the chain yet.
K17_API int32_t dw_texture_loadsubimage(dw_context* context, dw_texture* texture, dw_image* image,
                                        int32_t face, int32_t level, int32_t x, int32_t y,
                                        int32_t z, int32_t width, int32_t height, int32_t depth,
                                        int32_t pitch, const void* data);
// Reads whole 4 x 4 blocks, slice by slice. A depth of 0 counts as 1.
K17_API int32_t dw_texture_loadcompressedimage(dw_context* context, dw_texture* texture,
                                               dw_image* image, int32_t level, int32_t format,
                                               int32_t width, int32_t height, int32_t depth,
                                               const void* data);
// Makes the caller's memory level 0 of a plane; mapping plane 0 first drops all the texture's
// images. `pitch` is as for dw_surface_map_image.
K17_API int32_t dw_texture_mapimage(dw_context* context, dw_texture* texture, int32_t kind,
                                    int32_t plane, int32_t format, int32_t width, int32_t height,
                                    int32_t depth, const pvl_memdesc* memory, int32_t pitch = 0);
// Lets go of mapped memory. The texture keeps a copy of the texels.
K17_API void dw_texture_unmapimage(dw_context* context, dw_texture* texture);
K17_API int32_t dw_texture_generatemipmaps(dw_context* context, dw_texture* texture);
// A present level's texels, tightly packed, for reading; otherwise null.
K17_API const void* dw_texture_lockmiplevel(dw_texture* texture, dw_image* image, int32_t level);
K17_API void dw_texture_unlockmiplevel(dw_texture* texture, dw_image* image, int32_t level);

// ---- Fences ----

K17_API dw_fence* dw_fence_create(void* owner);
K17_API void dw_fence_destroy(dw_fence* fence);  // accepts null
K17_API void dw_set_fence(dw_context* context, dw_fence* fence);
// 1 once everything submitted before the fence was set is complete, else 0.
K17_API int32_t dw_test_fence(dw_context* context, dw_fence* fence, int32_t wait);

// ---- Performance counters ----

enum dw_counter_info : int32_t { DW_COUNTER_INFO_TYPE, DW_COUNTER_INFO_RANGE };

enum dw_counter_type : int32_t {
    DW_COUNTER_UINT32,
    DW_COUNTER_UINT64,
    DW_COUNTER_PERCENTAGE,
    DW_COUNTER_FLOAT,
};

enum dw_counter_query : int32_t {
    DW_COUNTER_RESULT_AVAILABLE,  // one word
    DW_COUNTER_RESULT_SIZE,       // one word, in bytes
    DW_COUNTER_RESULT,            // for each counter: group, counter, value; whole entries only
};

inline constexpr int32_t DW_ALL_GROUPS = -1;

// Every output pointer may be null.
K17_API void dw_get_perf_monitor_groups(int32_t* count, int32_t capacity, uint32_t* groups);
K17_API int32_t dw_get_perf_monitor_counters(uint32_t group, int32_t* count, int32_t* max_active,
                                             int32_t capacity, uint32_t* counters);
K17_API const char* dw_get_perf_monitor_group_string(uint32_t group);
K17_API const char* dw_get_perf_monitor_counter_string(uint32_t group, uint32_t counter);
// Writes a dw_counter_type, or the lowest and highest value in the counter's own type.
K17_API int32_t dw_get_perf_monitor_counter_info(uint32_t group, uint32_t counter, int32_t info,
                                                 void* data);

K17_API dw_perfcounter* dw_perfcounter_create(dw_context* context);
K17_API void dw_perfcounter_destroy(dw_context* context, dw_perfcounter* monitor);
// Disabling DW_ALL_GROUPS deselects everything.
K17_API int32_t dw_perfcounter_select(dw_perfcounter* monitor, int32_t enable, int32_t group,
                                      int32_t count, const uint32_t* counters);
// Drops the results, and returns the monitor to use from now on.
K17_API dw_perfcounter* dw_perfcounter_clear(dw_context* context, dw_perfcounter* monitor);
K17_API int32_t dw_perfcounter_begin(dw_context* context, dw_perfcounter* monitor, uint32_t flags);
K17_API int32_t dw_perfcounter_end(dw_context* context, dw_perfcounter* monitor, uint32_t flags);
K17_API int32_t dw_perfcounter_getdata(dw_context* context, dw_perfcounter* monitor, int32_t query,
                                       int32_t size, void* data, int32_t* bytes_written);
