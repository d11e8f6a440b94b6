// The variant of the language that one shader is written in: its stage, and what its #extension
// and #pragma directives switched on.
#pragma once

#include <array>
#include <string_view>

#include "diagnostics.h"

namespace k17::glsl {

enum class Stage { Vertex, Fragment };

enum class Extension { StandardDerivatives, Texture3D, FogBlend, LineCoord, None };

inline constexpr std::array<std::string_view, static_cast<size_t>(Extension::None)>
    kExtensionNames = {"GL_OES_standard_derivatives", "GL_OES_texture_3D", "GL_TVX_fog_blend",
                       "GL_TVX_line_coord"};

enum class ExtensionBehaviour { Disable, Enable, Warn };

struct Dialect {
    Stage stage = Stage::Vertex;
    std::array<ExtensionBehaviour, kExtensionNames.size()> extensions{};
    bool flat_varyings = false;
    bool all_invariant = false;
    std::string warnings;

    bool has(Extension extension) const {
        return extension == Extension::None ||
               extensions[static_cast<size_t>(extension)] != ExtensionBehaviour::Disable;
    }

    void warn(Location at, std::string_view message) {
        constexpr size_t kEnoughWarnings = 4096;
        if (warnings.size() < kEnoughWarnings) warnings += log_line("WARNING", at, message);
    }

    void note_use(Extension extension, Location at) {
        const auto index = static_cast<size_t>(extension);
        if (extension != Extension::None && extensions[index] == ExtensionBehaviour::Warn) {
            warn(at, "extension " + quote(kExtensionNames[index]) + " is being used");
        }
    }
};

}  // namespace k17::glsl
