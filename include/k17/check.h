// Internal checks of what a fast path relies on and its chooser promises. They run in the sanitizer
// builds, where the tests and the random judges meet every path, and compile to nothing in the
// product, whose speed they would otherwise cost. No preset defines NDEBUG, so assert() would run
// everywhere; K17_CHECKS is set by the build for the sanitizer presets alone.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace k17 {

[[noreturn]] inline void check_failed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
    std::abort();
}

// Whether K17_CHECK evaluates its condition in this build.
#if defined(K17_CHECKS) && K17_CHECKS
inline constexpr bool kChecks = true;
#else
inline constexpr bool kChecks = false;
#endif

}  // namespace k17

// The condition is compiled in every build, so that it stays correct, but evaluated only where
// kChecks holds.
#define K17_CHECK(condition)                                                       \
    do {                                                                           \
        if constexpr (::k17::kChecks) {                                            \
            if (!(condition)) ::k17::check_failed(#condition, __FILE__, __LINE__); \
        }                                                                          \
    } while (false)
