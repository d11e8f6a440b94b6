// The state of one texture unit.
#pragma once

#include "core/sent_state.h"
#include "program/state_key.h"
#include "texture/shadow.h"

namespace k17::es1 {

// An image of internal format kYuvImage takes one of the other five from its type argument.
inline constexpr GLenum kYuvImage = 0x6000;
inline constexpr GLenum kFormatYuyv = 0x6001;
inline constexpr GLenum kFormatUyvy = 0x6002;
inline constexpr GLenum kFormatYv12 = 0x6003;
inline constexpr GLenum kFormatNv21 = 0x6004;
inline constexpr GLenum kFormatYuv422 = 0x6005;

// The colour half or the alpha half of GL_COMBINE.
struct Combiner {
    GLenum function;
    GLenum source[kCombinerArguments];
    GLenum operand[kCombinerArguments];
    float scale;
};

struct TextureUnit {
    bool enabled_2d = false;
    bool enabled_cube = false;
    bool generates = false;
    GLenum generation_mode = GL_NORMAL_MAP_OES;

    GLenum env_mode = GL_MODULATE;
    Vec4 env_color = {};
    Combiner rgb = {GL_MODULATE,
                    {GL_TEXTURE0, GL_PREVIOUS, GL_CONSTANT},
                    {GL_SRC_COLOR, GL_SRC_COLOR, GL_SRC_ALPHA},
                    1.0f};
    Combiner alpha = {GL_MODULATE,
                      {GL_TEXTURE0, GL_PREVIOUS, GL_CONSTANT},
                      {GL_SRC_ALPHA, GL_SRC_ALPHA, GL_SRC_ALPHA},
                      1.0f};
    GLint coord_replace = 0;

    es1_texture_shadow* bound_2d = nullptr;
    es1_texture_shadow* bound_cube = nullptr;
    GLenum sampled_format = GL_ALPHA;
    bool bound_in_es2 = false;

    // The cube map wins over the 2D texture. Null while both are disabled.
    const es1_texture_shadow* sampled() const {
        return enabled_cube ? bound_cube : enabled_2d ? bound_2d : nullptr;
    }
};

// When the inputs of a unit's words of the key last changed, on the context's change clock.
struct UnitStamps {
    Stamp environment = 1;  // the environment, and the format that the unit samples
    Stamp generation = 1;   // texture-coordinate generation
    Stamp texture = 1;      // the enables, the texture matrix, the coordinate array's size
};

// es1_context::tex_dirty: the stamps of the texture units and of the alpha test, all taken at the
// start so that the first draw makes every word.
struct TextureStamps {
    UnitStamps units[kTextureUnits];
    Stamp alpha_test = 1;  // the enable and the function
    Stamp latest = 1;      // of the units' stamps
};

// When a draw last made those words. A disabled unit's words are zero and its time stays; the
// enable that brings it back stamps the whole unit.
struct TextureKeyMade {
    Stamp units[kTextureUnits] = {};
    Stamp any_unit = 0;
    Stamp alpha_test = 0;
};

// Sets GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP_OES or GL_TEXTURE_GEN_STR_OES on the active unit.
void set_texture_enable(es1_context& ctx, GLenum capability, bool on);

}  // namespace k17::es1
