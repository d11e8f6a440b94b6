// Growing and listing a token vector.
#include "translator/token_vector.h"

#include <algorithm>
#include <cstring>

#include "core/client.h"

namespace k17::d3dm {
namespace {

constexpr uint32_t kGrowthStep = 128;

std::FILE* listing_file = nullptr;

void token_vector_write_line(void*, const char* prefix, const char* format,
                             std::va_list arguments) {
    write_prefixed_text(listing_file, prefix, format, arguments);
}

}  // namespace

bool token_vector_push(token_vector& vector, il::Token token) {
    if (vector.count == vector.capacity) {
        OsArray<il::Token> larger = os_make_array<il::Token>(vector.capacity + kGrowthStep);
        if (!larger) return false;
        std::ranges::copy(vector.view(), larger.get());
        vector.items = std::move(larger);
        vector.capacity += kGrowthStep;
    }
    vector.items[vector.count++] = token;
    return true;
}

sc::CompilerHandle* token_vector_dump(sc::CompilerHandle* compiler, const token_vector& vector,
                                      std::FILE* file) {
    listing_file = file ? file : stdout;
    return sc::CompilerQueryPassthrough(compiler, vector.items.get(), vector.view().size_bytes(),
                                        token_vector_write_line);
}

void write_prefixed_text(std::FILE* file, const char* prefix, const char* format,
                         std::va_list arguments) {
    char line[256];
    std::snprintf(line, sizeof line, "%s", prefix);
    const size_t used = std::strlen(line);
    std::vsnprintf(line + used, sizeof line - used, format, arguments);
    std::fputs(line, file);
}

}  // namespace k17::d3dm
