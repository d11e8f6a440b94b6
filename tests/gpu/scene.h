// A small target and a pair of programs, for driving the pipeline without a driver.
#pragma once

#include <gmock/gmock.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gpu/pipeline.h"
#include "gpu/texture.h"
#include "gpu/vertex_streams.h"

namespace k17::gpu::test {

inline constexpr Color kWhite{1, 1, 1, 1};

// Exactly as large as its pixels, so that the sanitizer sees any access beside them.
class Canvas {
public:
    Canvas(Format format, int width, int height, int depth = 1) {
        const auto row = static_cast<int>(row_bytes(format, width));
        const int slice = row * row_count(format, height);
        bytes_.resize(slice * depth);
        image = {bytes_.data(), format, width, height, depth, row, slice};
    }
    Canvas(Format format, int width, int height, const std::vector<int>& bytes)
        : Canvas(format, width, height) {
        EXPECT_EQ(bytes.size(), bytes_.size());
        for (size_t i = 0; i < bytes_.size(); ++i) bytes_[i] = static_cast<std::byte>(bytes.at(i));
    }
    Canvas(Canvas&&) = default;
    Canvas& operator=(Canvas&&) = default;

    void set(int x, int y, int z, const Color& color) const {
        encode_pixel(format_info(image.format), color, pixel(x, y, z));
    }
    Color at(int x, int y, int z = 0) const { return read_texel(image, x, y, z); }
    uint32_t word(int x, int y, int z = 0) const {
        uint32_t word = 0;
        std::memcpy(&word, pixel(x, y, z), format_info(image.format).bytes);
        return word;
    }

    Image image;

private:
    std::byte* pixel(int x, int y, int z) const {
        return image.row(y, z) + x * format_info(image.format).bytes;
    }

    std::vector<std::byte> bytes_;
};

inline auto IsColor(const Color& color, float tolerance = 0.51f / 255) {
    return testing::Pointwise(testing::FloatNear(tolerance), color);
}

struct Vertex {
    std::array<float, 4> position;
    Color varying = kWhite;
};

// Passes the position and one varying on.
struct PassVertices final : VertexProgram {
    const VertexTraits& traits() const override { return declared; }
    size_t scratch_size() const override { return 0; }
    void run(const Environment&, VertexBatch& batch) const override {
        batch.inputs->fetch(0, batch.index.data(), batch.count, batch.position);
        batch.inputs->fetch(1, batch.index.data(), batch.count, batch.varyings[0]);
        batch.point_size = batch.varyings[0][0];
    }

    VertexTraits declared;
};

// Writes the varying as the colour, and then lets `adjust` have its way.
struct PassPixels final : FragmentProgram {
    const FragmentTraits& traits() const override { return declared; }
    size_t scratch_size() const override { return 0; }
    void run(const Environment&, FragmentBatch& batch) const override {
        batch.color = batch.varyings[0];
        if (adjust) adjust(batch);
    }

    FragmentTraits declared{.varying_components = {0xF}};
    std::function<void(FragmentBatch&)> adjust;
};

class Scene : public testing::Test {
protected:
    Scene() { resize(8, 8); }

    void resize(int width, int height, int samples = 1, Format format = Format::Rgba8888,
                Format depth_format = Format::Depth24Stencil8) {
        color = Canvas(format, width, height, samples);
        depth = Canvas(depth_format, width, height, samples);
        clear_depth_stencil(depth.image, kEverywhere, 1, 0, 0xFF);
        state.transform.viewport = {0, 0, width, height};
    }

    // The vertex that lands on a place in the window, at a depth from 0 to 1.
    Vertex at(float x, float y, Color varying = kWhite, float z = 0.5f, float w = 1) const {
        return {{(2 * x / color.image.width - 1) * w, (2 * y / color.image.height - 1) * w,
                 (2 * z - 1) * w, w},
                varying};
    }

    void draw(Topology topology, const std::vector<Vertex>& vertices,
              const std::vector<uint16_t>& indices = {}) {
        const auto bytes = std::as_bytes(std::span(vertices));
        VertexStreams streams;
        streams.bind(0, {bytes, sizeof(Vertex)});
        streams.bind(1, {bytes.subspan(offsetof(Vertex, varying)), sizeof(Vertex)});
        VertexRange range{0, static_cast<uint32_t>(vertices.size())};
        if (!indices.empty()) {
            range = {0, static_cast<uint32_t>(indices.size()),
                     std::as_bytes(std::span(indices)).data(), 2};
        }
        const Constants constants{};
        pipeline.draw({topology, range, streams, TextureSlots{}, vertex_program, constants,
                       fragment_program, constants},
                      state, {color.image, depth.image});
    }

    // Covers the target with front faces.
    void fill(Color varying = kWhite, float z = 0.5f) {
        const float width = color.image.width;
        const float height = color.image.height;
        draw(Topology::TriangleStrip, {at(0, 0, varying, z), at(width, 0, varying, z),
                                       at(0, height, varying, z), at(width, height, varying, z)});
    }

    // From now on the stencil buffer counts how often each sample is drawn.
    void count_hits() {
        state.depth_stencil.stencil_test = true;
        for (StencilFace& face : state.depth_stencil.stencil) face.on_pass = StencilOp::Increment;
    }

    // A digit for each stencil value or a dot for 0, with a blank between rows.
    std::string hits(int sample = 0) const {
        std::string text;
        for (int y = 0; y < depth.image.height; ++y) {
            if (y > 0) text += ' ';
            for (int x = 0; x < depth.image.width; ++x) {
                text += ".123456789"[std::min(depth.word(x, y, sample) & kStencilBits, 9u)];
            }
        }
        return text;
    }

    Canvas color{Format::L8, 1, 1};
    Canvas depth{Format::L8, 1, 1};
    RenderState state;
    PassVertices vertex_program;
    PassPixels fragment_program;
    Pipeline pipeline;
};

}  // namespace k17::gpu::test
