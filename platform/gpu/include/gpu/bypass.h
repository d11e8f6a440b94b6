// The software GPU's shortcuts, each of which can be turned off so that the same work takes the
// general path that it stands for. Random judges draw every batch both ways and compare the bits.
#pragma once

namespace gpu {

// One flag per shortcut, each named for the fast path or cache that it turns off; all false in the
// product. A flag is tested where its shortcut is chosen, beside the conditions that choose it.
struct Bypass {
    // The pixel path: blending, depth and stencil, colour stores, masks.

    // Blends by the usual equations, fixed at compile time, where colour and alpha share one.
    bool fixed_blend = false;
    // Colour loads and stores fixed at compile time by the target's pixel size.
    bool sized_color_stores = false;
    // Unblended writes that change every bit store the new words without reading the old.
    bool replace_stores = false;
    // Blends whose write mask changes every bit store without merging the old words.
    bool full_write_mask = false;
    // A batch's colours written by one loop where nothing tests or changes them after the program.
    bool plain_writes = false;
    // The usual depth tests without stencil, fixed at compile time with their pixel size.
    bool fixed_depth_test = false;
    // Quads pass a depth and stencil unit that tests nothing without it being asked.
    bool idle_depth_stencil = false;
    // The early tests of a row's whole quads made by one call, rather than quad by quad.
    bool depth_rows = false;
    // Whole quads of a target loaded and stored by its two rows at once.
    bool whole_quad_access = false;
    // The varyings of waiting quads filled in together rather than as each quad arrives.
    bool batched_interpolation = false;
    // The inputs that a fragment program does not read are not filled in.
    bool unread_inputs = false;
    // No division by 1 / w where it is 1 over the whole primitive.
    bool flat_w = false;
    // The rasteriser hands over each row's run of whole quads at once.
    bool quad_rows = false;
    // A polygon is cut only by the planes that one of its corners lies beyond.
    bool clip_failed_planes = false;
    // A vertex that several primitives of a batch share is found by the lane last given to its
    // index's slot, rather than by a search of the batch.
    bool vertex_reuse = false;

    // The sampler and the program interpreters.

    // A flat texture at its base level sampled a batch at a time, rather than a quad at a time.
    bool flat_batch = false;
    // No level of detail worked out where the filters cannot tell the levels apart.
    bool skipped_level = false;
    // The sampler's fixed paths for a Packed format, filter and pair of wraps, of a quad and of
    // a batch, rather than the general filter with the format read from its table.
    bool fixed_filter = false;
    // The fixed path of a whole batch, rather than the fixed path of a quad for each quad.
    bool fixed_batch = false;
    // Within a fixed linear path, the two neighbouring texels of a row read by one load, and for
    // formats of byte channels each lane's four texels widened and blended side by side.
    bool texel_pairs = false;
    // Row offsets of a small image computed in floats.
    bool small_image = false;
    // A batch whose swizzle only reorders channels storing each quad's channels straight to
    // their places, reading plain coordinates where they lie.
    bool batch_reorder = false;
    // The lanes of a quad that agree on face and level sampled together.
    bool shared_lanes = false;
    // One logarithm for a quad whose lanes have one footprint.
    bool shared_logarithm = false;
    // Results stored as they are where the swizzle is the identity.
    bool identity_swizzle = false;
    // A flat texture whose quads each take one level of detail sampled by runs of quads that
    // share it, each run a batch at a time, rather than a quad and its lanes at a time.
    bool level_batch = false;
    // Within such a batch, a quad whose footprint has the bits of the quad before it takes that
    // quad's level of detail.
    bool shared_footprint = false;

    // The microcode interpreter's plain executor: a vector operation alone into a register.
    bool plain_executor = false;
    // Its plain scalar executor: a scalar operation into a register, beside a plain vector one.
    bool plain_scalar_executor = false;
    // The code of its own for batches of one quad and for full batches.
    bool sized_batches = false;
    // Operands read where they lie, and constants spread over the lanes once a draw, rather than
    // put together for each use.
    bool placed_operands = false;
    // Vector operations and fetches computing straight into their destination.
    bool in_place = false;
    // Products with a factor that is the same in every lane, its zeros found once.
    bool uniform_factors = false;
    // A scalar result written to its register by the general executor without the masked write.
    bool direct_scalar_write = false;

    // The routines on whole images.

    // Mipmap levels of the common formats made by loops fixed for their layout, rather than texel
    // by texel through the format table.
    bool fixed_downsample = false;
};

// The names in K17_BYPASS, one for each flag above, in its order.
inline constexpr const char* kFixedBlend = "pixel-fixed-blend";
inline constexpr const char* kSizedColorStores = "pixel-sized-color-stores";
inline constexpr const char* kReplaceStores = "pixel-replace-stores";
inline constexpr const char* kFullWriteMask = "pixel-full-write-mask";
inline constexpr const char* kPlainWrites = "pixel-plain-writes";
inline constexpr const char* kFixedDepthTest = "pixel-fixed-depth-test";
inline constexpr const char* kIdleDepthStencil = "pixel-idle-depth-stencil";
inline constexpr const char* kDepthRows = "pixel-depth-rows";
inline constexpr const char* kWholeQuadAccess = "pixel-whole-quad-access";
inline constexpr const char* kBatchedInterpolation = "pixel-batched-interpolation";
inline constexpr const char* kUnreadInputs = "pixel-unread-inputs";
inline constexpr const char* kFlatW = "pixel-flat-w";
inline constexpr const char* kQuadRows = "pixel-quad-rows";
inline constexpr const char* kClipFailedPlanes = "pixel-clip-failed-planes";
inline constexpr const char* kVertexReuse = "pixel-vertex-reuse";
inline constexpr const char* kFlatBatch = "sampler-flat-batch";
inline constexpr const char* kSkippedLevel = "sampler-skipped-level";
inline constexpr const char* kFixedFilter = "sampler-fixed-filter";
inline constexpr const char* kFixedBatch = "sampler-fixed-batch";
inline constexpr const char* kTexelPairs = "sampler-texel-pairs";
inline constexpr const char* kSmallImage = "sampler-small-image";
inline constexpr const char* kBatchReorder = "sampler-batch-reorder";
inline constexpr const char* kSharedLanes = "sampler-shared-lanes";
inline constexpr const char* kSharedLogarithm = "sampler-shared-logarithm";
inline constexpr const char* kIdentitySwizzle = "sampler-identity-swizzle";
inline constexpr const char* kLevelBatch = "sampler-level-batch";
inline constexpr const char* kSharedFootprint = "sampler-shared-footprint";
inline constexpr const char* kPlainExecutor = "microcode-plain";
inline constexpr const char* kPlainScalarExecutor = "microcode-plain-scalar";
inline constexpr const char* kSizedBatches = "microcode-sized-batches";
inline constexpr const char* kPlacedOperands = "microcode-placed-operands";
inline constexpr const char* kInPlace = "microcode-in-place";
inline constexpr const char* kUniformFactors = "microcode-uniform-factors";
inline constexpr const char* kDirectScalarWrite = "microcode-direct-scalar-write";
inline constexpr const char* kFixedDownsample = "image-fixed-downsample";

// Each part's switches with their names, for reading them and for judges that try each alone.
struct BypassSwitch {
    bool Bypass::*flag;
    const char* name;
};
inline constexpr BypassSwitch kPixelPathSwitches[] = {
    {&Bypass::fixed_blend, kFixedBlend},
    {&Bypass::sized_color_stores, kSizedColorStores},
    {&Bypass::replace_stores, kReplaceStores},
    {&Bypass::full_write_mask, kFullWriteMask},
    {&Bypass::plain_writes, kPlainWrites},
    {&Bypass::fixed_depth_test, kFixedDepthTest},
    {&Bypass::idle_depth_stencil, kIdleDepthStencil},
    {&Bypass::depth_rows, kDepthRows},
    {&Bypass::whole_quad_access, kWholeQuadAccess},
    {&Bypass::batched_interpolation, kBatchedInterpolation},
    {&Bypass::unread_inputs, kUnreadInputs},
    {&Bypass::flat_w, kFlatW},
    {&Bypass::quad_rows, kQuadRows},
    {&Bypass::clip_failed_planes, kClipFailedPlanes},
    {&Bypass::vertex_reuse, kVertexReuse},
};
inline constexpr BypassSwitch kSamplerSwitches[] = {
    {&Bypass::flat_batch, kFlatBatch},
    {&Bypass::skipped_level, kSkippedLevel},
    {&Bypass::fixed_filter, kFixedFilter},
    {&Bypass::fixed_batch, kFixedBatch},
    {&Bypass::texel_pairs, kTexelPairs},
    {&Bypass::small_image, kSmallImage},
    {&Bypass::batch_reorder, kBatchReorder},
    {&Bypass::shared_lanes, kSharedLanes},
    {&Bypass::shared_logarithm, kSharedLogarithm},
    {&Bypass::identity_swizzle, kIdentitySwizzle},
    {&Bypass::level_batch, kLevelBatch},
    {&Bypass::shared_footprint, kSharedFootprint},
};
inline constexpr BypassSwitch kInterpreterSwitches[] = {
    {&Bypass::plain_executor, kPlainExecutor},
    {&Bypass::plain_scalar_executor, kPlainScalarExecutor},
    {&Bypass::sized_batches, kSizedBatches},
    {&Bypass::placed_operands, kPlacedOperands},
    {&Bypass::in_place, kInPlace},
    {&Bypass::uniform_factors, kUniformFactors},
    {&Bypass::direct_scalar_write, kDirectScalarWrite},
};
inline constexpr BypassSwitch kImageSwitches[] = {
    {&Bypass::fixed_downsample, kFixedDownsample},
};

// The process's switches. They are read from K17_BYPASS when first asked for; tests that build the
// GPU in may change them between draws.
Bypass& bypass();

}  // namespace gpu
