// Plays the pipeline for one batch.
#include "microcode_runner.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <memory>
#include <stdexcept>

namespace k17::test {
namespace {

using namespace gpu;

constexpr float kUnwritten = std::numeric_limits<float>::quiet_NaN();
// What the scratch memory holds before the program prepares it, as another program may leave it.
constexpr std::uint32_t kLeftOver = 0x7FC0'DEADu;
constexpr Float4 kMissing{0, 0, 0, 1};

Float4 get(const Vec4Lanes& lanes, int lane) {
    return {lanes[0][lane], lanes[1][lane], lanes[2][lane], lanes[3][lane]};
}

void put(Vec4Lanes& lanes, int lane, const Float4& value) {
    for (int i = 0; i < 4; ++i) lanes[i][lane] = value[i];
}

void mark_unwritten(Vec4Lanes& lanes) {
    for (Lanes& channel : lanes.c) std::ranges::fill(channel.v, kUnwritten);
}

Float4 input_of(const MicrocodeInputs& inputs, int slot) {
    const auto found = inputs.find(slot);
    return found != inputs.end() ? found->second : kMissing;
}

// The steps of the coordinates from the quad's first lane to the one beside it and the one below,
// which a sampler that computes its level of detail takes.
void quad_steps(const SampleRequest& request, int lane, TextureLookup& lookup) {
    const int corner = lane - lane % kQuadLanes;
    for (std::size_t i = 0; i < request.coord.size(); ++i) {
        const Lanes* coord = request.coord[i];
        if (!coord) continue;
        lookup.ddx[i] = (*coord)[corner + kQuadRight] - (*coord)[corner];
        lookup.ddy[i] = (*coord)[corner + kQuadBelow] - (*coord)[corner];
    }
}

class Harness final : public TextureUnits, public VertexInputs, public MemoryExports {
public:
    Harness(const MicrocodeState& state, const std::vector<MicrocodeInputs>& inputs)
        : state_(state), inputs_(inputs), outputs(inputs.size()) {
        if (inputs.empty() || inputs.size() > kLanes) throw std::invalid_argument("batch size");
    }

    // The batch is filled up to whole quads with the last invocation.
    int count() const { return (live_count() + kQuadLanes - 1) / kQuadLanes * kQuadLanes; }
    int live_count() const { return static_cast<int>(inputs_.size()); }
    int invocation(int lane) const { return std::min(lane, live_count() - 1); }

    template <class Program, class Batch>
    void run(const std::unique_ptr<Program>& program, Batch& batch) {
        if (!program) throw std::invalid_argument("malformed microcode");
        batch.count = count();
        batch.live = first_lanes(live_count());
        const auto constants =
            std::bit_cast<std::array<float, 4 * kConstantRegisters>>(state_.constants);
        std::vector<Lanes> scratch(program->scratch_size() / sizeof(Lanes) + 1);
        for (Lanes& lanes : scratch) std::ranges::fill(lanes.v, std::bit_cast<float>(kLeftOver));
        const Environment environment{constants, *this,
                                      reinterpret_cast<std::byte*>(scratch.data())};
        program->prepare(environment);
        program->run(environment, batch);
    }

    void sample(int slot, const SampleRequest& request, int count, Vec4Lanes& out) const override {
        for (int lane = 0; lane < count; ++lane) {
            const auto value = [lane](const Lanes* lanes) { return lanes ? (*lanes)[lane] : 0.0f; };
            TextureLookup lookup{.slot = slot, .lod_source = request.lod_source};
            lookup.lod = value(request.lod);
            std::ranges::transform(request.coord, lookup.coord.begin(), value);
            std::ranges::transform(request.ddx, lookup.ddx.begin(), value);
            std::ranges::transform(request.ddy, lookup.ddy.begin(), value);
            if (request.lod_source == LodSource::Derivatives) quad_steps(request, lane, lookup);
            put(out, lane, state_.texture ? state_.texture(lookup) : kMissing);
        }
    }

    void fetch(int slot, const std::uint32_t* indices, int count, Vec4Lanes& out) const override {
        for (int lane = 0; lane < count; ++lane) {
            const std::uint32_t index = indices[lane];
            put(out, lane, index < inputs_.size() ? input_of(inputs_[index], slot) : kMissing);
        }
    }

    void store(int element, const Vec4Lanes& values, unsigned mask, LaneMask lanes) override {
        for (int lane = 0; lane < live_count(); ++lane) {
            if (!(lanes & lane_bit(lane))) continue;
            const auto [stored, is_new] = outputs[lane].memory.try_emplace(element);
            if (is_new) stored->second.fill(kUnwritten);
            for (int i = 0; i < 4; ++i) {
                if (mask & (1u << i)) stored->second[i] = values[i][lane];
            }
        }
    }

private:
    const MicrocodeState& state_;
    const std::vector<MicrocodeInputs>& inputs_;

public:
    std::vector<MicrocodeOutputs> outputs;
};

}  // namespace

std::vector<MicrocodeOutputs> run_vertices(std::span<const std::uint32_t> image,
                                           const MicrocodeState& state,
                                           const std::vector<MicrocodeInputs>& vertices) {
    Harness harness(state, vertices);
    const auto batch = std::make_unique<VertexBatch>();
    batch->inputs = &harness;
    batch->memory = &harness;
    for (int lane = 0; lane < harness.count(); ++lane) {
        batch->index[lane] = static_cast<std::uint32_t>(harness.invocation(lane));
    }
    mark_unwritten(batch->position);
    std::ranges::fill(batch->point_size.v, kUnwritten);
    std::ranges::for_each(batch->varyings, mark_unwritten);

    harness.run(make_microcode_vertex_program(image, state.program), *batch);

    for (int lane = 0; lane < harness.live_count(); ++lane) {
        MicrocodeOutputs& out = harness.outputs[lane];
        out.position = get(batch->position, lane);
        out.point_size = batch->point_size[lane];
        for (int i = 0; i < kMaxVaryings; ++i) out.varyings[i] = get(batch->varyings[i], lane);
    }
    return std::move(harness.outputs);
}

std::vector<MicrocodeOutputs> run_pixels(std::span<const std::uint32_t> image,
                                         const MicrocodeState& state,
                                         const std::vector<MicrocodeInputs>& pixels) {
    Harness harness(state, pixels);
    const auto batch = std::make_unique<FragmentBatch>();
    for (int lane = 0; lane < harness.count(); ++lane) {
        for (int i = 0; i < kMaxVaryings; ++i) {
            put(batch->varyings[i], lane, input_of(pixels[harness.invocation(lane)], i));
        }
    }
    mark_unwritten(batch->color);
    std::ranges::fill(batch->depth.v, kUnwritten);

    harness.run(make_microcode_fragment_program(image, state.program), *batch);

    for (int lane = 0; lane < harness.live_count(); ++lane) {
        MicrocodeOutputs& out = harness.outputs[lane];
        out.color = get(batch->color, lane);
        out.depth = batch->depth[lane];
        out.killed = !(batch->live & lane_bit(lane));
    }
    return std::move(harness.outputs);
}

}  // namespace k17::test
