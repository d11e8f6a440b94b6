// es2core owns the textures. A shadow holds what ES 1.1 must know of one besides.
#pragma once

#include "k17/es1_api.h"
#include "math/values.h"

namespace k17::es1 {

struct es1_context;

inline constexpr int kCubeFaces = 6;

// The faces describe level 0. A 2D texture uses the first.
struct es1_texture_shadow {
    GLsizei width[kCubeFaces] = {};
    GLsizei height[kCubeFaces] = {};
    GLenum format[kCubeFaces] = {GL_ALPHA};
    std::array<GLint, 4> crop = {};  // x, y, width, height
    bool generate_mipmap = false;
};

// Small names index an array, which only grows; large ones stand in a list.
struct ShadowTable {
    struct Overflow {
        GLuint name;
        es1_texture_shadow shadow;
        Overflow* next;
    };

    es1_texture_shadow default_2d;
    es1_texture_shadow default_cube;
    GLuint capacity = 0;
    es1_texture_shadow** by_name = nullptr;
    Overflow* overflow_head = nullptr;
    Overflow* overflow_tail = nullptr;
};

// The parameters that es2core keeps.
constexpr bool is_sampler_parameter(GLenum pname) {
    return is_one_of(pname, GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER, GL_TEXTURE_WRAP_S,
                     GL_TEXTURE_WRAP_T);
}

void init_texture_state(es1_context& ctx);
void free_texture_state(es1_context& ctx);

// Creates the shadow at a name's first use. Null without memory.
es1_texture_shadow* es1_texture_lookup(es1_context& ctx, GLenum target, GLuint name);
void es1_texture_forget(es1_context& ctx, GLuint name);

// The shadow bound on the active unit. Null, with GL_INVALID_ENUM, for an unknown target.
es1_texture_shadow* bound_shadow(es1_context& ctx, GLenum target);

// Takes the format of the target's bound texture over, if the active unit samples that target.
void refresh_sampled_format(es1_context& ctx, GLenum target);

// Notes a new level 0 of the texture bound on the active unit; `target` is 2D or a cube face.
void record_base_image(es1_context& ctx, GLenum target, GLsizei width, GLsizei height,
                       GLenum format);

}  // namespace k17::es1
