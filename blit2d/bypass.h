// The 2D library's shortcuts, each of which a context can be made without, so that the same work
// takes the general path that the shortcut stands for. A context reads K17_BYPASS when it is made;
// the product never sets it.
#pragma once

#include <string_view>

#include "k17/bypass.h"

struct n2d_bypass {
    // Every operation restores every dirty group, not only those marked.
    static constexpr std::string_view kDirtyGroupsName = "n2d_dirty_groups";
    bool dirty_groups;
    // The texture cache is invalidated at every bind, not only when another surface is bound.
    static constexpr std::string_view kBoundSurfacesName = "n2d_bound_surfaces";
    bool bound_surfaces;
    // Each collected fill or line is drawn at once, and no batch stays pending; the setters that
    // flush a batch store their value whether or not it changed.
    static constexpr std::string_view kBatchName = "n2d_batch";
    bool batch;
    // Large fills are drawn one pixel for each pixel, never with wide pixels.
    static constexpr std::string_view kFillShiftName = "n2d_fill_shift";
    bool fill_shift;
    // A copy within one surface goes through an intermediate surface, as an overlapping one does
    // with stretching.
    static constexpr std::string_view kOverlappingCopyName = "n2d_overlapping_copy";
    bool overlapping_copy;
    // Plain, stretched and rotated blits of sources that the composite programs read take the
    // composite path.
    static constexpr std::string_view kPlainBlitName = "n2d_plain_blit";
    bool plain_blit;
    // A composite onto a 24-bit surface always reads it from a 32-bit copy, even when it only
    // copies or keys.
    static constexpr std::string_view kDirectBackdropName = "n2d_direct_backdrop";
    bool direct_backdrop;
    // A sideways rotated blit is drawn as one quad, not in strips.
    static constexpr std::string_view kRotatedStripsName = "n2d_rotated_strips";
    bool rotated_strips;
    // Surfaces and intermediates get memory of their own, never the scratch memory.
    static constexpr std::string_view kScratchName = "n2d_scratch";
    bool scratch;
    // Locking waits for a surface's last timestamp whether or not an operation used it.
    static constexpr std::string_view kBusySurfacesName = "n2d_busy_surfaces";
    bool busy_surfaces;

    static n2d_bypass requested() {
        using k17::bypass_requested;
        return {.dirty_groups = bypass_requested(kDirtyGroupsName),
                .bound_surfaces = bypass_requested(kBoundSurfacesName),
                .batch = bypass_requested(kBatchName),
                .fill_shift = bypass_requested(kFillShiftName),
                .overlapping_copy = bypass_requested(kOverlappingCopyName),
                .plain_blit = bypass_requested(kPlainBlitName),
                .direct_backdrop = bypass_requested(kDirectBackdropName),
                .rotated_strips = bypass_requested(kRotatedStripsName),
                .scratch = bypass_requested(kScratchName),
                .busy_surfaces = bypass_requested(kBusySurfacesName)};
    }
};
