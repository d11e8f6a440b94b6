// Texture objects. The back end holds their images and sampling state; this side keeps the names,
// the bindings and a record of what the application specified.
#pragma once

#include <optional>

#include "core/name_table.h"
#include "drawmill.h"

namespace k17::es2 {

inline constexpr size_t kTextureTargetCount = 4;
inline constexpr int32_t kCubeFaces = 6;
inline constexpr int32_t kRecordedLevels = 11;

struct TextureTarget {
    GLenum gl;
    size_t index;  // of its binding array in the context
    dw_texture_kind kind;
    GLenum sampler_type;  // for the YUV target, the first of five
};

struct es2_texture_level {
    GLsizei width = 0;
    GLsizei height = 0;
    GLenum format = 0;
    GLenum type = 0;
    GLenum internal_format = 0;
};

struct es2_texture : es2_object_header {
    bool deletion_pending = false;  // only framebuffer attachments keep it alive
    GLint saved_min_filter = 0;     // while a tool overrides them
    GLint saved_mag_filter = 0;
    es2_texture_level levels[kCubeFaces][kRecordedLevels];
    void* egl_image = nullptr;
    dw_texture* backend = nullptr;
    uint32_t storage_changes = 0;  // counts replacements of its images, which outdate mappings
};

// Null for anything but the four targets.
const TextureTarget* find_texture_target(GLenum target);
const TextureTarget& target_of_sampler(GLenum sampler_type);
// 0 to 5 for the six face targets.
std::optional<int32_t> cube_face_index(GLenum target);

// What the active unit has bound to a target or to a face's cube map; null for another value.
es2_texture* es2_bound_texture(const es2_context& ctx, GLenum target);

void set_initial_sampling_state(dw_texture& texture, dw_texture_kind kind);

bool es2_texture_state_init(es2_context& ctx);
void es2_texture_state_free(es2_context& ctx);
void release_texture_bindings(es2_context& ctx);
void es2_texture_table_init(es2_share_group& group);
void es2_texture_table_free(es2_context& ctx);
void es2_texture_release(es2_context& ctx, es2_object_header& object);

// The texture keeps a copy of the image's texels. Nothing happens when it has no EGL image.
void es2_unbind_egl_image(es2_context& ctx, es2_texture& texture);

}  // namespace k17::es2
