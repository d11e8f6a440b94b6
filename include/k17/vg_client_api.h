// The contract between eglcore and vgcore: the table of operations that vgcore fills in.
#pragma once

#include <cstdint>

#include "k17/client_api.h"

// Answers of vg_client_table::api_kind, by which eglcore picks the GPU device of a context.
inline constexpr int kVgOnFirstDevice = 1;
inline constexpr int kVgOnSecondDevice = 2;
inline constexpr int kVgOnOpenGlEs = 3;  // so on the first device too

// `context` is what create_context returned, and `image` a VGImage. Operations without a context
// argument act on the calling thread's current one. Unless noted, 0 is failure.
struct vg_client_table {
    void* (*create_context)(void* share, uint32_t device, const egl_client_callbacks* callbacks,
                            uint32_t* backend_id);
    int (*is_image)(void* context, uint32_t image);
    void (*destroy_context)(void* context);
    int (*finish_context)(void* context);
    int (*flush_context)(void* context);
    // A descriptor without a surface record follows a failure of eglcore's. May change `surface`.
    int (*make_current)(void* context, egl_surface_desc* surface);
    void* (*lose_current)(void* context);  // returns its argument
    int (*bind_image_target)(void* context, uint32_t image);
    void* (*unbind_image_target)(void* context, uint32_t image);  // returns its first argument
    // Count the pbuffers made from an image. The context of the second is always null.
    int (*retain_image)(void* context, uint32_t image);
    int (*release_image)(void* context, uint32_t image);
    // The surface record left in `description->vg_surface` owns the memory that the description
    // names; eglcore gives it back through free_surface.
    int (*describe_image)(void* context, uint32_t image, egl_surface_desc* description);
    int (*image_in_use)(void* context, uint32_t image);
    int (*constant_zero)();
    void (*flush)();
    void (*finish)();
    void (*get_buffer_index)(void* context, int32_t* index);
    void (*set_claim_buffer)(void* context, claim_buffer_fn claim);
    void (*swap)(void* context, uint32_t mode, int32_t* next_index);
    void* (*update_surface)(void* value);  // returns its argument
    void* (*alloc_surface)();
    void (*free_surface)(void* surface);
    int (*api_kind)();
    void (*surface_layout)(int32_t layout[3], const egl_surface_desc* desc);
    // Returns 0 on success.
    int (*alloc_graphics_memory)(void* context, uint32_t size, pvl_memdesc* memory);
};

static_assert(sizeof(vg_client_table) == 25 * sizeof(client_proc));

// The type of ovgGetClientAPIFunctions. It leaves the table untouched when it cannot start.
using vg_client_getter = void (*)(vg_client_table* table);
