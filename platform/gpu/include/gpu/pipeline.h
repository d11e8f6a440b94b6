// The GPU's pipeline, from vertex indices to pixels. A draw is complete when its call returns.
#pragma once

#include <cstdint>
#include <memory>

#include "gpu/program.h"
#include "gpu/render_state.h"

namespace k17::gpu {

enum class Topology : std::uint8_t {
    Points,
    Lines,
    LineLoop,
    LineStrip,
    Triangles,
    TriangleStrip,
    TriangleFan,
    // Three vertices give their bounding box in the window, with varyings that continue their
    // plane. Rectangles are never culled, and clipped only by the scissor.
    Rectangles,
};

using Constants = std::array<float, 4 * kConstantRegisters>;

// Vertices first .. first + count - 1, or the vertices named by those entries of `indices`.
struct VertexRange {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    const std::byte* indices = nullptr;
    int index_size = 0;  // 1, 2 or 4
};

struct Draw {
    Topology topology;
    VertexRange vertices;
    const VertexInputs& inputs;
    const TextureUnits& textures;
    const VertexProgram& vertex_program;
    const Constants& vertex_constants;
    const FragmentProgram& fragment_program;
    const Constants& fragment_constants;
};

// Receives the results when vertices are processed without drawing.
class VertexSink : public MemoryExports {
public:
    // Lane n of the coming batch is the range's vertex number `ordinal` + n.
    virtual void begin_batch(std::uint32_t ordinal) = 0;
    virtual void end_batch(const VertexBatch& batch) = 0;

protected:
    ~VertexSink() = default;
};

// Running totals since the pipeline was made.
struct Statistics {
    std::uint64_t draws = 0;
    std::uint64_t indices = 0;
    std::uint64_t vertices_shaded = 0;
    std::uint64_t primitives = 0;
    std::uint64_t points = 0;
    std::uint64_t lines = 0;
    std::uint64_t triangles = 0;
    std::uint64_t primitives_clipped = 0;  // cut, or wholly outside
    std::uint64_t primitives_culled = 0;
    std::uint64_t pixels_covered = 0;
    std::uint64_t pixels_past_early_depth = 0;
    std::uint64_t quads_shaded = 0;
    std::uint64_t pixels_written = 0;
    std::uint64_t draws_out_of_steps = 0;  // a program did not end by itself
};

// Owns the working memory of draws. It allocates only when a program needs more scratch memory than
// any before it, and may then throw std::bad_alloc. One thread uses a pipeline at a time.
class Pipeline {
public:
    Pipeline();
    ~Pipeline();

    void draw(const Draw& draw, const RenderState& state, const Framebuffer& framebuffer);

    // Runs only the vertex program, once for every entry of the range.
    void process_vertices(const Draw& draw, VertexSink& sink);

    const Statistics& statistics() const { return statistics_; }

private:
    struct Workspace;

    std::unique_ptr<Workspace> workspace_;
    Statistics statistics_;
};

}  // namespace k17::gpu
