// Random sequences of state changes, object changes and draws through the pixel path, every draw
// made twice, once with the GPU's shortcuts and once with all of them bypassed, and compared to the
// bit: colours, depth and stencil, and the statistics. K17_FIRST_SEED and K17_SEED_COUNT choose
// other sequences than those that always run.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "gpu/bypass.h"
#include "gpu/pipeline.h"
#include "gpu/texture.h"
#include "gpu/vertex_streams.h"
#include "judge.h"

namespace k17::gpu::test {
namespace {

using ::gpu::Bypass;
using ::gpu::bypass;
using ::gpu::BypassSwitch;
using ::gpu::kPixelPathSwitches;
using k17::test::SeedRange;

// Integers only, so that a seed makes the same sequence on every host.
class Random {
public:
    // The seed is mixed first, or neighbouring seeds would give one stream a step apart.
    explicit Random(std::uint64_t seed) : state_(mix(seed)) {}

    std::uint64_t next() { return mix(state_ += kGoldenGamma); }
    int below(int count) { return static_cast<int>(next() % static_cast<std::uint64_t>(count)); }
    int between(int low, int high) { return low + below(high - low + 1); }
    bool chance(int percent) { return below(100) < percent; }
    // Multiples of 1/64 from `low` to `high`.
    float steps(float low, float high) {
        const int count = static_cast<int>((high - low) * 64);
        return low + static_cast<float>(below(count + 1)) / 64;
    }
    template <class T, std::size_t N>
    T pick(const T (&list)[N]) {
        return list[below(N)];
    }
    template <class Enum>
    Enum any(int count) {
        return static_cast<Enum>(below(count));
    }

private:
    static constexpr std::uint64_t kGoldenGamma = 0x9E3779B97F4A7C15u;

    // SplitMix64's finaliser.
    static std::uint64_t mix(std::uint64_t z) {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }

    std::uint64_t state_;
};

// What a frame's programs saw, for the coverage table.
struct Tally {
    std::array<std::uint64_t, kLanes + 1> vertex_batches{};                 // by live lanes
    std::array<std::uint64_t, kLanes / kQuadLanes + 1> fragment_batches{};  // by quads
    std::uint64_t front_lanes = 0;
    std::uint64_t back_lanes = 0;
    std::uint64_t whole_quads = 0;
    std::uint64_t partial_quads = 0;
};

// The position from input 0 and two varyings from inputs 1 and 2; the point size from varying 0.
struct JudgeVertices final : VertexProgram {
    const VertexTraits& traits() const override { return declared; }
    std::size_t scratch_size() const override { return 0; }
    void run(const Environment&, VertexBatch& batch) const override {
        batch.inputs->fetch(0, batch.index.data(), batch.count, batch.position);
        batch.inputs->fetch(1, batch.index.data(), batch.count, batch.varyings[0]);
        batch.inputs->fetch(2, batch.index.data(), batch.count, batch.varyings[1]);
        for (int lane = 0; lane < batch.count; ++lane) {
            batch.point_size[lane] = 1 + 6 * std::abs(batch.varyings[0][0][lane]);
        }
        if (tally) ++tally->vertex_batches[std::popcount(batch.live)];
    }

    VertexTraits declared;
    Tally* tally = nullptr;
};

constexpr unsigned kQuadBits = (1u << kQuadLanes) - 1;

// Each lane's results depend on that lane's inputs alone, and only on those it declares, so that
// batches made up differently give the same pixels.
struct JudgePixels final : FragmentProgram {
    const FragmentTraits& traits() const override { return declared; }
    std::size_t scratch_size() const override { return 0; }
    void run(const Environment&, FragmentBatch& batch) const override {
        const auto input = [&](int varying, int c, int lane) {
            return declared.varying_components[varying] >> c & 1 ? batch.varyings[varying][c][lane]
                                                                 : 0.5f;
        };
        for (int lane = 0; lane < batch.count; ++lane) {
            Color color{input(0, 0, lane), input(0, 1, lane), input(0, 2, lane), input(0, 3, lane)};
            if (declared.reads_frag_coord) {
                color[0] += batch.frag_coord[0][lane] / 64;
                color[1] -= batch.frag_coord[1][lane] / 64;
                color[2] += batch.frag_coord[2][lane] / 4;
                color[3] *= batch.frag_coord[3][lane];
            }
            if (declared.reads_front_facing && batch.front_facing[lane] == 0) {
                color[2] = 1 - color[2];
            }
            if (declared.reads_point_coord) color[0] += batch.point_coord[0][lane] / 2;
            if (declared.reads_line_coord) color[1] += batch.line_coord[1][lane] / 2;
            if (shows_last_bits) {
                for (float& c : color) c = last_bits(c);
            }
            if (declared.writes_color) {
                for (int c = 0; c < 4; ++c) batch.color[c][lane] = color[c];
            }
            if (discards && input(1, 0, lane) > 0.7f) batch.live &= ~lane_bit(lane);
            if (declared.writes_depth) batch.depth[lane] = input(1, 1, lane);
            if (declared.writes_fog_factor) batch.fog_factor[lane] = input(1, 2, lane);
        }
        if (lives) lives->push_back(batch.live & first_lanes(batch.count));
        if (!tally) return;
        ++tally->fragment_batches[batch.count / kQuadLanes];
        for (int first = 0; first < batch.count; first += kQuadLanes) {
            const auto lanes = static_cast<unsigned>(batch.live >> first & kQuadBits);
            ++(lanes == kQuadBits ? tally->whole_quads : tally->partial_quads);
            if (!declared.reads_front_facing) continue;
            for (int lane = first; lane < first + kQuadLanes; ++lane) {
                if (batch.live >> lane & 1) {
                    ++(batch.front_facing[lane] != 0 ? tally->front_lanes : tally->back_lanes);
                }
            }
        }
    }

    FragmentTraits declared{.varying_components = {0xF, 0xF}};
    bool discards = false;  // may differ from what it declares, which only permits it
    // Colours made of the low bits of what the inputs give, so that the last bit of any input
    // shows in every format, even one of a bit a channel.
    bool shows_last_bits = false;

    static float last_bits(float value) {
        const std::uint32_t low = std::bit_cast<std::uint32_t>(value) & 0xFF;
        std::uint32_t reversed = 0;
        for (int bit = 0; bit < 8; ++bit) reversed |= (low >> bit & 1) << (7 - bit);
        return static_cast<float>(reversed) / 255;
    }
    Tally* tally = nullptr;
    // The lanes that each batch gave as covered, which steer a program's loops and branches.
    std::vector<LaneMask>* lives = nullptr;
};

struct SurfaceChoice {
    int width = 8;
    int height = 8;
    int samples = 1;
    bool has_color = true;
    Format color = Format::Rgba8888;
    bool has_depth = true;
    Format depth = Format::Depth24Stencil8;
};

// A colour and a depth image, each exactly as large as its pixels so that the sanitizer sees any
// access beside them.
class Surfaces {
public:
    Surfaces(const SurfaceChoice& choice, Random& random) {
        if (choice.has_color) make(color_, color_bytes_, choice.color, choice, random);
        if (choice.has_depth) make(depth_, depth_bytes_, choice.depth, choice, random);
    }
    Surfaces(const Surfaces& other) { *this = other; }
    Surfaces& operator=(const Surfaces& other) {
        color_bytes_ = other.color_bytes_;
        depth_bytes_ = other.depth_bytes_;
        color_ = rebased(other.color_, color_bytes_);
        depth_ = rebased(other.depth_, depth_bytes_);
        return *this;
    }

    Framebuffer framebuffer() const { return {color_, depth_}; }
    bool operator==(const Surfaces& other) const {
        return color_bytes_ == other.color_bytes_ && depth_bytes_ == other.depth_bytes_;
    }

    // Where the first difference lies, in words.
    std::string difference(const Surfaces& other) const {
        std::ostringstream out;
        const auto compare = [&](const char* what, const Image& image, const Image& theirs) {
            if (image.empty()) return;
            const int bytes = format_info(image.format).bytes;
            for (int z = 0; z < image.depth; ++z) {
                for (int y = 0; y < image.height; ++y) {
                    for (int x = 0; x < image.width; ++x) {
                        std::uint32_t mine = 0, other_word = 0;
                        std::memcpy(&mine, image.row(y, z) + x * bytes, bytes);
                        std::memcpy(&other_word, theirs.row(y, z) + x * bytes, bytes);
                        if (mine == other_word) continue;
                        out << what << " (" << x << ", " << y << ") sample " << z << ": 0x"
                            << std::hex << mine << " with the shortcuts, 0x" << other_word
                            << " without" << std::dec;
                        return;
                    }
                }
            }
        };
        compare("colour", color_, other.color_);
        if (out.str().empty()) compare("depth and stencil", depth_, other.depth_);
        return out.str();
    }

private:
    static void make(Image& image, std::vector<std::byte>& bytes, Format format,
                     const SurfaceChoice& choice, Random& random) {
        const auto row = static_cast<std::int32_t>(row_bytes(format, choice.width));
        const std::int32_t slice = row * choice.height;
        bytes.resize(static_cast<std::size_t>(slice) * choice.samples);
        for (std::byte& byte : bytes) byte = static_cast<std::byte>(random.below(256));
        image = {bytes.data(), format, choice.width, choice.height, choice.samples, row, slice};
    }
    static Image rebased(Image image, std::vector<std::byte>& bytes) {
        if (image.data) image.data = bytes.data();
        return image;
    }

    std::vector<std::byte> color_bytes_;
    std::vector<std::byte> depth_bytes_;
    Image color_;
    Image depth_;
};

struct Vertex {
    std::array<float, 4> position;
    std::array<float, 4> first;
    std::array<float, 4> second;
};

struct DrawChoice {
    Topology topology = Topology::Triangles;
    std::vector<Vertex> vertices;
    std::vector<std::byte> indices;
    int index_size = 0;
    std::uint32_t count = 0;
    bool flat_w = true;   // 1 everywhere
    bool even_w = false;  // the same at every vertex, but not 1
    // Every vertex on one side of the clip volume in x or y (0 or 1), as a floor or a wall seen
    // in perspective: 1 / w then changes along that window axis alone, and is 1 where w is.
    int edge_axis = -1;
};

// Everything that a sequence changes.
struct World {
    RenderState state;
    FragmentTraits fragment{.varying_components = {0xF, 0xF}, .reads_front_facing = true};
    VertexTraits vertex;
    SurfaceChoice surfaces;
};

constexpr BlendFactor kAllFactors[] = {
    BlendFactor::Zero,
    BlendFactor::One,
    BlendFactor::SourceColor,
    BlendFactor::OneMinusSourceColor,
    BlendFactor::SourceAlpha,
    BlendFactor::OneMinusSourceAlpha,
    BlendFactor::DestinationColor,
    BlendFactor::OneMinusDestinationColor,
    BlendFactor::DestinationAlpha,
    BlendFactor::OneMinusDestinationAlpha,
    BlendFactor::ConstantColor,
    BlendFactor::OneMinusConstantColor,
    BlendFactor::ConstantAlpha,
    BlendFactor::OneMinusConstantAlpha,
    BlendFactor::SourceAlphaSaturate,
};
// Those of the usual equations.
constexpr BlendFactor kUsualFactors[] = {BlendFactor::One, BlendFactor::SourceAlpha,
                                         BlendFactor::OneMinusSourceAlpha, BlendFactor::Zero};
constexpr BlendEquation kUsualEquations[] = {
    {BlendOp::Add, BlendFactor::SourceAlpha, BlendFactor::OneMinusSourceAlpha},
    {BlendOp::Add, BlendFactor::One, BlendFactor::OneMinusSourceAlpha},
    {BlendOp::Add, BlendFactor::One, BlendFactor::One},
    {BlendOp::Add, BlendFactor::SourceAlpha, BlendFactor::One},
};
constexpr const char* kUsualEquationNames[] = {"source over", "premultiplied over", "additive",
                                               "additive by alpha"};
constexpr const char* kEquationFields[] = {"operation", "source factor", "destination factor"};
constexpr Compare kUsualDepthTests[] = {Compare::Less, Compare::LessEqual, Compare::Greater,
                                        Compare::GreaterEqual};
constexpr Format kColorFormats[] = {
    Format::L8,
    Format::A8,
    Format::La8,
    Format::Rgb565,
    Format::Rgba4444,
    Format::Argb4444,
    Format::Rgba5551,
    Format::Argb1555,
    Format::Rgb888,
    Format::Bgr888,
    Format::Rgbx8888,
    Format::Rgba8888,
    Format::Bgra8888,
    Format::Abgr8888,
    Format::Rgb10A2,
    Format::Rgb10X2,
    // Beside the sizes that the stores are fixed for, and never drawn into.
    Format::L16F,
    Format::L32F,
};
constexpr Format kDepthFormats[] = {Format::Depth16, Format::Depth24, Format::Depth24Stencil8};
constexpr const char* kFormatNames[] = {"L8",
                                        "A8",
                                        "La8",
                                        "Rgb565",
                                        "Rgba4444",
                                        "Argb4444",
                                        "Rgba5551",
                                        "Argb1555",
                                        "Rgb888",
                                        "Bgr888",
                                        "Rgbx8888",
                                        "Rgba8888",
                                        "Bgra8888",
                                        "Abgr8888",
                                        "Rgb10A2",
                                        "Rgb10X2",
                                        "",
                                        "",
                                        "",
                                        "",
                                        "",
                                        "",
                                        "",
                                        "",
                                        "",
                                        "",
                                        "",
                                        "",
                                        "Depth16",
                                        "Depth24",
                                        "Depth24Stencil8"};
constexpr const char* kCompareNames[] = {
    "never", "less", "equal", "less or equal", "greater", "not equal", "greater or equal",
    "always"};
constexpr const char* kStencilOpNames[] = {"keep",           "zero",          "replace",
                                           "increment",      "decrement",     "invert",
                                           "increment wrap", "decrement wrap"};
constexpr const char* kBlendOpNames[] = {"add", "subtract", "min", "max", "reverse subtract"};
constexpr const char* kFactorNames[] = {"0",
                                        "1",
                                        "",
                                        "",
                                        "source colour",
                                        "1 - source colour",
                                        "source alpha",
                                        "1 - source alpha",
                                        "destination colour",
                                        "1 - destination colour",
                                        "destination alpha",
                                        "1 - destination alpha",
                                        "constant colour",
                                        "1 - constant colour",
                                        "constant alpha",
                                        "1 - constant alpha",
                                        "source alpha saturate"};
constexpr const char* kFaceNames[] = {"back", "front"};

float any_channel(Random& random) {
    static constexpr float kExact[] = {0, 1, 0.5f, 0.25f, 1.0f / 255, 254.0f / 255, -0.25f, 1.25f};
    return random.chance(40) ? random.pick(kExact) : random.steps(-0.25f, 1.25f);
}

Color any_color(Random& random) {
    return {any_channel(random), any_channel(random), any_channel(random), any_channel(random)};
}

BlendFactor any_factor(Random& random) {
    return random.chance(20) ? random.pick(kUsualFactors) : random.pick(kAllFactors);
}

std::uint8_t any_mask(Random& random) {
    static constexpr std::uint8_t kMasks[] = {0x00, 0xFF, 0x0F, 0xF0, 0x01, 0x80};
    return random.chance(70) ? random.pick(kMasks) : static_cast<std::uint8_t>(random.below(256));
}

// A field of the world that a sequence changes alone. `value` says when it changed.
struct Knob {
    const char* name;
    std::function<std::uint64_t(const World&)> value;
    std::function<void(Random&, World&)> change;
    int weight = 1;  // how often it is chosen, against the others
};

std::uint64_t bits_of(float value) { return std::bit_cast<std::uint32_t>(value); }
std::uint64_t bits_of(const Color& color) {
    std::uint64_t hash = 0;
    for (const float c : color) hash = hash * 0x100000001B3u ^ bits_of(c);
    return hash;
}

std::vector<Knob> MakeKnobs() {
    std::vector<Knob> knobs;
    const auto add = [&](const char* name, auto value, auto change, int weight = 1) {
        knobs.push_back({name, value, change, weight});
    };
    // Set with the chance given in percent.
    const auto flag = [&](const char* name, auto member, int percent = 50, int weight = 1) {
        add(
            name, [member](const World& w) -> std::uint64_t { return member(w); },
            [member, percent](Random& r, World& w) { member(w) = r.chance(percent); }, weight);
    };
#define K17_FIELD(path) \
    [](auto& w) -> auto& { return w.path; }
    // Colour.
    flag("blend", K17_FIELD(state.color.blend), 75, 3);
    for (const bool alpha : {false, true}) {
        const auto equation = [alpha](auto& w) -> auto& {
            return alpha ? w.state.color.alpha : w.state.color.rgb;
        };
        add(
            alpha ? "alpha operation" : "colour operation",
            [equation](const World& w) { return std::uint64_t(equation(w).operation); },
            [equation](Random& r, World& w) {
                equation(w).operation = r.chance(50) ? BlendOp::Add : r.any<BlendOp>(5);
            },
            4);
        add(
            alpha ? "alpha source factor" : "colour source factor",
            [equation](const World& w) { return std::uint64_t(equation(w).source); },
            [equation](Random& r, World& w) { equation(w).source = any_factor(r); }, 10);
        add(
            alpha ? "alpha destination factor" : "colour destination factor",
            [equation](const World& w) { return std::uint64_t(equation(w).destination); },
            [equation](Random& r, World& w) { equation(w).destination = any_factor(r); }, 10);
    }
    add(
        "blend constant", [](const World& w) { return bits_of(w.state.color.blend_constant); },
        [](Random& r, World& w) { w.state.color.blend_constant = any_color(r); });
    flag("logic", K17_FIELD(state.color.logic), 35);
    add(
        "logic table", [](const World& w) { return std::uint64_t(w.state.color.logic_table); },
        [](Random& r, World& w) { w.state.color.logic_table = std::uint8_t(r.below(16)); }, 4);
    add(
        "colour write mask", [](const World& w) { return std::uint64_t(w.state.color.write_mask); },
        [](Random& r, World& w) {
            w.state.color.write_mask = r.chance(30) ? kAllChannels : unsigned(r.below(16));
        },
        5);
    add(
        "fog colour", [](const World& w) { return bits_of(w.state.color.fog_color); },
        [](Random& r, World& w) { w.state.color.fog_color = any_color(r); });

    // Depth and stencil.
    flag("depth test", K17_FIELD(state.depth_stencil.depth_test), 70);
    add(
        "depth function",
        [](const World& w) { return std::uint64_t(w.state.depth_stencil.depth_compare); },
        [](Random& r, World& w) {
            w.state.depth_stencil.depth_compare =
                r.chance(50) ? r.pick(kUsualDepthTests) : r.any<Compare>(8);
        },
        5);
    flag("depth write", K17_FIELD(state.depth_stencil.depth_write));
    flag("stencil test", K17_FIELD(state.depth_stencil.stencil_test), 50);
    static const std::string kFaceFields[2][7] = {
        {"back stencil function", "back stencil reference", "back stencil compare mask",
         "back stencil write mask", "back stencil fail", "back stencil depth fail",
         "back stencil pass"},
        {"front stencil function", "front stencil reference", "front stencil compare mask",
         "front stencil write mask", "front stencil fail", "front stencil depth fail",
         "front stencil pass"}};
    for (const int face : {kBackFace, kFrontFace}) {
        const auto of = [face](auto& w) -> auto& { return w.state.depth_stencil.stencil[face]; };
        const auto name = [face](int field) { return kFaceFields[face][field].c_str(); };
        add(
            name(0), [of](const World& w) { return std::uint64_t(of(w).compare); },
            [of](Random& r, World& w) { of(w).compare = r.any<Compare>(8); }, 3);
        add(
            name(1), [of](const World& w) { return std::uint64_t(of(w).reference); },
            [of](Random& r, World& w) { of(w).reference = any_mask(r); }, 3);
        add(
            name(2), [of](const World& w) { return std::uint64_t(of(w).compare_mask); },
            [of](Random& r, World& w) { of(w).compare_mask = any_mask(r); }, 3);
        add(
            name(3), [of](const World& w) { return std::uint64_t(of(w).write_mask); },
            [of](Random& r, World& w) { of(w).write_mask = any_mask(r); }, 3);
        add(
            name(4), [of](const World& w) { return std::uint64_t(of(w).on_fail); },
            [of](Random& r, World& w) { of(w).on_fail = r.any<StencilOp>(8); }, 3);
        add(
            name(5), [of](const World& w) { return std::uint64_t(of(w).on_depth_fail); },
            [of](Random& r, World& w) { of(w).on_depth_fail = r.any<StencilOp>(8); }, 3);
        add(
            name(6), [of](const World& w) { return std::uint64_t(of(w).on_pass); },
            [of](Random& r, World& w) { of(w).on_pass = r.any<StencilOp>(8); }, 3);
    }

    // Coverage.
    add(
        "alpha test", [](const World& w) { return std::uint64_t(w.state.coverage.alpha_test); },
        [](Random& r, World& w) {
            w.state.coverage.alpha_test = r.chance(40) ? Compare::Always : r.any<Compare>(8);
        });
    add(
        "alpha reference", [](const World& w) { return bits_of(w.state.coverage.alpha_reference); },
        [](Random& r, World& w) { w.state.coverage.alpha_reference = any_channel(r); });
    flag("alpha to coverage", K17_FIELD(state.coverage.alpha_to_coverage), 30);
    add(
        "sample coverage", [](const World& w) { return bits_of(w.state.coverage.sample_coverage); },
        [](Random& r, World& w) {
            w.state.coverage.sample_coverage = static_cast<float>(r.below(5)) / 4;
        });
    flag("inverted sample coverage", K17_FIELD(state.coverage.invert_sample_coverage));

    // Rasterisation.
    flag("multisample", K17_FIELD(state.raster.multisample));
    flag("front is positive", K17_FIELD(state.raster.front_is_positive));
    flag("back faces culled", K17_FIELD(state.raster.cull[kBackFace]));
    flag("front faces culled", K17_FIELD(state.raster.cull[kFrontFace]));
    for (const int face : {kBackFace, kFrontFace}) {
        add(
            face == kBackFace ? "back fill" : "front fill",
            [face](const World& w) { return std::uint64_t(w.state.raster.fill[face]); },
            [face](Random& r, World& w) {
                w.state.raster.fill[face] = r.chance(50) ? Fill::Solid : r.any<Fill>(3);
            });
    }
    add(
        "depth offset", [](const World& w) { return bits_of(w.state.raster.offset_factor); },
        [](Random& r, World& w) { w.state.raster.offset_factor = r.steps(-2, 2); });
    add(
        "depth offset units", [](const World& w) { return bits_of(w.state.raster.offset_units); },
        [](Random& r, World& w) { w.state.raster.offset_units = r.steps(-4, 4) * 16; });
    add(
        "line width", [](const World& w) { return bits_of(w.state.raster.line_width); },
        [](Random& r, World& w) { w.state.raster.line_width = r.steps(0.5f, 5); });
    flag("last pixel", K17_FIELD(state.raster.last_pixel));
    add(
        "point size", [](const World& w) { return bits_of(w.state.raster.point_size); },
        [](Random& r, World& w) { w.state.raster.point_size = r.steps(0.5f, 9); });
    flag("first vertex provokes", K17_FIELD(state.raster.first_vertex_provokes));
    add(
        "smooth varyings", [](const World& w) { return w.state.raster.smooth_varyings; },
        [](Random& r, World& w) {
            w.state.raster.smooth_varyings = r.chance(50) ? ~0u : unsigned(r.below(4));
        });
    add(
        "cylindrical components",
        [](const World& w) { return w.state.raster.cylindrical_components; },
        [](Random& r, World& w) {
            w.state.raster.cylindrical_components = r.chance(50) ? 0 : r.below(256);
        });
    add(
        "scissor",
        [](const World& w) {
            const Rect& s = w.state.raster.scissor;
            return std::uint64_t(s.x0) | std::uint64_t(s.y0) << 16 | std::uint64_t(s.x1) << 32 |
                   std::uint64_t(s.y1) << 48;
        },
        [](Random& r, World& w) {
            w.state.raster.scissor =
                r.chance(40) ? kEverywhere
                             : Rect::at(r.below(8), r.below(8), r.below(20), r.below(20));
        });

    // From clip coordinates to the window.
    add(
        "viewport",
        [](const World& w) {
            const Viewport& v = w.state.transform.viewport;
            return std::uint64_t(v.x + 64) | std::uint64_t(v.y + 64) << 8 |
                   std::uint64_t(v.width) << 16 | std::uint64_t(v.height) << 24;
        },
        [](Random& r, World& w) {
            Viewport& v = w.state.transform.viewport;
            if (r.chance(50)) {
                v.x = v.y = 0;
                v.width = w.surfaces.width;
                v.height = w.surfaces.height;
            } else {
                v.x = r.between(-4, 8);
                v.y = r.between(-4, 8);
                v.width = r.between(1, 24);
                v.height = r.between(1, 24);
            }
        });
    add(
        "depth range",
        [](const World& w) {
            const Viewport& v = w.state.transform.viewport;
            return bits_of(v.near_depth) << 32 | bits_of(v.far_depth);
        },
        [](Random& r, World& w) {
            Viewport& v = w.state.transform.viewport;
            v.near_depth = r.chance(50) ? 0 : r.steps(0, 1);
            v.far_depth = r.chance(50) ? 1 : r.steps(0, 1);
        });
    flag("y inverted", K17_FIELD(state.transform.viewport.invert_y));
    flag("clip", K17_FIELD(state.transform.clip));
    flag("clip z from 0", K17_FIELD(state.transform.clip_z_from_zero));
    flag("integer pixel centres", K17_FIELD(state.transform.integer_pixel_centers));
    add(
        "rounding", [](const World& w) { return std::uint64_t(w.state.transform.rounding); },
        [](Random& r, World& w) { w.state.transform.rounding = r.any<Rounding>(3); });

    // The programs.
    flag("program discards", K17_FIELD(fragment.may_discard), 25);
    flag("program writes depth", K17_FIELD(fragment.writes_depth), 25);
    flag("program writes fog", K17_FIELD(fragment.writes_fog_factor), 25);
    flag("program writes colour", K17_FIELD(fragment.writes_color), 85);
    flag("program reads the position", K17_FIELD(fragment.reads_frag_coord));
    flag("program reads the facing", K17_FIELD(fragment.reads_front_facing), 80);
    flag("program reads point coordinates", K17_FIELD(fragment.reads_point_coord));
    flag("program reads line coordinates", K17_FIELD(fragment.reads_line_coord));
    for (const int varying : {0, 1}) {
        add(
            varying == 0 ? "first varying's components" : "second varying's components",
            [varying](const World& w) { return w.fragment.varying_components[varying]; },
            [varying](Random& r, World& w) {
                w.fragment.varying_components[varying] =
                    std::uint8_t(r.chance(50) ? 0xF : r.below(16));
            });
    }
    flag("program writes point sizes", K17_FIELD(vertex.writes_point_size));

    // The images.
    add(
        "colour format",
        [](const World& w) {
            return w.surfaces.has_color ? std::uint64_t(w.surfaces.color) + 1 : 0;
        },
        [](Random& r, World& w) {
            w.surfaces.has_color = !r.chance(8);
            w.surfaces.color = r.pick(kColorFormats);
        },
        8);
    add(
        "depth format",
        [](const World& w) {
            return w.surfaces.has_depth ? std::uint64_t(w.surfaces.depth) + 1 : 0;
        },
        [](Random& r, World& w) {
            w.surfaces.has_depth = !r.chance(15);
            w.surfaces.depth = r.chance(40) ? Format::Depth24Stencil8 : r.pick(kDepthFormats);
        },
        3);
    add(
        "samples", [](const World& w) { return std::uint64_t(w.surfaces.samples); },
        [](Random& r, World& w) { w.surfaces.samples = r.chance(50) ? 1 : 1 << r.below(3); }, 3);
    add(
        "size",
        [](const World& w) { return std::uint64_t(w.surfaces.width) << 16 | w.surfaces.height; },
        [](Random& r, World& w) {
            w.surfaces.width = r.chance(10) ? 1 : r.between(1, 17);
            w.surfaces.height = r.chance(10) ? 1 : r.between(1, 14);
        });
#undef K17_FIELD
    return knobs;
}

// Settings of several knobs at once that meet the conditions of a shortcut, which the knobs changed
// alone afterwards take apart one by one.
void Preset(Random& random, World& world) {
    RenderState& state = world.state;
    switch (random.below(8)) {
    case 0:
    case 6: {
        BlendEquation equation = random.pick(kUsualEquations);
        // Sometimes with one field of both changed, which no fixed blend serves.
        if (random.chance(30)) equation.operation = random.any<BlendOp>(5);
        state.color.blend = true;
        state.color.logic = false;
        state.color.rgb = state.color.alpha = equation;
        break;
    }
    case 1:
        state.depth_stencil.depth_test = true;
        state.depth_stencil.depth_write = true;
        state.depth_stencil.stencil_test = false;
        state.depth_stencil.depth_compare = random.pick(kUsualDepthTests);
        break;
    case 2:
    case 5:
        world.fragment.may_discard = world.fragment.writes_depth = false;
        world.fragment.writes_fog_factor = false;
        world.fragment.writes_color = true;
        state.coverage.alpha_test = Compare::Always;
        state.color.write_mask = kAllChannels;
        break;
    case 3:
    case 4:
        state.depth_stencil.stencil_test = true;
        for (StencilFace& face : state.depth_stencil.stencil) {
            face = {random.any<Compare>(8),  any_mask(random),         any_mask(random),
                    any_mask(random),        random.any<StencilOp>(8), random.any<StencilOp>(8),
                    random.any<StencilOp>(8)};
        }
        break;
    default: {
        const Viewport viewport{0, 0, world.surfaces.width, world.surfaces.height};
        state = {};
        state.transform.viewport = viewport;
        break;
    }
    }
}

Vertex any_vertex(Random& random, const SurfaceChoice& surfaces, bool flat_w, float even_w = 0) {
    const float w = flat_w             ? 1
                    : even_w != 0      ? even_w
                    : random.chance(6) ? -random.steps(0.25f, 2)
                                       : random.steps(0.25f, 3);
    const float width = static_cast<float>(surfaces.width);
    const float height = static_cast<float>(surfaces.height);
    const float x = random.steps(-0.25f, 1.25f) * width;
    const float y = random.steps(-0.25f, 1.25f) * height;
    const float z = random.chance(20) ? random.steps(-0.5f, 1.5f) : random.steps(0, 1);
    Vertex vertex{{(2 * x / width - 1) * w, (2 * y / height - 1) * w, (2 * z - 1) * w, w}, {}, {}};
    for (int c = 0; c < 4; ++c) {
        vertex.first[c] = any_channel(random);
        vertex.second[c] = any_channel(random);
    }
    return vertex;
}

// Two triangles over the whole surface, of either facing.
DrawChoice covering_draw(Random& random, const SurfaceChoice& surfaces) {
    DrawChoice draw;
    draw.topology = Topology::TriangleStrip;
    draw.flat_w = true;
    const float facing = random.chance(50) ? 1 : -1;
    for (const auto& [x, y] : {std::pair{-1, -1}, {1, -1}, {-1, 1}, {1, 1}}) {
        Vertex vertex = any_vertex(random, surfaces, true);
        vertex.position = {facing * float(x), float(y), random.steps(-0.9f, 0.9f), 1};
        draw.vertices.push_back(vertex);
    }
    draw.count = 4;
    return draw;
}

DrawChoice any_draw(Random& random, const SurfaceChoice& surfaces) {
    DrawChoice draw;
    draw.topology = random.any<Topology>(8);
    draw.flat_w = random.chance(50);
    draw.even_w = !draw.flat_w && random.chance(20);
    const float even_w = draw.even_w ? random.steps(0.25f, 3) : 0;
    // Mostly a few primitives, sometimes enough for several batches of vertices.
    const int vertices = random.chance(60) ? random.between(1, 12) : random.between(1, 150);
    const bool flat_values = random.chance(25);
    if (!draw.flat_w && !draw.even_w && random.chance(30)) draw.edge_axis = random.below(2);
    const float edge = random.chance(50) ? -1 : 1;
    for (int i = 0; i < vertices; ++i) {
        // On a floor every other vertex lies where w is 1, on the viewport's edge, so that the
        // edges between them are level and 1 / w is 1 along them.
        const bool at_one = draw.edge_axis >= 0 && i % 2 == 0;
        draw.vertices.push_back(any_vertex(random, surfaces, draw.flat_w || at_one, even_w));
        if (draw.edge_axis >= 0) draw.vertices[i].position[draw.edge_axis] = edge;
        if (flat_values && i > 0) {
            draw.vertices[i].first = draw.vertices[0].first;
            draw.vertices[i].second = draw.vertices[0].second;
        }
    }
    draw.count = static_cast<std::uint32_t>(vertices);
    if (random.chance(40)) {
        static constexpr int kSizes[] = {1, 2, 4};
        draw.index_size = random.pick(kSizes);
        draw.count = static_cast<std::uint32_t>(random.between(1, 160));
        // Near neighbours, so that primitives share vertices.
        int index = 0;
        for (std::uint32_t i = 0; i < draw.count; ++i) {
            index = random.chance(70) ? std::clamp(index + random.between(-2, 3), 0, vertices - 1)
                                      : random.below(vertices);
            const auto value = static_cast<std::uint32_t>(index);
            const auto* bytes = reinterpret_cast<const std::byte*>(&value);
            draw.indices.insert(draw.indices.end(), bytes, bytes + draw.index_size);
        }
    }
    return draw;
}

const std::pair<std::uint64_t Statistics::*, const char*> kStatistics[] = {
    {&Statistics::draws, "draws"},
    {&Statistics::indices, "indices"},
    {&Statistics::vertices_shaded, "vertices shaded"},
    {&Statistics::primitives, "primitives"},
    {&Statistics::points, "points"},
    {&Statistics::lines, "lines"},
    {&Statistics::triangles, "triangles"},
    {&Statistics::primitives_clipped, "primitives clipped"},
    {&Statistics::primitives_culled, "primitives culled"},
    {&Statistics::pixels_covered, "pixels covered"},
    {&Statistics::pixels_past_early_depth, "pixels past early depth"},
    {&Statistics::quads_shaded, "quads shaded"},
    {&Statistics::pixels_written, "pixels written"},
    {&Statistics::draws_out_of_steps, "draws out of steps"},
};

// Statistics that count the work of a shortcut or of early tests themselves.
bool CountsShortcut(std::uint64_t Statistics::*counter, const Bypass& a, const Bypass& b,
                    bool late_forced) {
    if (counter == &Statistics::vertices_shaded) return a.vertex_reuse != b.vertex_reuse;
    if (counter == &Statistics::pixels_past_early_depth || counter == &Statistics::quads_shaded) {
        return late_forced;
    }
    return false;
}

// The same frame with depth and stencil tested after the program, which gives the same pixels:
// the program may discard but does not, and the alpha test passes everything. Either alone forces
// the tests late, so a shortcut that overlooks one is still caught.
World LateTested(World world) {
    world.fragment.may_discard = true;
    CoverageState& coverage = world.state.coverage;
    if (coverage.alpha_test == Compare::Always) {
        coverage.alpha_test = Compare::GreaterEqual;
        coverage.alpha_reference = 0;
    }
    return world;
}

Bypass AllBypassed() {
    Bypass all;
    for (const BypassSwitch& each : kPixelPathSwitches) all.*each.flag = true;
    return all;
}

// Restores the process's switches when the test ends.
class SwitchesKept {
public:
    SwitchesKept() : kept_(bypass()) {}
    ~SwitchesKept() { bypass() = kept_; }

private:
    Bypass kept_;
};

// A row for every knob, for every value that a shortcut's choice looks at, and for every condition
// by which one is chosen: how often a sequence changed it alone (or brought it about so) and how
// often a frame that drew pixels compared it.
class Coverage {
public:
    explicit Coverage(const std::vector<Knob>& knobs) {
        for (const Knob& knob : knobs) rows_[std::string("knob ") + knob.name];
        for (const std::string& name : ValueRows()) {
            rows_[name];
            value_rows_.insert(name);
        }
        for (const std::string& name : ConditionRows()) rows_[name];
        for (int n = 1; n <= kLanes; ++n) batch_rows_[BatchRow("vertex", n)];
        for (int n = 1; n <= kLanes / kQuadLanes; ++n) batch_rows_[BatchRow("fragment", n * 4)];
        batch_rows_[kRepeated];
    }

    static constexpr const char* kRepeated = "unchanged frame repeated";

    static std::string BatchRow(const char* kind, int lanes) {
        return std::string(kind) + " batch of " + std::to_string(lanes) + " lanes";
    }

    // `alone_knob` is the knob that alone changed since the frame before, if one did. A value
    // counts as changed alone when that knob set it, a condition when it came or went; both are
    // compared by a frame that draws pixels while they are in effect.
    void Frame(const std::string* alone_knob, const std::set<std::string>& values,
               const std::set<std::string>& in_effect, bool repeated, bool drew,
               const Tally& tally) {
        if (repeated) batch_rows_.at(kRepeated).compared += drew;
        if (alone_knob) {
            Row& row = rows_.at("knob " + *alone_knob);
            ++row.changed;
            row.compared += drew;
            for (const std::string& name : values) {
                if (!previous_values_.count(name)) ++rows_.at(name).changed;
            }
            for (const std::set<std::string>* side :
                 {&in_effect, &std::as_const(previous_in_effect_)}) {
                for (const std::string& name : *side) {
                    if (!value_rows_.count(name) &&
                        in_effect.count(name) != previous_in_effect_.count(name)) {
                        ++rows_.at(name).changed;
                    }
                }
            }
        }
        for (const std::string& name : in_effect) rows_.at(name).compared += drew;
        previous_values_ = values;
        previous_in_effect_ = in_effect;
        for (int n = 1; n <= kLanes; ++n) {
            batch_rows_.at(BatchRow("vertex", n)).compared += tally.vertex_batches[n];
        }
        for (int n = 1; n <= kLanes / kQuadLanes; ++n) {
            batch_rows_.at(BatchRow("fragment", n * 4)).compared += tally.fragment_batches[n];
        }
    }

    void Print(std::ostream& out) const {
        std::vector<std::pair<std::string, Row>> rows(rows_.begin(), rows_.end());
        rows.insert(rows.end(), batch_rows_.begin(), batch_rows_.end());
        std::ranges::stable_sort(rows, {}, [this](const auto& row) {
            const bool compared_only = batch_rows_.count(row.first) > 0;
            return compared_only ? row.second.compared
                                 : std::min(row.second.compared, row.second.changed);
        });
        out << " changed  compared  knob, value or condition\n";
        for (const auto& [name, row] : rows) {
            out << std::setw(8) << row.changed << ' ' << std::setw(9) << row.compared << "  "
                << name << '\n';
        }
    }

    // Rows that no sequence changed alone or no frame compared; batch sizes need only the second.
    std::vector<std::string> Holes() const {
        std::vector<std::string> holes;
        for (const auto& [name, row] : rows_) {
            if (row.changed == 0 || row.compared == 0) holes.push_back(name);
        }
        for (const auto& [name, row] : batch_rows_) {
            if (row.compared == 0) holes.push_back(name);
        }
        return holes;
    }

    static std::vector<std::string> ValueRows();
    static std::vector<std::string> ConditionRows();
    static std::set<std::string> Values(const World& world);
    static std::set<std::string> InEffect(const World& world, const DrawChoice& draw,
                                          const Statistics& frame, const Tally& tally);

private:
    struct Row {
        std::uint64_t changed = 0;
        std::uint64_t compared = 0;
    };

    std::map<std::string, Row> rows_;
    std::map<std::string, Row> batch_rows_;
    std::set<std::string> value_rows_;
    std::set<std::string> previous_values_;
    std::set<std::string> previous_in_effect_;
};

std::string Name(const char* prefix, const char* value) { return std::string(prefix) + value; }

std::string FactorRow(const char* group, BlendFactor source, BlendFactor destination) {
    return std::string(group) + " factors " + kFactorNames[int(source)] + ", " +
           kFactorNames[int(destination)];
}

std::vector<std::string> Coverage::ValueRows() {
    std::vector<std::string> rows;
    for (const char* group : {"colour", "alpha"}) {
        for (const char* op : kBlendOpNames) rows.push_back(Name(group, " operation ") + op);
        for (const BlendFactor source : kAllFactors) {
            for (const BlendFactor destination : kAllFactors) {
                rows.push_back(FactorRow(group, source, destination));
            }
        }
    }
    for (int mask = 0; mask < 16; ++mask) rows.push_back("write mask " + std::to_string(mask));
    for (int table = 0; table < 16; ++table) rows.push_back("logic table " + std::to_string(table));
    for (const char* compare : kCompareNames) rows.push_back(Name("depth function ", compare));
    for (const char* face : kFaceNames) {
        const std::string prefix = std::string(face) + " stencil ";
        for (const char* compare : kCompareNames) rows.push_back(prefix + "function " + compare);
        for (const char* when : {"fail ", "depth fail ", "pass "}) {
            for (const char* op : kStencilOpNames) rows.push_back(prefix + when + op);
        }
        for (const char* mask : {"compare mask ", "write mask "}) {
            for (const char* which : {"none", "all", "some"}) rows.push_back(prefix + mask + which);
        }
    }
    for (const Format format : kColorFormats) {
        rows.push_back(Name("colour format ", kFormatNames[int(format)]));
    }
    rows.push_back("no colour image");
    for (const Format format : kDepthFormats) {
        rows.push_back(Name("depth format ", kFormatNames[int(format)]));
    }
    rows.push_back("no depth image");
    for (const char* samples : {"1", "2", "4"}) rows.push_back(Name("samples ", samples));
    return rows;
}

// The conditions by which the shortcuts are chosen.
std::vector<std::string> Coverage::ConditionRows() {
    std::vector<std::string> rows;
    for (const char* name : kUsualEquationNames) rows.push_back(Name("fixed blend ", name));
    for (const char* name : kUsualEquationNames) {
        rows.push_back(Name("general blend: colour is ", name) + ", alpha apart");
    }
    for (const char* name : kUsualEquationNames) {
        for (const char* field : kEquationFields) {
            rows.push_back(Name("shared equation like ", name) + " but for its " + field);
        }
    }
    for (const char* first : {"colour", "alpha"}) {
        const char* other = first[0] == 'c' ? "alpha" : "colour";
        for (const char* name : kUsualEquationNames) {
            for (const char* field : kEquationFields) {
                rows.push_back(std::string("general blend: ") + first + " is " + name + ", " +
                               other + " but for its " + field);
            }
        }
    }
    rows.push_back("general blend: other equations");
    for (const char* kind : {"unblended", "blended"}) {
        for (unsigned mask = 1; mask <= kAllChannels; ++mask) {
            rows.push_back(std::string(kind) + " write mask " + std::to_string(mask));
        }
    }
    for (const char* kind : {"plain stores", "blend"}) {
        for (const char* size : {"4 bytes", "2 bytes", "other sizes"}) {
            rows.push_back(std::string(kind) + " of " + size);
        }
    }
    rows.push_back("merged stores for logic");
    rows.push_back("merged stores for the write mask");
    rows.push_back("blend that writes every bit");
    rows.push_back("blend that keeps bits");
    rows.push_back("plain writes");
    rows.push_back("no plain writes: late tests");
    rows.push_back("no plain writes: several samples");
    rows.push_back("no plain writes: fog");
    rows.push_back("no colour written");
    rows.push_back("early tests");
    rows.push_back("late tests: discard");
    rows.push_back("late tests: depth from the program");
    rows.push_back("late tests: alpha to coverage");
    rows.push_back("late tests: alpha test");
    for (const Compare compare : kUsualDepthTests) {
        for (const char* size : {"2 bytes", "4 bytes"}) {
            rows.push_back(Name("fixed depth test ", kCompareNames[int(compare)]) + " of " + size);
        }
    }
    rows.push_back("general depth test: stencil");
    rows.push_back("general depth test: no depth write");
    rows.push_back("general depth test: other function");
    rows.push_back("idle depth and stencil image");
    for (const Compare compare : kUsualDepthTests) {
        for (const char* size : {"2 bytes", "4 bytes"}) {
            rows.push_back(Name("row tests: fixed ", kCompareNames[int(compare)]) + " of " + size);
        }
    }
    for (const char* kind : {"stencil", "no depth write", "other function", "nothing tested"}) {
        rows.push_back(Name("row tests: ", kind));
    }
    rows.push_back("no row tests: several samples");
    rows.push_back("flat 1 / w");
    rows.push_back("even 1 / w");
    rows.push_back("varying 1 / w");
    rows.push_back("1 / w along x alone");
    rows.push_back("1 / w along y alone");
    rows.push_back("whole quads");
    rows.push_back("partial quads");
    rows.push_back("several samples covered apart");
    rows.push_back("several samples covered as one");
    rows.push_back("primitives clipped");
    rows.push_back("shared vertices");
    return rows;
}

std::string MaskKind(std::uint8_t mask) {
    return mask == 0 ? "none" : mask == 0xFF ? "all" : "some";
}

std::string StencilPrefix(int face) { return std::string(kFaceNames[face]) + " stencil "; }

void AddStencilRows(const StencilFace& f, int face, std::set<std::string>& rows) {
    const std::string prefix = StencilPrefix(face);
    rows.insert(prefix + "function " + kCompareNames[int(f.compare)]);
    rows.insert(prefix + "fail " + kStencilOpNames[int(f.on_fail)]);
    rows.insert(prefix + "depth fail " + kStencilOpNames[int(f.on_depth_fail)]);
    rows.insert(prefix + "pass " + kStencilOpNames[int(f.on_pass)]);
    rows.insert(prefix + "compare mask " + MaskKind(f.compare_mask));
    rows.insert(prefix + "write mask " + MaskKind(f.write_mask));
}

void AddBlendRows(const BlendEquation& equation, const char* group, std::set<std::string>& rows) {
    rows.insert(Name(group, " operation ") + kBlendOpNames[int(equation.operation)]);
    rows.insert(FactorRow(group, equation.source, equation.destination));
}

std::set<std::string> Coverage::Values(const World& world) {
    std::set<std::string> rows;
    const RenderState& state = world.state;
    const SurfaceChoice& surfaces = world.surfaces;
    AddBlendRows(state.color.rgb, "colour", rows);
    AddBlendRows(state.color.alpha, "alpha", rows);
    rows.insert("write mask " + std::to_string(state.color.write_mask));
    rows.insert("logic table " + std::to_string(state.color.logic_table));
    rows.insert(Name("depth function ", kCompareNames[int(state.depth_stencil.depth_compare)]));
    for (const int face : {kBackFace, kFrontFace}) {
        AddStencilRows(state.depth_stencil.stencil[face], face, rows);
    }
    rows.insert(surfaces.has_color ? Name("colour format ", kFormatNames[int(surfaces.color)])
                                   : "no colour image");
    rows.insert(surfaces.has_depth ? Name("depth format ", kFormatNames[int(surfaces.depth)])
                                   : "no depth image");
    rows.insert("samples " + std::to_string(surfaces.samples));
    return rows;
}

std::set<std::string> Coverage::InEffect(const World& world, const DrawChoice& draw,
                                         const Statistics& frame, const Tally& tally) {
    std::set<std::string> rows;
    const RenderState& state = world.state;
    const SurfaceChoice& surfaces = world.surfaces;
    const auto add = [&](const std::string& name) { rows.insert(name); };
    add(surfaces.has_color ? Name("colour format ", kFormatNames[int(surfaces.color)])
                           : "no colour image");
    add(surfaces.has_depth ? Name("depth format ", kFormatNames[int(surfaces.depth)])
                           : "no depth image");
    add("samples " + std::to_string(surfaces.samples));
    add(draw.flat_w           ? "flat 1 / w"
        : draw.even_w         ? "even 1 / w"
        : draw.edge_axis == 0 ? "1 / w along x alone"
        : draw.edge_axis == 1 ? "1 / w along y alone"
                              : "varying 1 / w");
    if (tally.whole_quads) add("whole quads");
    if (tally.partial_quads) add("partial quads");
    if (frame.primitives_clipped) add("primitives clipped");
    if (frame.vertices_shaded < frame.indices) add("shared vertices");

    const int multisampled = surfaces.samples > 1 && state.raster.multisample;
    if (surfaces.samples > 1) {
        add(multisampled ? "several samples covered apart" : "several samples covered as one");
    }
    const bool alpha_to_coverage = multisampled && state.coverage.alpha_to_coverage;
    const FragmentTraits& traits = world.fragment;
    const bool early = !traits.may_discard && !traits.writes_depth && !alpha_to_coverage &&
                       state.coverage.alpha_test == Compare::Always;
    if (early) add("early tests");
    if (traits.may_discard) add("late tests: discard");
    if (traits.writes_depth) add("late tests: depth from the program");
    if (alpha_to_coverage) add("late tests: alpha to coverage");
    if (state.coverage.alpha_test != Compare::Always) add("late tests: alpha test");

    // Depth and stencil.
    const bool depth_image = surfaces.has_depth;
    const bool stencil = depth_image && state.depth_stencil.stencil_test &&
                         surfaces.depth == Format::Depth24Stencil8;
    const bool depth = depth_image && state.depth_stencil.depth_test;
    const int depth_bytes = surfaces.depth == Format::Depth16 ? 2 : 4;
    if (depth) {
        const Compare compare = state.depth_stencil.depth_compare;
        add(Name("depth function ", kCompareNames[int(compare)]));
        if (stencil) {
            add("general depth test: stencil");
        } else if (!state.depth_stencil.depth_write) {
            add("general depth test: no depth write");
        } else if (std::ranges::count(kUsualDepthTests, compare)) {
            add(Name("fixed depth test ", kCompareNames[int(compare)]) + " of " +
                std::to_string(depth_bytes) + " bytes");
        } else {
            add("general depth test: other function");
        }
    }
    if (depth_image && !depth && !stencil) add("idle depth and stencil image");
    // The early tests of a row's whole quads by one call, with the test that each quad would get.
    if (early && surfaces.samples > 1) add("no row tests: several samples");
    if (early && surfaces.samples == 1) {
        const Compare compare = state.depth_stencil.depth_compare;
        add(stencil                            ? "row tests: stencil"
            : !depth                           ? "row tests: nothing tested"
            : !state.depth_stencil.depth_write ? "row tests: no depth write"
            : std::ranges::count(kUsualDepthTests, compare)
                ? Name("row tests: fixed ", kCompareNames[int(compare)]) + " of " +
                      std::to_string(depth_bytes) + " bytes"
                : "row tests: other function");
    }
    if (stencil) {
        for (const int face : {kBackFace, kFrontFace}) {
            if ((face == kFrontFace ? tally.front_lanes : tally.back_lanes) == 0) continue;
            AddStencilRows(state.depth_stencil.stencil[face], face, rows);
        }
    }

    // Colour.
    if (!surfaces.has_color) return rows;
    const ColorState& color = state.color;
    add("write mask " + std::to_string(color.write_mask));
    const FormatInfo& format = format_info(surfaces.color);
    const std::uint32_t written =
        format.encoding == Encoding::Packed ? written_bits(format, color.write_mask) : 0;
    if (written == 0 || !traits.writes_color) {
        add("no colour written");
        return rows;
    }
    if (!early) {
        add("no plain writes: late tests");
    } else if (surfaces.samples > 1) {
        add("no plain writes: several samples");
    } else if (traits.writes_fog_factor) {
        add("no plain writes: fog");
    } else {
        add("plain writes");
    }
    const int color_bytes = format_info(surfaces.color).bytes;
    const std::string size = color_bytes == 4   ? "4 bytes"
                             : color_bytes == 2 ? "2 bytes"
                                                : "other sizes";
    if (color.logic) {
        add("merged stores for logic");
        add("logic table " + std::to_string(color.logic_table));
        return rows;
    }
    add(std::string(color.blend ? "blended" : "unblended") + " write mask " +
        std::to_string(color.write_mask));
    if (!color.blend) {
        add(written == ~0u ? "plain stores of " + size : "merged stores for the write mask");
        return rows;
    }
    add("blend of " + size);
    add(written == ~0u ? "blend that writes every bit" : "blend that keeps bits");
    for (const bool alpha : {false, true}) {
        const BlendEquation& equation = alpha ? color.alpha : color.rgb;
        const char* group = alpha ? "alpha" : "colour";
        add(Name(group, " operation ") + kBlendOpNames[int(equation.operation)]);
        if (equation.operation != BlendOp::Min && equation.operation != BlendOp::Max) {
            add(FactorRow(group, equation.source, equation.destination));
        }
    }
    const auto same = [](const BlendEquation& a, const BlendEquation& b) {
        return a.operation == b.operation && a.source == b.source && a.destination == b.destination;
    };
    bool usual = false;
    for (std::size_t i = 0; i < std::size(kUsualEquations); ++i) {
        if (!same(color.rgb, kUsualEquations[i])) continue;
        usual = true;
        add(same(color.alpha, color.rgb)
                ? Name("fixed blend ", kUsualEquationNames[i])
                : Name("general blend: colour is ", kUsualEquationNames[i]) + ", alpha apart");
    }
    if (!usual) add("general blend: other equations");
    // One of the two is a fixed equation, the other one field away from it.
    for (std::size_t i = 0; i < std::size(kUsualEquations); ++i) {
        const BlendEquation& fixed = kUsualEquations[i];
        for (const bool alpha_fixed : {false, true}) {
            const BlendEquation& is_fixed = alpha_fixed ? color.alpha : color.rgb;
            const BlendEquation& other = alpha_fixed ? color.rgb : color.alpha;
            if (!same(is_fixed, fixed)) continue;
            const bool fields[] = {other.operation != fixed.operation, other.source != fixed.source,
                                   other.destination != fixed.destination};
            if (std::ranges::count(fields, true) != 1) continue;
            const auto field = std::ranges::find(fields, true) - std::begin(fields);
            add(std::string("general blend: ") + (alpha_fixed ? "alpha" : "colour") + " is " +
                kUsualEquationNames[i] + ", " + (alpha_fixed ? "colour" : "alpha") +
                " but for its " + kEquationFields[field]);
        }
    }
    if (same(color.rgb, color.alpha)) {
        for (std::size_t i = 0; i < std::size(kUsualEquations); ++i) {
            const BlendEquation& fixed = kUsualEquations[i];
            const bool fields[] = {color.rgb.operation != fixed.operation,
                                   color.rgb.source != fixed.source,
                                   color.rgb.destination != fixed.destination};
            if (std::ranges::count(fields, true) != 1) continue;
            const auto field = std::ranges::find(fields, true) - std::begin(fields);
            add(Name("shared equation like ", kUsualEquationNames[i]) + " but for its " +
                kEquationFields[field]);
        }
    }
    return rows;
}

std::string Describe(const World& world, const DrawChoice& draw) {
    const RenderState& s = world.state;
    std::ostringstream out;
    out << "surfaces " << world.surfaces.width << "x" << world.surfaces.height << "x"
        << world.surfaces.samples << " colour "
        << (world.surfaces.has_color ? kFormatNames[int(world.surfaces.color)] : "none")
        << " depth "
        << (world.surfaces.has_depth ? kFormatNames[int(world.surfaces.depth)] : "none") << "\n"
        << "blend " << s.color.blend << " colour " << kBlendOpNames[int(s.color.rgb.operation)]
        << " (" << kFactorNames[int(s.color.rgb.source)] << ", "
        << kFactorNames[int(s.color.rgb.destination)] << ") alpha "
        << kBlendOpNames[int(s.color.alpha.operation)] << " ("
        << kFactorNames[int(s.color.alpha.source)] << ", "
        << kFactorNames[int(s.color.alpha.destination)] << ") logic " << s.color.logic << " table "
        << int(s.color.logic_table) << " mask " << s.color.write_mask << "\n"
        << "depth test " << s.depth_stencil.depth_test << " "
        << kCompareNames[int(s.depth_stencil.depth_compare)] << " write "
        << s.depth_stencil.depth_write << " stencil " << s.depth_stencil.stencil_test;
    for (const int face : {kBackFace, kFrontFace}) {
        const StencilFace& f = s.depth_stencil.stencil[face];
        out << "; " << kFaceNames[face] << " " << kCompareNames[int(f.compare)] << " ref "
            << int(f.reference) << " masks " << int(f.compare_mask) << "/" << int(f.write_mask)
            << " ops " << kStencilOpNames[int(f.on_fail)] << "/"
            << kStencilOpNames[int(f.on_depth_fail)] << "/" << kStencilOpNames[int(f.on_pass)];
    }
    const FragmentTraits& t = world.fragment;
    out << "\nalpha test " << kCompareNames[int(s.coverage.alpha_test)] << " multisample "
        << s.raster.multisample << " alpha to coverage " << s.coverage.alpha_to_coverage
        << "; program discards " << t.may_discard << " depth " << t.writes_depth << " fog "
        << t.writes_fog_factor << " colour " << t.writes_color << "\ndraw topology "
        << int(draw.topology) << " of " << draw.count << " from " << draw.vertices.size()
        << " vertices, index size " << draw.index_size << ", flat w " << draw.flat_w
        << ", edge axis " << draw.edge_axis;
    return out.str();
}

// One judge: a sequence's world, the same surfaces twice, and a pipeline for each.
class Judge {
public:
    Judge(std::uint64_t seed, const std::vector<Knob>& knobs, Coverage& coverage)
        : seed_(seed), random_(seed), knobs_(knobs), coverage_(coverage) {
        world_.state.transform.viewport = {0, 0, world_.surfaces.width, world_.surfaces.height};
        // Each sequence starts from a state of its own.
        for (const Knob& knob : knobs_) {
            if (random_.chance(50)) knob.change(random_, world_);
        }
        remake_surfaces();
    }

    // Runs `steps` pieces of work, each followed by a frame; false with `failure` set at the first
    // difference.
    bool Run(int steps, std::string& failure, std::uint64_t& frames) {
        for (step_ = 0; step_ < steps; ++step_) {
            const bool sweeping = finish_sweep_ != nullptr;
            const std::optional<std::string> alone = work();
            draw_ = sweeping ? covering_draw(random_, world_.surfaces)
                             : any_draw(random_, world_.surfaces);
            if (!frame(alone ? &*alone : nullptr, false, failure)) return false;
            ++frames;
            // An unchanged frame right after each kind of work.
            if (random_.chance(30)) {
                if (!frame(nullptr, true, failure)) return false;
                ++frames;
            }
        }
        return true;
    }

private:
    // The knob that was changed alone, if one was: changed, or changed and changed back.
    std::optional<std::string> work() {
        std::optional<std::string> alone;
        const int kind = random_.below(100);
        if (finish_sweep_) {
            alone = finish_sweep_();
            finish_sweep_ = nullptr;
        } else if (kind < 8) {
            Preset(random_, world_);
        } else if (kind < 36) {
            begin_sweep();
        } else {
            const Knob& knob = any_knob();
            const std::uint64_t before = knob.value(world_);
            const World kept = world_;
            knob.change(random_, world_);
            if (knob.value(world_) != before) alone = knob.name;
            if (kind < 44) world_ = kept;
        }
        if (world_.surfaces.width != surfaces_.width ||
            world_.surfaces.height != surfaces_.height ||
            world_.surfaces.samples != surfaces_.samples ||
            world_.surfaces.has_color != surfaces_.has_color ||
            world_.surfaces.color != surfaces_.color ||
            world_.surfaces.has_depth != surfaces_.has_depth ||
            world_.surfaces.depth != surfaces_.depth) {
            remake_surfaces();
        }
        return alone;
    }

    // Blend factor pairs, logic tables, depth functions on each format and the equations next to
    // the fixed ones are too many for chance to reach each over the seeds that always run, so
    // sequences also walk through them in turn, by seed: a frame with the blend, logic or depth
    // test made to show, then one with the last field changed alone.
    void begin_sweep() {
        // Fewer than a sequence makes, so that neighbouring seeds leave no turn out.
        constexpr int kSweepsPerSeed = 20;
        // Of each round of turns, one is a logic table (there are only 16), one a depth function,
        // one an equation next to a fixed one and one a write mask; the others are blend factor
        // pairs.
        constexpr std::uint64_t kRound = 16;
        constexpr std::uint64_t kLogicTurn = 0, kNearMissTurn = 3, kDepthTurn = 7, kMaskTurn = 11;
        const std::uint64_t turn = seed_ * kSweepsPerSeed + sweeps_++;
        const std::uint64_t round = turn / kRound;
        const std::uint64_t place = turn % kRound;
        ColorState& color = world_.state.color;
        world_.fragment.writes_color = true;
        // Nothing that would keep the frame from drawing.
        world_.surfaces.has_color = true;
        if (format_info(world_.surfaces.color).encoding != Encoding::Packed) {
            world_.surfaces.color = Format::Rgba8888;
        }
        if (written_bits(format_info(world_.surfaces.color), color.write_mask) == 0) {
            color.write_mask = kAllChannels;
        }
        RasterState& raster = world_.state.raster;
        raster.cull = {};
        raster.scissor = kEverywhere;
        world_.state.transform.viewport = {0, 0, world_.surfaces.width, world_.surfaces.height};
        if (place == kLogicTurn) return sweep_logic(round);
        if (place == kDepthTurn) return sweep_depth(round);
        if (place == kMaskTurn) return sweep_mask(round);
        color.blend = true;
        color.logic = false;
        if (place == kNearMissTurn) return sweep_near_miss(round);
        const std::uint64_t blend_turn = (kRound - 4) * round + place - 1 -
                                         (place > kNearMissTurn) - (place > kDepthTurn) -
                                         (place > kMaskTurn);
        const bool alpha = blend_turn % 2 == 1;
        BlendEquation& equation = alpha ? color.alpha : color.rgb;
        if (equation.operation == BlendOp::Min || equation.operation == BlendOp::Max) {
            equation.operation = BlendOp::Add;
        }
        const std::size_t pair = blend_turn / 2 % (std::size(kAllFactors) * std::size(kAllFactors));
        equation.destination = kAllFactors[pair % std::size(kAllFactors)];
        const BlendFactor source = kAllFactors[pair / std::size(kAllFactors)];
        equation.source = source == BlendFactor::One ? BlendFactor::Zero : BlendFactor::One;
        finish_sweep_ = [this, alpha, source] {
            (alpha ? world_.state.color.alpha : world_.state.color.rgb).source = source;
            return alpha ? "alpha source factor" : "colour source factor";
        };
    }

    void sweep_logic(std::uint64_t round) {
        ColorState& color = world_.state.color;
        color.logic = true;
        const auto table = static_cast<std::uint8_t>(round % 16);
        color.logic_table = static_cast<std::uint8_t>(table ^ 1);
        finish_sweep_ = [this, table] {
            world_.state.color.logic_table = table;
            return "logic table";
        };
    }

    // Every depth function on every depth format, with the fixed tests' other conditions.
    void sweep_depth(std::uint64_t round) {
        const std::uint64_t choice = round % (8 * std::size(kDepthFormats));
        const auto compare = static_cast<Compare>(choice / std::size(kDepthFormats));
        world_.surfaces.has_depth = true;
        world_.surfaces.depth = kDepthFormats[choice % std::size(kDepthFormats)];
        DepthStencilState& depth = world_.state.depth_stencil;
        depth.depth_test = depth.depth_write = true;
        depth.stencil_test = false;
        depth.depth_compare = static_cast<Compare>((static_cast<int>(compare) + 1) % 8);
        finish_sweep_ = [this, compare] {
            world_.state.depth_stencil.depth_compare = compare;
            return "depth function";
        };
    }

    // Every write mask, unblended and blended, over the formats with channels to keep: a frame
    // that writes every channel, then one with the mask changed alone.
    void sweep_mask(std::uint64_t round) {
        constexpr std::uint64_t kMasks = 16, kPackedFormats = 16;
        ColorState& color = world_.state.color;
        const auto mask = static_cast<unsigned>(round % kMasks);
        color.logic = false;
        color.blend = round / kMasks % 2 == 1;
        // Rounds that share a mask see different formats.
        world_.surfaces.color = kColorFormats[(round + round / kMasks * 5) % kPackedFormats];
        color.write_mask = mask == kAllChannels ? 0x7 : kAllChannels;
        finish_sweep_ = [this, mask] {
            world_.state.color.write_mask = mask;
            return "colour write mask";
        };
    }

    // An equation shared by colour and alpha that differs from a fixed one in one field: one of
    // them has it first, with the fixed one beside it, then the other's field follows alone.
    void sweep_near_miss(std::uint64_t round) {
        const BlendEquation fixed = kUsualEquations[round % std::size(kUsualEquations)];
        const auto field = static_cast<int>(round / std::size(kUsualEquations) % 3);
        BlendEquation near = fixed;
        while (near.operation == fixed.operation && near.source == fixed.source &&
               near.destination == fixed.destination) {
            if (field == 0) near.operation = random_.any<BlendOp>(5);
            if (field == 1) near.source = random_.pick(kAllFactors);
            if (field == 2) near.destination = random_.pick(kAllFactors);
        }
        ColorState& color = world_.state.color;
        const bool alpha_first = round / (3 * std::size(kUsualEquations)) % 2 == 1;
        (alpha_first ? color.alpha : color.rgb) = near;
        (alpha_first ? color.rgb : color.alpha) = fixed;
        finish_sweep_ = [this, field, near, alpha_first] {
            ColorState& color = world_.state.color;
            BlendEquation& follows = alpha_first ? color.rgb : color.alpha;
            if (field == 0) follows.operation = near.operation;
            if (field == 1) follows.source = near.source;
            if (field == 2) follows.destination = near.destination;
            static constexpr const char* kKnobs[2][3] = {
                {"alpha operation", "alpha source factor", "alpha destination factor"},
                {"colour operation", "colour source factor", "colour destination factor"}};
            return kKnobs[alpha_first][field];
        };
    }

    const Knob& any_knob() {
        int total = 0;
        for (const Knob& knob : knobs_) total += knob.weight;
        int chosen = random_.below(total);
        for (const Knob& knob : knobs_) {
            if ((chosen -= knob.weight) < 0) return knob;
        }
        return knobs_.back();
    }

    void remake_surfaces() {
        surfaces_ = world_.surfaces;
        fast_ = std::make_unique<Surfaces>(surfaces_, random_);
        general_ = std::make_unique<Surfaces>(*fast_);
    }

    void draw_into(const Surfaces& target, Pipeline& pipeline, const Bypass& off,
                   const World& world, Tally* tally, std::vector<LaneMask>* lives = nullptr) {
        bypass() = off;
        const auto bytes = std::as_bytes(std::span(draw_.vertices));
        VertexStreams streams;
        streams.bind(0, {bytes, sizeof(Vertex)});
        streams.bind(1, {bytes.subspan(offsetof(Vertex, first)), sizeof(Vertex)});
        streams.bind(2, {bytes.subspan(offsetof(Vertex, second)), sizeof(Vertex)});
        const VertexRange range{0, draw_.count, draw_.index_size ? draw_.indices.data() : nullptr,
                                draw_.index_size};
        JudgeVertices vertices;
        vertices.declared = world.vertex;
        vertices.tally = tally;
        JudgePixels pixels;
        pixels.declared = world.fragment;
        pixels.discards = world_.fragment.may_discard;
        // Every third step, which leaves the sequences as they were.
        pixels.shows_last_bits = step_ % 3 == 2;
        pixels.tally = tally;
        pixels.lives = lives;
        const Constants constants{};
        pipeline.draw({draw_.topology, range, streams, TextureSlots{}, vertices, constants, pixels,
                       constants},
                      world.state, target.framebuffer());
    }

    static Statistics since(const Statistics& now, const Statistics& before) {
        Statistics delta;
        for (const auto& [counter, name] : kStatistics)
            delta.*counter = now.*counter - before.*counter;
        return delta;
    }

    bool frame(const std::string* alone, bool repeated, std::string& failure) {
        // Mostly the product's paths against the general ones with the tests late; now and then
        // with the vertex search on both sides and the tests where they fall, so that every
        // statistic is compared.
        Bypass fast_switches;
        const bool late_forced = random_.chance(75);
        if (!late_forced) fast_switches.vertex_reuse = true;
        // Filling in every input costs the general side most of its time, so it is done now and
        // then.
        Bypass general_switches = AllBypassed();
        general_switches.unread_inputs = random_.chance(25);
        general_world_ = late_forced ? LateTested(world_) : world_;
        const Surfaces before = *fast_;
        const Statistics fast_before = fast_pipeline_.statistics();
        Tally tally;
        std::vector<LaneMask> fast_lives;
        std::vector<LaneMask> general_lives;
        draw_into(*fast_, fast_pipeline_, fast_switches, world_, &tally, &fast_lives);
        // The general side draws each frame on a pipeline made afresh, so that what earlier
        // frames left in the batches cannot happen to match on both sides.
        Pipeline general_pipeline;
        draw_into(*general_, general_pipeline, general_switches, general_world_, nullptr,
                  &general_lives);
        const Statistics fast = since(fast_pipeline_.statistics(), fast_before);
        const Statistics general = general_pipeline.statistics();

        std::ostringstream fault;
        if (!(*fast_ == *general_)) fault << fast_->difference(*general_);
        // With the tests where they fall, both sides make the same batches of the same quads.
        if (fault.str().empty() && !late_forced && fast_lives != general_lives) {
            fault << "the programs were given other covered lanes";
        }
        for (const auto& [counter, name] : kStatistics) {
            if (CountsShortcut(counter, fast_switches, general_switches, late_forced)) continue;
            if (fast.*counter != general.*counter && fault.str().empty()) {
                fault << name << ": " << fast.*counter << " with the shortcuts, "
                      << general.*counter << " without";
            }
        }
        if (!fault.str().empty()) {
            failure = "seed " + std::to_string(seed_) + " step " + std::to_string(step_) +
                      (repeated ? " (repeated frame)" : "") + ": " + fault.str() + "\n" +
                      Describe(world_, draw_) + "\n" + culprits(before, *general_);
            return false;
        }
        coverage_.Frame(alone, Coverage::Values(world_),
                        Coverage::InEffect(world_, draw_, fast, tally), repeated,
                        fast.pixels_covered > 0, tally);
        return true;
    }

    // The shortcuts whose bypass alone makes the frame come out as without any.
    std::string culprits(const Surfaces& before, const Surfaces& wanted) {
        std::string names;
        for (const BypassSwitch& each : kPixelPathSwitches) {
            Surfaces trial = before;
            Bypass off;
            off.*each.flag = true;
            Pipeline pipeline;
            draw_into(trial, pipeline, off, world_, nullptr);
            if (trial == wanted)
                names += std::string(names.empty() ? "" : ", ") + std::string(each.name);
        }
        return "pixels right with only these bypassed: " + (names.empty() ? "none" : names);
    }

    std::uint64_t seed_;
    Random random_;
    const std::vector<Knob>& knobs_;
    Coverage& coverage_;
    World world_;
    World general_world_;
    SurfaceChoice surfaces_;
    std::unique_ptr<Surfaces> fast_;
    std::unique_ptr<Surfaces> general_;
    DrawChoice draw_;
    std::uint64_t sweeps_ = 0;
    std::function<std::string()> finish_sweep_;
    Pipeline fast_pipeline_;
    int step_ = 0;
};

// Sequences that once failed, with what was at fault; they always run, and each fails again where
// its fault is put back.
struct KeptSeed {
    std::uint64_t seed;
    const char* fault;
};
constexpr KeptSeed kKeptSeeds[] = {
    {487, "the alpha test read the colours that an earlier batch left, the program writing none"},
    {1361, "the same, where the depth and stencil kept what the alpha test let through"},
};

constexpr int kStepsPerSequence = 110;

// K17_SEED_COUNT widens this run; K17_FIRST_SEED moves it. It prints the coverage table.
TEST(PixelPathJudge, ShortcutsGiveTheGeneralPathsBits) {
    constexpr int kFailuresShown = 3;
    constexpr std::uint64_t kSeedsThatAlwaysRun = 60;
    const SeedRange range(kSeedsThatAlwaysRun, 1);
    const SwitchesKept kept;
    const std::vector<Knob> knobs = MakeKnobs();
    Coverage coverage(knobs);
    std::vector<std::uint64_t> seeds;
    for (const KeptSeed& row : kKeptSeeds) seeds.push_back(row.seed);
    for (std::uint64_t seed = range.first; seed < range.end(); ++seed) seeds.push_back(seed);

    std::uint64_t frames = 0;
    int failures = 0;
    for (const std::uint64_t seed : seeds) {
        Judge judge(seed, knobs, coverage);
        std::string failure;
        if (judge.Run(kStepsPerSequence, failure, frames)) continue;
        ADD_FAILURE() << failure;
        if (++failures == kFailuresShown) break;
    }
    std::cout << seeds.size() << " sequences from seed " << range.first << ", " << frames
              << " frames compared\n";
    coverage.Print(std::cout);
    // A narrower run than the usual one cannot be expected to reach every row.
    if (failures == 0 && range.count >= kSeedsThatAlwaysRun) {
        for (const std::string& hole : coverage.Holes()) ADD_FAILURE() << "never judged: " << hole;
    }
}

}  // namespace
}  // namespace k17::gpu::test
