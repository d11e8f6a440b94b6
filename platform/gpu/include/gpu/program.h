// How a program runs on the GPU. Compiled GLSL and microcode both implement this interface.
//
// A program object is immutable and may run on several threads at once: whatever changes during a
// draw lives in the scratch memory that the pipeline lends it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "gpu/lanes.h"

namespace k17::gpu {

inline constexpr int kMaxVertexInputs = 32;
inline constexpr int kMaxVaryings = 16;  // interpolators
inline constexpr int kVaryingComponents = 4;
inline constexpr int kMaxTextureSlots = 32;
inline constexpr int kConstantRegisters = 256;  // per stage, of four floats
inline constexpr std::size_t kScratchAlignment = 16;

enum class LodSource {
    Derivatives,  // from the coordinates' differences within each quad, plus `lod` as a bias if
                  // given
    Explicit,     // `lod` itself, or 0 without it; the only choice for vertex programs
    Gradients,    // from `ddx` and `ddy`, plus `lod` as a bias if given
};

// Filters that an instruction may force on a texture.
enum class FilterChoice { Bound, Nearest, Linear };
enum class MipChoice { Bound, Nearest, Linear, BaseLevel };

// The bound texture decides how many coordinates count; a cube map takes a direction. Projection is
// the program's business. Any value, NaN included, is safe in any lane.
struct SampleRequest {
    std::array<const Lanes*, 3> coord{};  // null reads as 0
    LodSource lod_source = LodSource::Derivatives;
    const Lanes* lod = nullptr;
    std::array<const Lanes*, 3> ddx{};
    std::array<const Lanes*, 3> ddy{};
    bool unnormalized = false;  // coordinates count texels of the base level
    std::array<float, 3> texel_offset{};
    FilterChoice mag_filter = FilterChoice::Bound;
    FilterChoice min_filter = FilterChoice::Bound;
    MipChoice mip_filter = MipChoice::Bound;
};

class TextureUnits {
public:
    // Writes RGBA to the first `count` lanes of `out`, which may alias the request's lanes. An
    // empty slot or an incomplete texture gives (0, 0, 0, 1); YUV textures arrive converted to RGB.
    virtual void sample(int slot, const SampleRequest& request, int count,
                        Vec4Lanes& out) const = 0;
    // Writes to all four channels of the first `count` lanes of `out`, which may alias the
    // request's lanes, the level of detail that sample() works out for the same request, whether
    // or not the texture's filters then use it: from the steps in texels of the base level, with
    // the biases, from 0 up. An empty slot or an incomplete texture gives 0, and so do units
    // that hold no textures, unless they say otherwise.
    virtual void level_of_detail(int, const SampleRequest&, int count, Vec4Lanes& out) const {
        for (Lanes& channel : out.c) std::fill_n(channel.v, count, 0.0f);
    }

protected:
    ~TextureUnits() = default;
};

class VertexInputs {
public:
    // Reads input `slot` of the vertices indices[0 .. count), converted to float. Missing
    // components, an unbound slot and an index outside the buffer read as (0, 0, 0, 1).
    virtual void fetch(int slot, const std::uint32_t* indices, int count, Vec4Lanes& out) const = 0;

protected:
    ~VertexInputs() = default;
};

class MemoryExports {
public:
    // Stores the components in `write_mask` (bit 0 is x) as element `element` of the output vertex
    // that belongs to each of `lanes`. The pipeline knows where that vertex lies, and bounds the
    // store.
    virtual void store(int element, const Vec4Lanes& values, unsigned write_mask,
                       LaneMask lanes) = 0;

protected:
    ~MemoryExports() = default;
};

// What stays the same for all batches of one stage during one draw.
struct Environment {
    std::span<const float, 4 * kConstantRegisters> constants;  // index: 4 * register + component
    const TextureUnits& textures;
    // scratch_size() bytes, aligned to kScratchAlignment and private to the stage. They are kept
    // from prepare() to the draw's last batch; before that they hold whatever another program left.
    std::byte* scratch;
};

// In both kinds of batch `count` is a multiple of kQuadLanes. A program may read and write the
// lanes beyond it; their values mean nothing. Outputs it leaves alone keep unspecified values.
struct VertexBatch {
    int count = 0;
    LaneMask live = 0;  // the other lanes repeat a live lane's index
    std::array<std::uint32_t, kLanes> index{};
    const VertexInputs* inputs = nullptr;
    MemoryExports* memory = nullptr;  // null unless vertices are being processed into memory

    Vec4Lanes position;  // clip coordinates
    Lanes point_size;
    std::array<Vec4Lanes, kMaxVaryings> varyings;
};

struct FragmentBatch {
    int count = 0;
    // On entry, the covered pixels; the other lanes are extrapolated so that derivatives exist. The
    // program discards a pixel by clearing its bit.
    LaneMask live = 0;
    std::array<Vec4Lanes, kMaxVaryings> varyings;
    Vec4Lanes frag_coord;              // window x, y, z and 1 / w
    Lanes front_facing;                // 1.0 or 0.0
    std::array<Lanes, 2> point_coord;  // (0, 0) at the point's upper left corner
    std::array<Lanes, 2> line_coord;   // 0 to 1 along the line and across its width

    Vec4Lanes color;   // the pipeline clamps it
    Lanes fog_factor;  // 1 keeps the colour, 0 gives the fog colour
    Lanes depth;
};

struct VertexTraits {
    bool writes_point_size = false;
};

// The pipeline computes only the inputs, and looks only at the outputs, that are declared here.
struct FragmentTraits {
    std::array<std::uint8_t, kMaxVaryings> varying_components{};  // those read; bit 0 is x
    bool reads_frag_coord = false;
    bool reads_front_facing = false;
    bool reads_point_coord = false;
    bool reads_line_coord = false;
    bool may_discard = false;
    bool writes_color = true;
    bool writes_fog_factor = false;
    bool writes_depth = false;
};

template <class Traits, class Batch>
class Program {
public:
    virtual ~Program() = default;

    virtual const Traits& traits() const = 0;
    virtual std::size_t scratch_size() const = 0;

    // Called once per draw before the first batch: the place for work that depends only on
    // constants.
    virtual void prepare(const Environment&) const {}

    // Must not allocate, and must end whatever the program does.
    virtual void run(const Environment& environment, Batch& batch) const = 0;

    // Whether a batch since prepare() was ended by a limit on its steps rather than by the program.
    virtual bool out_of_steps(const Environment&) const { return false; }
};

using VertexProgram = Program<VertexTraits, VertexBatch>;
using FragmentProgram = Program<FragmentTraits, FragmentBatch>;

}  // namespace k17::gpu
