// The text buffer of the generators. It grows, and never shrinks.
#include <cstdarg>
#include <cstdio>

#include "program/generator.h"

namespace k17::es1 {
namespace {

constexpr int32_t kGrowthStep = 4096;

bool grow(es1_shader_text& buffer) {
    const int32_t capacity = buffer.capacity + kGrowthStep;
    void* block = buffer.text ? os_realloc(buffer.text, capacity) : os_malloc(capacity);
    if (!block) return false;
    buffer.text = static_cast<char*>(block);
    buffer.capacity = capacity;
    return true;
}

}  // namespace

void es1_text_clear(es1_context& ctx) {
    es1_shader_text& buffer = ctx.shader_text;
    if (buffer.text) buffer.text[0] = '\0';
    buffer.length = 0;
    buffer.out_of_memory = false;
}

void es1_text_append(es1_context& ctx, const char* piece) {
    es1_shader_text& buffer = ctx.shader_text;
    const auto size = static_cast<int32_t>(std::strlen(piece));
    while (!buffer.out_of_memory && buffer.length + size + 1 > buffer.capacity)
        buffer.out_of_memory = !grow(buffer);
    if (buffer.out_of_memory) return;
    std::memcpy(buffer.text + buffer.length, piece, size + 1);
    buffer.length += size;
}

void es1_text_appendf(es1_context& ctx, const char* format, ...) {
    char piece[kGrowthStep];
    va_list values;
    va_start(values, format);
    std::vsnprintf(piece, sizeof piece, format, values);
    va_end(values);
    es1_text_append(ctx, piece);
}

}  // namespace k17::es1
