// Tells whether es2core accepted a call, without disturbing the error that the application sees.
#pragma once

#include "core/context.h"

namespace k17::es1 {

// Sets the application's pending error aside for a scope, so that es2core's verdict on one call
// can be read. At the end the pending error is recorded again, or else the verdict.
class ErrorProbe {
public:
    ErrorProbe() : pending_(yglDrvAPI_glGetError()) {}
    ErrorProbe(const ErrorProbe&) = delete;
    ErrorProbe& operator=(const ErrorProbe&) = delete;

    ~ErrorProbe() {
        const GLenum error = had_error() ? pending_ : verdict_;
        if (error != GL_NO_ERROR) es1_set_error(error);
    }

    bool had_error() const { return pending_ != GL_NO_ERROR; }

    template <class Entry, class... Arguments>
    bool accepts(const Entry& entry, Arguments... arguments) {
        gl2.glGetError();
        entry(arguments...);
        verdict_ = gl2.glGetError();
        return verdict_ == GL_NO_ERROR;
    }

private:
    GLenum pending_;
    GLenum verdict_ = GL_NO_ERROR;
};

}  // namespace k17::es1
