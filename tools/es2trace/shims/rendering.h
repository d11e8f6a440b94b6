// The shims that the profiler can skip, and those that end frames.
#pragma once

#include "shims/traced_call.h"

namespace k17::trace::es2 {

void draw_arrays(const TracedCall& call, GLenum mode, GLint first, GLsizei count);
void draw_elements(const TracedCall& call, GLenum mode, GLsizei count, GLenum type,
                   const void* indices);
void clear(const TracedCall& call, GLbitfield mask);

// A skipped call gets no record.
template <Setting kSkip>
inline constexpr auto skippable = [](const auto& call, auto... arguments) {
    const Ygl2ToolsSettings& settings = call.tools.liveSettings;
    if (!settings.skipAll && !(settings.*kSkip)) record_and_forward(call, arguments...);
};

inline void end_frame(const TracedCall& call, Y3DToolsFrameDelimiterMask delimiter) {
    if (call.tools.hub->ends_frame(delimiter)) y3dToolsNewFrame(call.tools.hub);
}

// It ends the frame even when it is skipped.
template <Setting kSkip, Y3DToolsFrameDelimiterMask kDelimiter>
inline constexpr auto delimiting = [](const auto& call) {
    skippable<kSkip>(call);
    end_frame(call, kDelimiter);
};

}  // namespace k17::trace::es2
