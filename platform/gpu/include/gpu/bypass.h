// The software GPU's shortcuts, each of which can be turned off so that the same work takes the
// general path that it stands for. Random judges draw every batch both ways and compare the bits.
#pragma once

#include <span>
#include <string_view>

namespace k17::gpu {

// One flag per shortcut, each named for the fast path or cache that it turns off; all false in the
// product. A flag is tested where its shortcut is chosen, beside the conditions that choose it.
struct Bypass {
    // The pixel path: blending, depth and stencil, colour stores, masks.

    // Blends by the usual equations, fixed at compile time, where colour and alpha share one.
    bool fixed_blend = false;
    static constexpr std::string_view kFixedBlend = "fixed_blend";
    // Colour loads and stores fixed at compile time by the target's pixel size.
    bool sized_color_stores = false;
    static constexpr std::string_view kSizedColorStores = "sized_color_stores";
    // Unblended writes that change every bit store the new words without reading the old.
    bool replace_stores = false;
    static constexpr std::string_view kReplaceStores = "replace_stores";
    // Blends whose write mask changes every bit store without merging the old words.
    bool full_write_mask = false;
    static constexpr std::string_view kFullWriteMask = "full_write_mask";
    // A batch's colours written by one loop where nothing tests or changes them after the program.
    bool plain_writes = false;
    static constexpr std::string_view kPlainWrites = "plain_writes";
    // The usual depth tests without stencil, fixed at compile time with their pixel size.
    bool fixed_depth_test = false;
    static constexpr std::string_view kFixedDepthTest = "fixed_depth_test";
    // Quads pass a depth and stencil unit that tests nothing without it being asked.
    bool idle_depth_stencil = false;
    static constexpr std::string_view kIdleDepthStencil = "idle_depth_stencil";
    // Whole quads of a target loaded and stored by its two rows at once.
    bool whole_quad_access = false;
    static constexpr std::string_view kWholeQuadAccess = "whole_quad_access";
    // The varyings of waiting quads filled in together rather than as each quad arrives.
    bool batched_interpolation = false;
    static constexpr std::string_view kBatchedInterpolation = "batched_interpolation";
    // The inputs that a fragment program does not read are not filled in.
    bool unread_inputs = false;
    static constexpr std::string_view kUnreadInputs = "unread_inputs";
    // No division by 1 / w where it is 1 over the whole primitive.
    bool flat_w = false;
    static constexpr std::string_view kFlatW = "flat_w";
    // The rasteriser hands over each row's run of whole quads at once.
    bool quad_rows = false;
    static constexpr std::string_view kQuadRows = "quad_rows";
    // A polygon is cut only by the planes that one of its corners lies beyond.
    bool clip_failed_planes = false;
    static constexpr std::string_view kClipFailedPlanes = "clip_failed_planes";
    // A vertex that several primitives of a batch share is found by the lane last given to its
    // index's slot, rather than by a search of the batch.
    bool vertex_reuse = false;
    static constexpr std::string_view kVertexReuse = "vertex_reuse";

    // The sampler and the program interpreters.
};

struct BypassSwitch {
    bool Bypass::*flag;
    std::string_view name;
};

// The pixel path's switches, by name.
inline constexpr BypassSwitch kPixelPathSwitches[] = {
    {&Bypass::fixed_blend, Bypass::kFixedBlend},
    {&Bypass::sized_color_stores, Bypass::kSizedColorStores},
    {&Bypass::replace_stores, Bypass::kReplaceStores},
    {&Bypass::full_write_mask, Bypass::kFullWriteMask},
    {&Bypass::plain_writes, Bypass::kPlainWrites},
    {&Bypass::fixed_depth_test, Bypass::kFixedDepthTest},
    {&Bypass::idle_depth_stencil, Bypass::kIdleDepthStencil},
    {&Bypass::whole_quad_access, Bypass::kWholeQuadAccess},
    {&Bypass::batched_interpolation, Bypass::kBatchedInterpolation},
    {&Bypass::unread_inputs, Bypass::kUnreadInputs},
    {&Bypass::flat_w, Bypass::kFlatW},
    {&Bypass::quad_rows, Bypass::kQuadRows},
    {&Bypass::clip_failed_planes, Bypass::kClipFailedPlanes},
    {&Bypass::vertex_reuse, Bypass::kVertexReuse},
};

// The process's switches. They are read from K17_BYPASS when first asked for; tests that build the
// GPU in may change them between draws.
Bypass& bypass();

}  // namespace k17::gpu
