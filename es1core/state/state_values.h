// The answer to a state query, before it is converted to the caller's type.
#pragma once

#include <span>

#include "core/context.h"

namespace k17::es1 {

struct StateValues {
    enum class Type { Integer, Float, Color };

    Type type = Type::Integer;
    size_t count = 0;
    std::array<double, 16> values = {};  // exact for both integers and floats

    std::span<const double> span() const { return {values.data(), count}; }
};

template <class... Values>
StateValues integers(Values... values) {
    return {StateValues::Type::Integer,
            sizeof...(values),
            {static_cast<double>(static_cast<GLint>(values))...}};
}

template <size_t N>
StateValues floats(const std::array<float, N>& values) {
    StateValues result = {StateValues::Type::Float, N};
    std::ranges::copy(values, result.values.begin());
    return result;
}

inline StateValues floats(float value) { return floats(std::array{value}); }

// Like floats, except that an integer query maps [0, 1] onto the positive integers.
template <class Values>
StateValues color(const Values& values) {
    StateValues result = floats(values);
    result.type = StateValues::Type::Color;
    return result;
}

// No values, so that nothing is written.
inline StateValues invalid_enum() {
    es1_set_error(GL_INVALID_ENUM);
    return {};
}

inline void write_booleans(const StateValues& state, GLboolean* out) {
    for (const double value : state.span()) *out++ = value != 0;
}

inline void write_floats(const StateValues& state, GLfloat* out) {
    for (const double value : state.span()) *out++ = static_cast<GLfloat>(value);
}

inline void write_integers(const StateValues& state, GLint* out) {
    for (double value : state.span()) {
        if (state.type == StateValues::Type::Color)
            value = (static_cast<float>(value) * 4294967296.0f - 1.0f) * 0.5f;
        *out++ = truncate_to_int(value);
    }
}

inline void write_fixed(const StateValues& state, GLfixed* out) {
    for (const double value : state.span())
        *out++ = state.type == StateValues::Type::Integer ? integer_to_fixed(truncate_to_int(value))
                                                          : to_fixed(value);
}

}  // namespace k17::es1
