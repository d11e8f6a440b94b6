// Pushes texture overrides into the driver.
#include "glshim/texture_overrides.h"

#include <new>

namespace k17::trace::gl {

void TextureOverrider::apply(const DriverQueries& driver, GLenum target, GLuint texture,
                             const TextureOverrides& overrides) {
    apply_filter(driver, target, texture, GL_TEXTURE_MIN_FILTER, overrides.min_filter);
    apply_filter(driver, target, texture, GL_TEXTURE_MAG_FILTER, overrides.mag_filter);
    const auto limit = [&](GLenum side, GLint size) {
        driver.glTexObjectStateOverrideiTVX(target, side, size != 0 ? size : GL_STATE_RESTORE_TVX);
    };
    limit(GL_TEXTURE_WIDTH_TVX, overrides.width);
    limit(GL_TEXTURE_HEIGHT_TVX, overrides.height);
}

void TextureOverrider::apply_filter(const DriverQueries& driver, GLenum target, GLuint texture,
                                    GLenum pname, GLint filter) {
    if (const auto forced = forced_.extract({texture, pname})) {
        // A filter that the application has set since then is its latest wish, and stays.
        GLint present = 0;
        driver.glGetTexParameteriv(target, pname, &present);
        if (present == forced.mapped())
            driver.glTexObjectStateOverrideiTVX(target, pname, GL_STATE_RESTORE_TVX);
    }
    if (filter == 0 || filter == GL_STATE_RESTORE_TVX) return;
    // The record comes first: a filter forced without one could never be restored.
    GLint* kept = nullptr;
    try {
        kept = &forced_[{texture, pname}];
    } catch (const std::bad_alloc&) {
        return;
    }
    driver.glTexObjectStateOverrideiTVX(target, pname, filter);
    *kept = filter;
}

}  // namespace k17::trace::gl
