// Runs a draw: gathers primitives until their distinct vertices fill a batch, shades the batch, and
// sends the primitives on in their order.
#include "gpu/pipeline.h"

#include <algorithm>
#include <vector>

#include "fragment/fragment_stage.h"
#include "geometry/assembly.h"
#include "geometry/primitive_setup.h"
#include "gpu/bypass.h"

namespace k17::gpu {
namespace {

class Scratch {
public:
    std::byte* reserve(std::size_t bytes) {
        const std::size_t blocks = bytes / sizeof(Block) + 1;
        if (blocks_.size() < blocks) blocks_.resize(blocks);
        return reinterpret_cast<std::byte*>(blocks_.data());
    }

private:
    struct alignas(kScratchAlignment) Block {
        std::byte bytes[kScratchAlignment];
    };

    std::vector<Block> blocks_;
};

template <class Program>
Environment prepare(const Program& program, const Constants& constants,
                    const TextureUnits& textures, Scratch& scratch) {
    const Environment environment{constants, textures, scratch.reserve(program.scratch_size())};
    program.prepare(environment);
    return environment;
}

// Shades the first `count` indices of the batch.
void shade(const VertexProgram& program, const Environment& environment, VertexBatch& batch,
           int count) {
    batch.live = first_lanes(count);
    batch.count = (count + kQuadLanes - 1) / kQuadLanes * kQuadLanes;
    std::fill(batch.index.begin() + count, batch.index.begin() + batch.count, batch.index[0]);
    program.run(environment, batch);
}

// Primitives that wait for their vertices. A vertex that several of them share takes one lane.
class PrimitiveQueue {
public:
    explicit PrimitiveQueue(VertexBatch& batch)
        : batch_(batch), trusts_slots_(!::gpu::bypass().vertex_reuse) {}

    bool full() const {
        return vertex_count_ + kCorners > kLanes || count_ == std::ssize(primitives_);
    }
    int vertex_count() const { return vertex_count_; }
    std::span<const Corners> primitives() const { return std::span(primitives_.data(), count_); }
    void clear() { vertex_count_ = count_ = 0; }

    void add(const VertexRange& range, const Primitive& primitive, bool first_provokes) {
        Corners& corners = primitives_[count_++];
        for (int i = 0; i < kCorners; ++i)
            corners.lanes[i] = lane_for(vertex_index(range, primitive.ordinals[i]));
        corners.provoking = corners.lanes[first_provokes ? primitive.first_provoking : kLastCorner];
    }

private:
    std::uint8_t lane_for(std::uint32_t index) {
        std::uint8_t& lane = likely_lane_[index % likely_lane_.size()];
        if (!trusts_slots_) lane = lane_holding(index);
        if (lane >= vertex_count_ || batch_.index[lane] != index) {
            lane = static_cast<std::uint8_t>(vertex_count_++);
            batch_.index[lane] = index;
        }
        return lane;
    }

    // The lane of the batch that holds `index`, or vertex_count_.
    std::uint8_t lane_holding(std::uint32_t index) const {
        const auto first = batch_.index.begin();
        return static_cast<std::uint8_t>(std::find(first, first + vertex_count_, index) - first);
    }

    VertexBatch& batch_;
    bool trusts_slots_;  // the likely lane stands for a search of the batch
    std::array<std::uint8_t, 251> likely_lane_{};  // a prime, so that the rows of a grid spread out
    std::array<Corners, 2 * kLanes> primitives_;
    int vertex_count_ = 0;
    int count_ = 0;
};

}  // namespace

struct Pipeline::Workspace {
    VertexBatch vertices{};
    FragmentBatch fragments{};
    Scratch vertex_scratch;
    Scratch fragment_scratch;
};

Pipeline::Pipeline() : workspace_(std::make_unique<Workspace>()) {}
Pipeline::~Pipeline() = default;

void Pipeline::draw(const Draw& draw, const RenderState& state, const Framebuffer& framebuffer) {
    const Environment vertex_environment = prepare(draw.vertex_program, draw.vertex_constants,
                                                   draw.textures, workspace_->vertex_scratch);
    const Environment fragment_environment = prepare(draw.fragment_program, draw.fragment_constants,
                                                     draw.textures, workspace_->fragment_scratch);
    VertexBatch& vertices = workspace_->vertices;
    vertices.inputs = &draw.inputs;
    vertices.memory = nullptr;
    FragmentStage stage(draw.fragment_program, fragment_environment, state, framebuffer,
                        workspace_->fragments, statistics_);
    PrimitiveSetup setup(state, draw.vertex_program.traits(), vertices, stage, statistics_);
    PrimitiveQueue queue(vertices);

    const std::uint32_t count = primitive_count(draw.topology, draw.vertices.count);
    for (std::uint32_t next = 0; next < count; queue.clear()) {
        for (; next < count && !queue.full(); ++next) {
            queue.add(draw.vertices, nth_primitive(draw.topology, next, draw.vertices.count),
                      state.raster.first_vertex_provokes);
        }
        shade(draw.vertex_program, vertex_environment, vertices, queue.vertex_count());
        statistics_.vertices_shaded += queue.vertex_count();
        for (const Corners& corners : queue.primitives()) setup.draw(draw.topology, corners);
    }
    stage.flush();
    if (draw.vertex_program.out_of_steps(vertex_environment) ||
        draw.fragment_program.out_of_steps(fragment_environment))
        ++statistics_.draws_out_of_steps;
    ++statistics_.draws;
    statistics_.indices += draw.vertices.count;
}

void Pipeline::process_vertices(const Draw& draw, VertexSink& sink) {
    const Environment environment = prepare(draw.vertex_program, draw.vertex_constants,
                                            draw.textures, workspace_->vertex_scratch);
    VertexBatch& batch = workspace_->vertices;
    batch.inputs = &draw.inputs;
    batch.memory = &sink;
    for (std::uint32_t done = 0; done < draw.vertices.count;) {
        const int count =
            static_cast<int>(std::min<std::uint32_t>(draw.vertices.count - done, kLanes));
        for (int lane = 0; lane < count; ++lane)
            batch.index[lane] = vertex_index(draw.vertices, done + lane);
        sink.begin_batch(done);
        shade(draw.vertex_program, environment, batch, count);
        sink.end_batch(batch);
        done += count;
    }
    if (draw.vertex_program.out_of_steps(environment)) ++statistics_.draws_out_of_steps;
}

}  // namespace k17::gpu
