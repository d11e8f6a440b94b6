// Lets a test decide what the driver finds when it loads a library by name. The test program's
// loader entries take the place of the platform's, and pass on whatever is not substituted.
#pragma once

#include <dlfcn.h>

#include <map>
#include <string>

namespace k17::test {

using Exports = std::map<std::wstring, void*>;

template <typename Function>
void* export_of(Function* function) {
    return reinterpret_cast<void*>(function);
}

void substitute_library(const std::wstring& file_name, Exports exports);
void hide_library(const std::wstring& file_name);

// Loads less frees, of real libraries too.
int load_count(const std::wstring& file_name);

}  // namespace k17::test

// The library function that a test program's own definition of `name` hides.
#define K17_REAL(name) reinterpret_cast<decltype(&name)>(dlsym(RTLD_NEXT, #name))
