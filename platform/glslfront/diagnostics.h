// How the compiler and the linker give up: the first error unwinds to the library's entry, which
// writes it to the caller's log.
#pragma once

#include <string>
#include <string_view>

namespace k17::glsl {

struct Location {
    int source = 0;  // the source string number, which only #line changes
    int line = 0;
};

struct Error {
    std::string text;
};

inline std::string log_line(std::string_view severity, Location at, std::string_view message) {
    return std::string(severity) + ": " + std::to_string(at.source) + ":" +
           std::to_string(at.line) + ": " + std::string(message) + "\n";
}

[[noreturn]] inline void fail(Location at, std::string_view message) {
    throw Error{log_line("ERROR", at, message)};
}

// For link errors, which belong to no single line.
[[noreturn]] inline void fail(std::string_view message) {
    throw Error{"ERROR: " + std::string(message) + "\n"};
}

inline std::string quote(std::string_view name) {
    constexpr size_t kLongestShown = 64;
    std::string text = "'";
    return text.append(name.substr(0, kLongestShown)).append("'");
}

// Counts one level of recursion while it lives, so that no source can exhaust the stack.
class NestingGuard {
public:
    NestingGuard(int& depth, int limit, Location at) : depth_(depth) {
        if (depth_ >= limit) fail(at, "nested too deeply");
        ++depth_;
    }
    ~NestingGuard() { --depth_; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    int& depth_;
};

}  // namespace k17::glsl
