// Takes covered quads to the framebuffer: tests them, gathers them into batches, runs the fragment
// program and merges its results. A batch may span primitives; quads are merged in the order they
// came.
#pragma once

#include "fragment/color_output.h"
#include "fragment/depth_stencil.h"
#include "fragment/interpolation.h"
#include "fragment/samples.h"
#include "gpu/pipeline.h"

namespace k17::gpu {

class FragmentStage {
public:
    FragmentStage(const FragmentProgram& program, const Environment& environment,
                  const RenderState& state, const Framebuffer& framebuffer, FragmentBatch& batch,
                  Statistics& statistics);

    // The pixels that may be written.
    const Rect& bounds() const { return bounds_; }
    // The points in each pixel for which add_quad() wants coverage.
    std::span<const WindowPoint> coverage_points() const { return coverage_points_; }
    double depth_step() const { return depth_stencil_.depth_step(); }

    void begin_primitive(const VertexBatch& vertices, const Corners& corners, bool front);
    // Comes before the quads of each set of planes.
    void begin_planes(const PrimitivePlanes& planes) {
        interpolate_pending();
        interpolator_.begin_planes(planes);
    }
    // (x, y) is even, and the covered pixels lie within bounds().
    void add_quad(const PrimitivePlanes& planes, int x, int y, Coverage coverage);
    // The same for each quad of a row from x up to `end`, with the same coverage.
    void add_row(const PrimitivePlanes& planes, int x, int end, int y, Coverage coverage);
    void flush();

private:
    struct PendingQuad {
        Coverage coverage;
        bool front;
        Plane depth;  // only where the tests wait for the program
    };

    void take_quad(const PrimitivePlanes& planes, int x, int y, Coverage coverage);
    // The rest of take_quad(), once the early tests have passed `coverage`.
    void keep_quad(const PrimitivePlanes& planes, int x, int y, Coverage coverage, bool shared);
    // add_row() where each quad's early tests are made by one call for as many as the batch has
    // room for.
    void add_tested_row(const PrimitivePlanes& planes, int x, int end, int y);
    // keep_quad() of each of `count` whole quads of a row from (x, y) on, once their tests have
    // passed `lanes`, for a batch with room for them all.
    void keep_row(int x, int y, int count, const QuadMask* lanes);
    // `written_depth` replaces the plane's when the program gives one.
    Coverage test_depth_stencil(int x, int y, Coverage coverage, bool front,
                                const Plane& depth_plane, const Float4* written_depth) const;
    // The inputs of the quads that wait for them are filled in together, once their primitive's
    // planes are complete or the batch is.
    void interpolate_pending();
    Rgba4 output_color(int first) const;
    Coverage kept_by_alpha(Float4 alpha) const;
    void merge(PendingQuad& quad, QuadOrigin at, int first);

    const FragmentProgram& program_;
    const FragmentTraits& traits_;
    const Environment& environment_;
    const RenderState& state_;
    FragmentBatch& batch_;
    Statistics& statistics_;
    Interpolator interpolator_;
    DepthStencilUnit depth_stencil_;
    ColorUnit color_;

    Rect bounds_;
    int samples_;
    std::span<const WindowPoint> coverage_points_;
    std::array<std::array<double, 2>, kMaxSamples> point_offsets_{};  // the points, in pixels
    Coverage enabled_samples_;
    bool alpha_to_coverage_;
    bool tests_early_;  // nothing that the program does can change the outcome
    bool writes_color_;
    bool single_point_;  // coverage is that of the pixel centres alone
    // The batch's colours go straight to one sample: nothing tests them or changes them after
    // the program.
    bool writes_plainly_;
    bool interpolates_each_quad_;  // rather than the waiting quads together
    // The one point of each pixel is tested early, by the depth and stencil unit's row test for
    // the whole quads of a row.
    bool tests_rows_;

    bool front_ = true;
    std::array<PendingQuad, kLanes / kQuadLanes> pending_;
    std::array<QuadOrigin, kLanes / kQuadLanes> origins_;
    int pending_count_ = 0;
    int interpolated_ = 0;  // of the pending quads
};

}  // namespace k17::gpu
