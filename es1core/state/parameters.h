// The shape shared by glFog, glLight, glMaterial and their like: one parameter, in scalar and
// vector forms of several number types. Each form reads its values as floats for one setter.
#pragma once

#include "core/context.h"

namespace k17::es1 {

// A scalar form cannot set a parameter of several values.
inline es1_context* scalar_entry_context(int value_count) {
    es1_context* ctx = entry_context();
    return ctx && (value_count == 1 || fail(GL_INVALID_ENUM)) ? ctx : nullptr;
}

inline GLenum enum_from(float value) { return static_cast<GLenum>(truncate_to_int(value)); }

// These store a value that passes, and otherwise record the error.
inline void set_in_range(float& field, float value, float low, float high) {
    if (value < low || value > high) return es1_set_error(GL_INVALID_VALUE);
    field = value;
}

inline void set_non_negative(float& field, float value) { set_in_range(field, value, 0, INFINITY); }

template <class... Accepted>
void set_enum(GLenum& field, GLenum value, Accepted... accepted) {
    if (!is_one_of(value, accepted...)) return es1_set_error(GL_INVALID_ENUM);
    field = value;
}

}  // namespace k17::es1
