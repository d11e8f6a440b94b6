// Turning shortcuts off. Every cache, change mark and fast path of the libraries can be bypassed,
// so that the same work takes the general path that the shortcut stands for; random judges draw
// each frame both ways and compare. The product never sets K17_BYPASS.
//
// K17_BYPASS is a comma-separated list of shortcut names, or "all". A library reads it where it
// makes the object that holds the shortcut (a context, a device), so one process can hold objects
// of both kinds side by side, and keeps the answer in a plain flag that costs one test where the
// shortcut is chosen.
#pragma once

#include <cstdlib>
#include <string_view>

namespace k17 {

inline constexpr const char* kBypassVariable = "K17_BYPASS";

// Whether `list` (the variable's value, or null) names the shortcut `name`, or "all".
constexpr bool bypass_listed(const char* list, std::string_view name) {
    if (!list) return false;
    std::string_view rest = list;
    while (true) {
        const std::size_t comma = rest.find(',');
        const std::string_view item = rest.substr(0, comma);
        if (item == "all" || item == name) return true;
        if (comma == std::string_view::npos) return false;
        rest.remove_prefix(comma + 1);
    }
}

// Whether the environment asks, now, for the shortcut `name` to be bypassed.
inline bool bypass_requested(std::string_view name) {
    return bypass_listed(std::getenv(kBypassVariable), name);
}

}  // namespace k17
