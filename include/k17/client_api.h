// The contract between eglcore and the OpenGL ES libraries: the table of operations that a library
// fills in, the callbacks through which its contexts reach eglcore, and the buffers of a drawable
// surface.
#pragma once

#include <cstdint>

#include "k17/egl_image.h"
#include "k17/egl_surface.h"
#include "k17/pvl.h"

// Every client context receives the address of this record, which outlives it.
struct egl_client_callbacks {
    // Takes an EGLImageKHR. Returns its record with one more reference, or null.
    egl_image* (*acquire_image)(void* image);
    // Drops that reference. Returns 1, or 0 when the thread has no EGL state.
    int (*release_image)(void* image);
    // Follows a resized window, which calls the make-current slot again. Returns 1 when the
    // current surface is usable, 0 with an EGL error recorded.
    int (*revalidate_window)();
};

// Tells the display driver that the frame at a GPU address is complete and may go on screen.
using claim_buffer_fn = uint32_t (*)(uint32_t backend_id, uint32_t gpu_address);

// An entry point of any signature, as a lookup by name returns it.
using client_proc = void (*)();

// Bits of es2_surface_buffer::flags. Preserved: the descriptor's flags were non-zero. WriteOnly:
// the old contents need not be loaded.
inline constexpr uint32_t kSurfaceBufferPreserved = 1u << 1;
inline constexpr uint32_t kSurfaceBufferWriteOnly = 1u << 4;

// One render target, as the back end receives it.
struct es2_surface_buffer {
    uint32_t flags;
    int32_t width;
    int32_t height;
    int32_t depth;  // slices of a mapped texture; 0 for an EGL surface
    int32_t samples;
    int32_t format;  // back end surface format code
    int32_t pitch;   // in pixels
    int32_t aligned_height;
    int32_t z_offset;  // the slice that is mapped
    int32_t bytes_per_pixel;
    pvl_memdesc memory;
    uint32_t reserved2[3];
    uint32_t timestamp;  // the back end's; cleared at each make current
    uint32_t reserved3[2];
    uintptr_t native_handle;  // the surface descriptor's pass-through word
    claim_buffer_fn claim_buffer;
};

// Bit of es2_surface::flags.
inline constexpr uint32_t kSurfaceSingleBuffered = 1u << 4;

// The client library's side of an EGL surface. The colour memory belongs to eglcore, the depth
// memory to this record.
struct es2_surface {
    uint32_t flags;
    es2_surface_buffer color[2];  // swaps alternate between these
    es2_surface_buffer multisample;
    es2_surface_buffer depth;  // depth and stencil
    int32_t current;           // index into color
    uint32_t reserved;
};

static_assert(sizeof(void*) != 4 || sizeof(es2_surface_buffer) == 23 * 4);

// Code of client_api_table::get_integer: the name of the 2D texture bound to the active unit.
inline constexpr int kClientQueryBoundTexture = 3;

// Format selectors of client_api_table::bind_tex_image.
inline constexpr int kClientTexImageRgb = 1;
inline constexpr int kClientTexImageRgba = 2;

// Mode of client_api_table::swap: the settings' PanelSwapMode in the low bits, and the preserve bit
// when the surface keeps its contents across the swap.
inline constexpr uint32_t kClientSwapModeMask = 7;
inline constexpr uint32_t kClientSwapPreserve = 8;

// Filled in by es2core or es1core. `context` is whatever the same table's create_context returned.
// Operations without a context argument act on the calling thread's current one.
struct client_api_table {
    // `tls_index` names the thread-local slot in which the caller keeps the current context.
    void* (*create_context)(void* share, void* display, uint32_t device, uint32_t tls_index,
                            const egl_client_callbacks* callbacks, uint32_t* backend_id);
    void (*destroy_context)(void* context);
    // Returns 0, or -1 on failure.
    int (*make_current)(void* context, const egl_surface_desc* draw, const egl_surface_desc* read);
    void* (*lose_current)(void* value);    // returns its argument
    void* (*update_surface)(void* value);  // returns its argument
    void (*flush)();
    void (*finish)();
    void (*get_integer)(int code, int32_t* value);
    void (*scissor)(int32_t x, int32_t y, int32_t width, int32_t height);
    void (*viewport)(int32_t x, int32_t y, int32_t width, int32_t height);
    // Returns 1, or 0 without a current context.
    int (*bind_tex_image)(void* context, const void* pixels, int32_t width, int32_t height,
                          int format, int32_t level, int mipmap);
    void* (*release_tex_image)(void* context, uint32_t texture, int32_t level);
    int (*texture_in_use)(void* context, uint32_t texture);
    int (*constant_zero)();
    client_proc (*get_proc_address)(const char* name);
    void (*get_buffer_index)(void* context, int32_t* index);
    void (*set_claim_buffer)(void* context, claim_buffer_fn claim);
    void (*swap)(void* context, uint32_t mode, int32_t* next_index);
    es2_surface* (*alloc_surface)();
    void (*free_surface)(es2_surface* surface);
    void (*surface_layout)(int32_t layout[3], const egl_surface_desc* desc);
    // Returns 0 on success.
    int (*alloc_graphics_memory)(void* context, uint32_t size, pvl_memdesc* memory);
};

inline constexpr int kClientApiSlots = 22;
static_assert(sizeof(client_api_table) == kClientApiSlots * sizeof(client_proc));

// The type of ogl2GetClientAPIFunctions and oglGetClientAPIFunctions.
using client_api_getter = void (*)(client_api_table* table);
