// Direct3D Mobile command buffers, for a device that has one resource of each kind.
#include "d3dmruntime.h"
#include "fuzzer.h"

using namespace k17::d3dm;

namespace {

struct Scene {
    Runtime runtime;
    Device device{runtime, {8, 8}};
    d3dm_handle texture = device.make_texture(2, 2, {1, 2, 3, 4});
    d3dm_handle vertices = device.make_vertices<float>(0, {0, 0, 0, 0, 1, 0, 1, 0, 0});
    d3dm_handle processed =
        device.make_vertices(kWindowPositionFixed | kDiffuse, std::vector<uint32_t>(5));
    d3dm_handle indices = device.make_indices<uint16_t>({0, 1, 2});
};

Scene& scene() {
    static Scene* const one = new Scene;
    return *one;
}

}  // namespace

std::vector<std::string> seeds() {
    const Scene& s = scene();
    const d3dm_handle back = s.device.back_buffer;
    const d3dm_rect all = s.device.bounds;
    CommandBuffer buffers[4];
    buffers[0]
        .add(RenderTargetRecord{back, s.device.depth_buffer})
        .add(d3dm_viewport{0, 0, 8, 8, 0, 1})
        .add(ClearRecord{7}, {all});
    buffers[0]
        .add(VertexStreamRecord{0, s.vertices})
        .add(IndexBufferRecord{s.indices})
        .begin_scene();
    buffers[0]
        .add(DrawIndexedRecord{Primitive::Triangles, 0, 3, 0, 1})
        .end_scene()
        .add(PresentRecord{back, all, all}, {all});
    buffers[1]
        .set(RenderState::Lighting, true)
        .set(0, StageState::Texture, s.texture)
        .set_transform(kWorld, kIdentity);
    buffers[1].set_light(0, {LightType::Point}).add(MaterialRecord{{}, Format::Fixed});
    buffers[1].begin_scene().add(DrawRecord{Primitive::Triangles, 0, 1}).end_scene();
    buffers[2]
        .add(VertexStreamRecord{0, s.vertices})
        .add(ProcessVerticesRecord{0, 0, 1, s.processed});
    buffers[3]
        .add(ColorFillRecord{0, s.texture, all})
        .add(CopyRecord{back, all, s.texture})
        .add(StretchCopyRecord{s.texture, all, back, all});
    std::vector<std::string> all_seeds;
    for (const CommandBuffer& buffer : buffers)
        all_seeds.emplace_back(reinterpret_cast<const char*>(buffer.bytes.data()),
                               buffer.bytes.size());
    return all_seeds;
}

// State carries over from one input to the next, as it does between an application's buffers.
void try_input(std::string_view input) {
    Scene& s = scene();
    s.device.end_scene();
    s.device.submit();
    s.runtime.call(&d3dm_ddi_table::process_commands,
                   {s.device.context, reinterpret_cast<const std::byte*>(input.data()), 0,
                    static_cast<uint32_t>(input.size())});
}
