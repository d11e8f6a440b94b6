// The driver's shortcuts, each of which a test can turn off so that the same work takes the general
// path that it stands for. A context reads K17_BYPASS when it is made and keeps the answers; all
// are false in the product.
#pragma once

#include <string_view>

#include "k17/bypass.h"

namespace k17::d3dm {

struct Bypass {
    // A draw after nothing but draws, clears, copies and presents reuses what the draw before it
    // sent to the back end.
    static constexpr std::string_view kPrepared = "d3dm.prepared";
    bool prepared = false;
    // The clip transform, multiplied again only after a transform command.
    static constexpr std::string_view kCombinedMatrix = "d3dm.combined_matrix";
    bool combined_matrix = false;
    // The eye transform, its inverse and the view as floats, worked out again only after a
    // transform command.
    static constexpr std::string_view kEyeSpace = "d3dm.eye_space";
    bool eye_space = false;
    // The vertex constants, computed and loaded again only when their program or sources changed.
    static constexpr std::string_view kVertexConstants = "d3dm.vertex_constants";
    bool vertex_constants = false;
    // Pixel programs found by their key; bypassed, every lookup starts from an empty cache.
    static constexpr std::string_view kPixelCache = "d3dm.pixel_cache";
    bool pixel_cache = false;
    // Vertex programs found by their key, the same way.
    static constexpr std::string_view kVertexCache = "d3dm.vertex_cache";
    bool vertex_cache = false;
    // A vertex program keeps its compilation for each arrangement of pixel inputs; bypassed, it is
    // compiled again for every draw that prepares.
    static constexpr std::string_view kVertexLinks = "d3dm.vertex_links";
    bool vertex_links = false;

    static Bypass from_environment() {
        return {.prepared = bypass_requested(kPrepared),
                .combined_matrix = bypass_requested(kCombinedMatrix),
                .eye_space = bypass_requested(kEyeSpace),
                .vertex_constants = bypass_requested(kVertexConstants),
                .pixel_cache = bypass_requested(kPixelCache),
                .vertex_cache = bypass_requested(kVertexCache),
                .vertex_links = bypass_requested(kVertexLinks)};
    }
};

// Every name above, so that a test can turn off these without the other libraries' shortcuts.
inline constexpr std::string_view kBypassNames[] = {
    Bypass::kPrepared,   Bypass::kCombinedMatrix, Bypass::kEyeSpace,   Bypass::kVertexConstants,
    Bypass::kPixelCache, Bypass::kVertexCache,    Bypass::kVertexLinks};

}  // namespace k17::d3dm
