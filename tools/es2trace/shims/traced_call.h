// What every shim is handed: its instance, its record and the driver's entry behind it.
#pragma once

#include "instance.h"

namespace k17::trace::es2 {

struct TracedCall {
    // The call record, if the profiler wants it.
    template <typename... Fields>
    void record(Fields... fields) const {
        if (is_recorded()) tools.write(id, fields...);
    }

    bool is_recorded() const { return tools.hub->capturing() && tools.liveLogging.apiLogging; }

    Ygl2ToolsInstance& tools;
    uint32_t id;
};

// For the shims that serve several entries.
template <auto kDriverEntry>
struct ForwardedCall : TracedCall {
    static constexpr auto forward = kDriverEntry;
};

// The plain shim. A record holds the arguments; where there is a result it follows the call, and
// holds that too.
inline constexpr auto record_and_forward = [](const auto& call, auto... arguments) {
    if constexpr (std::is_void_v<decltype(call.forward(arguments...))>) {
        call.record(arguments...);
        call.forward(arguments...);
    } else {
        const auto result = call.forward(arguments...);
        call.record(arguments..., result);
        return result;
    }
};

}  // namespace k17::trace::es2
