// The software GPU's shortcuts, each of which can be turned off so that the same work takes the
// general path that it stands for. Random judges draw every batch both ways and compare the bits.
#pragma once

namespace gpu {

// One flag per shortcut, each named for the fast path or cache that it turns off; all false in the
// product. A flag is tested where its shortcut is chosen, beside the conditions that choose it.
struct Bypass {
    // The pixel path: blending, depth and stencil, colour stores, masks.

    // The sampler and the program interpreters.

    // A flat texture at its base level sampled a batch at a time, rather than a quad at a time.
    bool flat_batch = false;
    // The sampler's fixed paths for a Packed format, filter and pair of wraps, of a quad and of
    // a batch, rather than the general filter with the format read from its table.
    bool fixed_filter = false;
    // Within a fixed linear path, the two neighbouring texels of a row read by one load.
    bool texel_pairs = false;
    // Row offsets of a small image computed in floats.
    bool small_image = false;
    // A batch whose swizzle only reorders channels storing each quad's channels straight to
    // their places, reading plain coordinates where they lie.
    bool batch_reorder = false;
    // The lanes of a quad that agree on face and level sampled together.
    bool shared_lanes = false;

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
};

// The names in K17_BYPASS, one for each flag above, in its order.
inline constexpr const char* kFlatBatch = "sampler-flat-batch";
inline constexpr const char* kFixedFilter = "sampler-fixed-filter";
inline constexpr const char* kTexelPairs = "sampler-texel-pairs";
inline constexpr const char* kSmallImage = "sampler-small-image";
inline constexpr const char* kBatchReorder = "sampler-batch-reorder";
inline constexpr const char* kSharedLanes = "sampler-shared-lanes";
inline constexpr const char* kPlainExecutor = "microcode-plain";
inline constexpr const char* kPlainScalarExecutor = "microcode-plain-scalar";
inline constexpr const char* kSizedBatches = "microcode-sized-batches";
inline constexpr const char* kPlacedOperands = "microcode-placed-operands";
inline constexpr const char* kInPlace = "microcode-in-place";
inline constexpr const char* kUniformFactors = "microcode-uniform-factors";
inline constexpr const char* kDirectScalarWrite = "microcode-direct-scalar-write";

// The process's switches. They are read from K17_BYPASS when first asked for; tests that build the
// GPU in may change them between draws.
Bypass& bypass();

}  // namespace gpu
