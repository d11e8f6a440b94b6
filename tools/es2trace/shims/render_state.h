// The shims that feed the saved state. Those that an override holds back leave no record.
#pragma once

#include "overrides.h"
#include "shims/traced_call.h"

namespace k17::trace::es2 {

template <bool kState>
inline constexpr auto set_capability = [](const auto& call, GLenum cap) {
    if (ygl2ToolsTrackCapability(call.tools, cap, kState)) record_and_forward(call, cap);
};

// Without an owning override the call always reaches the driver, and there replaces a forced value
// until the overrides are applied again.
template <auto kSaved, Setting kOwner = nullptr>
inline constexpr auto set_state = [](const auto& call, auto... values) {
    auto& saved = call.tools.savedState.*kSaved;
    saved = std::remove_reference_t<decltype(saved)>{values...};
    if constexpr (kOwner != nullptr)
        if (call.tools.liveSettings.*kOwner) return;
    record_and_forward(call, values...);
};

inline constexpr auto hint = [](const auto& call, GLenum target, GLenum mode) {
    if (target == GL_TEXTURE_COMPRESSION_HINT) call.tools.savedState.textureHint = mode;
    record_and_forward(call, target, mode);
};

inline void save_stencil_func(Ygl2ToolsSavedState& saved, GLenum faces, GLenum func, GLint ref,
                              GLuint mask) {
    const auto save = [&](Ygl2ToolsSavedState::Face face) {
        saved.stencilFunc[face] = func;
        saved.stencilRef[face] = ref;
        saved.stencilMask[face] = mask;
    };
    if (faces == GL_FRONT || faces == GL_FRONT_AND_BACK) save(Ygl2ToolsSavedState::kFront);
    if (faces == GL_BACK || faces == GL_FRONT_AND_BACK) save(Ygl2ToolsSavedState::kBack);
}

inline constexpr auto stencil_func = [](const auto& call, auto... arguments) {
    save_stencil_func(call.tools.savedState, GL_FRONT_AND_BACK, arguments...);
    record_and_forward(call, arguments...);
};

inline constexpr auto stencil_func_separate = [](const auto& call, auto... arguments) {
    save_stencil_func(call.tools.savedState, arguments...);
    record_and_forward(call, arguments...);
};

}  // namespace k17::trace::es2
