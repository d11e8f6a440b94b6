// What the Direct3D Mobile runtime expects of a driver: one export that fills a table of entries.
// Each entry takes a record, leaves its result in it, and answers TRUE.
#pragma once

#include "d3dm_commands.h"
#include "os/base.h"

namespace k17::d3dm {

// Negative for a failure.
using d3dm_result = int32_t;

inline constexpr d3dm_result S_OK = 0;
inline constexpr auto E_FAIL = static_cast<d3dm_result>(0x80004005);
inline constexpr auto E_OUTOFMEMORY = static_cast<d3dm_result>(0x8007000E);
inline constexpr auto d3dm_status_unsupported = static_cast<d3dm_result>(0x8D3D0828);
inline constexpr auto d3dm_status_invalid_call = static_cast<d3dm_result>(0x8D3D086D);
inline constexpr auto d3dm_status_already_locked = static_cast<d3dm_result>(0x8D3D086E);

using Guid = std::array<uint8_t, 16>;

struct d3dm_device_identity {
    char16_t name[512];
    char16_t description[512];
    uint32_t version_low, version_high;
    uint32_t vendor_id;
    uint32_t device_id;
    uint32_t board_id;
    uint32_t chip_id;
    Guid guid;
};

// Bits of d3dm_device_caps::surface_caps.
inline constexpr uint32_t kCapsPrimaryInVideoMemory = 1u << 0;
inline constexpr uint32_t kCapsSurfacesInVideoMemory = 1u << 12;

struct d3dm_device_caps {
    uint32_t reserved0[2];
    uint32_t presentation_intervals;
    uint32_t device_caps;
    uint32_t surface_caps;
    uint32_t primitive_caps;
    uint32_t raster_caps;
    uint32_t depth_compares;
    uint32_t source_blends;
    uint32_t destination_blends;
    uint32_t blend_operations;
    uint32_t alpha_compares;
    uint32_t shade_caps;
    uint32_t texture_caps;
    uint32_t texture_filters;
    uint32_t stretch_filters;
    uint32_t address_modes;
    uint32_t line_caps;
    uint32_t max_texture_width, max_texture_height;
    uint32_t max_texture_repeat;
    uint32_t max_texture_aspect;
    uint32_t max_anisotropy;
    uint32_t max_vertex_w;
    int32_t guard_left, guard_top, guard_right, guard_bottom;
    uint32_t reserved1;
    uint32_t stencil_operations;
    uint32_t vertex_format_caps;
    uint32_t stage_operations;
    uint32_t max_stages;
    uint32_t max_textures;
    uint32_t vertex_processing_caps;
    uint32_t max_lights;
    uint32_t max_primitives;
    uint32_t max_vertex_index;
    uint32_t reserved2;
};

struct d3dm_display_mode {
    uint32_t width, height, refresh;
    Format format;
};

enum class ResourceKind : uint32_t {
    Surface = 1,
    DepthStencil,
    TextureLevel,
    Primary,
    BackBuffer,
    VertexBuffer,
    IndexBuffer,
};

enum Usage : uint32_t { kUsageRenderTarget = 1, kUsageLockable = 8 };

// The one attribute that the driver tells from the others.
inline constexpr uint32_t kAttributeManaged = 2;

struct d3dm_format_support {
    Format format;
    uint32_t kinds;  // bit k: ResourceKind k
    uint32_t usage;
};

// The counts are always written, and each list where its destination is not null.
struct d3dm_get_info_args {
    d3dm_device_identity* identity;
    d3dm_device_caps* caps;
    uint32_t mode_count;
    d3dm_display_mode* modes;
    uint32_t current_mode;
    uint32_t format_count;
    d3dm_format_support* formats;
    uint32_t list_a_count;
    uint32_t* list_a;
    uint32_t list_b_count;
    uint32_t* list_b;
    uint32_t extra_byte_count;
    uint8_t* extra_bytes;
    uint32_t reported_words[2];
    d3dm_result result;
};

struct d3dm_context;

inline constexpr uint32_t kFirstPresentMode = 1;
inline constexpr uint32_t kLastPresentMode = 4;

struct d3dm_create_context_args {
    uint32_t reserved0;
    uint32_t present_mode;
    uint32_t reserved1;
    d3dm_context* context;
    d3dm_result result;
};

struct d3dm_destroy_context_args {
    d3dm_context* context;
    d3dm_result result;
};

// The attribute and the size come back as the object has them; for the primary, its format, width
// and height too.
struct d3dm_create_resource_args {
    ResourceKind kind;
    Format format;
    uint32_t reserved;
    uint32_t usage;
    uint32_t attribute;
    uint32_t size;
    uint32_t vertex_flags;
    uint32_t width, height;
    uint32_t level, level_count;
    d3dm_context* context;
    d3dm_handle object;
    d3dm_result result;
};

struct d3dm_destroy_resource_args {
    d3dm_handle object;
    d3dm_result result;
};

struct d3dm_locked_region {
    uint32_t pitch;  // of a buffer, its size
    void* address;
};

struct d3dm_lock_args {
    d3dm_rect region;  // of a buffer, `left` is a byte offset and the rest is ignored
    d3dm_locked_region locked;
    d3dm_handle object;
    uint32_t flags;
    d3dm_result result;
};

struct d3dm_unlock_args {
    d3dm_handle object;
    d3dm_result result;
};

struct d3dm_process_commands_args {
    d3dm_context* context;
    const void* base;
    uint32_t start, end;  // byte offsets
    d3dm_result result;
};

struct d3dm_query_stream_args {
    d3dm_context* context;
    uint32_t bound;
    d3dm_result result;
};

struct d3dm_unsupported_args {
    uint32_t reserved[4];
    d3dm_result result;
};

// The two later kinds are valid for managed objects only.
enum class ObjectQuery : uint32_t { Any, ManagedA, ManagedB };

struct d3dm_query_object_args {
    ObjectQuery kind;
    uint32_t reserved0[2];
    d3dm_handle object;
    uint32_t reserved1;
    d3dm_result result;
};

struct d3dm_ddi_table {
    BOOL (*get_info)(d3dm_get_info_args*);
    BOOL (*create_context)(d3dm_create_context_args*);
    BOOL (*destroy_context)(d3dm_destroy_context_args*);
    BOOL (*create_resource)(d3dm_create_resource_args*);
    BOOL (*destroy_resource)(d3dm_destroy_resource_args*);
    BOOL (*lock_resource)(d3dm_lock_args*);
    BOOL (*unlock_resource)(d3dm_unlock_args*);
    BOOL (*process_commands)(d3dm_process_commands_args*);
    BOOL (*query_stream)(d3dm_query_stream_args*);
    BOOL (*unsupported)(d3dm_unsupported_args*);
    BOOL (*query_object)(d3dm_query_object_args*);
};

static_assert(sizeof(d3dm_device_identity) == 2088 && sizeof(d3dm_device_caps) == 156);
static_assert(offsetof(d3dm_device_caps, max_stages) == 128);
static_assert(sizeof(void*) != 4 ||
              (sizeof(d3dm_get_info_args) == 64 && sizeof(d3dm_create_context_args) == 20 &&
               sizeof(d3dm_create_resource_args) == 56 && sizeof(d3dm_lock_args) == 36 &&
               sizeof(d3dm_process_commands_args) == 20 && sizeof(d3dm_query_stream_args) == 12 &&
               sizeof(d3dm_query_object_args) == 24 && sizeof(d3dm_ddi_table) == 44));

}  // namespace k17::d3dm

K17_API BOOL D3DM_Initialize(k17::d3dm::d3dm_ddi_table* table);
