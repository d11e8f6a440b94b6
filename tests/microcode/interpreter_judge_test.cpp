// The random judge of the interpreter's executors: compiled random programs run draw after draw,
// each by a program made with the shortcuts and by one made with them turned off, over changes to
// the constants, the textures, the inputs and the batch sizes; every output, store and kill is
// compared bit for bit. K17_FIRST_SEED and K17_SEED_COUNT move and widen the run; it prints its
// coverage table, with the executor that the plan chose for each step by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "decoder.h"
#include "differential.h"
#include "executor.h"
#include "gpu/bypass.h"
#include "gpu/texture.h"
#include "judge.h"
#include "microcode_builder.h"
#include "plan.h"
#include "program_judge.h"

namespace k17::test {
namespace {

using gpu::kLanes;
using gpu::kQuadLanes;
using gpu::LaneMask;
using gpu::Lanes;
using gpu::Vec4Lanes;

constexpr std::uint32_t kLeftOver = 0x7FC0'DEADu;   // what the scratch memory holds at first
constexpr std::uint32_t kUnwritten = 0x7FC0'BEEFu;  // the outputs before a batch
constexpr int kTextureSlots = ProgramTextures::kSlots;
constexpr int kVertexBufferSize = 96;  // indices beyond it read as missing

// The interpreter's shortcuts, each of which a program may be made without on its own; and the
// sampler's, which the general run may turn off too.
constexpr auto& kInterpreterFlags = ::gpu::kInterpreterSwitches;

// A set of flags, and the scope in which the GPU sees them.
struct Flags {
    unsigned interpreter = 0;  // bit i: kInterpreterFlags[i]
    bool sampler = false;
};

class BypassScope {
public:
    explicit BypassScope(Flags flags) : saved_(::gpu::bypass()) {
        for (std::size_t i = 0; i < std::size(kInterpreterFlags); ++i) {
            ::gpu::bypass().*kInterpreterFlags[i].flag = (flags.interpreter >> i) & 1;
        }
        for (const ::gpu::BypassSwitch& shortcut : ::gpu::kSamplerSwitches) {
            ::gpu::bypass().*shortcut.flag = flags.sampler;
        }
    }
    ~BypassScope() { ::gpu::bypass() = saved_; }

private:
    ::gpu::Bypass saved_;
};

constexpr unsigned kAllInterpreterFlags = (1u << std::size(kInterpreterFlags)) - 1;

// What the steps of a program's plan are, counted by the executor and the conditions that chose
// it. The names are the coverage table's rows.
struct PlanFacts {
    std::map<std::string, int> steps;
    int count(const std::string& name) const {
        const auto found = steps.find(name);
        return found != steps.end() ? found->second : 0;
    }
};

// For each condition of a path's choice, the steps that meet every other one and take a later path:
// those that a choice without the condition would send there. The rows are named for the path and
// the condition; `each` is called with the name and whether the step counts.
template <class Each>
void for_each_condition(const gpu::mc::AluStep& step, Each each) {
    using namespace gpu::mc;
    const auto but_for = [&](const std::string& shortcut, std::span<const PathCondition> conditions,
                             bool later) {
        for (const PathCondition& condition : conditions) {
            const bool others = std::ranges::all_of(conditions, [&](const PathCondition& other) {
                return &other == &condition || other.holds(step);
            });
            each(shortcut + " but for " + condition.name,
                 later && others && !condition.holds(step));
        }
    };
    for (std::size_t path = 0; path < kAluPaths; ++path) {
        const auto chosen = static_cast<AluPath>(path);
        but_for(path_name(chosen), path_conditions(chosen),
                static_cast<std::size_t>(step.path) > path);
    }
    // The straight write belongs to the executor of both general paths.
    but_for("scalar result straight to its register", scalar_to_register_conditions(),
            step.path >= AluPath::Direct);
}

// The rows of the plan's paths and conditions, found as for_each_condition names them.
std::vector<std::string> path_rows() {
    using namespace gpu::mc;
    std::vector<std::string> rows;
    for (std::size_t path = 0; path < kAluPaths; ++path) {
        const std::string name = path_name(static_cast<AluPath>(path));
        rows.push_back(name);
        rows.push_back(name + ", predicated");
    }
    for_each_condition(AluStep{}, [&](const std::string& name, bool) { rows.push_back(name); });
    return rows;
}

bool multiplies(gpu::mc::VectorOp op) {
    using gpu::mc::VectorOp;
    return op == VectorOp::Mul || op == VectorOp::MulAdd || op == VectorOp::Dot4 ||
           op == VectorOp::Dot3 || op == VectorOp::Dot2Add;
}

PlanFacts facts_of(std::span<const std::uint32_t> image, const gpu::MicrocodeConstants& constants,
                   const std::array<Float4, gpu::kConstantRegisters>& driver_constants) {
    using namespace gpu::mc;
    PlanFacts facts;
    const BypassScope product(Flags{});
    std::optional<Code> code = decode(image);
    if (!code) return facts;
    plan_program(*code, constants);
    const auto count = [&](const std::string& name, bool holds = true) {
        if (holds) ++facts.steps[name];
    };
    for (const Step& any : code->steps) {
        if (const auto* fetch = std::get_if<FetchStep>(&any)) {
            count("fetch");
            count("fetch in place", fetch->fetches_in_place);
            count("fetch in place, channels in order",
                  fetch->fetches_in_place && fetch->selects_in_order);
            count("fetch in place, a constant selected",
                  fetch->fetches_in_place && !fetch->selects_in_order);
            count("fetch apart from its destination", !fetch->fetches_in_place);
            count("fetch predicated", fetch->predicate != PredicateMode::Always);
            const FetchOp op = fetch::op(fetch->word);
            count("sample from its own destination register",
                  op >= FetchOp::Sample && op <= FetchOp::SampleMultisample &&
                      fetch->source.number == fetch->destination.number &&
                      fetch->source.indexing == Indexing::None && !fetch->destination.relative &&
                      fetch->predicate == PredicateMode::Always);
            continue;
        }
        const AluStep& step = std::get<AluStep>(any);
        const bool predicated = step.predicate != PredicateMode::Always;
        const std::string executor = path_name(step.path);
        count(executor);
        if (predicated) count(executor + ", predicated");
        for_each_condition(step, count);
        const bool direct = step.path == AluPath::Direct;
        count("plain scalar executor beside a vector operation",
              step.path == AluPath::PlainScalar && step.vector_op.has_value());
        count("direct-write executor computing in place", direct && step.vector_in_place);
        count("direct-write executor, scalar result straight to its register",
              direct && step.scalar_to_register);
        count("direct-write executor, both halves without the lane mask",
              direct && step.vector_in_place && step.scalar_to_register);
        count("general executor, scalar result to a register",
              step.path == AluPath::General && step.scalar_op &&
                  step.scalar_destination.mask != 0 && !step.is_export);
        count("predicated scalar result to a register, no vector result",
              predicated && step.scalar_op && step.scalar_destination.mask != 0 &&
                  !step.is_export && step.vector_destination.mask == 0);
        count("a clamp", step.vector_destination.clamp || step.scalar_destination.clamp);
        count("result to a register relative to the loop index",
              !step.is_export && ((step.vector_op && step.vector_destination.relative) ||
                                  (step.scalar_op && step.scalar_destination.relative)));
        count("export", step.is_export);
        count("export with ones or zeros", step.export_ones != 0 || step.export_zeros != 0);
        count("vector operands staged", step.vector_staged != 0);
        count("scalar operands staged", step.scalar_staged != 0);
        for (const Operand& source : step.vector_sources) {
            count("operand relative to the loop index",
                  source.indexing == Indexing::LoopIndex && source.positions_read != 0);
            count("operand relative to the address register",
                  source.indexing == Indexing::AddressRegister && source.positions_read != 0);
            count("operand with a modifier",
                  (source.absolute || source.negate) && source.positions_read != 0);
        }
        count("scalar operand by an index beside a vector result to a register",
              !predicated && !step.is_export && step.vector_op &&
                  step.vector_destination.mask != 0 && step.scalar_op &&
                  std::ranges::any_of(step.scalar_sources, [](const Operand& source) {
                      return source.bank == Bank::Register && source.indexing != Indexing::None &&
                             source.positions_read != 0;
                  }));
        if (step.vector_in_place && step.vector_op && multiplies(*step.vector_op)) {
            for (unsigned slot = 0; slot < 2; ++slot) {
                const Operand& source = step.vector_sources[slot];
                if (source.bank == Bank::Register) continue;
                count("a multiply's constant factor by the address register",
                      source.indexing == Indexing::AddressRegister && source.positions_read != 0);
                if (source.indexing != Indexing::None) continue;
                const std::string which = slot ? "second" : "first";
                count("uniform factor, the " + which);
                // Whether the factor has a zero among the channels it reads.
                bool zero = false;
                for (unsigned i = 0; i < kChannels; ++i) {
                    if (!has_channel(source.positions_read, i)) continue;
                    const unsigned channel = source.channel[i];
                    const float value = source.bank == Bank::Literal
                                            ? constants.literals[source.number][channel]
                                            : driver_constants[source.number][channel];
                    zero |= value == 0;
                }
                count(std::string("uniform factor with a zero"), zero);
                count(std::string("uniform factor without a zero"), !zero);
            }
        }
    }
    count("constant lanes spread once a draw", !code->constant_lanes.empty());
    return facts;
}

// What a program planned with every interpreter switch on still takes of the shortcuts, or empty:
// each switch must lead its steps to the general executor, with every operand put together and
// every result written by the masked write, fetches included.
std::string shortcut_left(std::span<const std::uint32_t> image,
                          const gpu::MicrocodeConstants& constants) {
    using namespace gpu::mc;
    const BypassScope general(Flags{kAllInterpreterFlags, false});
    std::optional<Code> code = decode(image);
    if (!code) return {};
    plan_program(*code, constants);
    if (code->batch_size_code) return "code of its own for the batch size";
    for (const Step& any : code->steps) {
        if (const auto* fetch = std::get_if<FetchStep>(&any)) {
            if (fetch->fetches_in_place) return "a fetch in place";
            continue;
        }
        const AluStep& step = std::get<AluStep>(any);
        if (step.path != AluPath::General) return std::string("the ") + path_name(step.path);
        if (step.vector_in_place) return "a vector result computed in place";
        if (step.scalar_to_register) return "a scalar result straight to its register";
        if (step.vector_op) {
            for (unsigned slot = 0; slot < step.vector_sources.size(); ++slot) {
                for (unsigned i = 0; i < kChannels; ++i) {
                    if (has_channel(step.vector_sources[slot].positions_read, i) &&
                        !has_channel(step.vector_staged, kChannels * slot + i)) {
                        return "a vector operand where it lies";
                    }
                }
            }
        }
    }
    return {};
}

// A frame: one draw of some batches, from everything that it is made from.
struct Frame {
    std::uint64_t program_seed = 0;
    il::Edition edition = il::Edition::Whole;
    bool pixel = false;
    MicrocodeState state;
    PlanFacts facts;
    std::vector<int> live_counts{16};  // one batch each
    std::uint32_t inputs = 1;          // seeds the inputs
    bool partial_quads = false;        // some pixels of a quad uncovered
    std::array<gpu::SamplerState, kTextureSlots> samplers{};
    std::uint32_t texels = 1;
    std::string change;         // what the step before changed
    bool hand_written = false;  // a random image rather than a compiled program
    bool nans = false;          // constants may be NaNs of either sign, or infinities
};

// The vertex buffer and the memory that vertices are processed into, which keeps every store.
class Streams final : public gpu::VertexInputs, public gpu::MemoryExports {
public:
    explicit Streams(std::uint32_t seed) : seed_(seed) {}

    void fetch(int slot, const std::uint32_t* indices, int count, Vec4Lanes& out) const override {
        for (int lane = 0; lane < count; ++lane) {
            for (int c = 0; c < 4; ++c) {
                out[c][lane] = indices[lane] < kVertexBufferSize
                                   ? HashedInput(seed_, static_cast<std::uint32_t>(slot),
                                                 indices[lane], static_cast<std::uint32_t>(c))
                                   : (c == 3 ? 1.0f : 0.0f);
            }
        }
    }

    void store(int element, const Vec4Lanes& values, unsigned mask, LaneMask lanes) override {
        stores.push_back(std::to_string(element) + ' ' + std::to_string(mask) + ' ' +
                         std::to_string(lanes));
        for (int lane = 0; lane < kLanes; ++lane) {
            if (!(lanes & gpu::lane_bit(lane))) continue;
            for (int c = 0; c < 4; ++c) {
                if (mask & (1u << c))
                    stored.push_back(std::bit_cast<std::uint32_t>(values[c][lane]));
            }
        }
    }

    std::vector<std::string> stores;    // where each store went
    std::vector<std::uint32_t> stored;  // and what it stored

private:
    std::uint32_t seed_;
};

// The textures of a draw, which also watch what the interpreter hands them: a fetch gets lanes to
// write that none of its inputs lie in, so that a sampler may read its coordinates, levels and
// gradients from any lane of a quad while it writes the results of another. A sample that lands in
// its own coordinates' register is the slip this catches, which the sampler's own paths would hide.
class WatchedTextures final : public gpu::TextureUnits {
public:
    explicit WatchedTextures(const gpu::TextureSlots& slots) : slots_(slots) {}

    void sample(int slot, const gpu::SampleRequest& request, int count,
                Vec4Lanes& out) const override {
        watch(request, out);
        slots_.sample(slot, request, count, out);
    }
    void level_of_detail(int slot, const gpu::SampleRequest& request, int count,
                         Vec4Lanes& out) const override {
        watch(request, out);
        slots_.level_of_detail(slot, request, count, out);
    }

    mutable bool wrote_over_inputs = false;

private:
    void watch(const gpu::SampleRequest& request, const Vec4Lanes& out) const {
        const auto inside = [&](const Lanes* lanes) {
            return lanes && std::less_equal<const void*>()(&out.c[0], lanes) &&
                   std::less<const void*>()(lanes, &out.c[4]);
        };
        wrote_over_inputs |= inside(request.lod) || std::ranges::any_of(request.coord, inside) ||
                             std::ranges::any_of(request.ddx, inside) ||
                             std::ranges::any_of(request.ddy, inside);
    }

    const gpu::TextureSlots& slots_;
};

// What a draw gave, batch after batch, as words.
struct Results {
    std::vector<std::uint32_t> words;
    std::vector<std::string> stores;
    bool out_of_steps = false;
    bool wrote_over_sampler_inputs = false;

    template <class T>
    void add(const T& value) {
        std::uint32_t word[sizeof(T) / 4];
        std::memcpy(word, &value, sizeof word);
        words.insert(words.end(), std::begin(word), std::end(word));
    }
    void add_lanes(const Lanes& lanes, int count) {
        const std::size_t at = words.size();
        words.resize(at + static_cast<std::size_t>(count));
        std::memcpy(&words[at], lanes.v, sizeof(float) * static_cast<std::size_t>(count));
    }
};

void fill(Lanes& lanes, std::uint32_t bits) {
    std::ranges::fill(lanes.v, std::bit_cast<float>(bits));
}
void fill(Vec4Lanes& lanes, std::uint32_t bits) {
    for (Lanes& channel : lanes.c) fill(channel, bits);
}

// Vertices of a batch repeat the live ones in the lanes up to whole quads, as the pipeline's do.
template <class Program>
Results draw(const Program& program, const Frame& frame, const gpu::TextureSlots& slots) {
    Results results;
    const auto constants =
        std::bit_cast<std::array<float, 4 * gpu::kConstantRegisters>>(frame.state.constants);
    std::vector<Lanes> scratch(program.scratch_size() / sizeof(Lanes) + 1);
    for (Lanes& lanes : scratch) fill(lanes, kLeftOver);
    const WatchedTextures textures(slots);
    const gpu::Environment environment{constants, textures,
                                       reinterpret_cast<std::byte*>(scratch.data())};
    program.prepare(environment);
    Streams streams(frame.inputs);
    std::uint32_t first_index = 0;
    std::mt19937 random(frame.inputs);
    for (const int live_count : frame.live_counts) {
        const int count = (live_count + kQuadLanes - 1) / kQuadLanes * kQuadLanes;
        if constexpr (std::is_same_v<Program, gpu::VertexProgram>) {
            auto batch = std::make_unique<gpu::VertexBatch>();
            batch->count = count;
            batch->live = gpu::first_lanes(live_count);
            for (int lane = 0; lane < count; ++lane) {
                batch->index[lane] =
                    first_index + static_cast<std::uint32_t>(std::min(lane, live_count - 1));
            }
            batch->inputs = &streams;
            batch->memory = &streams;
            fill(batch->position, kUnwritten);
            fill(batch->point_size, kUnwritten);
            for (Vec4Lanes& varying : batch->varyings) fill(varying, kUnwritten);
            program.run(environment, *batch);
            for (const Lanes& channel : batch->position.c) results.add_lanes(channel, count);
            if (program.traits().writes_point_size) results.add_lanes(batch->point_size, count);
            for (const Vec4Lanes& varying : batch->varyings) {
                for (const Lanes& channel : varying.c) results.add_lanes(channel, count);
            }
            first_index += static_cast<std::uint32_t>(live_count);
        } else {
            auto batch = std::make_unique<gpu::FragmentBatch>();
            batch->count = count;
            batch->live = gpu::first_lanes(live_count);
            if (frame.partial_quads) {
                for (int lane = 0; lane < count; ++lane) {
                    if (random() % 3 == 0) batch->live &= ~gpu::lane_bit(lane);
                }
            }
            // Only the inputs that the program reads, as the rasteriser hands over.
            const gpu::FragmentTraits& traits = program.traits();
            for (int i = 0; i < gpu::kMaxVaryings; ++i) {
                for (int c = 0; c < 4; ++c) {
                    if (!((traits.varying_components[i] >> c) & 1)) continue;
                    for (int lane = 0; lane < kLanes; ++lane) {
                        batch->varyings[i][c][lane] =
                            HashedInput(frame.inputs, static_cast<std::uint32_t>(i),
                                        first_index + static_cast<std::uint32_t>(lane),
                                        static_cast<std::uint32_t>(c));
                    }
                }
            }
            fill(batch->color, kUnwritten);
            fill(batch->depth, kUnwritten);
            program.run(environment, *batch);
            for (const Lanes& channel : batch->color.c) results.add_lanes(channel, count);
            if (program.traits().writes_depth) results.add_lanes(batch->depth, count);
            results.add(batch->live);
            first_index += static_cast<std::uint32_t>(count);
        }
    }
    results.stores = std::move(streams.stores);
    results.words.insert(results.words.end(), streams.stored.begin(), streams.stored.end());
    results.out_of_steps = program.out_of_steps(environment);
    results.wrote_over_sampler_inputs = textures.wrote_over_inputs;
    return results;
}

// A program made twice: with the shortcuts, and without those of `flags`.
struct ProgramPair {
    std::vector<std::uint32_t> image;
    bool pixel = false;
    Flags flags;
    std::unique_ptr<gpu::VertexProgram> fast_vertex, general_vertex;
    std::unique_ptr<gpu::FragmentProgram> fast_pixel, general_pixel;

    void make(const gpu::MicrocodeConstants& constants) {
        const auto one = [&](Flags with, auto& vertex, auto& fragment) {
            BypassScope scope(with);
            if (pixel) {
                fragment = gpu::make_microcode_fragment_program(image, constants);
            } else {
                vertex = gpu::make_microcode_vertex_program(image, constants);
            }
        };
        one(Flags{}, fast_vertex, fast_pixel);
        one(flags, general_vertex, general_pixel);
    }
    bool made() const {
        return pixel ? fast_pixel && general_pixel : fast_vertex && general_vertex;
    }
};

// Where two draws differ, or empty.
std::string difference(const Results& fast, const Results& general) {
    if (fast.wrote_over_sampler_inputs) return "a fetch's result lanes hold its own inputs";
    if (general.wrote_over_sampler_inputs) {
        return "a fetch's result lanes hold its own inputs, with the shortcuts off";
    }
    if (fast.out_of_steps != general.out_of_steps) return "out of steps";
    if (fast.stores != general.stores) return "stores to memory";
    return ExactWordDifference(fast.words, general.words);
}

// Quiet NaNs of both signs, two with a payload, and the infinities from which the programs make
// the host's own: an infinity less an infinity, nought times an infinity, and their negations.
constexpr std::uint32_t kNaNOperands[] = {0x7FC0'0000u, 0xFFC0'0000u, 0x7FC0'ABCDu,
                                          0xFFC0'1234u, 0x7F80'0000u, 0xFF80'0000u};
float nan_operand(std::mt19937& random) {
    return std::bit_cast<float>(kNaNOperands[random() % std::size(kNaNOperands)]);
}

// In a frame with NaN operands, puts them among the driver constants that the changes reach and
// the program's literals.
void add_nan_operands(Frame& frame, std::mt19937& random) {
    for (unsigned n = 0; n < il::kRandomFloatConstants; ++n) {
        for (float& value : frame.state.constants[n]) {
            if (random() % 6 == 0) value = nan_operand(random);
        }
    }
    for (auto& literal : frame.state.program.literals) {
        for (float& value : literal) {
            if (random() % 6 == 0) value = nan_operand(random);
        }
    }
}

// How many of a frame's constants and literals are NaNs of the sign, or infinities.
long nan_constants(const Frame& frame, bool nan, bool negative) {
    long count = 0;
    const auto add = [&](const auto& registers) {
        for (const auto& value : registers) {
            count += std::ranges::count_if(value, [&](float v) {
                return (nan ? std::isnan(v) : std::isinf(v)) && std::signbit(v) == negative;
            });
        }
    };
    add(frame.state.constants);
    add(frame.state.program.literals);
    return count;
}

// The changes that a step may make, each to one thing.
struct Change {
    const char* name;
    void (*apply)(Frame&, std::mt19937&);
};

const std::vector<Change>& changes() {
    static const std::vector<Change> kChanges = {
        {"a driver constant",
         [](Frame& f, std::mt19937& r) {
             const int n = static_cast<int>(r() % il::kRandomFloatConstants);
             constexpr float kValues[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 3.0f, 1e20f, -2.0f};
             const std::size_t pick =
                 r() % (std::size(kValues) + (f.nans ? std::size(kNaNOperands) : 0));
             const float value =
                 pick < std::size(kValues)
                     ? kValues[pick]
                     : std::bit_cast<float>(kNaNOperands[pick - std::size(kValues)]);
             f.state.constants[n][r() % 4] = value;
         }},
        {"a loop constant",
         [](Frame& f, std::mt19937& r) {
             gpu::LoopConstant& loop = f.state.program.loops[r() % il::kRandomLoopConstants];
             switch (r() % 3) {
             case 0:
                 loop.count = static_cast<int>(r() % 5);
                 break;
             case 1:
                 loop.start = static_cast<int>(r() % 8);
                 break;
             default:
                 loop.step = static_cast<int>(r() % 5) - 2;
             }
         }},
        {"a boolean constant",
         [](Frame& f, std::mt19937& r) {
             const std::size_t n = r() % il::kRandomBooleans;
             f.state.program.bools[n] = !f.state.program.bools[n];
         }},
        {"batch sizes", [](Frame& f, std::mt19937& r) { f.live_counts = RandomBatches(r); }},
        {"inputs", [](Frame& f, std::mt19937& r) { f.inputs = r(); }},
        {"partial quads", [](Frame& f, std::mt19937&) { f.partial_quads = !f.partial_quads; }},
        {"a texture's sampler",
         [](Frame& f, std::mt19937& r) { f.samplers[r() % kTextureSlots] = RandomSampler(r); }},
        {"texels", [](Frame& f, std::mt19937& r) { f.texels = r(); }},
    };
    return kChanges;
}

namespace build = microcode::build;

// The driver constant that weighs the temporaries of a random image in its colour.
constexpr std::uint32_t kWeightConstant = 20;

// A random image written word by word, which reaches what the compiler never writes: exports
// with ones and zeros, fetches that select constants, clamps and modifiers anywhere, and
// predicates that differ between lanes. Its literals are set in `constants`.
std::vector<std::uint32_t> random_image(std::mt19937& random, bool pixel,
                                        gpu::MicrocodeConstants& constants) {
    using microcode::ScalarOp;
    using microcode::VectorOp;
    constexpr int kTemporaries = 8;
    constexpr std::string_view kSwizzles[] = {"xyzw", "xxxx", "wzyx", "yyzx", "zwxy", "wwww"};
    constexpr std::string_view kMasks[] = {"x", "xy", "xyz", "xyzw", "yw", "z", "w", ""};
    constexpr std::string_view kSelects[] = {"xyzw", "xy01", "01zw", "x_zw", "wzyx",
                                             "1110", "xy__", "yxwz", "xyz1", "x0zw"};
    // Any swizzle now and then, so that a position may read a channel that an operation has
    // written by then.
    static const auto kAnySwizzles = [] {
        std::array<std::string, 256> swizzles;
        for (unsigned n = 0; n < swizzles.size(); ++n) {
            for (unsigned i = 0; i < microcode::kChannels; ++i)
                swizzles[n] += "xyzw"[(n >> (2 * i)) & 3];
        }
        return swizzles;
    }();
    const auto any_swizzle = [&]() -> std::string_view {
        return kAnySwizzles[random() % kAnySwizzles.size()];
    };
    const auto pick_mask = [&] { return kMasks[random() % std::size(kMasks)]; };
    constexpr std::string_view kAnyMasks[] = {"x",  "y",  "xy",  "z",  "xz",  "yz",  "xyz", "w",
                                              "xw", "yw", "xyw", "zw", "xzw", "yzw", "xyzw"};
    bool in_loop = false;  // whether the word being written runs in a loop
    const bool literals = random() % 3 == 0;
    for (auto& literal : constants.literals) {
        for (float& value : literal) {
            value = random() % 4 == 0 ? 0.0f : std::uniform_real_distribution<float>(-3, 3)(random);
        }
    }
    const auto source = [&]() {
        build::Source chosen;
        const std::string_view swizzle =
            random() % 3 == 0 ? any_swizzle() : kSwizzles[random() % std::size(kSwizzles)];
        switch (random() % 4) {
        case 0:
            chosen = literals ? build::k(random() % 8, swizzle) : build::c(random() % 16, swizzle);
            break;
        default:
            chosen = build::r(random() % kTemporaries, swizzle);
        }
        if (random() % 5 == 0) chosen = -chosen;
        if (random() % 6 == 0) chosen = chosen.abs();
        // Constants by the address register differ from lane to lane once a0 does.
        if (random() % 5 == 0) {
            const bool address = chosen.bank != build::Source::Bank::Register || random() % 2;
            chosen =
                chosen.by(address ? build::Source::Index::Address : build::Source::Index::Loop);
        }
        return chosen;
    };
    const auto target = [&]() {
        build::Target chosen;
        if (random() % 3 == 0) {
            constexpr std::uint32_t kVertexExports[] = {0, 1, 2, 62};
            chosen = build::out(pixel ? 0 : kVertexExports[random() % 4], pick_mask());
        } else {
            chosen = build::to(random() % kTemporaries, pick_mask());
        }
        return random() % 6 == 0 ? chosen.clamped() : chosen;
    };
    const auto alu_word = [&]() {
        build::Alu word;
        // Now and then a scalar operand by the loop index that may land on the register that the
        // vector half writes, which it must still read as it was.
        const bool aimed = random() % 2 == 0;
        const auto vector_target = [&]() {
            return aimed ? build::to(random() % 4, "xyzw") : target();
        };
        if (random() % 4 == 0) {
            // A broadcast into the register that it reads, whose later positions may read the
            // channel that it writes first: the maximum reads them one after another.
            constexpr VectorOp kBroadcasts[] = {VectorOp::Max4, VectorOp::Dot4, VectorOp::Max4,
                                                VectorOp::Dot3, VectorOp::Max4, VectorOp::Dot2Add};
            const auto number = static_cast<std::uint32_t>(random() % kTemporaries);
            word.vector(kBroadcasts[random() % std::size(kBroadcasts)],
                        build::to(number, kAnyMasks[random() % std::size(kAnyMasks)]),
                        build::r(number, any_swizzle()), source(), source());
        } else if (random() % 3 == 0) {
            // A product with a factor that the same in every lane, unless an index says otherwise.
            constexpr VectorOp kProducts[] = {VectorOp::Mul, VectorOp::MulAdd, VectorOp::Dot4,
                                              VectorOp::Dot3, VectorOp::Dot2Add};
            build::Source factor = literals ? build::k(random() % 8) : build::c(random() % 16);
            if (random() % 2) factor = factor.by(build::Source::Index::Address);
            const build::Source other = source();
            const VectorOp op = kProducts[random() % std::size(kProducts)];
            if (random() % 2) {
                word.vector(op, vector_target(), factor, other, source());
            } else {
                word.vector(op, vector_target(), other, factor, source());
            }
        } else if (random() % 3 != 0) {
            const auto op = static_cast<VectorOp>(random() % (int(VectorOp::MovA) + 1));
            const build::Target to = vector_target();
            // Now and then the first source is the register written, read in any order.
            const build::Source first =
                !to.is_export && random() % 3 == 0 ? build::r(to.number, any_swizzle()) : source();
            word.vector(op, to, first, source(), source());
        }
        if (random() % 2) {
            ScalarOp op;
            do {
                op = static_cast<ScalarOp>(random() % (int(ScalarOp::Cos) + 1));
            } while (op == ScalarOp::Unassigned);
            build::Target scalar_target = target();
            if (word.word.has(microcode::alu::kExport) != scalar_target.is_export) {
                scalar_target = build::to(random() % kTemporaries, pick_mask());
                if (word.word.has(microcode::alu::kExport)) scalar_target = build::out(0, "yz");
            }
            if (op >= ScalarOp::MulConst0 && op <= ScalarOp::SubConst1) {
                word.scalar(op, scalar_target, build::c(random() % 16, "xy"),
                            build::r(random() % kTemporaries, "zw"));
            } else if (aimed) {
                const std::string_view swizzle = kSwizzles[random() % std::size(kSwizzles)];
                word.scalar(op, scalar_target, build::r(0, swizzle).by(build::Source::Index::Loop));
            } else {
                word.scalar(op, scalar_target, source());
            }
        }
        if (word.word.has(microcode::alu::kExport) && random() % 3 == 0) {
            word.word.set(microcode::alu::kExportZeroFill, true);
        }
        // A register by the loop index, which may be one that the sources read; more often in a
        // loop, where the index moves, and for either half alike.
        if (!word.word.has(microcode::alu::kExport) && random() % (in_loop ? 2 : 4) == 0) {
            // From a low register, so that the index often lands on one that a source reads.
            const microcode::alu::Half& half =
                random() % 2 ? microcode::alu::kVector : microcode::alu::kScalar;
            word.word.set(half.relative, true);
            word.word.set(half.destination, random() % 2);
        }
        return random() % 3 == 0 ? word.when(random() % 2) : build::Slot(word);
    };
    const auto fetch_word = [&]() {
        const std::string_view selects = kSelects[random() % std::size(kSelects)];
        const auto destination = static_cast<std::uint32_t>(random() % kTemporaries);
        build::Slot word =
            pixel || random() % 2
                ? build::fetch_slot(microcode::FetchOp::Sample, random() % 4, destination, selects,
                                    build::r(random() % kTemporaries, "xyz"))
                : build::fetch_slot(microcode::FetchOp::Vertex, random() % 4, destination, selects,
                                    build::r(0, "x"));
        // A destination by the loop index, which may land on the register that the fetch reads.
        if (in_loop && random() % 3 == 0)
            word.word.set(microcode::fetch::kDestinationRelative, true);
        return random() % 5 == 0 ? word.when(random() % 2) : word;
    };
    // Loops that run, from an index that the loop's registers may meet, until a change says
    // otherwise.
    for (unsigned n = 0; n < il::kRandomLoopConstants; ++n) {
        constants.loops[n] = {.count = static_cast<int>(random() % 4) + 1,
                              .start = static_cast<int>(random() % 4),
                              .step = static_cast<int>(random() % 3) - 1};
    }
    build::ImageBuilder<64> image;
    std::uint32_t control_count = 0;  // of the image so far
    const int clauses = static_cast<int>(random() % 4) + 1;
    for (int clause = 0; clause < clauses; ++clause) {
        // Some clauses after the first run in a loop, so that the loop index moves.
        const bool looped = clause > 0 && random() % 2 == 0;
        const std::uint32_t loop_id =
            static_cast<std::uint32_t>(random() % il::kRandomLoopConstants);
        in_loop = looped;
        std::vector<build::Slot> slots(random() % 6 + 1);
        for (build::Slot& slot : slots) slot = random() % 4 == 0 ? fetch_word() : alu_word();
        // An address and a predicate that differ between lanes: from an input, or from the
        // vertex index.
        if (clause == 0 && random() % 2) {
            slots.front() = build::Alu().scalar(ScalarOp::MovAFloor, build::nowhere,
                                                build::r(pixel ? 1 : 0, "xx"));
        }
        if (clause == 0 && random() % 2) {
            slots.back() = build::Alu().scalar(
                random() % 2 ? ScalarOp::PredSetGt : ScalarOp::PredSetE,
                build::to(random() % kTemporaries, "w"), build::r(pixel ? 2 : 0, "yy"));
        }
        if (looped) {
            // The start skips past the end when the loop runs no times; the end goes back to the
            // clause.
            image.add(build::control(microcode::CfOp::LoopStart, control_count + 3)
                          .set(microcode::cf::kLoopId, loop_id));
            ++control_count;
        }
        image.exec(microcode::CfOp::Exec, std::span<const build::Slot>(slots));
        ++control_count;
        if (looped) {
            image.add(build::control(microcode::CfOp::LoopEnd, control_count - 1));
            ++control_count;
        }
    }
    // Every temporary shows in the outputs at the end: each in a varying of its own, or all in
    // the colour, weighed by powers of a constant so that none cancels another.
    std::vector<build::Slot> ending;
    if (pixel) {
        for (std::uint32_t n = 1; n < kTemporaries; ++n) {
            ending.push_back(build::Alu().vector(VectorOp::MulAdd, build::to(0), build::r(0),
                                                 build::c(kWeightConstant), build::r(n)));
        }
        ending.push_back(build::Alu().move(build::out(0), build::r(0)));
    } else {
        for (std::uint32_t n = 0; n < kTemporaries; ++n) {
            ending.push_back(build::Alu().move(build::out(n), build::r(n)));
        }
    }
    for (std::size_t first = 0; first < ending.size(); first += 6) {
        const std::size_t size = std::min<std::size_t>(6, ending.size() - first);
        image.exec(first + size == ending.size() ? microcode::CfOp::ExecEnd : microcode::CfOp::Exec,
                   std::span<const build::Slot>(ending).subspan(first, size));
    }
    const auto dwords = image.dwords();
    return {dwords.begin(), dwords.end()};
}

constexpr il::Edition kEditions[] = {il::Edition::First,  il::Edition::Wide,
                                     il::Edition::Memory, il::Edition::Quad,
                                     il::Edition::Whole,  il::Edition::Unguarded};

// Compiles the next random program that the compiler takes.
bool next_program(CompilerSession& session, std::mt19937& random, Frame& frame) {
    for (int tries = 0; tries < 8; ++tries) {
        frame.program_seed = random();
        frame.edition = kEditions[random() % std::size(kEditions)];
        const il::Program program = il::RandomProgram(frame.program_seed, frame.edition);
        if (session.Compile(program) != sc::CompileResult::Ok) continue;
        frame.pixel = session.output().stage == sc::Stage::Pixel;
        frame.state =
            LoadConstants(session, il::RandomEnvironment(frame.program_seed, frame.edition));
        return true;
    }
    return false;
}

void add_rows(Coverage<Frame>& coverage) {
    std::vector<std::string> plan_rows = path_rows();
    for (const char* name : {
             "plain scalar executor beside a vector operation",
             "direct-write executor computing in place",
             "direct-write executor, scalar result straight to its register",
             "direct-write executor, both halves without the lane mask",
             "general executor, scalar result to a register",
             "predicated scalar result to a register, no vector result",
             "a clamp",
             "result to a register relative to the loop index",
             "export",
             "export with ones or zeros",
             "vector operands staged",
             "scalar operands staged",
             "operand relative to the loop index",
             "operand relative to the address register",
             "operand with a modifier",
             "scalar operand by an index beside a vector result to a register",
             "a multiply's constant factor by the address register",
             "uniform factor, the first",
             "uniform factor, the second",
             "uniform factor with a zero",
             "uniform factor without a zero",
             "constant lanes spread once a draw",
             "fetch",
             "fetch in place",
             "fetch in place, channels in order",
             "fetch in place, a constant selected",
             "fetch apart from its destination",
             "fetch predicated",
             "sample from its own destination register",
         }) {
        plan_rows.emplace_back(name);
    }
    for (const std::string& name : plan_rows) {
        coverage.Row(name, [name](const Frame& f) { return f.facts.count(name); });
    }
    coverage.Row("vertex program", [](const Frame& f) { return !f.pixel; });
    coverage.Row("pixel program", [](const Frame& f) { return f.pixel; });
    coverage.Row("pixels of a quad uncovered",
                 [](const Frame& f) { return f.pixel && f.partial_quads; });
    for (int quads = 1; quads <= kLanes / kQuadLanes; ++quads) {
        coverage.Row("batch of " + std::to_string(quads * kQuadLanes) + " lanes",
                     [quads](const Frame& f) {
                         return std::ranges::any_of(f.live_counts, [quads](int live) {
                             return (live + kQuadLanes - 1) / kQuadLanes == quads;
                         });
                     });
    }
    coverage.Row("draw of one quad first", [](const Frame& f) { return f.live_counts[0] <= 4; });
    coverage.Row("a later batch wider than those before",
                 [](const Frame& f) { return std::ranges::max(f.live_counts) > f.live_counts[0]; });
    coverage.Row("one batch in the draw", [](const Frame& f) { return f.live_counts.size() == 1; });
    for (const Change& change : changes()) {
        coverage.Row(
            std::string("changed: ") + change.name,
            [name = std::string(change.name)](const Frame& f) { return f.change == name; });
    }
    coverage.Row("changed: the program", [](const Frame& f) { return f.change == "the program"; });
    coverage.Row("unchanged, right after a draw",
                 [](const Frame& f) { return f.change == "unchanged"; });
}

using Outcome = SequenceOutcome;

// K17_JUDGE_FLAGS, where set, names the interpreter's flags that the general run turns off (bit i
// for the i-th of kInterpreterFlags, the sampler's as bit 7), to find which shortcut a seed
// fails by.
// The flags are drawn either way, so that the rest of the sequence stays the same.
Flags random_flags(std::mt19937& random) {
    Flags flags;
    flags.interpreter = random() % 2 ? kAllInterpreterFlags : (random() % kAllInterpreterFlags) + 1;
    flags.sampler = random() % 2;
    if (const std::uint64_t chosen = Setting("K17_JUDGE_FLAGS", 0)) {
        return {static_cast<unsigned>(chosen) & kAllInterpreterFlags, ((chosen >> 7) & 1) != 0};
    }
    return flags;
}

// One seed's sequence: a few programs, each drawn several times over changes.
Outcome judge_sequence(CompilerSession& session, std::uint64_t seed, int steps,
                       Coverage<Frame>* coverage, bool nans = false) {
    std::mt19937 random(static_cast<std::uint32_t>(seed * 2246822519u + 7));
    Outcome outcome;
    Frame frame;
    frame.nans = nans;
    ProgramPair pair;
    ProgramTextures fast_textures, general_textures;
    for (gpu::SamplerState& sampler : frame.samplers) sampler = RandomSampler(random);
    frame.texels = random();
    if (coverage) coverage->StartSequence();
    std::optional<Frame> revert;
    for (int step = 0; step < steps; ++step) {
        bool alone = true;
        const unsigned kind = random() % 10;
        if (step == 0 || kind == 0) {
            const auto samplers = frame.samplers;
            const auto texels = frame.texels;
            pair = {};
            if (random() % 2) {
                frame.program_seed = random();
                std::mt19937 words(static_cast<std::uint32_t>(frame.program_seed));
                frame.pixel = words() % 2;
                frame.edition = il::Edition::First;
                frame.state = MicrocodeState{};
                for (auto& constant : frame.state.constants) {
                    for (float& value : constant)
                        value = std::uniform_real_distribution<float>(-2, 2)(words);
                }
                frame.state.constants[kWeightConstant] = {0.4375f, 0.5625f, 0.3125f, 0.6875f};
                frame.hand_written = true;
                pair.image = random_image(words, frame.pixel, frame.state.program);
            } else {
                if (!next_program(session, random, frame)) continue;
                frame.hand_written = false;
                pair.image.assign(session.microcode().begin(), session.microcode().end());
            }
            if (frame.nans) add_nan_operands(frame, random);
            frame.samplers = samplers;
            frame.texels = texels;
            pair.pixel = frame.pixel;
            pair.flags = random_flags(random);
            pair.make(frame.state.program);
            frame.change = "the program";
            revert.reset();
            if (!pair.made()) {
                outcome.fault = "seed " + std::to_string(seed) + " step " + std::to_string(step) +
                                ": the interpreter refused the program";
                return outcome;
            }
            if (const std::string left = shortcut_left(pair.image, frame.state.program);
                !left.empty()) {
                outcome.fault = "seed " + std::to_string(seed) + " step " + std::to_string(step) +
                                ": with every switch on, the plan still takes " + left;
                return outcome;
            }
        } else {
            alone = ChangeFrame(kind, frame, revert, changes(), random);
        }
        // Literals belong to the program; a changed driver constant may make a factor zero.
        frame.facts = facts_of(pair.image, frame.state.program, frame.state.constants);
        Results fast, general;
        {
            BypassScope product(Flags{});
            fast_textures.Build(frame.texels, frame.samplers);
            fast = pair.pixel ? draw(*pair.fast_pixel, frame, fast_textures.slots())
                              : draw(*pair.fast_vertex, frame, fast_textures.slots());
        }
        {
            BypassScope off(pair.flags);
            general_textures.Build(frame.texels, frame.samplers);
            general = pair.pixel ? draw(*pair.general_pixel, frame, general_textures.slots())
                                 : draw(*pair.general_vertex, frame, general_textures.slots());
        }
        ++outcome.frames;
        if (coverage) coverage->Frame(frame, alone);
        const std::string fault = difference(fast, general);
        if (fault.empty()) continue;
        std::ostringstream out;
        out << "seed " << seed << " step " << step << " (" << frame.change << "; "
            << (frame.hand_written ? "image" : "program") << " seed " << frame.program_seed
            << " edition " << int(frame.edition) << ", bypassed flags " << pair.flags.interpreter
            << (pair.flags.sampler ? " and the sampler's" : "") << ", batches";
        for (int live : frame.live_counts) out << ' ' << live;
        out << "): " << fault;
        outcome.fault = out.str();
        return outcome;
    }
    return outcome;
}

constexpr int kStepsPerSeed = 24;

// Runs the seed set with the coverage rows, those given besides, prints the table, and on the
// default set asks that no row be at 0. K17_SEED_COUNT widens the run, K17_FIRST_SEED moves it.
void judge_seeds(bool nans, const std::function<void(Coverage<Frame>&)>& more_rows = {}) {
    const SeedRange seeds(60);
    constexpr int kFailuresShown = 5;
    CompilerSession session;
    session.UseTarget();
    Coverage<Frame> coverage;
    add_rows(coverage);
    if (more_rows) more_rows(coverage);
    const std::uint64_t frames = JudgeSeeds(seeds, kFailuresShown, [&](std::uint64_t seed) {
        return judge_sequence(session, seed, kStepsPerSeed, &coverage, nans);
    });
    std::cout << seeds.count << " sequences from seed " << seeds.first << ", " << frames
              << " draws compared\n";
    coverage.Print(std::cout);
    if (seeds.first == 0 && seeds.count >= 60) coverage.ExpectNoHoles("no draw reached");
}

TEST(InterpreterJudge, ExecutorsGiveTheGeneralExecutorsBits) { judge_seeds(false); }

// The same with NaNs of both signs and infinities among the constants and literals, from which the
// programs make more NaNs of their own: where both operands of an operation are NaN, each executor
// must give the same one.
TEST(InterpreterJudge, NaNOperandsGiveTheGeneralExecutorsBits) {
    judge_seeds(true, [](Coverage<Frame>& coverage) {
        for (const bool negative : {false, true}) {
            const std::string sign = negative ? "negative" : "positive";
            coverage.Row("a constant that is a NaN, " + sign,
                         [negative](const Frame& f) { return nan_constants(f, true, negative); });
            coverage.Row("a constant that is an infinity, " + sign,
                         [negative](const Frame& f) { return nan_constants(f, false, negative); });
        }
    });
}

}  // namespace
}  // namespace k17::test
