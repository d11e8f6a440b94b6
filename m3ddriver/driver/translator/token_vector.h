// The text of an IL program while it is written.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <span>

#include "frontend/il_tokens.h"
#include "k17/os_scoped.h"

namespace k17::sc {
struct CompilerHandle;
}

namespace k17::d3dm {

struct token_vector {
    uint32_t count = 0;
    uint32_t capacity = 0;
    OsArray<il::Token> items;

    std::span<const il::Token> view() const { return {items.get(), count}; }
};

// False, with the vector as it was, when it cannot grow.
bool token_vector_push(token_vector& vector, il::Token token);
inline uint32_t token_vector_count(const token_vector& vector) { return vector.count; }
inline void token_vector_init(token_vector& vector) { vector = {}; }
inline void token_vector_free(token_vector& vector) { token_vector_init(vector); }

// Has the compiler list the program, to the standard output when `file` is null.
sc::CompilerHandle* token_vector_dump(sc::CompilerHandle* compiler, const token_vector& vector,
                                      std::FILE* file);
// A prefix and a formatted text, cut to 255 characters in all.
void write_prefixed_text(std::FILE* file, const char* prefix, const char* format,
                         std::va_list arguments);

}  // namespace k17::d3dm
