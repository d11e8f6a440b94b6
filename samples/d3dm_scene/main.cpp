// Direct3D Mobile: a lit, textured ring and a mirrored one, over a floor that fades into fog.
#include <cmath>
#include <utility>

#include "d3dmruntime.h"
#include "display.h"
#include "sample_mesh.h"
#include "sample_support.h"

namespace {

using namespace k17::d3dm;
using sample::Vertex;

constexpr uint32_t kSkyColor = 0xFF9DB8D9;

struct Mesh {
    d3dm_handle vertices, indices;
    uint32_t vertex_count, triangle_count;
};

Mesh make_mesh(Device& device, int cells, Vertex (*surface)(float, float)) {
    auto [vertices, indices] = sample::make_grid(cells, cells, surface);
    // Front faces are clockwise here.
    for (size_t i = 0; i < indices.size(); i += 3) std::swap(indices[i + 1], indices[i + 2]);
    return {device.make_vertices(kNormalFloat | coordinate_sets(1), vertices),
            device.make_indices(indices), static_cast<uint32_t>(vertices.size()),
            static_cast<uint32_t>(indices.size() / 3)};
}

Vertex floor_at(float s, float t) {
    return {{40 * s - 20, 0, 40 * t - 6}, {0, 1, 0}, {12 * s, 12 * t}};
}

// Lies flat, about the y axis.
Vertex ring_at(float s, float t) {
    Vertex vertex = sample::ring_vertex(s, t, 1.1f, 0.45f);
    std::swap(vertex.position[1], vertex.position[2]);
    std::swap(vertex.normal[1], vertex.normal[2]);
    vertex.tex_coord = {6 * s, 2 * t};
    return vertex;
}

d3dm_handle make_texture(Device& device, uint32_t (*texel)(int, int)) {
    constexpr int kSize = 64;
    std::vector<uint32_t> texels;
    for (int i = 0; i < kSize * kSize; ++i) texels.push_back(texel(i % kSize, i / kSize));
    return device.make_texture(kSize, kSize, texels);
}

uint32_t checks(int x, int y) { return (x ^ y) & 32 ? 0xFFF0F0F0 : 0xFF606878; }

// Ground below the horizon, and above it a sky that deepens.
uint32_t surroundings(int, int y) {
    return y < 32 ? 0xFF201008 + 0x040301 * y : 0xFFFFFFFF - 0x060400 * (y - 32);
}

Matrix tilted_and_moved(float angle, float x, float y, float z) {
    const float c = std::cos(angle), s = std::sin(angle);
    return {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, x, y, z, 1};
}

void set_camera(Device& device) {
    constexpr float kZoom = 2, kNear = 1, kFar = 60, kDepthScale = kFar / (kFar - kNear);
    constexpr float kAspect = 1.0f * kScreenWidth / kScreenHeight;
    device.set_transform(kView, tilted_and_moved(-0.3f, 0, -1.4f, 6.5f));
    device.set_transform(kProjection, {kZoom / kAspect, 0, 0, 0, 0, kZoom, 0, 0, 0, 0, kDepthScale,
                                       1, 0, 0, -kNear * kDepthScale, 0});
}

void set_lights_and_fog(Device& device) {
    device.set_light(0, {.type = LightType::Directional,
                         .diffuse = {0.8f, 0.8f, 0.75f},
                         .specular = {1, 1, 1},
                         .direction = {0.4f, -0.8f, 0.6f}});
    device.set_light(1, {.type = LightType::Point,
                         .diffuse = {1, 0.45f, 0.1f},
                         .position = {0, 1, -1},
                         .range = 20,
                         .attenuation = {0.5f, 0, 0.3f}});
    device.set(RenderState::Lighting, true)
        .set(RenderState::Specular, true)
        .set(RenderState::Ambient, 0x303038)
        .set(RenderState::Fog, true)
        .set(RenderState::FogColor, kSkyColor)
        .set(RenderState::VertexFogMode, FogMode::Linear)
        .set(RenderState::FogStart, 7.0f)
        .set(RenderState::FogEnd, 26.0f);
}

void draw(Device& device, const Mesh& mesh, const Matrix& world, const Vector& color, float gloss) {
    device.add(MaterialRecord{{color, color, {gloss, gloss, gloss}, 30}, Format::Float})
        .set_transform(kWorld, world)
        .add(VertexStreamRecord{0, mesh.vertices})
        .add(IndexBufferRecord{mesh.indices})
        .add(DrawIndexedRecord{Primitive::Triangles, 0, mesh.vertex_count, 0, mesh.triangle_count});
}

}  // namespace

int main(int argc, char** argv) {
    const Runtime runtime;
    Device device(runtime, {kScreenWidth, kScreenHeight});
    const Mesh floor = make_mesh(device, 60, floor_at), ring = make_mesh(device, 56, ring_at);

    set_camera(device);
    set_lights_and_fog(device);
    device.clear(kSkyColor).begin_scene();
    device.set(0, StageState::MagFilter, Filter::Linear)
        .set(0, StageState::MinFilter, Filter::Linear)
        .set(0, StageState::Texture, make_texture(device, checks));
    draw(device, floor, kIdentity, {0.7f, 0.8f, 0.7f, 1}, 0);
    draw(device, ring, tilted_and_moved(-0.8f, -1.9f, 1.5f, 0), {1, 0.35f, 0.3f, 1}, 0.9f);

    device.set(0, StageState::Texture, make_texture(device, surroundings))
        .set(0, StageState::AddressV, AddressMode::Clamp)
        .set(0, StageState::CoordinateIndex, Generation::Reflection)
        .set(0, StageState::ColorOperation, StageOperation::SelectArgument1);
    draw(device, ring, tilted_and_moved(-0.5f, 1.9f, 1.3f, 0.4f), {1, 1, 1, 1}, 0.9f);
    device.end_scene();
    sample::require(device.present().submit() == S_OK, "draw the frame");

    std::vector<uint32_t> screen(kScreenWidth * kScreenHeight);
    const d3dm_handle primary = device.create({.kind = ResourceKind::Primary}).object;
    sample::require(runtime.read_pixels(primary, device.bounds,
                                        std::as_writable_bytes(std::span(screen))) == S_OK,
                    "read the screen");
    sample::write_png(sample::output_folder(argc, argv), "d3dm_scene", kScreenWidth, kScreenHeight,
                      screen);
}
