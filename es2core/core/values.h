// Small conversions between the values that applications pass and the ones the driver keeps.
#pragma once

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

#include "k17/api_numbers.h"
#include "k17/find_row.h"

namespace k17::es2 {

// For the queries that come in a float and an integer form.
template <class T>
T convert_float(float value) {
    if constexpr (std::is_integral_v<T>)
        return truncate_to_int(value);
    else
        return value;
}

// Keeps the low eight bits, so values beyond 1.0 wrap.
inline uint8_t unit_to_byte(float value) {
    return static_cast<uint8_t>(truncate_to_int(value * 255.0f));
}

// A NaN becomes 1.0.
inline float clamp_to_unit(float value) { return value < 1.0f ? std::max(value, 0.0f) : 1.0f; }

// `multiple` is a power of two.
template <class T>
constexpr T align_up(T value, T multiple) {
    return (value + multiple - 1) & ~(multiple - 1);
}

// Writes a result through a pointer that the application may have left null.
template <class T, class Value>
void store(T* out, Value value) {
    if (out) *out = static_cast<T>(value);
}

// A GL constant and what the back end calls it.
struct EnumCode {
    GLenum gl;
    int32_t code;
};

template <size_t N>
constexpr std::optional<int32_t> code_of(const EnumCode (&table)[N], GLenum gl) {
    const EnumCode* row = find_row(table, &EnumCode::gl, gl);
    return row ? std::optional(row->code) : std::nullopt;
}

template <size_t N>
constexpr std::optional<GLenum> enum_of(const EnumCode (&table)[N], int32_t code) {
    const EnumCode* row = find_row(table, &EnumCode::code, code);
    return row ? std::optional(row->gl) : std::nullopt;
}

// Copies as much text as fits before a terminator. Returns the characters that fit.
inline GLsizei copy_text(std::string_view text, GLsizei buffer_size, GLchar* buffer) {
    if (buffer_size <= 0) return 0;
    const size_t count = std::min(text.size(), static_cast<size_t>(buffer_size - 1));
    if (buffer) *std::copy_n(text.data(), count, buffer) = '\0';
    return static_cast<GLsizei>(count);
}

// For info logs: without room for any text, the length reported is that of the whole log.
inline void return_log(std::string_view log, GLsizei buffer_size, GLsizei* length, GLchar* buffer) {
    const GLsizei written = copy_text(log, buffer_size, buffer);
    store(length, buffer_size > 0 ? written : static_cast<GLsizei>(log.size()));
}

// For counter and driver-control names, which pad the whole buffer with zeros.
inline void return_name(std::string_view name, GLsizei buffer_size, GLsizei* length,
                        GLchar* buffer) {
    if (!buffer || buffer_size <= 0) return store(length, name.size());
    std::fill_n(buffer, buffer_size, '\0');
    store(length, copy_text(name, buffer_size, buffer));
}

}  // namespace k17::es2
