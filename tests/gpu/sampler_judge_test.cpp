// The random judge of the sampler's shortcuts: seeded sequences of changes to a texture, its
// sampler state and the request, each frame sampled with the shortcuts and with them turned off,
// the colours and levels compared bit for bit. K17_FIRST_SEED and K17_SEED_COUNT move and widen
// the run; it prints its coverage table.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "gpu/bypass.h"
#include "gpu/texture.h"
#include "judge.h"
#include "program_judge.h"

namespace k17::gpu::test {
namespace {

using k17::test::Coverage;
using k17::test::JudgeSeeds;
using k17::test::SameBits;
using k17::test::SeedRange;
using k17::test::SequenceOutcome;

// The formats that have fixed paths, and beside each one of the same size or layout that has none.
constexpr Format kFixedFormats[] = {Format::Rgba8888, Format::Bgra8888, Format::Rgbx8888,
                                    Format::Rgb565,   Format::Rgba4444, Format::Argb4444};
constexpr Format kOtherFormats[] = {
    Format::Abgr8888, Format::Rgb10A2, Format::Rgba5551, Format::Argb1555, Format::Rgb888,
    Format::L8,       Format::La8,     Format::Rgba16F,  Format::Etc1,     Format::Yuyv};
constexpr Wrap kWraps[] = {Wrap::Repeat, Wrap::Mirror, Wrap::Clamp};
constexpr Swizzle kSwizzles[] = {Swizzle::Red,   Swizzle::Green, Swizzle::Blue,
                                 Swizzle::Alpha, Swizzle::Zero,  Swizzle::One};
// Bytes between rows that make an image too large for the small-image offsets: the last of four
// rows starts at an odd offset beyond 2^24, which a float cannot hold.
constexpr int kWideRowPitch = (1 << 23) + 1;
constexpr int kWideRows = 4;

std::string name_of(Format format) {
    static const std::map<Format, std::string> kNames = {
        {Format::Rgba8888, "Rgba8888"}, {Format::Bgra8888, "Bgra8888"},
        {Format::Rgbx8888, "Rgbx8888"}, {Format::Rgb565, "Rgb565"},
        {Format::Rgba4444, "Rgba4444"}, {Format::Argb4444, "Argb4444"},
        {Format::Abgr8888, "Abgr8888"}, {Format::Rgb10A2, "Rgb10A2"},
        {Format::Rgba5551, "Rgba5551"}, {Format::Argb1555, "Argb1555"},
        {Format::Rgb888, "Rgb888"},     {Format::L8, "L8"},
        {Format::La8, "La8"},           {Format::Rgba16F, "Rgba16F"},
        {Format::Etc1, "Etc1"},         {Format::Yuyv, "Yuyv"}};
    return kNames.at(format);
}

std::string name_of(Wrap wrap) {
    return wrap == Wrap::Repeat ? "repeat" : wrap == Wrap::Mirror ? "mirror" : "clamp";
}

// How a frame's coordinates are laid out over the lanes.
enum class Pattern {
    Drawn,   // each quad like a drawn one, steps the same across the batch
    Varied,  // each quad its own steps and place
    Wild,    // anything, NaN and infinities included
    Edges,   // on and beside texel edges and the image's ends
    Inside,  // drawn quads with small steps that start within the image
};
constexpr Pattern kPatterns[] = {Pattern::Drawn, Pattern::Varied, Pattern::Wild, Pattern::Edges,
                                 Pattern::Inside};

// Everything a frame is made from; the images follow from it.
struct Frame {
    Format format = Format::Rgba8888;
    TextureShape shape = TextureShape::Flat;
    int width = 8;
    int height = 8;
    int depth = 1;
    int levels = 1;
    bool flipped = false;
    bool wide_pitch = false;   // rows far apart: not a small image
    std::uint32_t texels = 1;  // seeds the contents
    SamplerState sampler;

    int count = 16;  // lanes
    Pattern pattern = Pattern::Drawn;
    std::uint32_t coordinates = 1;  // seeds the lanes
    std::array<bool, 3> has_coord{true, true, true};
    float scale = 1;  // of the steps between lanes, in texels
    LodSource lod_source = LodSource::Derivatives;
    int lod_lanes = 0;  // 0 none, 1 one value for all lanes, 2 a value each
    bool unnormalized = false;
    std::array<float, 3> texel_offset{};
    FilterChoice mag_choice = FilterChoice::Bound;
    FilterChoice min_choice = FilterChoice::Bound;
    MipChoice mip_choice = MipChoice::Bound;
    bool aliased = false;  // the results are written over the coordinates

    std::string describe() const;
};

std::string Frame::describe() const {
    std::ostringstream out;
    out << name_of(format) << " shape " << int(shape) << ' ' << width << 'x' << height << 'x'
        << depth << " levels " << levels << (flipped ? " flipped" : "")
        << (wide_pitch ? " wide pitch" : "") << " texels " << texels << "; mag "
        << int(sampler.mag_filter) << " min " << int(sampler.min_filter) << " mip "
        << int(sampler.mip_filter) << " wrap " << name_of(sampler.wrap[0]) << ' '
        << name_of(sampler.wrap[1]) << ' ' << name_of(sampler.wrap[2]) << " bias "
        << sampler.lod_bias << " anisotropy " << sampler.max_anisotropy << " swizzle";
    for (Swizzle s : sampler.swizzle) out << ' ' << int(s);
    out << "; count " << count << " pattern " << int(pattern) << " coordinates " << coordinates
        << " has " << has_coord[0] << has_coord[1] << has_coord[2] << " scale " << scale
        << " lod source " << int(lod_source) << " lod lanes " << lod_lanes << " unnormalized "
        << unnormalized << " offset " << texel_offset[0] << ' ' << texel_offset[1] << ' '
        << texel_offset[2] << " choices " << int(mag_choice) << int(min_choice) << int(mip_choice)
        << (aliased ? " aliased" : "");
    return out.str();
}

// What the sampler chooses from; the rows of the coverage table ask these.
bool needs_level(const Frame& f) {
    const auto filter = [](FilterChoice choice, Filter bound) {
        return choice == FilterChoice::Bound     ? bound
               : choice == FilterChoice::Nearest ? Filter::Nearest
                                                 : Filter::Linear;
    };
    const Filter mag = filter(f.mag_choice, f.sampler.mag_filter);
    const Filter min = filter(f.min_choice, f.sampler.min_filter);
    MipFilter mip = f.sampler.mip_filter;
    if (f.mip_choice == MipChoice::Nearest) mip = MipFilter::Nearest;
    if (f.mip_choice == MipChoice::Linear) mip = MipFilter::Linear;
    if (f.mip_choice == MipChoice::BaseLevel) mip = MipFilter::None;
    const bool anisotropic = f.sampler.max_anisotropy > 1 && min == Filter::Linear &&
                             f.shape == TextureShape::Flat && f.lod_source != LodSource::Explicit;
    return anisotropic || mag != min || (mip != MipFilter::None && f.levels > 1);
}
bool is_fixed_format(Format format) {
    return std::ranges::find(kFixedFormats, format) != std::end(kFixedFormats);
}
bool wraps_fixed(const Frame& f) {
    return f.sampler.wrap[0] != Wrap::Mirror && f.sampler.wrap[1] != Wrap::Mirror;
}
bool fixed_path(const Frame& f) {
    return is_fixed_format(f.format) && f.shape != TextureShape::Volume && wraps_fixed(f);
}
bool flat_batch(const Frame& f) { return f.shape == TextureShape::Flat && !needs_level(f); }
bool reorders_only(const Frame& f) {
    std::array<bool, 4> taken{};
    for (Swizzle s : f.sampler.swizzle) {
        const auto source = static_cast<int>(s);
        if (source >= 4 || taken[source]) return false;
        taken[source] = true;
    }
    return true;
}
// What keeps a frame from the batch path of levels: none, or one bit for each thing.
enum LevelBatchDenial : unsigned {
    kNotFlat = 1,
    kNoLevelNeeded = 2,
    kAnisotropic = 4,
    kGradientsByLane = 8,
    kExplicitLevel = 16,
    kLevelLanes = 32,
};
unsigned level_batch_denials(const Frame& f) {
    const Filter min = f.min_choice == FilterChoice::Bound     ? f.sampler.min_filter
                       : f.min_choice == FilterChoice::Nearest ? Filter::Nearest
                                                               : Filter::Linear;
    unsigned denials = 0;
    if (f.shape != TextureShape::Flat) denials |= kNotFlat;
    if (!needs_level(f)) denials |= kNoLevelNeeded;
    if (f.sampler.max_anisotropy > 1 && min == Filter::Linear &&
        f.lod_source != LodSource::Explicit)
        denials |= kAnisotropic;
    if (f.lod_source == LodSource::Gradients) denials |= kGradientsByLane;
    if (f.lod_source == LodSource::Explicit) denials |= kExplicitLevel;
    if (f.lod_lanes != 0) denials |= kLevelLanes;
    return denials;
}
bool level_batch(const Frame& f) { return level_batch_denials(f) == 0; }
MipFilter mip_filter(const Frame& f) {
    if (f.mip_choice == MipChoice::Nearest) return MipFilter::Nearest;
    if (f.mip_choice == MipChoice::Linear) return MipFilter::Linear;
    if (f.mip_choice == MipChoice::BaseLevel) return MipFilter::None;
    return f.sampler.mip_filter;
}

bool plain_coordinates(const Frame& f) {
    return f.has_coord[0] && f.has_coord[1] && !f.unnormalized && f.texel_offset[0] == 0 &&
           f.texel_offset[1] == 0 && f.texel_offset[2] == 0;
}

// The images of a frame, and the texture over them.
class Images {
public:
    void build(const Frame& f) {
        texture_ = Texture{};
        texture_.shape = f.shape;
        texture_.level_count = f.levels;
        texture_.sampler = f.sampler;
        std::mt19937 random(f.texels);
        const int faces = f.shape == TextureShape::Cube ? kCubeFaces : 1;
        int used = 0;
        for (int face = 0; face < faces; ++face) {
            int width = f.width, height = f.shape == TextureShape::Cube ? f.width : f.height;
            int depth = f.shape == TextureShape::Volume ? f.depth : 1;
            for (int level = 0; level < f.levels; ++level) {
                texture_.images[face][level] =
                    make(f, width, height, depth, random, used++, level == 0 && face == 0);
                width = std::max(width / 2, 1);
                height = std::max(height / 2, 1);
                depth = std::max(depth / 2, 1);
            }
        }
    }
    const Texture& texture() const { return texture_; }

private:
    Image make(const Frame& f, int width, int height, int depth, std::mt19937& random, int index,
               bool may_be_wide) {
        if (may_be_wide && f.wide_pitch) return make_wide(f, width, random);
        const auto row = static_cast<int>(row_bytes(f.format, width));
        const int rows = row_count(f.format, height);
        if (static_cast<int>(storage_.size()) <= index) storage_.resize(index + 1);
        std::vector<std::byte>& bytes = storage_[index];
        bytes.resize(static_cast<std::size_t>(row) * rows * depth);
        k17::test::FillBytes(random, bytes);
        Image image{bytes.data(), f.format, width, height, depth, row, row * rows};
        const bool blocks = format_info(f.format).encoding == Encoding::Block;
        return f.flipped && depth == 1 && !blocks ? image.flipped() : image;
    }

    // Rows far apart in one buffer that the process makes once; each frame samples before the
    // next one writes its rows.
    Image make_wide(const Frame& f, int width, std::mt19937& random) {
        static std::vector<std::byte> wide(static_cast<std::size_t>(kWideRowPitch) * kWideRows);
        const auto row = row_bytes(f.format, width);
        for (int y = 0; y < kWideRows; ++y) {
            for (std::size_t x = 0; x < row; ++x) {
                wide[static_cast<std::size_t>(y) * kWideRowPitch + x] =
                    static_cast<std::byte>(random());
            }
        }
        Image image{wide.data(), f.format, width, kWideRows, 1, kWideRowPitch, 0};
        return f.flipped ? image.flipped() : image;
    }

    Texture texture_;
    std::deque<std::vector<std::byte>> storage_;
};

// The request's lanes: three coordinates, a level, and two sets of gradients.
struct RequestLanes {
    Vec4Lanes coord_and_lod;
    Vec4Lanes ddx;
    Vec4Lanes ddy;
};

float edge_value(std::mt19937& random, int size) {
    const int texel = std::uniform_int_distribution<int>(-2, size + 2)(random);
    const float base =
        (static_cast<float>(texel) + (random() % 2 ? 0.5f : 0.0f)) / static_cast<float>(size);
    switch (random() % 3) {
    case 0:
        return std::nextafter(base, -INFINITY);
    case 1:
        return std::nextafter(base, INFINITY);
    default:
        return base;
    }
}

float wild_value(std::mt19937& random) {
    constexpr float kValues[] = {0.0f,    -0.0f,    1.0f,   -1.0f, NAN,  INFINITY, -INFINITY, 3e38f,
                                 0x1p23f, -0x1p24f, 1e-45f, 0.5f,  2.0f, -2.5f,    0.999999f, 1e9f};
    if (random() % 2) return kValues[random() % std::size(kValues)];
    return std::uniform_real_distribution<float>(-4, 5)(random);
}

RequestLanes make_lanes(const Frame& f) {
    std::mt19937 random(f.coordinates);
    RequestLanes lanes{};
    const std::array<int, 3> sizes{f.width, f.shape == TextureShape::Cube ? f.width : f.height,
                                   f.depth};
    // The same steps across a drawn batch: a quad's right and lower neighbours.
    std::array<float, 3> right{}, below{}, start{};
    for (int axis = 0; axis < 3; ++axis) {
        const float texel = 1.0f / static_cast<float>(sizes[axis]);
        right[axis] = std::uniform_real_distribution<float>(-2, 2)(random) * texel * f.scale;
        below[axis] = std::uniform_real_distribution<float>(-2, 2)(random) * texel * f.scale;
        start[axis] = std::uniform_real_distribution<float>(-1.5f, 2.5f)(random);
        if (f.pattern == Pattern::Inside) {
            // Sixteen quads within an eighth of the image, most of their texels neighbours.
            constexpr float kWithin = 0.0625f;
            right[axis] *= kWithin;
            below[axis] *= kWithin;
            start[axis] = std::uniform_real_distribution<float>(0.0f, 0.75f)(random);
        }
    }
    for (int quad = 0; quad < kLanes / kQuadLanes; ++quad) {
        if (f.pattern == Pattern::Varied) {
            // Some quads magnified, so that one takes the base level where the next blends it,
            // and a few a single point, whose footprint is 0.
            constexpr float kSpreads[] = {1, 1, 1, 1, 1, 0.25f, 0.25f, 0};
            const float spread = kSpreads[random() % std::size(kSpreads)];
            for (int axis = 0; axis < 3; ++axis) {
                const float texel = spread / static_cast<float>(sizes[axis]);
                right[axis] = std::uniform_real_distribution<float>(-3, 3)(random) * texel;
                below[axis] = std::uniform_real_distribution<float>(-3, 3)(random) * texel;
                start[axis] = std::uniform_real_distribution<float>(-1.5f, 2.5f)(random);
            }
        }
        for (int lane = 0; lane < kQuadLanes; ++lane) {
            const int at = quad * kQuadLanes + lane;
            for (int axis = 0; axis < 3; ++axis) {
                float value = start[axis] + (quad % 4) * 2 * right[axis] +
                              (quad / 4) * 2 * below[axis] + (lane & kQuadRight ? right[axis] : 0) +
                              (lane & kQuadBelow ? below[axis] : 0);
                if (f.pattern == Pattern::Wild) value = wild_value(random);
                if (f.pattern == Pattern::Edges) value = edge_value(random, sizes[axis]);
                if (f.unnormalized) value *= static_cast<float>(sizes[axis]);
                lanes.coord_and_lod[axis][at] = value;
                lanes.ddx[axis][at] = std::uniform_real_distribution<float>(-0.5f, 0.5f)(random);
                lanes.ddy[axis][at] = std::uniform_real_distribution<float>(-0.5f, 0.5f)(random);
            }
        }
        // Now and then the footprint of the quad before the last again, after another.
        if (f.pattern == Pattern::Varied && quad >= 2 && random() % 3 == 0) {
            for (int axis = 0; axis < 3; ++axis) {
                for (int lane = 0; lane < kQuadLanes; ++lane) {
                    const int at = quad * kQuadLanes + lane;
                    lanes.coord_and_lod[axis][at] = lanes.coord_and_lod[axis][at - 2 * kQuadLanes];
                }
            }
        }
    }
    const float shared_lod = std::uniform_real_distribution<float>(-2, 12)(random);
    for (int lane = 0; lane < kLanes; ++lane) {
        lanes.coord_and_lod[3][lane] =
            f.lod_lanes == 2 ? std::uniform_real_distribution<float>(-2, 12)(random) : shared_lod;
    }
    return lanes;
}

SampleRequest make_request(const Frame& f, const RequestLanes& lanes) {
    SampleRequest request;
    for (int axis = 0; axis < 3; ++axis) {
        if (f.has_coord[axis]) request.coord[axis] = &lanes.coord_and_lod[axis];
        request.ddx[axis] = &lanes.ddx[axis];
        request.ddy[axis] = &lanes.ddy[axis];
    }
    request.lod_source = f.lod_source;
    if (f.lod_lanes) request.lod = &lanes.coord_and_lod[3];
    request.unnormalized = f.unnormalized;
    request.texel_offset = f.texel_offset;
    request.mag_filter = f.mag_choice;
    request.min_filter = f.min_choice;
    request.mip_filter = f.mip_choice;
    return request;
}

// Samples and asks the level of a frame, writing the answers over a copy of the request's lanes
// where the frame says so.
struct Answers {
    Vec4Lanes color;
    Vec4Lanes level;
};

// `given` is make_lanes(f), which each run copies.
Answers run(const Frame& f, const RequestLanes& given, const Texture& texture) {
    TextureSlots slots;
    constexpr int kSlot = 3;
    slots.bind(kSlot, &texture);
    Answers answers;
    for (const bool level : {false, true}) {
        RequestLanes lanes = given;
        const SampleRequest request = make_request(f, lanes);
        Vec4Lanes separate;
        Vec4Lanes& out = f.aliased ? lanes.coord_and_lod : separate;
        if (level) {
            slots.level_of_detail(kSlot, request, f.count, out);
        } else {
            slots.sample(kSlot, request, f.count, out);
        }
        (level ? answers.level : answers.color) = out;
    }
    return answers;
}

// The sampler's shortcuts, each of which a frame may turn off on its own.
constexpr auto& kFlags = ::gpu::kSamplerSwitches;

// Sets the sampler's flags for one run and puts the others back afterwards.
class BypassScope {
public:
    explicit BypassScope(unsigned flags) : saved_(::gpu::bypass()) {
        for (std::size_t i = 0; i < std::size(kFlags); ++i) {
            ::gpu::bypass().*kFlags[i].flag = (flags >> i) & 1;
        }
    }
    ~BypassScope() { ::gpu::bypass() = saved_; }

private:
    ::gpu::Bypass saved_;
};

constexpr unsigned kAllFlags = (1u << std::size(kFlags)) - 1;

// The changes a step may make, each to one thing.
struct Change {
    const char* name;
    std::function<void(Frame&, std::mt19937&)> apply;
};

template <class T, std::size_t N>
T pick(const T (&values)[N], std::mt19937& random) {
    return values[random() % N];
}

int pick_size(std::mt19937& random) {
    constexpr int kSizes[] = {1, 2, 3, 4, 5, 7, 8, 13, 16, 17, 32, 33};
    return pick(kSizes, random);
}

int max_levels(const Frame& f) {
    int size = std::max({f.width, f.shape == TextureShape::Cube ? f.width : f.height,
                         f.shape == TextureShape::Volume ? f.depth : 1});
    int levels = 1;
    while (size > 1 && levels < kMaxMipLevels) size /= 2, ++levels;
    return levels;
}

// Keeps what a change leaves inconsistent within what a texture may be.
void settle(Frame& f) {
    if (f.wide_pitch && (f.shape != TextureShape::Flat || f.levels != 1 ||
                         format_info(f.format).encoding == Encoding::Block))
        f.wide_pitch = false;
    f.levels = std::min(f.levels, max_levels(f));
    if (f.shape != TextureShape::Volume) f.depth = 1;
}

const std::vector<Change>& changes() {
    static const std::vector<Change> kChanges = {
        {"format",
         [](Frame& f, std::mt19937& r) {
             f.format = r() % 2 ? pick(kFixedFormats, r) : pick(kOtherFormats, r);
         }},
        {"shape",
         [](Frame& f, std::mt19937& r) {
             f.shape = static_cast<TextureShape>(r() % 3);
             if (f.shape == TextureShape::Volume) f.depth = pick_size(r) % 6 + 1;
         }},
        {"width", [](Frame& f, std::mt19937& r) { f.width = pick_size(r); }},
        {"height", [](Frame& f, std::mt19937& r) { f.height = pick_size(r); }},
        {"depth", [](Frame& f, std::mt19937& r) { f.depth = static_cast<int>(r() % 6) + 1; }},
        {"levels",
         [](Frame& f, std::mt19937& r) { f.levels = static_cast<int>(r() % max_levels(f)) + 1; }},
        {"flipped", [](Frame& f, std::mt19937&) { f.flipped = !f.flipped; }},
        {"wide pitch", [](Frame& f, std::mt19937&) { f.wide_pitch = !f.wide_pitch; }},
        {"texels", [](Frame& f, std::mt19937& r) { f.texels = r(); }},
        {"mag filter",
         [](Frame& f, std::mt19937& r) { f.sampler.mag_filter = static_cast<Filter>(r() % 2); }},
        {"min filter",
         [](Frame& f, std::mt19937& r) { f.sampler.min_filter = static_cast<Filter>(r() % 2); }},
        {"mip filter",
         [](Frame& f, std::mt19937& r) { f.sampler.mip_filter = static_cast<MipFilter>(r() % 3); }},
        {"wrap U", [](Frame& f, std::mt19937& r) { f.sampler.wrap[0] = pick(kWraps, r); }},
        {"wrap V", [](Frame& f, std::mt19937& r) { f.sampler.wrap[1] = pick(kWraps, r); }},
        {"wrap W", [](Frame& f, std::mt19937& r) { f.sampler.wrap[2] = pick(kWraps, r); }},
        {"lod bias",
         [](Frame& f, std::mt19937& r) {
             constexpr float kBiases[] = {0, 0.5f, -1, 1.25f, 3, -0.25f};
             f.sampler.lod_bias = pick(kBiases, r);
         }},
        {"anisotropy",
         [](Frame& f, std::mt19937& r) {
             f.sampler.max_anisotropy = static_cast<int>(r() % 5) + 1;
         }},
        {"swizzle",
         [](Frame& f, std::mt19937& r) {
             if (r() % 2) {
                 std::array<Swizzle, 4> order = kIdentitySwizzle;
                 std::shuffle(order.begin(), order.end(), r);
                 f.sampler.swizzle = order;
             } else {
                 f.sampler.swizzle[r() % 4] = pick(kSwizzles, r);
             }
         }},
        {"count", [](Frame& f, std::mt19937& r) { f.count = static_cast<int>(r() % 16 + 1) * 4; }},
        {"pattern", [](Frame& f, std::mt19937& r) { f.pattern = pick(kPatterns, r); }},
        {"coordinates", [](Frame& f, std::mt19937& r) { f.coordinates = r(); }},
        {"coordinate U", [](Frame& f, std::mt19937&) { f.has_coord[0] = !f.has_coord[0]; }},
        {"coordinate V", [](Frame& f, std::mt19937&) { f.has_coord[1] = !f.has_coord[1]; }},
        {"coordinate W", [](Frame& f, std::mt19937&) { f.has_coord[2] = !f.has_coord[2]; }},
        {"step scale",
         [](Frame& f, std::mt19937& r) {
             constexpr float kScales[] = {1, 0.25f, 3, 9, 40};
             f.scale = pick(kScales, r);
         }},
        {"lod source",
         [](Frame& f, std::mt19937& r) { f.lod_source = static_cast<LodSource>(r() % 3); }},
        {"lod lanes", [](Frame& f, std::mt19937& r) { f.lod_lanes = static_cast<int>(r() % 3); }},
        {"unnormalized", [](Frame& f, std::mt19937&) { f.unnormalized = !f.unnormalized; }},
        {"offset U",
         [](Frame& f, std::mt19937& r) { f.texel_offset[0] = (int(r() % 9) - 4) * 0.5f; }},
        {"offset V",
         [](Frame& f, std::mt19937& r) { f.texel_offset[1] = (int(r() % 9) - 4) * 0.5f; }},
        {"offset W",
         [](Frame& f, std::mt19937& r) { f.texel_offset[2] = (int(r() % 9) - 4) * 0.5f; }},
        {"mag choice",
         [](Frame& f, std::mt19937& r) { f.mag_choice = static_cast<FilterChoice>(r() % 3); }},
        {"min choice",
         [](Frame& f, std::mt19937& r) { f.min_choice = static_cast<FilterChoice>(r() % 3); }},
        {"mip choice",
         [](Frame& f, std::mt19937& r) { f.mip_choice = static_cast<MipChoice>(r() % 4); }},
        {"aliased", [](Frame& f, std::mt19937&) { f.aliased = !f.aliased; }},
    };
    return kChanges;
}

// A plain frame often, since that is where the fast paths are.
Frame first_frame(std::mt19937& random) {
    Frame f;
    f.format = random() % 3 ? pick(kFixedFormats, random) : pick(kOtherFormats, random);
    f.width = pick_size(random);
    f.height = pick_size(random);
    f.texels = random();
    f.coordinates = random();
    f.count = static_cast<int>(random() % 16 + 1) * 4;
    f.sampler.wrap = {pick(kWraps, random), pick(kWraps, random), pick(kWraps, random)};
    f.sampler.mag_filter = f.sampler.min_filter = static_cast<Filter>(random() % 2);
    f.sampler.mip_filter = MipFilter::None;
    // A minified, mipmapped texture often too, where the batch path of levels is.
    if (random() % 3 == 0) {
        constexpr float kMinifications[] = {1, 3, 9, 40};
        f.levels = max_levels(f);
        f.sampler.mip_filter = random() % 2 ? MipFilter::Linear : MipFilter::Nearest;
        f.sampler.min_filter = static_cast<Filter>(random() % 2);
        f.scale = pick(kMinifications, random);
        // Quads of their own footprints, some of which take a level that others blend with.
        if (random() % 2) f.pattern = Pattern::Varied;
    }
    // Drawn quads within the image now and then, whose texels are mostly the next ones.
    if (f.pattern == Pattern::Drawn && random() % 3 == 0) f.pattern = Pattern::Inside;
    if (random() % 4 == 0) {
        for (int i = 0; i < 3; ++i) {
            const Change& change = changes()[random() % changes().size()];
            change.apply(f, random);
        }
    }
    settle(f);
    return f;
}

// Whether a lane's linear filter along an axis takes the texel after the first as its second,
// rather than one the wrap brings back or holds at the edge.
bool next_texel(float coordinate, Wrap wrap, int size) {
    const float folded = wrap == Wrap::Clamp ? std::clamp(coordinate, 0.0f, 1.0f) * size
                                             : (coordinate - std::floor(coordinate)) * size;
    if (!std::isfinite(folded)) return false;
    const float position = folded + 0.5f;
    return position >= 1 && position < static_cast<float>(size);
}

// Where the quads of a flat, linear frame of a format of byte channels take their rows: in some
// quad every lane's lower row the next one, and in some the lower row elsewhere in a lane.
enum ByteLaneRows : unsigned { kLowerRowNext = 1, kLowerRowElsewhere = 2 };
unsigned byte_lane_rows(const Frame& f) {
    const bool bytes = f.format == Format::Rgba8888 || f.format == Format::Bgra8888 ||
                       f.format == Format::Rgbx8888;
    const bool linear =
        f.mag_choice == FilterChoice::Linear ||
        (f.mag_choice == FilterChoice::Bound && f.sampler.mag_filter == Filter::Linear);
    if (!bytes || !linear || !fixed_path(f) || !flat_batch(f) || !plain_coordinates(f) ||
        f.shape != TextureShape::Flat)
        return 0;
    const RequestLanes lanes = make_lanes(f);
    unsigned seen = 0;
    for (int first = 0; first < f.count; first += kQuadLanes) {
        bool across = true, down = true;
        for (int lane = first; lane < first + kQuadLanes; ++lane) {
            across = across && next_texel(lanes.coord_and_lod[0][lane], f.sampler.wrap[0], f.width);
            down = down && next_texel(lanes.coord_and_lod[1][lane], f.sampler.wrap[1], f.height);
        }
        if (across) seen |= down ? kLowerRowNext : kLowerRowElsewhere;
    }
    return seen;
}

// In a level batch, whether some four quads after the first four each have the very step of
// the quad before them, which lets them take its weight at once; and whether some four do not.
enum StepGroups : unsigned { kStepsReused = 1, kStepsApart = 2 };
unsigned level_step_groups(const Frame& f) {
    if (!level_batch(f) || !plain_coordinates(f)) return 0;
    const RequestLanes lanes = make_lanes(f);
    const auto& s = lanes.coord_and_lod[0];
    const auto& t = lanes.coord_and_lod[1];
    const int quads = f.count / kQuadLanes;
    std::vector<std::uint32_t> steps(quads);
    for (int quad = 0; quad < quads; ++quad) {
        const int first = quad * kQuadLanes;
        const auto length = [&](int lane) {
            const float u = (s[first + lane] - s[first]) * static_cast<float>(f.width);
            const float v = (t[first + lane] - t[first]) * static_cast<float>(f.height);
            return u * u + v * v;
        };
        const float across = length(kQuadRight), down = length(kQuadBelow);
        steps[quad] = std::bit_cast<std::uint32_t>(across > down ? across : down);
    }
    unsigned seen = 0;
    for (int group = 4; group + 4 <= quads; group += 4) {
        bool same = true;
        for (int quad = group; quad < group + 4; ++quad)
            same = same && steps[quad] == steps[group - 1];
        seen |= same ? kStepsReused : kStepsApart;
    }
    return seen;
}

bool level_modelled(const Frame& f);

void add_rows(Coverage<Frame>& coverage) {
    for (Format format : kFixedFormats) {
        coverage.Row("fixed format " + name_of(format),
                     [format](const Frame& f) { return f.format == format && fixed_path(f); });
    }
    for (Format format : kOtherFormats) {
        coverage.Row("format beside them " + name_of(format),
                     [format](const Frame& f) { return f.format == format; });
    }
    for (int axis = 0; axis < 3; ++axis) {
        for (Wrap wrap : kWraps) {
            const std::string name = std::string("wrap ") + "UVW"[axis] + ' ' + name_of(wrap);
            coverage.Row(name, [axis, wrap](const Frame& f) {
                return f.sampler.wrap[axis] == wrap &&
                       (axis < 2 || f.shape == TextureShape::Volume);
            });
        }
    }
    for (int filter = 0; filter < 2; ++filter) {
        const std::string which = filter ? "linear" : "nearest";
        coverage.Row("mag filter " + which,
                     [filter](const Frame& f) { return int(f.sampler.mag_filter) == filter; });
        coverage.Row("min filter " + which,
                     [filter](const Frame& f) { return int(f.sampler.min_filter) == filter; });
        coverage.Row("fixed path, flat batch, " + which, [filter](const Frame& f) {
            return fixed_path(f) && flat_batch(f) && int(f.sampler.mag_filter) == filter &&
                   f.mag_choice == FilterChoice::Bound;
        });
        coverage.Row("fixed path, by quads, " + which, [filter](const Frame& f) {
            return fixed_path(f) && !flat_batch(f) && int(f.sampler.min_filter) == filter;
        });
    }
    for (int mip = 0; mip < 3; ++mip) {
        coverage.Row("mip filter " + std::to_string(mip), [mip](const Frame& f) {
            return int(f.sampler.mip_filter) == mip && f.levels > 1;
        });
    }
    const std::vector<std::pair<std::string, std::function<bool(const Frame&)>>> conditions = {
        {"flat batch", flat_batch},
        {"flat batch: a cube", [](const Frame& f) { return f.shape == TextureShape::Cube; }},
        {"flat batch: a volume", [](const Frame& f) { return f.shape == TextureShape::Volume; }},
        {"flat batch: filters differ",
         [](const Frame& f) { return f.sampler.mag_filter != f.sampler.min_filter; }},
        {"flat batch: mipmapped",
         [](const Frame& f) { return f.levels > 1 && f.sampler.mip_filter != MipFilter::None; }},
        {"flat batch: anisotropic", [](const Frame& f) { return f.sampler.max_anisotropy > 1; }},
        {"filter forced by the request",
         [](const Frame& f) { return f.mag_choice != FilterChoice::Bound; }},
        {"base level forced", [](const Frame& f) { return f.mip_choice == MipChoice::BaseLevel; }},
        {"fixed path: mirrored U or V", [](const Frame& f) { return !wraps_fixed(f); }},
        {"texel pairs: image one texel wide",
         [](const Frame& f) { return fixed_path(f) && f.width == 1; }},
        {"texel pairs: image wider", [](const Frame& f) { return fixed_path(f) && f.width > 1; }},
        {"small image: rows far apart",
         [](const Frame& f) { return f.wide_pitch && fixed_path(f) && flat_batch(f); }},
        {"flipped image", [](const Frame& f) { return f.flipped; }},
        {"batch reorder: identity swizzle",
         [](const Frame& f) { return f.sampler.swizzle == kIdentitySwizzle; }},
        {"batch reorder: channels reordered",
         [](const Frame& f) { return reorders_only(f) && f.sampler.swizzle != kIdentitySwizzle; }},
        {"batch reorder: a constant or a repeat", [](const Frame& f) { return !reorders_only(f); }},
        {"batch reorder: plain coordinates", plain_coordinates},
        {"coordinate U missing", [](const Frame& f) { return !f.has_coord[0]; }},
        {"coordinate V missing", [](const Frame& f) { return !f.has_coord[1]; }},
        {"unnormalized", [](const Frame& f) { return f.unnormalized; }},
        {"texel offset U", [](const Frame& f) { return f.texel_offset[0] != 0; }},
        {"texel offset V", [](const Frame& f) { return f.texel_offset[1] != 0; }},
        {"shared lanes: drawn quads", [](const Frame& f) { return f.pattern == Pattern::Drawn; }},
        {"shared lanes: levels apart",
         [](const Frame& f) { return f.lod_lanes == 2 && f.lod_source != LodSource::Derivatives; }},
        {"shared lanes: gradients by lane",
         [](const Frame& f) { return f.lod_source == LodSource::Gradients; }},
        {"explicit level", [](const Frame& f) { return f.lod_source == LodSource::Explicit; }},
        {"wild coordinates", [](const Frame& f) { return f.pattern == Pattern::Wild; }},
        {"coordinates at texel edges", [](const Frame& f) { return f.pattern == Pattern::Edges; }},
        {"results over the coordinates", [](const Frame& f) { return f.aliased; }},
        {"byte lanes: every lower row the next",
         [](const Frame& f) { return (byte_lane_rows(f) & kLowerRowNext) != 0; }},
        {"byte lanes: a lower row wrapped or held",
         [](const Frame& f) { return (byte_lane_rows(f) & kLowerRowElsewhere) != 0; }},
        {"level batch: four quads' step reused",
         [](const Frame& f) { return (level_step_groups(f) & kStepsReused) != 0; }},
        {"level against the arithmetic: a volume",
         [](const Frame& f) { return level_modelled(f) && f.shape == TextureShape::Volume; }},
        {"level against the arithmetic: flat",
         [](const Frame& f) { return level_modelled(f) && f.shape == TextureShape::Flat; }},
        {"level batch: four quads' steps apart",
         [](const Frame& f) { return (level_step_groups(f) & kStepsApart) != 0; }},
    };
    for (const auto& [name, holds] : conditions) coverage.Row(name, holds);
    // The batch path of levels, each thing that keeps a frame from it alone, and what it chooses.
    const std::pair<const char*, unsigned> denials[] = {
        {"a cube or a volume", kNotFlat},   {"no level needed", kNoLevelNeeded},
        {"anisotropic", kAnisotropic},      {"gradients by lane", kGradientsByLane},
        {"explicit level", kExplicitLevel}, {"a level or bias by lane", kLevelLanes},
    };
    coverage.Row("level batch", level_batch);
    for (const auto& [name, denial] : denials) {
        coverage.Row(std::string("level batch but for ") + name,
                     [denial](const Frame& f) { return level_batch_denials(f) == denial; });
    }
    const std::vector<std::pair<std::string, std::function<bool(const Frame&)>>> within = {
        {"two levels blended", [](const Frame& f) { return mip_filter(f) == MipFilter::Linear; }},
        {"nearest level", [](const Frame& f) { return mip_filter(f) == MipFilter::Nearest; }},
        {"filters differ, no mipmaps",
         [](const Frame& f) { return mip_filter(f) == MipFilter::None || f.levels == 1; }},
        {"fixed path", fixed_path},
        {"no fixed path", [](const Frame& f) { return !fixed_path(f); }},
        {"drawn quads, shared footprints",
         [](const Frame& f) { return f.pattern == Pattern::Drawn; }},
        {"quads apart", [](const Frame& f) { return f.pattern == Pattern::Varied; }},
        {"quads apart, blending or not by the same filter",
         [](const Frame& f) {
             return f.pattern == Pattern::Varied && mip_filter(f) == MipFilter::Linear &&
                    f.sampler.mag_filter == f.sampler.min_filter &&
                    f.mag_choice == FilterChoice::Bound && f.min_choice == FilterChoice::Bound;
         }},
        {"plain coordinates", plain_coordinates},
        {"coordinates moved or missing", [](const Frame& f) { return !plain_coordinates(f); }},
        {"swizzled", [](const Frame& f) { return f.sampler.swizzle != kIdentitySwizzle; }},
        {"bias", [](const Frame& f) { return f.sampler.lod_bias != 0; }},
        {"results over the coordinates", [](const Frame& f) { return f.aliased; }},
    };
    for (const auto& [name, holds] : within) {
        coverage.Row("level batch, " + name,
                     [holds](const Frame& f) { return level_batch(f) && holds(f); });
    }
    for (int quads = 1; quads <= kLanes / kQuadLanes; ++quads) {
        coverage.Row("batch of " + std::to_string(quads * kQuadLanes) + " lanes",
                     [quads](const Frame& f) { return f.count == quads * kQuadLanes; });
    }
}

// Where the two runs of a frame differ, or empty.
std::string difference(const Answers& fast, const Answers& general, int count) {
    for (int c = 0; c < 4; ++c) {
        if (!SameBits(fast.color[c].v, general.color[c].v, count)) {
            for (int lane = 0; lane < count; ++lane) {
                if (std::memcmp(&fast.color[c][lane], &general.color[c][lane], 4) == 0) continue;
                std::ostringstream out;
                out << "colour channel " << c << " lane " << lane << ": " << fast.color[c][lane]
                    << " with the shortcuts, " << general.color[c][lane] << " without";
                return out.str();
            }
        }
        if (!SameBits(fast.level[c].v, general.level[c].v, count)) {
            return "level channel " + std::to_string(c);
        }
    }
    return {};
}

// The level that the level query gives a lane of a flat texture or a volume, worked out here
// from the frame alone, where the footprint is not anisotropic: the shortcuts and the general
// path share this arithmetic, so comparing them with each other cannot find a fault in it. The
// steps are squared lengths in texels of the base level, over all three axes of a volume; the
// longer of the two steps gives the level, which the bias and the lane's own level move and
// which is held within the levels there can be, a NaN taken as 0.
bool level_modelled(const Frame& f) {
    const Filter min = f.min_choice == FilterChoice::Bound     ? f.sampler.min_filter
                       : f.min_choice == FilterChoice::Nearest ? Filter::Nearest
                                                               : Filter::Linear;
    const bool anisotropic = f.sampler.max_anisotropy > 1 && min == Filter::Linear &&
                             f.shape == TextureShape::Flat && f.lod_source != LodSource::Explicit;
    return f.shape != TextureShape::Cube && !anisotropic;
}

float modelled_level(const Frame& f, const RequestLanes& lanes, int lane) {
    const int first = lane / kQuadLanes * kQuadLanes;
    // The base level's size; rows far apart come four to an image.
    const int height = f.wide_pitch ? kWideRows : f.height;
    const std::array<float, 3> size{static_cast<float>(f.width), static_cast<float>(height),
                                    static_cast<float>(f.depth)};
    // As the request's lanes are read: a missing coordinate is 0.
    const auto value = [&](const Vec4Lanes& from, int axis, int at) {
        const bool missing = &from == &lanes.coord_and_lod && !f.has_coord[axis];
        const float v = missing ? 0.0f : from[axis][at];
        return f.unnormalized ? v / size[axis] : v;
    };
    const auto squared = [&](const std::array<float, 3>& step) {
        const float u = step[0] * size[0];
        const float v = step[1] * size[1];
        const float w = f.shape == TextureShape::Volume ? step[2] * size[2] : 0.0f;
        return u * u + v * v + w * w;
    };
    std::array<float, 3> dx{}, dy{};
    for (int axis = 0; axis < 3; ++axis) {
        if (f.lod_source == LodSource::Gradients) {
            dx[axis] = value(lanes.ddx, axis, lane);
            dy[axis] = value(lanes.ddy, axis, lane);
        } else {
            const float at = value(lanes.coord_and_lod, axis, first);
            dx[axis] = value(lanes.coord_and_lod, axis, first + kQuadRight) - at;
            dy[axis] = value(lanes.coord_and_lod, axis, first + kQuadBelow) - at;
        }
    }
    const float across = squared(dx), down = squared(dy);
    const float longer = across > down ? across : down;
    float lod = (f.lod_lanes ? lanes.coord_and_lod[3][lane] : 0.0f) + f.sampler.lod_bias;
    if (f.lod_source != LodSource::Explicit) lod += std::log2(longer) * 0.5f;
    const float low = lod > 0 ? lod : 0.0f;
    return low < static_cast<float>(kMaxMipLevels) ? low : static_cast<float>(kMaxMipLevels);
}

// Where the level query's answers differ from modelled_level(), or empty.
std::string level_fault(const Frame& f, const RequestLanes& lanes, const Answers& answers) {
    if (!level_modelled(f)) return {};
    for (int lane = 0; lane < f.count; ++lane) {
        const float expected = modelled_level(f, lanes, lane);
        for (int c = 0; c < 4; ++c) {
            if (std::bit_cast<std::uint32_t>(answers.level[c][lane]) ==
                std::bit_cast<std::uint32_t>(expected))
                continue;
            std::ostringstream out;
            out << "level channel " << c << " lane " << lane << ": " << answers.level[c][lane]
                << ", by the arithmetic " << expected;
            return out.str();
        }
    }
    return {};
}

using Outcome = SequenceOutcome;

// One seed's sequence of frames.
Outcome judge_sequence(std::uint64_t seed, int steps, Coverage<Frame>* coverage) {
    std::mt19937 random(static_cast<std::uint32_t>(seed * 2654435761u + 1));
    Frame frame = first_frame(random);
    std::optional<Frame> revert;  // a change to take back at the next step
    Images fast_images, general_images;
    Outcome outcome;
    if (coverage) coverage->StartSequence();
    for (int step = 0; step < steps; ++step) {
        std::string what = "unchanged";
        bool alone = true;
        const unsigned kind = random() % 8;
        if (revert) {
            frame = *revert;
            revert.reset();
            what = "changed back";
        } else if (kind == 0) {
            // The same frame again, right after the work of the last.
        } else {
            const Change& change = changes()[random() % changes().size()];
            const Frame before = frame;
            change.apply(frame, random);
            settle(frame);
            what = change.name;
            if (kind == 1) revert = before;
            if (kind == 2 && step > 0) {
                const Change& second = changes()[random() % changes().size()];
                second.apply(frame, random);
                settle(frame);
                what += std::string(" and ") + second.name;
                alone = false;
            }
        }
        const unsigned flags = random() % 3 ? kAllFlags : (random() % kAllFlags) + 1;
        Answers fast, general;
        const RequestLanes lanes = make_lanes(frame);
        {
            BypassScope none(0);
            fast_images.build(frame);
            fast = run(frame, lanes, fast_images.texture());
        }
        {
            BypassScope off(flags);
            general_images.build(frame);
            general = run(frame, lanes, general_images.texture());
        }
        ++outcome.frames;
        if (coverage) coverage->Frame(frame, alone);
        std::string fault = difference(fast, general, frame.count);
        if (fault.empty()) fault = level_fault(frame, lanes, fast);
        if (!fault.empty()) {
            std::ostringstream out;
            out << "seed " << seed << " step " << step << " (" << what << ", bypassed flags "
                << flags << "): " << fault << "\n  frame: " << frame.describe();
            outcome.fault = out.str();
            return outcome;
        }
    }
    return outcome;
}

constexpr int kStepsPerSeed = 48;

// K17_SEED_COUNT widens this run, K17_FIRST_SEED moves it. It prints the coverage table.
TEST(SamplerJudge, ShortcutsGiveTheGeneralPathsBits) {
    const SeedRange seeds(150);
    constexpr int kFailuresShown = 5;
    Coverage<Frame> coverage;
    add_rows(coverage);
    const std::uint64_t frames = JudgeSeeds(seeds, kFailuresShown, [&](std::uint64_t seed) {
        return judge_sequence(seed, kStepsPerSeed, &coverage);
    });
    std::cout << seeds.count << " sequences from seed " << seeds.first << ", " << frames
              << " frames compared\n";
    coverage.Print(std::cout);
    // A wider or moved run need not reach every row; the set that always runs must.
    if (seeds.first == 0 && seeds.count >= 150) coverage.ExpectNoHoles("no frame reached");
}

}  // namespace
}  // namespace k17::gpu::test
