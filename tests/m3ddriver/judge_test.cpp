// Random sequences of commands, each frame drawn by two contexts: one that takes the driver's
// shortcuts and one made with all of them turned off. Their pixels, depth and stencil, results,
// queries and processed vertices must agree bit for bit. K17_SEED_COUNT widens the run and
// K17_FIRST_SEED moves it; K17_JUDGE_STEPS sets the frames of each seed, and K17_JUDGE_TRACE prints
// every step, and K17_JUDGE_BYPASS names the shortcuts that the second context goes without, all
// of them unless it is set. It prints its coverage, and fails on a row at 0 over the whole default
// seed set.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <functional>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <variant>

#include "binding/binding_block.h"
#include "bypass_variable.h"
#include "context.h"
#include "d3dmruntime.h"
#include "heap_watch.h"
#include "judge.h"
#include "resources/vertex_format.h"

namespace k17::d3dm {
namespace {

constexpr int kSize = 8;
constexpr uint32_t kVertices = 6;
constexpr uint32_t kIndices = 8;

using k17::test::BypassVariable;
using k17::test::SeedRange;
using k17::test::Setting;

// ---------------------------------------------------------------------------------------------
// Coverage: a row for every field of both keys, every kind of command that the change marks
// follow, and every condition by which a shortcut is taken or left.

class Coverage {
public:
    // `alone` counts sequences that changed the row's subject and nothing else; `compared` counts
    // frames compared after it changed. A derived row cannot change alone: it follows others.
    void declare(const std::string& name, bool derived = false) { rows_[name].derived = derived; }
    void alone(const std::string& name) { ++rows_.at(name).alone; }
    void compared(const std::string& name) { ++rows_.at(name).compared; }

    void print(std::ostream& out) const {
        std::vector<std::pair<std::string, Row>> rows(rows_.begin(), rows_.end());
        std::ranges::stable_sort(rows, {}, [](const auto& row) {
            return row.second.derived ? row.second.compared
                                      : std::min(row.second.alone, row.second.compared);
        });
        out << "    alone  compared  field, mark or condition\n";
        for (const auto& [name, row] : rows) {
            out << std::setw(9)
                << (row.derived ? std::string("derived") : std::to_string(row.alone)) << ' '
                << std::setw(9) << row.compared << "  " << name << '\n';
        }
    }

    std::vector<std::string> holes() const {
        std::vector<std::string> names;
        for (const auto& [name, row] : rows_) {
            if (row.compared == 0 || (!row.derived && row.alone == 0)) names.push_back(name);
        }
        return names;
    }

private:
    struct Row {
        uint64_t alone = 0, compared = 0;
        bool derived = false;
    };
    std::map<std::string, Row> rows_;
};

// A field of a key seen as words.
struct KeyField {
    std::string name;
    uint32_t word;
    uint32_t shift, width;
    bool derived = false;

    uint32_t of(std::span<const uint32_t> words) const {
        return words[word] >> shift & ((1ull << width) - 1);
    }
};

std::vector<KeyField> pixel_key_fields() {
    // Pixel fog comes only with one of its formulas.
    std::vector<KeyField> fields = {
        {"ps specular add", 0, 1, 1},    {"ps reads specular", 0, 2, 1, true},
        {"ps fog formula", 0, 3, 2},     {"ps stages", 0, 8, 1, true},
        {"ps fog by z", 0, 15, 1},       {"ps vertex fog", 0, 16, 1},
        {"ps pixel fog", 0, 17, 1, true}};
    const auto add = [&](uint32_t s, const std::string& name, fft_stage_key::Field field,
                         bool derived = false) {
        const uint32_t word = 1 + 2 * s + (field.word == stage_key::kSecond);
        fields.push_back({"stage " + std::to_string(s) + " " + name, word, field.bits.first,
                          field.bits.width, derived});
    };
    for (uint32_t s = 0; s < kStageCount; ++s) {
        // A disabled stage's fields are all clear, and a stage samples only if an argument or
        // operation reads the texture.
        add(s, "enabled", stage_key::kEnabled, true);
        add(s, "projected", stage_key::kProjected);
        add(s, "projected count", stage_key::kProjectedCount);
        add(s, "samples", stage_key::kSamples, true);
        for (const auto& [half, fields_of] :
             {std::pair{"colour", stage_key::kColor}, std::pair{"alpha", stage_key::kAlpha}}) {
            add(s, std::string(half) + " operation", fields_of.operation);
            add(s, std::string(half) + " scale", fields_of.scale);
            for (int i = 0; i < 3; ++i) {
                add(s, std::string(half) + " selector " + std::to_string(i),
                    fields_of.selectors[i]);
                add(s, std::string(half) + " modifier " + std::to_string(i),
                    fields_of.modifiers[i]);
            }
        }
    }
    return fields;
}

// The vertex key as words: vs_misc, the four texture controls in two words, lighting_ctl and
// vs_flags.
std::vector<KeyField> vertex_key_fields() {
    struct Named {
        const char* name;
        vs::Field field;
        bool derived = false;
    };
    const Named named[] = {{"vs stages read diffuse", vs::kStagesReadDiffuse},
                           {"vs stages read specular", vs::kStagesReadSpecular},
                           {"vs fog", vs::kFog},
                           {"vs vertex fog", vs::kVertexFog},
                           {"vs pixel fog", vs::kPixelFog},
                           {"vs generates from normal", vs::kGeneratesFromNormal, true},
                           {"vs generates from position", vs::kGeneratesFromPosition, true},
                           {"vs lighting", vs::kLighting},
                           {"vs no normal", vs::kNoNormal},
                           {"vs normalize", vs::kNormalize},
                           {"vs specular", vs::kSpecular},
                           {"vs local viewer", vs::kLocalViewer},
                           {"vs colour material", vs::kColorMaterial},
                           {"vs diffuse source", vs::kDiffuseSource},
                           {"vs specular source", vs::kSpecularSource},
                           {"vs ambient source", vs::kAmbientSource},
                           {"vs enabled lights", vs::kEnabledLights},
                           {"vs positional lights", vs::kPositionalLights},
                           {"vs copy has inverse w", vs::kCopyHasInverseW},
                           {"vs position copy", vs::kPositionCopy, true},
                           {"vs fog formula", vs::kFogFormula},
                           {"vs constant diffuse", vs::kConstantDiffuse},
                           {"vs processed", vs::kProcessed},
                           {"vs changed only", vs::kChangedOnly},
                           {"vs export diffuse", vs::kExportDiffuse, true},
                           {"vs export specular", vs::kExportSpecular},
                           {"vs clip test", vs::kClipTest},
                           {"vs position space", vs::kPositionSpace},
                           {"vs texcoords", vs::kTexcoords, true},
                           {"vs needs eye position", vs::kNeedsEyePosition, true},
                           {"vs needs eye normal", vs::kNeedsEyeNormal, true},
                           {"vs eye transforms", vs::kEyeTransforms, true},
                           {"vs fog distance", vs::kFogDistance}};
    std::vector<KeyField> fields;
    for (const Named& n : named) {
        const uint32_t word = n.field.word == vs::Word::Misc       ? 0
                              : n.field.word == vs::Word::Lighting ? 3
                                                                   : 4;
        fields.push_back({n.name, word, n.field.bits.first, n.field.bits.width, n.derived});
    }
    const std::pair<const char*, il::Field> controls[] = {
        {"output", texcoord::kOutput},
        {"transformed", texcoord::kTransformed},
        {"generation", texcoord::kGeneration},
        {"has input", texcoord::kHasInput},
        {"exported lanes", texcoord::kExportedLanes},
        {"input index", texcoord::kInputIndex}};
    for (uint32_t s = 0; s < kStageCount; ++s) {
        for (const auto& [name, bits] : controls) {
            fields.push_back({"texcoord " + std::to_string(s) + " " + name, 1 + s / 2,
                              bits.first + 16 * (s % 2), bits.width});
        }
    }
    return fields;
}

template <class Key>
std::vector<uint32_t> words_of(const Key& key) {
    const auto words = std::bit_cast<std::array<uint32_t, sizeof key / sizeof(uint32_t)>>(key);
    return {words.begin(), words.end()};
}

// The fields in which two keys differ; "other bits" when bits outside every field differ.
std::vector<const KeyField*> differences(const std::vector<KeyField>& fields,
                                         const std::vector<uint32_t>& a,
                                         const std::vector<uint32_t>& b) {
    std::vector<const KeyField*> found;
    for (const KeyField& field : fields) {
        if (field.of(a) != field.of(b)) found.push_back(&field);
    }
    return found;
}

// ---------------------------------------------------------------------------------------------
// The two sides: a device and the objects made for it, each with the same contents.

constexpr uint32_t kStreamFormats[] = {
    kNormalFloat | kDiffuse | kSpecular | coordinate_sets(2) | coordinate_size(1, 3),
    kDiffuse | coordinate_sets(1) | coordinate_size(0, 1),
    kPositionFixed | kNormalFixed | kSpecular | coordinate_sets(1) | fixed_coordinates(0),
    kWindowPositionFloat | kDiffuse | kSpecular | coordinate_sets(2),
    kPositionFloat,
    kNormalFloat | coordinate_sets(3) | coordinate_size(0, 3) | coordinate_size(2, 1),
};
// The first has room for whatever the stages write.
constexpr uint32_t kDestinationFormats[] = {
    kWindowPositionFloat | kDiffuse | kSpecular | coordinate_sets(4) | coordinate_size(0, 3) |
        coordinate_size(1, 3) | coordinate_size(2, 3) | coordinate_size(3, 3),
    kWindowPositionFixed | kDiffuse | coordinate_sets(1) | fixed_coordinates(0),
    kWindowPositionFloat,
    kWindowPositionFloat | kSpecular | coordinate_sets(2) | coordinate_size(1, 1),
};
constexpr size_t kStreams = std::size(kStreamFormats);
constexpr size_t kDestinations = std::size(kDestinationFormats);
constexpr size_t kTextures = 3;
constexpr size_t kIndexBuffers = 2;

using Bytes = std::vector<std::byte>;

// What a side answered in one step, compared whole.
struct Outcome {
    std::vector<d3dm_result> results;
    std::vector<uint32_t> answers;  // queries
    std::vector<uint32_t> color, depth;
    std::vector<Bytes> destinations;

    bool operator==(const Outcome&) const = default;
};

struct Side {
    // `names` are the shortcuts that the general side goes without.
    Side(const Runtime& runtime, bool general, const std::string& names = {})
        : runtime(runtime), general(general) {
        const BypassVariable bypass(general ? names.c_str() : nullptr);
        device = std::make_unique<Device>(runtime, DeviceParameters{kSize, kSize});
    }

    d3dm_context& context() const { return *device->context; }
    void submit() {
        if (!device->bytes.empty()) outcome.results.push_back(device->submit());
    }

    const Runtime& runtime;
    const bool general;  // made with the shortcuts turned off
    std::unique_ptr<Device> device;
    std::array<d3dm_handle, kStreams> streams{};
    std::array<d3dm_handle, kDestinations> destinations{};
    std::array<d3dm_handle, kTextures> textures{};
    std::array<d3dm_handle, kIndexBuffers> indices{};
    Outcome outcome;
    bool squeezed = false;  // the heap has no room beyond what is live, for this step's frame
    size_t headroom = 0;    // blocks that a squeezed heap still has room for
};

// ---------------------------------------------------------------------------------------------
// Random values.

class Random {
public:
    explicit Random(uint64_t seed) : engine_(seed) {}

    uint32_t below(uint32_t n) {
        return std::uniform_int_distribution<uint32_t>(0, n - 1)(engine_);
    }
    uint32_t in(uint32_t low, uint32_t high) { return low + below(high - low + 1); }
    bool chance(uint32_t one_in) { return below(one_in) == 0; }
    uint32_t word() { return static_cast<uint32_t>(engine_()); }
    // Multiples of 1/16 keep the numbers exact enough to read in a failure.
    float number(float low, float high) {
        const auto steps = static_cast<uint32_t>((high - low) * 16);
        return low + below(steps + 1) / 16.0f;
    }
    template <class T, size_t N>
    T pick(const T (&items)[N]) {
        return items[below(N)];
    }

private:
    std::mt19937_64 engine_;
};

void put_word(Bytes& bytes, uint32_t word) {
    const auto* p = reinterpret_cast<const std::byte*>(&word);
    bytes.insert(bytes.end(), p, p + sizeof word);
}
void put_number(Bytes& bytes, float value, bool fixed) {
    put_word(bytes, fixed ? static_cast<uint32_t>(static_cast<int32_t>(value * 65536))
                          : std::bit_cast<uint32_t>(value));
}

Bytes vertex_bytes(Random& random, uint32_t flags, uint32_t count) {
    const VertexFormat format{flags};
    Bytes bytes;
    for (uint32_t v = 0; v < count; ++v) {
        const bool fixed = format.fixed_position();
        if (format.pretransformed()) {
            put_number(bytes, random.number(-1, 9), fixed);
            put_number(bytes, random.number(-1, 9), fixed);
            put_number(bytes, random.number(0, 1), fixed);
            put_number(bytes, random.number(0.25f, 2), fixed);
        } else {
            put_number(bytes, random.number(-1.5f, 1.5f), fixed);
            put_number(bytes, random.number(-1.5f, 1.5f), fixed);
            put_number(bytes, random.number(-0.25f, 1.25f), fixed);
        }
        for (int i = 0; format.has_normal() && i < 3; ++i)
            put_number(bytes, random.number(-1, 1), format.normal_kind() == kNormalFixed);
        if (format.has_diffuse()) put_word(bytes, random.word());
        if (format.has_specular()) put_word(bytes, random.word());
        for (uint32_t set = 0; set < format.set_count(); ++set) {
            for (uint32_t c = 0; c < format.components(set); ++c)
                put_number(bytes, random.number(-1, 2), format.fixed_set(set));
        }
    }
    return bytes;
}

std::vector<uint32_t> texels(Random& random, int32_t side) {
    std::vector<uint32_t> pixels(side * side);
    for (uint32_t& p : pixels) p = random.word();
    return pixels;
}

// ---------------------------------------------------------------------------------------------
// The operations. Each is applied to both sides alike, and names the mark that it changes.

struct Operation {
    std::string text;
    std::string mark;  // a coverage row
    std::function<void(Side&)> apply;
};

const char* const kRenderStateNames[] = {"fill mode",
                                         "shade mode",
                                         "depth write",
                                         "alpha test",
                                         "last pixel",
                                         "source blend",
                                         "destination blend",
                                         "cull mode",
                                         "depth compare",
                                         "alpha reference",
                                         "alpha compare",
                                         "dither",
                                         "blend",
                                         "fog",
                                         "specular",
                                         "fog colour",
                                         "pixel fog mode",
                                         "fog start",
                                         "fog end",
                                         "fog density",
                                         "depth bias",
                                         "range fog",
                                         "stencil",
                                         "stencil fail",
                                         "stencil depth fail",
                                         "stencil pass",
                                         "stencil compare",
                                         "stencil reference",
                                         "stencil mask",
                                         "stencil write mask",
                                         "texture factor",
                                         "texture perspective",
                                         "wrap 0",
                                         "wrap 1",
                                         "wrap 2",
                                         "wrap 3",
                                         "clipping",
                                         "lighting",
                                         "ambient",
                                         "vertex fog mode",
                                         "colour vertex",
                                         "local viewer",
                                         "normalize normals",
                                         "diffuse source",
                                         "specular source",
                                         "ambient source",
                                         "colour write",
                                         "blend operation",
                                         "depth test",
                                         "slope depth bias"};
static_assert(std::size(kRenderStateNames) == kRenderStateCount);

const char* const kStageStateNames[] = {
    "texture",          "colour operation", "colour argument 1", "colour argument 2",
    "alpha operation",  "alpha argument 1", "alpha argument 2",  "coordinate index",
    "address u",        "address v",        "border colour",     "mag filter",
    "min filter",       "mip filter",       "lod bias",          "max mip level",
    "max anisotropy",   "transform flags",  "address w",         "colour argument 0",
    "alpha argument 0", "result argument"};
constexpr uint32_t kStageStateCount = std::size(kStageStateNames);

std::string mark_of(RenderState state) {
    return std::string("render state ") + kRenderStateNames[static_cast<uint32_t>(state)];
}
std::string mark_of(StageState state) {
    return std::string("stage state ") + kStageStateNames[static_cast<uint32_t>(state)];
}

uint32_t render_state_value(Random& random, RenderState state) {
    using S = RenderState;
    const auto number = [&](float low, float high) {
        return std::bit_cast<uint32_t>(random.number(low, high));
    };
    switch (state) {
    case S::FillMode:
    case S::CullMode:
        return random.in(1, 3);
    case S::ShadeMode:
        return random.in(1, 2);
    case S::SourceBlend:
    case S::DestinationBlend:
        return random.in(1, 12);
    case S::DepthCompare:
    case S::AlphaCompare:
    case S::StencilCompare:
    case S::StencilFail:
    case S::StencilDepthFail:
    case S::StencilPass:
        return random.in(1, 8);
    case S::AlphaReference:
    case S::StencilReference:
        return random.below(256);
    case S::StencilMask:
    case S::StencilWriteMask:
    case S::FogColor:
    case S::TextureFactor:
    case S::Ambient:
        return random.word();
    case S::PixelFogMode:
    case S::VertexFogMode:
        return random.below(5);
    case S::FogStart:
        return number(-0.5f, 1);
    case S::FogEnd:
        return number(0, 2);
    case S::FogDensity:
        return number(0, 4);
    case S::DepthBias:
    case S::SlopeDepthBias:
        return random.chance(2) ? 0 : number(-0.25f, 0.25f);
    case S::Wrap0:
    case S::Wrap1:
    case S::Wrap2:
    case S::Wrap3:
        return random.below(16);
    case S::DiffuseSource:
    case S::SpecularSource:
    case S::AmbientSource:
        return random.below(3);
    case S::ColorWrite:
        return random.chance(8) ? 15 : random.below(17);
    case S::BlendOperation:
        return random.in(1, 6);
    default:
        return random.below(2);
    }
}

uint32_t stage_state_value(Random& random, StageState state, const Side& side) {
    using S = StageState;
    constexpr uint32_t kModifiers[] = {0, 0, kArgumentComplement, kArgumentAlphaReplicate,
                                       kArgumentModifiers};
    constexpr uint32_t kGenerations[] = {0, 0, 0x10000, 0x20000, 0x30000};
    switch (state) {
    case S::Texture:
        return random.chance(4) ? 0 : side.textures[random.below(kTextures)];
    case S::ColorOperation:
    case S::AlphaOperation:
        return random.chance(8) ? random.in(16, 26) : random.in(1, 15);
    case S::ColorArgument0:
    case S::ColorArgument1:
    case S::ColorArgument2:
    case S::AlphaArgument0:
    case S::AlphaArgument1:
    case S::AlphaArgument2:
    case S::ResultArgument:
        return random.below(5) | random.pick(kModifiers);
    case S::CoordinateIndex:
        return random.pick(kGenerations) | random.below(random.chance(16) ? 5 : 4);
    case S::AddressU:
    case S::AddressV:
    case S::AddressW:
        return random.in(1, 3);
    case S::MagFilter:
    case S::MinFilter:
    case S::MipFilter:
        return random.below(4);
    case S::LodBias:
        return std::bit_cast<uint32_t>(random.number(-2, 2));
    case S::MaxAnisotropy:
        return random.below(17);
    case S::TransformFlags:
        return random.below(random.chance(16) ? 5 : 4) |
               (random.chance(4) ? kTransformProjected : 0);
    default:
        return random.word();
    }
}

// A value that changes one field of a key where the old value's changes many: the source of an
// argument or its modifiers, an operation of the same scale or the scale of the same operation,
// a count or its division, an index or its generation.
std::optional<uint32_t> stage_state_neighbour(Random& random, StageState state, uint32_t old) {
    using S = StageState;
    using O = StageOperation;
    constexpr uint32_t kGenerations[] = {0, 0x10000, 0x20000, 0x30000};
    constexpr uint32_t kModifiers[] = {0, kArgumentComplement, kArgumentAlphaReplicate,
                                       kArgumentModifiers};
    // An operation outside the groups moves into one, to change one field the next time. The
    // groups of one operation at several scales come first, half the time.
    const auto operations = [&](std::initializer_list<std::initializer_list<O>> groups) {
        for (const auto group : groups) {
            if (group.size() > 3 && random.chance(2)) continue;
            if (std::ranges::find(group, static_cast<O>(old)) == group.end()) continue;
            return static_cast<uint32_t>(group.begin()[random.below(group.size())]);
        }
        return static_cast<uint32_t>(groups.begin()->begin()[0]);
    };
    switch (state) {
    case S::ColorOperation:
    case S::AlphaOperation:
        return operations({{O::Modulate, O::Modulate2x, O::Modulate4x},
                           {O::AddSigned, O::AddSigned2x},
                           {O::SelectArgument1, O::SelectArgument2, O::Modulate, O::Add,
                            O::AddSigned, O::Subtract, O::MultiplyAdd, O::Interpolate}});
    case S::ColorArgument0:
    case S::ColorArgument1:
    case S::ColorArgument2:
        return random.chance(2) ? (old & kArgumentModifiers) | random.below(5)
                                : (old & ~kArgumentModifiers) | random.pick(kModifiers);
    case S::AlphaArgument0:
    case S::AlphaArgument1:
    case S::AlphaArgument2:
        // Only both modifiers together complement an alpha argument.
        return random.chance(2) ? (old & kArgumentModifiers) | random.below(5)
                                : old ^ kArgumentModifiers;
    case S::CoordinateIndex:
        return random.chance(2) ? (old & ~0xFFFFu) | random.below(4)
                                : (old & 0xFFFFu) | random.pick(kGenerations);
    case S::TransformFlags:
        if (random.chance(2)) return old ^ kTransformProjected;
        return (old & kTransformProjected) | (old & 3 ? random.in(1, 3) : random.below(4));
    default:
        return std::nullopt;
    }
}

Matrix random_matrix(Random& random, uint32_t slot) {
    switch (random.below(slot == kProjection ? 5 : 4)) {
    case 0:
        return kIdentity;
    case 1: {  // scale and move
        Matrix m = kIdentity;
        for (int i : {0, 5, 10}) m[i] = random.number(-1.5f, 1.5f);
        for (int i : {12, 13, 14}) m[i] = random.number(-0.5f, 0.5f);
        return m;
    }
    case 2: {  // anything small
        Matrix m;
        for (float& value : m) value = random.number(-1, 1);
        m[15] = 1;
        return m;
    }
    case 3: {  // a turn about z
        Matrix m = kIdentity;
        m[0] = m[5] = random.number(-1, 1);
        m[1] = random.number(-1, 1);
        m[4] = -m[1];
        return m;
    }
    default:  // a perspective projection: w is z
        return {
            1, 0, 0, 0, 0, 1, 0, 0, 0, 0, random.number(0.5f, 1), 1, 0, 0, random.number(-0.5f, 0),
            0};
    }
}

d3dm_light random_light(Random& random) {
    const auto color = [&] {
        return Vector{random.number(0, 1.25f), random.number(0, 1.25f), random.number(0, 1.25f),
                      random.number(0, 1)};
    };
    return {.type = static_cast<LightType>(random.in(1, 3)),
            .diffuse = color(),
            .specular = color(),
            .ambient = color(),
            .position = {random.number(-3, 3), random.number(-3, 3), random.number(-3, 3)},
            .direction = {random.number(-1, 1), random.number(-1, 1), random.number(-1, 1)},
            .range = random.number(0, 100),
            .attenuation = {random.number(0, 1), random.number(0, 0.5f), random.number(0, 0.25f)}};
}

// Colours in 16.16, the other fields as they are: what the driver converts of a fixed record.
template <class Colors>
void fix_colors(Colors& colors) {
    for (Vector* color : {&colors.diffuse, &colors.ambient, &colors.specular}) {
        for (float& lane : *color) lane = std::bit_cast<float>(static_cast<int32_t>(lane * 65536));
    }
}

// The state that the runtime sends a new device, again.
void send_defaults(Device& device) {
    using State = RenderState;
    device.add(RenderTargetRecord{device.back_buffer, device.depth_buffer});
    device.add(d3dm_viewport{0, 0, kSize, kSize, 0, 1});
    for (uint32_t slot = 0; slot < kTextureTransform + kStageCount; ++slot)
        device.set_transform(slot, kIdentity);
    device.add(MaterialRecord{{.diffuse = {1, 1, 1, 1}}, Format::Float});
    std::array<uint32_t, kRenderStateCount> values{};
    for (const State state :
         {State::DepthTest, State::DepthWrite, State::LastPixel, State::TexturePerspective,
          State::Clipping, State::Lighting, State::ColorVertex, State::LocalViewer})
        values[static_cast<uint32_t>(state)] = 1;
    const auto start = [&](State state, auto value) {
        values[static_cast<uint32_t>(state)] = static_cast<uint32_t>(value);
    };
    start(State::FillMode, FillMode::Solid);
    start(State::ShadeMode, ShadeMode::Smooth);
    start(State::CullMode, CullMode::CounterClockwise);
    start(State::SourceBlend, BlendFactor::One);
    start(State::DestinationBlend, BlendFactor::Zero);
    start(State::BlendOperation, BlendOperation::Add);
    start(State::DepthCompare, Compare::LessEqual);
    start(State::AlphaCompare, Compare::Always);
    start(State::StencilCompare, Compare::Always);
    for (const State state : {State::StencilFail, State::StencilDepthFail, State::StencilPass})
        start(state, StencilOperation::Keep);
    for (const State state : {State::StencilMask, State::StencilWriteMask, State::TextureFactor})
        start(state, ~0u);
    start(State::FogEnd, std::bit_cast<uint32_t>(1.0f));
    start(State::FogDensity, std::bit_cast<uint32_t>(1.0f));
    start(State::DiffuseSource, MaterialSource::VertexDiffuse);
    start(State::SpecularSource, MaterialSource::VertexSpecular);
    start(State::ColorWrite, kWriteAllChannels);
    for (uint32_t state = 0; state < kRenderStateCount; ++state)
        device.set(static_cast<State>(state), values[state]);
    for (uint16_t stage = 0; stage < kStageCount; ++stage) {
        using enum StageState;
        for (const StageState state : {Texture, BorderColor, LodBias, MaxMipLevel, TransformFlags})
            device.set(stage, state, 0);
        device.set(stage, ColorOperation,
                   stage == 0 ? StageOperation::Modulate : StageOperation::Disable);
        device.set(stage, AlphaOperation,
                   stage == 0 ? StageOperation::SelectArgument1 : StageOperation::Disable);
        device.set(stage, ColorArgument1, kArgumentTexture)
            .set(stage, AlphaArgument1, kArgumentTexture);
        for (const StageState state :
             {ColorArgument0, ColorArgument2, AlphaArgument0, AlphaArgument2, ResultArgument})
            device.set(stage, state, kArgumentCurrent);
        device.set(stage, CoordinateIndex, stage);
        for (const StageState state : {AddressU, AddressV, AddressW})
            device.set(stage, state, AddressMode::Wrap);
        device.set(stage, MagFilter, Filter::Point).set(stage, MinFilter, Filter::Point);
        device.set(stage, MipFilter, Filter::None).set(stage, MaxAnisotropy, 1);
    }
}

// What the frame of a step draws, the same on both sides.
struct Frame {
    uint32_t clear_color = 0;
    float clear_depth = 1;
    uint32_t clear_stencil = 0;
    std::vector<std::variant<DrawRecord, DrawIndexedRecord>> draws;
    bool present = false;
    bool joined = false;  // the operations share the frame's command buffer
    std::optional<ProcessVerticesRecord> process;  // before the draws; `destination` is a slot
};

struct Step {
    std::vector<Operation> operations;
    Frame frame;

    std::string describe() const {
        std::string text = operations.empty() ? "the frame again; " : "";
        for (const Operation& operation : operations) text += operation.text + "; ";
        return text + (frame.joined ? "(one buffer) " : "") +
               (frame.process ? "processed vertices, " : "") + std::to_string(frame.draws.size()) +
               " draws" + (frame.present ? ", present" : "");
    }
};

// What the shortcut side's driver did in one step, for the coverage.
struct Observation {
    bool reused = false;  // the frame's first draw found the context prepared
    uint32_t pixel_programs = 0, vertex_programs = 0, pixel_buckets = 0, vertex_buckets = 0;
    const fft_vertex_program* vertex = nullptr;
    const vertex_binding_block* vertex_block = nullptr;
    size_t vertex_blocks = 0;
    bool eye_space = false, combined = false;
};

size_t block_count(const fft_vertex_program* program) {
    size_t count = 0;
    for (const vertex_binding_block* block = program ? program->binding_block : nullptr; block;
         block = block->next.get())
        ++count;
    return count;
}

Observation observe(const d3dm_context& context) {
    const auto& pixels = context.pixel_binding.cache;
    const auto& vertices = context.vertex_binding.cache;
    return {.reused = context.prepared,
            .pixel_programs = pixels.program_count,
            .vertex_programs = vertices.program_count,
            .pixel_buckets = pixels.bucket_count,
            .vertex_buckets = vertices.bucket_count,
            .vertex = vertices.last_bound,
            .vertex_block = vertices.last_bound ? vertices.last_bound->binding_block : nullptr,
            .vertex_blocks = block_count(vertices.last_bound),
            .eye_space = context.eye_space.current,
            .combined = context.combined_current};
}

const char* const kOtherMarks[] = {"transform world",
                                   "transform view",
                                   "transform projection",
                                   "transform texture",
                                   "viewport",
                                   "material",
                                   "material in fixed point",
                                   "light set",
                                   "light set in fixed point",
                                   "light enabled",
                                   "light disabled",
                                   "vertex stream",
                                   "vertex stream of processed vertices",
                                   "no vertex stream",
                                   "index buffer",
                                   "processed vertices",
                                   "render target",
                                   "render target without depth",
                                   "skipped record",
                                   "texture written",
                                   "vertices written",
                                   "texture destroyed and made again",
                                   "reset",
                                   "reset with a new back buffer",
                                   "heap full",
                                   "heap full again",
                                   "another device draws between",
                                   "queries",
                                   "stages set up",
                                   "stage switched"};

const char* const kPaths[] = {
    "a draw reuses the last preparation",
    "a draw prepares again",
    "a draw right after processed vertices",
    "a draw after a full heap emptied the caches",
    "pixel program found in the cache",
    "pixel program made",
    "vertex program found in the cache",
    "vertex program made",
    "a vertex program compiled again for other pixel inputs",
    "a vertex program's earlier compilation found again",
    "pixel cache table grows",
    "vertex cache table grows",
    "a full heap empties the pixel cache",
    "a full heap empties the vertex cache",
    "a full heap empties a cache of one program",
    "a full heap leaves no room even so",
    "eye space worked out again",
    "eye space reused",
    "clip transform multiplied again",
    "clip transform reused",
    "a draw fails",
};

// The shortcuts that the general side of a seed goes without: all of them, or for one seed in four
// a few, so that a shortcut is also judged against the others with some of them taken. Bypassing
// the vertex cache alone, for one, makes a new program at every draw, often where the last one was.
// K17_JUDGE_BYPASS names them instead, to tell which shortcut a failure comes from.
std::string bypassed_names(uint64_t seed) {
    if (const char* chosen = std::getenv("K17_JUDGE_BYPASS")) return chosen;
    Random random(seed ^ 0xD6E8FEB86659FD93);
    const bool some = seed % 4 == 3;
    std::string names;
    for (const std::string_view name : kBypassNames) {
        if (!some || random.chance(2)) names += std::string(name) + ",";
    }
    return names.empty() ? std::string(kBypassNames[0]) : names;
}

// Objects enough to grow the process's registry once and for all, so that no judge's objects grow
// it and every block that a judge takes is its own.
void grow_registry(const Runtime& runtime) {
    Device device(runtime, {kSize, kSize});
    for (int i = 0; i < 600; ++i) device.make_indices(std::vector<uint16_t>(1));
}

class Judge {
public:
    Judge(const Runtime& runtime, uint64_t seed, Coverage& coverage)
        : random_(seed),
          heap_random_(seed ^ 0x9E3779B97F4A7C15),
          room_random_(seed ^ 0xC2B2AE3D27D4EB4F),
          seed_(seed),
          bypassed_(bypassed_names(seed)),
          coverage_(coverage),
          watch_("m3ddriver"),
          fast_(runtime, false),
          general_(runtime, true, bypassed_),
          other_(std::make_unique<Device>(runtime, DeviceParameters{kSize, kSize})) {
        make_objects();
    }

    // Whatever the devices took is free again once they are gone: a program that a purge left out
    // of its cache without freeing it shows here.
    ~Judge() {
        fast_.device.reset();
        general_.device.reset();
        other_.reset();
        EXPECT_EQ(watch_.live.size(), 0u) << "blocks still taken after seed " << seed_;
    }

    // False after reporting the first step at which the two sides differ.
    bool run(uint32_t steps) {
        for (uint32_t n = 0; n < steps; ++n) {
            const Step step = next_step();
            history_.push_back(step.describe());
            if (!play(step, n)) return false;
        }
        return true;
    }

    static void declare(Coverage& coverage) {
        for (const KeyField& field : pixel_key_fields())
            coverage.declare("pixel key: " + field.name, field.derived);
        for (const KeyField& field : vertex_key_fields())
            coverage.declare("vertex key: " + field.name, field.derived);
        for (uint32_t state = 0; state < kRenderStateCount; ++state)
            coverage.declare(mark_of(static_cast<RenderState>(state)));
        for (uint32_t state = 0; state < kStageStateCount; ++state)
            coverage.declare(mark_of(static_cast<StageState>(state)));
        for (const char* mark : kOtherMarks) coverage.declare(mark);
        for (const char* path : kPaths) coverage.declare(std::string("path: ") + path, true);
    }

private:
    template <class F>
    void both(F&& f) {
        f(fast_);
        f(general_);
    }

    void make_objects() {
        for (size_t i = 0; i < kStreams; ++i)
            stream_data_[i] = vertex_bytes(random_, kStreamFormats[i], kVertices);
        for (size_t i = 0; i < kTextures; ++i) {
            texture_sides_[i] = 1 << random_.below(3);
            texture_data_[i] = texels(random_, texture_sides_[i]);
        }
        std::vector<uint16_t> short_indices(kIndices);
        std::vector<uint32_t> long_indices(kIndices);
        for (auto& index : short_indices) index = static_cast<uint16_t>(random_.below(kVertices));
        for (auto& index : long_indices) index = random_.below(kVertices);
        both([&](Side& side) {
            Device& device = *side.device;
            for (size_t i = 0; i < kStreams; ++i) {
                side.streams[i] =
                    device
                        .create({.kind = ResourceKind::VertexBuffer,
                                 .size = static_cast<uint32_t>(stream_data_[i].size()),
                                 .vertex_flags = kStreamFormats[i]})
                        .object;
                EXPECT_EQ(side.runtime.write_buffer(side.streams[i], stream_data_[i]), S_OK);
            }
            for (size_t i = 0; i < kDestinations; ++i) {
                const uint32_t bytes = VertexFormat{kDestinationFormats[i]}.stride() * kVertices;
                side.destinations[i] =
                    device.make_vertices(kDestinationFormats[i], std::vector<std::byte>(bytes));
            }
            for (size_t i = 0; i < kTextures; ++i) {
                side.textures[i] =
                    device.make_texture(texture_sides_[i], texture_sides_[i], texture_data_[i]);
            }
            side.indices = {device.make_indices(short_indices), device.make_indices(long_indices)};
            device.add(VertexStreamRecord{0, side.streams[0]});
            device.add(IndexBufferRecord{side.indices[0]});
            side.submit();
        });
        render_states_ = current_render_states(fast_.context());
        const Operation first = setup();
        both([&](Side& side) {
            first.apply(side);
            side.submit();
        });
    }

    static std::array<uint32_t, kRenderStateCount> current_render_states(const d3dm_context& c) {
        std::array<uint32_t, kRenderStateCount> values;
        for (uint32_t s = 0; s < kRenderStateCount; ++s)
            values[s] = c.states[static_cast<RenderState>(s)];
        return values;
    }

    // ---- generating ----

    Operation render_state(RenderState state, uint32_t value) {
        return {mark_of(state) + " = " + std::to_string(value), mark_of(state),
                [=](Side& side) { side.device->set(state, value); }};
    }

    Operation stage_state(uint16_t stage, StageState state, uint32_t value,
                          bool is_texture_slot = false) {
        // A texture is named by its slot, each side's own handle.
        const uint32_t slot = value;
        return {mark_of(state) + " of stage " + std::to_string(stage) + " = " +
                    (is_texture_slot ? "texture " : "") + std::to_string(value),
                mark_of(state), [=](Side& side) {
                    const uint32_t word = !is_texture_slot   ? slot
                                          : slot < kTextures ? side.textures[slot]
                                                             : 0;
                    side.device->set(stage, state, word);
                }};
    }

    // Mostly the states that feed the keys, the constants and the preparation.
    Operation random_render_state() {
        using S = RenderState;
        constexpr S kKeyed[] = {S::Fog,           S::Specular,      S::PixelFogMode,
                                S::VertexFogMode, S::FogStart,      S::FogEnd,
                                S::FogDensity,    S::RangeFog,      S::Lighting,
                                S::ColorVertex,   S::DiffuseSource, S::SpecularSource,
                                S::AmbientSource, S::LocalViewer,   S::NormalizeNormals,
                                S::Clipping,      S::TextureFactor, S::Ambient,
                                S::FogColor,      S::ShadeMode,     S::Wrap0,
                                S::Wrap1,         S::Wrap2,         S::Wrap3};
        const S state = random_.chance(4) ? static_cast<S>(random_.below(kRenderStateCount))
                                          : random_.pick(kKeyed);
        const uint32_t old = render_states_[static_cast<uint32_t>(state)];
        uint32_t value = render_state_value(random_, state);
        // Mode 4 is none of the formulas, and fogs nothing: from 0 to 4 a vertex mode turns the
        // vertex fog off alone, and from 4 to a formula a pixel mode turns the pixel fog on.
        if (state == S::VertexFogMode && random_.chance(3)) value = old == 0 ? 4 : 0;
        if (state == S::PixelFogMode && random_.chance(3)) value = old == 4 ? random_.in(1, 3) : 4;
        render_states_[static_cast<uint32_t>(state)] = value;
        if (random_.chance(2)) {
            back_ = render_state(state, old);
            render_states_[static_cast<uint32_t>(state)] = old;  // taken at once if sent
        }
        return render_state(state, value);
    }

    Operation random_stage_state() {
        const auto stage =
            static_cast<uint16_t>(random_.below(random_.chance(16) ? 5 : kStageCount));
        using S = StageState;
        constexpr S kKeyed[] = {S::ColorOperation, S::AlphaOperation,  S::ColorOperation,
                                S::AlphaOperation, S::ColorArgument0,  S::ColorArgument1,
                                S::ColorArgument2, S::AlphaArgument0,  S::AlphaArgument1,
                                S::AlphaArgument2, S::CoordinateIndex, S::TransformFlags,
                                S::TransformFlags, S::Texture};
        const S state = random_.chance(6) ? static_cast<S>(random_.below(kStageStateCount))
                                          : random_.pick(kKeyed);
        const bool texture = state == StageState::Texture;
        std::optional<uint32_t>* sent =
            stage < kStageCount ? &stage_states_[stage][static_cast<uint32_t>(state)] : nullptr;
        uint32_t value = texture ? random_.below(random_.chance(4) ? kTextures + 1 : kTextures)
                                 : stage_state_value(random_, state, fast_);
        if (sent && *sent && !texture && !random_.chance(4))
            value = stage_state_neighbour(random_, state, **sent).value_or(value);
        if (sent) {
            if (*sent && random_.chance(2)) back_ = stage_state(stage, state, **sent, texture);
            *sent = value;
        }
        return stage_state(stage, state, value, texture);
    }

    Operation transform() {
        const uint32_t slot = random_.below(kTextureTransform + kStageCount);
        Matrix matrix = random_matrix(random_, slot);
        // A whole matrix scaled: the same positions, but a constant w other than 1 makes a
        // projection.
        if (slot == kProjection && room_random_.chance(4)) {
            const float scale = room_random_.chance(2) ? 2 : 0.5f;
            for (float& value : matrix) value *= scale;
        }
        const bool fixed = random_.chance(6);
        static const char* const kNames[] = {"transform world", "transform view",
                                             "transform projection"};
        const std::string mark = slot < kTextureTransform ? kNames[slot] : "transform texture";
        auto& sent = transforms_[slot];
        const auto make = [=](const Matrix& values) {
            return Operation{mark + " " + std::to_string(slot) + (fixed ? " in fixed point" : ""),
                             mark, [=](Side& side) {
                                 d3dm_transform record{slot, values, Format::Float};
                                 if (fixed) {
                                     record.format = Format::Fixed;
                                     for (float& v : record.values)
                                         v = std::bit_cast<float>(static_cast<int32_t>(v * 65536));
                                 }
                                 side.device->add(record);
                             }};
        };
        if (random_.chance(2)) back_ = make(sent);
        sent = matrix;
        return make(matrix);
    }

    Operation light() {
        const uint32_t index = random_.below(random_.chance(16) ? 9 : kLightCount);
        switch (random_.below(4)) {
        case 0:
            return {"light " + std::to_string(index) + " on", "light enabled", [=](Side& side) {
                        side.device->add(LightRecord{index, LightAction::Enable});
                    }};
        case 1:
            return {"light " + std::to_string(index) + " off", "light disabled", [=](Side& side) {
                        side.device->add(LightRecord{index, LightAction::Disable});
                    }};
        default: {
            d3dm_light light = random_light(random_);
            const bool fixed = random_.chance(4);
            const auto action =
                random_.chance(4) ? LightAction::SetAndDisable : LightAction::SetAndEnable;
            if (fixed) fix_colors(light);
            return {"light " + std::to_string(index) + " set",
                    fixed ? "light set in fixed point" : "light set", [=](Side& side) {
                        side.device->add(LightRecord{index, action})
                            .append_record(LightData{light, fixed ? Format::Fixed : Format::Float});
                    }};
        }
        }
    }

    Operation material() {
        const auto color = [&] {
            return Vector{random_.number(0, 1.25f), random_.number(0, 1.25f),
                          random_.number(0, 1.25f), random_.number(0, 1)};
        };
        d3dm_material values{color(), color(), color(), random_.number(0, 16)};
        const bool fixed = random_.chance(4);
        if (fixed) fix_colors(values);
        return {"material", fixed ? "material in fixed point" : "material", [=](Side& side) {
                    side.device->add(MaterialRecord{values, fixed ? Format::Fixed : Format::Float});
                }};
    }

    Operation viewport() {
        d3dm_viewport values{0, 0, kSize, kSize, 0, 1};
        if (!random_.chance(3)) {
            values.x = random_.below(4);
            values.y = random_.below(4);
            values.width = random_.in(1, kSize - values.x);
            values.height = random_.in(1, kSize - values.y);
            values.min_z = random_.number(0, 0.5f);
            values.max_z = random_.number(0.5f, 1);
        }
        return {"viewport", "viewport", [=](Side& side) { side.device->add(values); }};
    }

    Operation stream() {
        const uint32_t choice = random_.below(kStreams + kDestinations + 1);
        const std::string mark = choice < kStreams ? "vertex stream"
                                 : choice < kStreams + kDestinations
                                     ? "vertex stream of processed vertices"
                                     : "no vertex stream";
        return {mark + " " + std::to_string(choice), mark, [=](Side& side) {
                    const d3dm_handle buffer = choice < kStreams ? side.streams[choice]
                                               : choice < kStreams + kDestinations
                                                   ? side.destinations[choice - kStreams]
                                                   : 0;
                    side.device->add(VertexStreamRecord{0, buffer});
                }};
    }

    Operation process() {
        const uint32_t destination = random_.below(kDestinations);
        const uint32_t source_start = random_.below(3), destination_start = random_.below(3);
        const uint32_t count = random_.in(1, kVertices - 2);
        const uint32_t flags = random_.chance(4) ? kProcessChangedOnly : 0;
        return {"processed vertices into " + std::to_string(destination) +
                    (flags ? ", changed only" : ""),
                "processed vertices", [=](Side& side) {
                    side.device->add(ProcessVerticesRecord{source_start, destination_start, count,
                                                           side.destinations[destination], flags});
                }};
    }

    // Stages from the first on made to combine something, with textures bound: a state from which
    // single changes reach the keys.
    Operation setup() {
        using S = StageState;
        const uint32_t stages = random_.chance(2) ? kStageCount : random_.in(1, kStageCount);
        std::vector<std::tuple<uint16_t, S, uint32_t, bool>> states;
        for (uint16_t stage = 0; stage < kStageCount; ++stage) {
            const bool on = stage < stages;
            const auto set = [&](S state, uint32_t value, bool texture = false) {
                states.emplace_back(stage, state, value, texture);
                stage_states_[stage][static_cast<uint32_t>(state)] = value;
            };
            set(S::ColorOperation, on ? random_.in(2, 15) : 1);
            set(S::AlphaOperation, on ? random_.in(1, 15) : 1);
            constexpr uint32_t kModifiers[] = {0, 0, kArgumentComplement, kArgumentModifiers};
            for (const S state : {S::ColorArgument1, S::ColorArgument2, S::AlphaArgument1,
                                  S::AlphaArgument2, S::ColorArgument0, S::AlphaArgument0})
                set(state, random_.below(5) | random_.pick(kModifiers));
            set(S::Texture, random_.below(kTextures), true);
            set(S::CoordinateIndex, random_.below(3) | (random_.chance(4) ? 0x10000 : 0));
            set(S::TransformFlags, random_.chance(2) ? random_.in(1, 3) : 0);
        }
        // Fog of one kind or the other, and lighting with a few lights.
        using R = RenderState;
        std::vector<std::pair<R, uint32_t>> renders;
        const auto render = [&](R state, uint32_t value) {
            renders.emplace_back(state, value);
            render_states_[static_cast<uint32_t>(state)] = value;
        };
        const bool pixel_fog = random_.chance(2);
        render(R::Fog, random_.below(2));
        // Mode 4 is none of the formulas, and both modes at once give no fog at all.
        const bool both_modes = random_.chance(4);
        render(R::PixelFogMode, pixel_fog || both_modes ? random_.in(1, 4) : 0);
        render(R::VertexFogMode, pixel_fog && !both_modes ? 0 : random_.below(5));
        render(R::FogStart, std::bit_cast<uint32_t>(random_.number(0, 0.5f)));
        render(R::FogEnd, std::bit_cast<uint32_t>(random_.number(0.5f, 1.5f)));
        // Now and then lighting with nothing else to it, no light on and the colours from the
        // material, so that switching it alone changes one field.
        const bool plain = random_.chance(3);
        for (const R state : {R::Lighting, R::Specular, R::LocalViewer, R::ColorVertex,
                              R::NormalizeNormals, R::Clipping})
            render(state, plain && state != R::Lighting ? 0 : random_.below(2));
        for (const R state : {R::DiffuseSource, R::SpecularSource, R::AmbientSource})
            render(state, plain ? 0 : random_.below(3));
        // Pixel fog takes its distance from w under a perspective projection.
        const Matrix projection = random_matrix(random_, kProjection);
        transforms_[kProjection] = projection;
        std::vector<std::pair<uint32_t, d3dm_light>> lights;
        for (uint32_t i = 0, n = plain ? 0 : random_.below(4); i < n; ++i)
            lights.emplace_back(random_.below(kLightCount), random_light(random_));
        return {"stages set up, " + std::to_string(stages) + " on", "stages set up",
                [=, this](Side& side) {
                    for (const auto& [stage, state, value, texture] : states)
                        stage_state(stage, state, value, texture).apply(side);
                    for (const auto& [state, value] : renders) side.device->set(state, value);
                    side.device->set_transform(kProjection, projection);
                    if (plain) {
                        for (uint32_t i = 0; i < kLightCount; ++i)
                            side.device->add(LightRecord{i, LightAction::Disable});
                    }
                    for (const auto& [index, light] : lights) side.device->set_light(index, light);
                }};
    }

    // Both halves of a stage disabled, or both selecting the diffuse colour.
    Operation switch_stage() {
        const auto stage = static_cast<uint16_t>(random_.below(kStageCount));
        const bool on = random_.chance(2);
        const auto operation = on ? StageOperation::SelectArgument1 : StageOperation::Disable;
        for (const StageState state : {StageState::ColorOperation, StageState::AlphaOperation})
            stage_states_[stage][static_cast<uint32_t>(state)] = static_cast<uint32_t>(operation);
        for (const StageState state : {StageState::ColorArgument1, StageState::AlphaArgument1})
            stage_states_[stage][static_cast<uint32_t>(state)] = kArgumentDiffuse;
        return {"stage " + std::to_string(stage) + (on ? " on" : " off"), "stage switched",
                [=](Side& side) {
                    side.device->set(stage, StageState::ColorOperation, operation)
                        .set(stage, StageState::AlphaOperation, operation)
                        .set(stage, StageState::ColorArgument1, kArgumentDiffuse)
                        .set(stage, StageState::AlphaArgument1, kArgumentDiffuse);
                }};
    }

    Operation entry(const std::string& text, const std::string& mark,
                    std::function<void(Side&)> call) {
        return {text, mark, [call](Side& side) {
                    side.submit();
                    call(side);
                }};
    }

    Operation next_operation() {
        switch (random_.below(27)) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 23:
            return random_render_state();
        case 7:
        case 8:
        case 9:
        case 10:
        case 11:
        case 12:
        case 24:
            return random_stage_state();
        case 25:
            return random_.chance(2) ? switch_stage() : random_stage_state();
        case 13:
        case 14:
            return transform();
        case 15:
            return light();
        case 16:
            return random_.chance(2) ? material() : viewport();
        case 17:
            return stream();
        case 18:
            return process();
        case 19: {
            switch (random_.below(4)) {
            case 0: {
                const uint32_t which = random_.below(kIndexBuffers + 1);
                return {"index buffer " + std::to_string(which), "index buffer", [=](Side& side) {
                            side.device->add(
                                IndexBufferRecord{which < kIndexBuffers ? side.indices[which] : 0});
                        }};
            }
            case 1: {
                const bool depth = !random_.chance(4);
                return {depth ? "render target" : "render target without depth",
                        depth ? "render target" : "render target without depth", [=](Side& side) {
                            side.device->add(RenderTargetRecord{
                                side.device->back_buffer, depth ? side.device->depth_buffer : 0});
                        }};
            }
            case 2: {
                const uint32_t kind = random_.below(3);
                return {
                    "skipped record " + std::to_string(kind), "skipped record", [=](Side& side) {
                        if (kind == 2) {
                            side.device->add(SkippedTableRecord{0, 1});
                            side.device->append(std::vector<std::byte>(kSkippedTableBytes));
                        } else {
                            side.device->token(kind ? Command::SkippedWordB : Command::SkippedWordA)
                                .append_record(uint32_t{0});
                        }
                    }};
            }
            default:
                return queries();
            }
        }
        case 20: {
            const uint32_t t = random_.below(kTextures);
            if (random_.chance(2)) {
                texture_data_[t] = texels(random_, texture_sides_[t]);
                const auto data = texture_data_[t];
                const int32_t side_length = texture_sides_[t];
                return entry("texture " + std::to_string(t) + " written", "texture written",
                             [=](Side& side) {
                                 EXPECT_EQ(side.runtime.write_pixels(
                                               side.textures[t], {0, 0, side_length, side_length},
                                               std::as_bytes(std::span(data))),
                                           S_OK);
                             });
            }
            texture_sides_[t] = 1 << random_.below(3);
            texture_data_[t] = texels(random_, texture_sides_[t]);
            const auto data = texture_data_[t];
            const int32_t side_length = texture_sides_[t];
            return entry("texture " + std::to_string(t) + " destroyed and made again",
                         "texture destroyed and made again", [=](Side& side) {
                             side.runtime.destroy(side.textures[t]);
                             side.textures[t] =
                                 side.device->make_texture(side_length, side_length, data);
                         });
        }
        case 21: {
            const uint32_t s = random_.below(kStreams);
            stream_data_[s] = vertex_bytes(random_, kStreamFormats[s], kVertices);
            const Bytes data = stream_data_[s];
            return entry("vertices " + std::to_string(s) + " written", "vertices written",
                         [=](Side& side) {
                             EXPECT_EQ(side.runtime.write_buffer(side.streams[s], data), S_OK);
                         });
        }
        case 22: {
            if (random_.chance(2)) return heap_full();
            const uint32_t factor = random_.word();
            const uint32_t operation = random_.in(2, 10);
            return entry("another device draws between", "another device draws between",
                         [=, this](Side&) {
                             other_->set(RenderState::TextureFactor, factor)
                                 .set(0, StageState::ColorOperation, operation)
                                 .set(0, StageState::ColorArgument1, kArgumentFactor)
                                 .begin_scene()
                                 .add(DrawRecord{Primitive::Points, 0, 1})
                                 .end_scene();
                             other_->submit();
                         });
        }
        case 26:
            return random_.chance(3) ? reset() : setup();
        default:
            return light();
        }
    }

    Operation queries() {
        const uint32_t kind = random_.below(4), object = random_.below(3);
        return entry("queries", "queries", [=](Side& side) {
            const auto stream =
                side.runtime.call(&d3dm_ddi_table::query_stream, {.context = side.device->context});
            side.outcome.answers.push_back(stream.bound);
            side.outcome.answers.push_back(static_cast<uint32_t>(stream.result));
            const d3dm_handle handles[] = {side.textures[0], side.streams[0],
                                           side.device->back_buffer};
            const auto answer = side.runtime.call(
                &d3dm_ddi_table::query_object,
                {.kind = static_cast<ObjectQuery>(kind), .object = handles[object]});
            side.outcome.answers.push_back(static_cast<uint32_t>(answer.result));
        });
    }

    // A change that needs a new program, a pixel one or a vertex one, made while the heap of the
    // shortcut side is full, or has room for a few blocks more; the vertex programs that follow may
    // take the place of the freed ones.
    Operation heap_full() {
        const auto stage = static_cast<uint16_t>(random_.below(2));
        const uint32_t operation = random_.in(2, 15);
        return heap_full(stage_state(stage, StageState::ColorOperation, operation), heap_random_);
    }

    // The kind of change and the room come from streams of their own, so that the rest of the
    // sequence stays as it was.
    Operation heap_full(Operation change, Random& kinds) {
        // Now and then the pixel program changes with the vertex one, so that the pixel program
        // is the one that finds no room and the vertex program is made only after the caches
        // were emptied.
        const Operation pixel_change = change;
        const bool both = room_random_.chance(2);
        switch (kinds.below(4)) {
        case 0:
            change = render_state(RenderState::Lighting, kinds.below(2));
            break;
        case 1:
            change = render_state(RenderState::Specular, kinds.below(2));
            break;
        case 2: {
            const uint32_t choice = kinds.below(kStreams);
            change = {"vertex stream " + std::to_string(choice), "vertex stream", [=](Side& side) {
                          side.device->add(VertexStreamRecord{0, side.streams[choice]});
                      }};
            break;
        }
        default:
            break;
        }
        if (both && change.text != pixel_change.text) {
            change = {pixel_change.text + " and " + change.text, change.mark,
                      [pixel_change, vertex_change = change](Side& side) {
                          pixel_change.apply(side);
                          vertex_change.apply(side);
                      }};
        }
        // Room for part of a program: it fails half made, and the programs made after the caches
        // are emptied may land where the freed ones were.
        const size_t headroom = room_random_.chance(2) ? 0 : room_random_.below(400);
        return {"heap full" + (headroom ? " but for " + std::to_string(headroom) : std::string()) +
                    ", " + change.text,
                "heap full", [=](Side& side) {
                    change.apply(side);
                    side.squeezed = !side.general;
                    side.headroom = headroom;
                }};
    }

    // The heap full again in the step after, so that the caches hold only what the last one left.
    Operation heap_full_again() {
        const auto stage = static_cast<uint16_t>(room_random_.below(2));
        Operation change = heap_full(
            stage_state(stage, StageState::ColorOperation, room_random_.in(2, 15)), room_random_);
        change.mark = "heap full again";
        return change;
    }

    Operation reset() {
        const bool new_back_buffer = random_.chance(2);
        render_states_ = {};
        for (auto& stage : stage_states_) stage.fill(std::nullopt);
        transforms_.fill(kIdentity);
        const std::string mark = new_back_buffer ? "reset with a new back buffer" : "reset";
        return entry(mark, mark, [=](Side& side) {
            if (new_back_buffer) {
                side.device->back_buffer = side.device
                                               ->create({.kind = ResourceKind::BackBuffer,
                                                         .format = Format::A8R8G8B8,
                                                         .width = kSize,
                                                         .height = kSize,
                                                         .level_count = 1})
                                               .object;
            }
            send_defaults(*side.device);
        });
    }

    Step next_step() {
        Step step;
        if (back_ && random_.chance(2)) {
            step.operations.push_back(std::move(*back_));
            back_.reset();
        } else if (!random_.chance(4)) {
            const uint32_t count = random_.chance(4) ? random_.in(2, 4) : 1;
            for (uint32_t i = 0; i < count; ++i) step.operations.push_back(next_operation());
        }
        if (std::exchange(heap_was_full_, false) && room_random_.chance(2))
            step.operations.push_back(heap_full_again());
        heap_was_full_ = std::ranges::any_of(step.operations, [](const Operation& operation) {
            return operation.mark.starts_with("heap full");
        });
        if (step.operations.size() == 1 && step.operations[0].mark.starts_with("reset"))
            render_states_ = current_render_states(fast_.context());
        Frame& frame = step.frame;
        frame.clear_color = random_.word();
        frame.clear_depth = random_.number(0, 1);
        frame.clear_stencil = random_.below(256);
        frame.present = random_.chance(8);
        if (random_.chance(2)) {
            // All the vertices each time, so that only the state changes what is written.
            frame.process = ProcessVerticesRecord{
                0, 0, kVertices, random_.chance(2) ? 0 : random_.below(kDestinations),
                random_.chance(4) ? kProcessChangedOnly : 0};
        }
        frame.joined = random_.chance(3);
        const uint32_t draws = random_.in(1, 2);
        for (uint32_t i = 0; i < draws; ++i) {
            const auto primitive =
                static_cast<Primitive>(random_.in(random_.chance(32) ? 0 : 1, 6));
            const uint32_t start = random_.below(3);
            const bool indexed = random_.chance(3);
            const uint32_t count =
                primitive_count(primitive, (indexed ? kIndices : kVertices) - start);
            if (indexed) {
                frame.draws.push_back(DrawIndexedRecord{primitive, 0, kVertices, start, count, 0});
            } else {
                frame.draws.push_back(DrawRecord{primitive, start, count});
            }
        }
        // Now and then a run of frames that only process vertices, so that one vertex program
        // stays bound while the state that its constants come from changes.
        if (processing_run_ == 0 && random_.chance(24)) processing_run_ = random_.in(3, 10);
        if (processing_run_ > 0) {
            --processing_run_;
            frame.process = ProcessVerticesRecord{0, 0, kVertices, 0, 0};
        }
        if (frame.process && (processing_run_ > 0 || random_.chance(2))) frame.draws.clear();
        return step;
    }

    // Now and then one too many.
    uint32_t primitive_count(Primitive primitive, uint32_t available) {
        uint32_t most = available;
        switch (primitive) {
        case Primitive::Lines:
            most = available / 2;
            break;
        case Primitive::LineStrip:
            most = available - 1;
            break;
        case Primitive::Triangles:
            most = available / 3;
            break;
        case Primitive::TriangleStrip:
        case Primitive::Fan:
            most = available - 2;
            break;
        default:
            break;
        }
        return random_.chance(16) ? most + 1 : random_.in(1, std::max(most, 1u));
    }

    // ---- playing ----

    void play_operations(Side& side, const Step& step) {
        side.outcome = {};
        side.squeezed = false;
        side.headroom = 0;
        for (const Operation& operation : step.operations) operation.apply(side);
        if (!step.frame.joined) side.submit();
    }

    void play_frame(Side& side, const Frame& frame) {
        Device& device = *side.device;
        if (side.squeezed) watch_.most_live = watch_.live.size() + side.headroom;
        device.add(ClearRecord{kClearColor | kClearDepth | kClearStencil, frame.clear_color,
                               frame.clear_depth, frame.clear_stencil},
                   {device.bounds});
        if (frame.process) {
            ProcessVerticesRecord record = *frame.process;
            record.destination = side.destinations[record.destination];
            device.add(record);
            // On its own, so that the keys of processed vertices are seen as well as the draws'.
            side.submit();
            if (&side == &fast_) count_keys(false);
        }
        device.begin_scene();
        for (const auto& draw : frame.draws)
            std::visit([&](const auto& record) { device.add(record); }, draw);
        device.end_scene();
        if (frame.present) device.present();
        side.submit();
        watch_.most_live = SIZE_MAX;

        Outcome& outcome = side.outcome;
        outcome.color.resize(kSize * kSize);
        outcome.depth.resize(kSize * kSize);
        outcome.results.push_back(side.runtime.read_pixels(
            device.back_buffer, device.bounds, std::as_writable_bytes(std::span(outcome.color))));
        outcome.results.push_back(side.runtime.read_pixels(
            device.depth_buffer, device.bounds, std::as_writable_bytes(std::span(outcome.depth))));
        for (const d3dm_handle destination : side.destinations) {
            const d3dm_lock_args lock = side.runtime.lock(destination);
            const auto* bytes = static_cast<const std::byte*>(lock.locked.address);
            outcome.destinations.emplace_back(
                bytes, bytes + (lock.result == S_OK ? lock.locked.pitch : 0));
            side.runtime.unlock(destination);
        }
    }

    bool play(const Step& step, uint32_t number) {
        play_operations(fast_, step);
        const Observation before = observe(fast_.context());
        d3dm_context& fast = const_cast<d3dm_context&>(fast_.context());
        size_t marked_pixels = 0, marked_vertices = 0;
        if (fast_.squeezed) {
            marked_pixels = mark_cached(fast.pixel_binding.cache);
            marked_vertices = mark_cached(fast.vertex_binding.cache);
        }
        play_frame(fast_, step.frame);
        const Observation after = observe(fast_.context());
        // Marked programs that are still there were not freed.
        const size_t kept_pixels = unmark_cached(fast.pixel_binding.cache);
        const size_t kept_vertices = unmark_cached(fast.vertex_binding.cache);
        const size_t kept = kept_pixels + kept_vertices;
        const auto emptied = [](size_t marked, size_t kept) { return marked > 0 && kept == 0; };
        emptied_ = {emptied(marked_pixels, kept_pixels), emptied(marked_vertices, kept_vertices),
                    (marked_pixels == 1 && kept_pixels == 0) ||
                        (marked_vertices == 1 && kept_vertices == 0)};
        play_operations(general_, step);
        play_frame(general_, step.frame);

        if (!caches_hold_what_they_count(fast)) {
            ADD_FAILURE() << "seed " << seed_ << ", step " << number
                          << ": a cache holds more or fewer programs than it counts";
            return false;
        }
        const bool squeezed = fast_.squeezed;
        const bool fast_failed =
            std::ranges::any_of(fast_.outcome.results, [](d3dm_result r) { return r < 0; });
        if (squeezed && fast_failed && fast_.outcome != general_.outcome && kept > 0) {
            ADD_FAILURE() << "seed " << seed_ << ", step " << number << ": " << step.describe()
                          << ": the draw found no room, but " << kept
                          << " cached programs were not freed to make it";
            return false;
        }
        if (squeezed && fast_failed && fast_.outcome != general_.outcome) {
            // No room even after the caches were emptied: nothing to compare, but the next frames
            // must show that the failure left nothing behind.
            if (std::getenv("K17_JUDGE_TRACE")) {
                std::cout << number << ": " << step.describe() << " -> no room:";
                for (d3dm_result r : fast_.outcome.results)
                    std::cout << ' ' << std::hex << r << std::dec;
                std::cout << '\n';
            }
            coverage_.compared("path: a full heap leaves no room even so");
            after_purge_ = true;
            // What the failure left unwritten starts again alike on both sides: the processed
            // vertices, and the targets, whose stencil a clear keeps under its write mask.
            both([&](Side& side) {
                for (size_t i = 0; i < kDestinations; ++i) {
                    const Bytes zeros(VertexFormat{kDestinationFormats[i]}.stride() * kVertices);
                    EXPECT_EQ(side.runtime.write_buffer(side.destinations[i], zeros), S_OK);
                }
                const std::vector<uint32_t> blank(kSize * kSize);
                for (const d3dm_handle target :
                     {side.device->back_buffer, side.device->depth_buffer}) {
                    EXPECT_EQ(side.runtime.write_pixels(target, side.device->bounds,
                                                        std::as_bytes(std::span(blank))),
                              S_OK);
                }
            });
            return true;
        }
        if (std::getenv("K17_JUDGE_TRACE")) {
            std::cout << number << ": " << step.describe() << " ->";
            for (d3dm_result r : fast_.outcome.results)
                std::cout << ' ' << std::hex << r << std::dec;
            std::cout << '\n';
        }
        if (fast_.outcome != general_.outcome) {
            report(step, number);
            return false;
        }
        count(step, before, after);
        return true;
    }

    // A program's sequence is only ever written, so a mark in it tells a program that was cached
    // before a frame from one made in its place during it.
    static constexpr uint32_t kCachedBefore = 0x80000000;

    template <class Cache>
    static size_t mark_cached(Cache& cache) {
        size_t marked = 0;
        for (auto* head : std::span(cache.buckets.get(), cache.bucket_count)) {
            for (auto* program = head; program; program = program->next, ++marked)
                program->sequence |= kCachedBefore;
        }
        return marked;
    }

    template <class Cache>
    static size_t unmark_cached(Cache& cache) {
        size_t marked = 0;
        for (auto* head : std::span(cache.buckets.get(), cache.bucket_count)) {
            for (auto* program = head; program; program = program->next) {
                marked += (program->sequence & kCachedBefore) != 0;
                program->sequence &= ~kCachedBefore;
            }
        }
        return marked;
    }

    // The caches never let go of a single program: they hold every one that they took since they
    // were last emptied.
    static bool caches_hold_what_they_count(const d3dm_context& context) {
        const auto held = [](const auto& cache) {
            uint32_t count = 0;
            for (const auto* head : std::span(cache.buckets.get(), cache.bucket_count)) {
                for (const auto* program = head; program; program = program->next) ++count;
            }
            return count == cache.program_count;
        };
        return held(context.pixel_binding.cache) && held(context.vertex_binding.cache);
    }

    void count(const Step& step, const Observation& before, const Observation& after) {
        const auto path = [&](const char* name) {
            coverage_.compared(std::string("path: ") + name);
        };
        for (const Operation& operation : step.operations) {
            coverage_.compared(operation.mark);
            if (step.operations.size() == 1) coverage_.alone(operation.mark);
        }
        const bool state_in_buffer = step.frame.joined && !step.operations.empty();
        const bool reused = before.reused && !state_in_buffer;
        path(reused ? "a draw reuses the last preparation" : "a draw prepares again");
        if (!step.operations.empty() && step.operations.back().mark == "processed vertices")
            path("a draw right after processed vertices");
        if (std::exchange(after_purge_, false)) path("a draw after a full heap emptied the caches");
        if (std::ranges::any_of(fast_.outcome.results, [](d3dm_result r) { return r < 0; }))
            path("a draw fails");
        if (emptied_.pixels) path("a full heap empties the pixel cache");
        if (emptied_.vertices) path("a full heap empties the vertex cache");
        if (emptied_.one_program) path("a full heap empties a cache of one program");
        after_purge_ = after_purge_ || emptied_.pixels || emptied_.vertices;
        if (!reused) {
            path(after.pixel_programs > before.pixel_programs ? "pixel program made"
                                                              : "pixel program found in the cache");
            path(after.vertex_programs > before.vertex_programs
                     ? "vertex program made"
                     : "vertex program found in the cache");
            path(before.eye_space ? "eye space reused" : "eye space worked out again");
            path(before.combined ? "clip transform reused" : "clip transform multiplied again");
        }
        if (after.pixel_buckets > before.pixel_buckets) path("pixel cache table grows");
        if (after.vertex_buckets > before.vertex_buckets) path("vertex cache table grows");
        if (after.vertex && after.vertex == before.vertex) {
            if (after.vertex_blocks > before.vertex_blocks)
                path("a vertex program compiled again for other pixel inputs");
            else if (after.vertex_block != before.vertex_block)
                path("a vertex program's earlier compilation found again");
        }
        count_keys(reused);
    }

    template <class Cache>
    void count_key(const Cache& cache, const std::vector<KeyField>& fields,
                   const std::string& prefix, std::vector<std::vector<uint32_t>>& recent,
                   bool looked_up) {
        if (!cache.last_bound) return;
        const std::vector<uint32_t> key = words_of(cache.last_bound->key);
        // A derived field follows others: it changes with them, never alone.
        const auto alone = [&](const std::vector<uint32_t>& other) {
            std::vector<const KeyField*> changed = differences(fields, other, key);
            std::erase_if(changed, [](const KeyField* field) { return field->derived; });
            if (changed.size() == 1) coverage_.alone(prefix + changed[0]->name);
        };
        if (!recent.empty()) {
            for (const KeyField* field : differences(fields, recent.back(), key))
                coverage_.compared(prefix + field->name);
        }
        if (!looked_up) return;
        for (const std::vector<uint32_t>& other : recent) alone(other);
        // A lookup of this key also walked past these, or would have.
        const uint32_t bucket = fft_hash_words(key, cache.bucket_count);
        for (const auto* program = cache.buckets[bucket]; program; program = program->next) {
            if (program != cache.last_bound) alone(words_of(program->key));
        }
        if (recent.size() == kRecentKeys) recent.erase(recent.begin());
        recent.push_back(key);
    }

    void count_keys(bool reused) {
        const d3dm_context& context = fast_.context();
        count_key(context.pixel_binding.cache, pixel_fields_, "pixel key: ", pixel_key_, !reused);
        count_key(context.vertex_binding.cache, vertex_fields_, "vertex key: ", vertex_key_,
                  !reused);
    }

    void report(const Step& step, uint32_t number) {
        std::ostringstream text;
        text << "seed " << seed_ << ", step " << number << ": " << step.describe() << "\n"
             << "without " << bypassed_ << "\n";
        const Outcome& a = fast_.outcome;
        const Outcome& b = general_.outcome;
        const auto list = [&](const char* name, const auto& x, const auto& y) {
            if (x == y) return;
            text << name << " differ:";
            for (size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
                if (i < x.size() && i < y.size() && x[i] == y[i]) continue;
                text << " [" << i << "] " << std::hex << (i < x.size() ? uint64_t(x[i]) : 0)
                     << " / " << (i < y.size() ? uint64_t(y[i]) : 0) << std::dec;
                if (text.tellp() > 2000) break;
            }
            text << "\n";
        };
        list("results", a.results, b.results);
        list("query answers", a.answers, b.answers);
        list("colours (with shortcuts / without)", a.color, b.color);
        list("depth and stencil", a.depth, b.depth);
        for (size_t i = 0; i < a.destinations.size() && i < b.destinations.size(); ++i) {
            if (a.destinations[i] != b.destinations[i])
                text << "processed vertices " << i << " differ\n";
        }
        if (std::getenv("K17_JUDGE_TRACE")) {
            const auto* p1 = fast_.context().pixel_binding.cache.last_bound;
            const auto* p2 = general_.context().pixel_binding.cache.last_bound;
            const auto* v1 = fast_.context().vertex_binding.cache.last_bound;
            const auto* v2 = general_.context().vertex_binding.cache.last_bound;
            if (p1 && p2) {
                text << "pixel keys equal " << (p1->key == p2->key) << " tokens equal "
                     << (std::ranges::equal(p1->tokens.view(), p2->tokens.view()))
                     << " microcode equal "
                     << std::ranges::equal(std::span(p1->binding_block->microcode(),
                                                     p1->binding_block->microcode_words()),
                                           std::span(p2->binding_block->microcode(),
                                                     p2->binding_block->microcode_words()))
                     << " interp " << p1->colour_interp_mask << "/" << p2->colour_interp_mask;
                for (int i = 0; i < 4; ++i)
                    text << " " << p1->coord_interp[i] << "/" << p2->coord_interp[i];
                text << " const " << p1->const_count << "/" << p2->const_count << "\n";
            }
            text << "programs " << fast_.context().pixel_binding.cache.program_count << " "
                 << fast_.context().vertex_binding.cache.program_count << " live blocks "
                 << watch_.live.size() << "\n";
            if (v1 && v2) {
                text << "vertex keys equal " << (v1->key == v2->key) << " microcode equal "
                     << std::ranges::equal(std::span(v1->binding_block->microcode(),
                                                     v1->binding_block->microcode_words()),
                                           std::span(v2->binding_block->microcode(),
                                                     v2->binding_block->microcode_words()))
                     << "\n";
            }
        }
        text << "the steps before it:\n";
        const size_t shown = std::min<size_t>(history_.size(), 12);
        for (size_t i = history_.size() - shown; i < history_.size(); ++i)
            text << "  " << i << ": " << history_[i] << "\n";
        ADD_FAILURE() << text.str();
    }

    Random random_;
    Random heap_random_;
    Random room_random_;
    const uint64_t seed_;
    const std::string bypassed_;
    Coverage& coverage_;
    test::HeapWatch watch_;
    Side fast_, general_;
    std::unique_ptr<Device> other_;
    std::array<Bytes, kStreams> stream_data_;
    std::array<int32_t, kTextures> texture_sides_{};
    std::array<std::vector<uint32_t>, kTextures> texture_data_;
    // What was sent last, for a later step to send back.
    std::array<uint32_t, kRenderStateCount> render_states_{};
    std::array<std::array<std::optional<uint32_t>, kStageStateCount>, kStageCount> stage_states_{};
    std::array<Matrix, kTextureTransform + kStageCount> transforms_ = [] {
        std::array<Matrix, kTextureTransform + kStageCount> all;
        all.fill(kIdentity);
        return all;
    }();
    std::optional<Operation> back_;
    uint32_t processing_run_ = 0;
    bool after_purge_ = false;
    bool heap_was_full_ = false;
    // What the squeeze of the last frame made the shortcut side free.
    struct {
        bool pixels = false, vertices = false, one_program = false;
    } emptied_;
    std::vector<std::string> history_;
    const std::vector<KeyField> pixel_fields_ = pixel_key_fields();
    const std::vector<KeyField> vertex_fields_ = vertex_key_fields();
    // The keys of the last few lookups: draws and processed vertices take turns.
    static constexpr size_t kRecentKeys = 16;
    std::vector<std::vector<uint32_t>> pixel_key_, vertex_key_;
};

// The seed set that the tests run by default. Its coverage is judged whole, where it runs whole; a
// sanitized build and the emulated 32-bit one run its first seeds, for time.
constexpr uint64_t kSeedSet = 200;
#if defined(__SANITIZE_ADDRESS__) || defined(__arm__)
constexpr uint64_t kDefaultSeeds = sizeof(void*) == 4 ? 3 : 20;
#else
constexpr uint64_t kDefaultSeeds = kSeedSet;
#endif

uint32_t length_of(uint64_t seed, uint32_t steps) {
    // Every eighth seed runs long enough to fill the caches' first tables.
    return seed % 8 == 0 ? 8 * steps : steps;
}

// Seeds that once failed, each with what it found. Each runs as long as it did in the seed set.
TEST(Judge, SeedsThatFoundFaults) {
    const struct {
        uint64_t seed;
        const char* found;
    } rows[] = {
        // Both blended by what the draws before had left in the fog interpolator.
        {48, "a draw while the vertex fog mode was none of the formulas"},
        {379, "a draw while the vertex fog mode was none of the formulas, beside some shortcuts"},
    };
    Runtime runtime;
    grow_registry(runtime);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.found);
        Coverage coverage;
        Judge::declare(coverage);
        Judge judge(runtime, row.seed, coverage);
        EXPECT_TRUE(judge.run(length_of(row.seed, 60)));
    }
}

TEST(Judge, ShortcutsAgreeWithTheGeneralPath) {
    const SeedRange seeds(kDefaultSeeds, 1);
    const auto steps = static_cast<uint32_t>(Setting("K17_JUDGE_STEPS", 60));
    Runtime runtime;
    grow_registry(runtime);
    Coverage coverage;
    Judge::declare(coverage);
    int failures = 0;
    uint64_t frames = 0;
    for (uint64_t seed = seeds.first; seed < seeds.end() && failures < 5; ++seed) {
        const uint32_t length = length_of(seed, steps);
        Judge judge(runtime, seed, coverage);
        failures += !judge.run(length);
        frames += length;
    }
    std::cout << seeds.count << " seeds from " << seeds.first << ", " << frames << " frames\n";
    coverage.print(std::cout);
    if (seeds.first == 1 && seeds.count >= kSeedSet && failures == 0) {
        for (const std::string& hole : coverage.holes()) ADD_FAILURE() << "never reached: " << hole;
    }
}

}  // namespace
}  // namespace k17::d3dm
