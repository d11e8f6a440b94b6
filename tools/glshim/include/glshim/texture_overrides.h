// Forces the profiler's filters and size limits on textures, and lifts them again.
#pragma once

#include <map>

#include "glshim/driver_queries.h"

namespace k17::trace::gl {

// A value of 0 is not overridden.
struct TextureOverrides {
    GLint min_filter;
    GLint mag_filter;
    GLint width;
    GLint height;
};

// The driver keeps one filter to go back to, and has none before the first override. So a filter is
// lifted only while it is forced, and always before it is forced anew.
class TextureOverrider {
public:
    // `texture` is bound to `target`.
    void apply(const DriverQueries& driver, GLenum target, GLuint texture,
               const TextureOverrides& overrides);

private:
    void apply_filter(const DriverQueries& driver, GLenum target, GLuint texture, GLenum pname,
                      GLint filter);

    std::map<std::pair<GLuint, GLenum>, GLint> forced_;  // by texture and parameter
};

}  // namespace k17::trace::gl
