// Microcode programs, and the conventions that the Direct3D Mobile driver switches on.
#include <bit>
#include <cstring>
#include <span>

#include "backend.h"
#include "microcode_builder.h"

namespace k17::test {
namespace {

using namespace microcode;
using namespace microcode::build;
using testing::Each;
using testing::ElementsAre;

constexpr int kPositionInput = 0;
constexpr int kColorInput = 2;
constexpr int kPositionOffset = 1;  // the constant that kMoveVertex adds to each position

// Position = input + the offset constant; interpolator 0 = the colour.
constexpr auto kMoveVertex =
    ImageBuilder<5>{}
        .exec(
            CfOp::ExecEnd,
            {fetch_slot(FetchOp::Vertex, kPositionInput, 1, "xyzw", r(0)),
             fetch_slot(FetchOp::Vertex, kColorInput, 2, "xyzw", r(0)),
             Alu().vector(VectorOp::Add, out(kExportPosition), r(1), c(kPositionOffset)).waiting(),
             Alu().move(out(0), r(2))})
        .dwords();

// Interpolator 0 times literal 3.
constexpr auto kTintPixel =
    ImageBuilder<2>{}
        .exec(CfOp::ExecEnd, {Alu().vector(VectorOp::Mul, out(0), r(0), k(3))})
        .dwords();

constexpr auto kTexturePixel =
    ImageBuilder<3>{}
        .exec(CfOp::ExecEnd,
              {fetch_slot(FetchOp::Sample, 2, 0, "xyzw", r(0)), Alu().move(out(0), r(0)).waiting()})
        .dwords();

dw_link_record literal(uint32_t id, std::array<float, 4> value,
                       uint32_t subtype = DW_LINK_LITERAL) {
    dw_link_record record{DW_LINK_FLOAT, 1, subtype, id};
    std::memcpy(record.value, value.data(), sizeof record.value);
    return record;
}

struct Vertex {
    float x, y, z, w;
    uint32_t argb = 0xFFFFFFFF;
};

class Direct3D : public Backend {
protected:
    Direct3D() {
        dw_pixel_center(context, DW_CENTER_INTEGER);
        dw_clip_mode(context, DW_CLIP_DIRECT3D);
        dw_provoking_mode(context, DW_PROVOKE_FIRST);
        EXPECT_EQ(load_programs(kMoveVertex, {}, kTintPixel, {literal(3, {1, 1, 1, 1})}), DW_OK);
    }
    ~Direct3D() override { dw_gpuprogram_free(context, program_); }

    int32_t load_programs(std::span<const uint32_t> vertex,
                          const std::vector<dw_link_record>& vertex_records,
                          std::span<const uint32_t> pixel,
                          const std::vector<dw_link_record>& pixel_records) {
        const int32_t kinds[] = {DW_SHADER_FRAGMENT, DW_SHADER_VERTEX, DW_SHADER_BINNING};
        const uint32_t* images[] = {pixel.data(), vertex.data(), kTintPixel.data()};
        const uint32_t lengths[] = {static_cast<uint32_t>(pixel.size()),
                                    static_cast<uint32_t>(vertex.size()), kTintPixel.size()};
        EXPECT_EQ(dw_gpuprogram_setshaderbinary(context, program_, 3, kinds, images, lengths),
                  DW_OK);
        const dw_linker_data data{
            .vertex_records = vertex_records.data(),
            .vertex_record_count = static_cast<uint32_t>(vertex_records.size()),
            .pixel_records = pixel_records.data(),
            .pixel_record_count = static_cast<uint32_t>(pixel_records.size())};
        EXPECT_EQ(dw_gpuprogram_setlinkerdata(context, program_, &data), DW_OK);
        return dw_gpuprogram_loadexecutable(context, program_, 1);
    }

    static dw_vertex_attrib argb(dw_vbo* vbo, int stride, uintptr_t offset) {
        return {DW_VERTEX_UNSIGNED_BYTE, 1, 4, stride, 1, DW_SWIZZLE_ZYXW, nullptr, offset, vbo};
    }

    void attach_vertices(const std::vector<Vertex>& vertices) {
        dw_vbo* vbo = buffer(vertices);
        attach({floats(vbo, 4, sizeof(Vertex)), floats(vbo, 1, 4),
                argb(vbo, sizeof(Vertex), offsetof(Vertex, argb))},
               {kPositionInput, -1, kColorInput});
    }

    int32_t draw(int primitive, const std::vector<Vertex>& vertices) {
        attach_vertices(vertices);
        return dw_primitive_drawarrays(context, primitive, 0, vertices.size());
    }

    void use_window_positions() {
        dw_state_enables(context, DW_ENABLE_VIEWPORT_TRANSFORM | DW_ENABLE_CLIP, 0);
    }

    void fresh_target(int width, int height, dw_surface* depth = nullptr) {
        draw_into(surface(DW_SURFACE_BGRA8888, width, height), DW_ORIENTATION_WINDOW, depth);
    }

    // A '#' for each pixel that was drawn, with a blank between rows.
    std::string marks() const {
        std::string text;
        int column = 0;
        for (const uint32_t pixel : picture()) {
            if (column > 0 && column % target->width == 0) text += ' ';
            text += pixel ? '#' : '.';
            ++column;
        }
        return text;
    }

private:
    dw_gpuprogram* program_ = dw_gpuprogram_alloc(context);
};

TEST_F(Direct3D, LiteralsComeWithTheLinkRecordsAndMalformedProgramsDoNotDraw) {
    fresh_target(1, 1);
    use_window_positions();
    const std::vector<Vertex> point{{0, 0, 0, 1, 0xFFFF6400}};
    for (const float green : {0.5f, 0.25f, 0.5f}) {
        ASSERT_EQ(load_programs(kMoveVertex, {}, kTintPixel, {literal(3, {1, green, 1, 1})}),
                  DW_OK);
        draw(DW_POINTS, point);
        EXPECT_THAT(picture(), Each(kRed + (static_cast<uint32_t>(100 * green) << 8)));
    }
    EXPECT_LT(load_programs(kMoveVertex, {}, kTintPixel, {literal(64, {})}), 0);
    EXPECT_LT(load_programs(std::span(kMoveVertex).first(6), {}, kTintPixel, {}), 0);
    EXPECT_LT(draw(DW_POINTS, point), 0);
}

TEST_F(Direct3D, ViewportAndScissorCountFromTheTopWithYUp) {
    fresh_target(4, 5);
    dw_viewport(context, DW_ORIENTATION_WINDOW, 0, 1, 4, 4);
    dw_state_enables(context, DW_ENABLE_CULL_FACE, 1);
    // Counter-clockwise in clip space; its long edge is a right edge, whose pixels are left out.
    const std::vector<Vertex> upper_left{{-1, 1, 0, 1}, {-1, -1, 0, 1}, {1, 1, 0, 1}};
    draw(DW_TRIANGLES, upper_left);
    EXPECT_EQ(marks(), ".... #### ###. ##.. #...");

    fresh_target(4, 2);
    dw_front_face(context, DW_WINDING_CW);
    draw(DW_TRIANGLES, upper_left);
    dw_state_enables(context, DW_ENABLE_SCISSOR_TEST, 1);
    for (const int orientation : {DW_ORIENTATION_WINDOW, DW_ORIENTATION_OFFSCREEN}) {
        dw_scissor(context, orientation, 2 * orientation, 0, 1, 1);
        clear(1, 1, 1);
    }
    EXPECT_EQ(marks(), "#.#. ....");
}

TEST_F(Direct3D, DepthRunsFromZeroAndBiasIsAShareOfItsRange) {
    dw_surface* depth = surface(DW_SURFACE_DEPTH16, 1, 1);
    fresh_target(1, 1, depth);
    dw_state_enables(context, DW_ENABLE_DEPTH_TEST | DW_ENABLE_POLYGON_OFFSET, 1);
    dw_depth_func(context, DW_COMPARE_ALWAYS);
    dw_depth_range_normalized(context, 0.2f, 0.6f);
    // A Direct3D bias unit is 64 steps of a 16-bit buffer, so 1024 of them span the range.
    dw_polygon_offset(context, 0, 0.125f * 1024);
    for (const float z : {0.5f, -0.01f}) {
        dw_gpuprogram_loadconstants(context, 0, DW_STAGE_VERTEX, 4 * kPositionOffset + 2, 1, 1, &z);
        draw(DW_TRIANGLES, {{-2, 2, 0, 1}, {9, 2, 0, 1}, {-2, -9, 0, 1}});
    }
    EXPECT_EQ(*static_cast<uint16_t*>(dw_surface_lock(context, depth, 0)), 26214 + 8192);
}

TEST_F(Direct3D, WindowPositionsKeepPerspectiveFlatShadingAndWrapping) {
    fresh_target(4, 1);
    use_window_positions();
    const auto ramp = [&](float far_inverse_w) {
        draw(DW_TRIANGLES, {{0, 0, 0, 1, 0xFF0A0000},
                            {4, 0, 0, far_inverse_w, 0xFFD20000},
                            {0, 4, 0, 1, 0xFF0A0000}});
        return picture()[2] - kBlack;
    };
    EXPECT_EQ(ramp(1), 110u);
    EXPECT_EQ(ramp(0.25f), 50u);
    dw_wrap_mode_mask(context, 0, 0b0001);
    EXPECT_EQ(ramp(1), 0u);  // from 10 down towards -45
    dw_shade_mode_mask(context, ~1u);
    EXPECT_EQ(ramp(1), 10u);
}

TEST_F(Direct3D, LinesWireframesAndPointsUseTheirState) {
    use_window_positions();
    fresh_target(4, 2);
    draw(DW_LINES, {{0, 0, 0, 1}, {2, 0, 0, 1}});
    dw_state_enables(context, DW_ENABLE_LAST_PIXEL, 1);
    draw(DW_LINES, {{0, 1, 0, 1}, {2, 1, 0, 1}});
    EXPECT_EQ(marks(), "##.. ###.");

    fresh_target(5, 5);
    dw_state_enables(context, DW_ENABLE_POLYGON_MODE, 1);
    dw_polygon_mode(context, DW_FACE_BACK, DW_FILL_LINE);
    draw(DW_TRIANGLES, {{0, 0, 0, 1}, {4, 0, 0, 1}, {0, 4, 0, 1}});
    EXPECT_EQ(marks(), "##### #..#. #.#.. ##... #....");

    fresh_target(4, 1);
    dw_point_size(context, 3);
    draw(DW_POINTS, {{1, 0, 0, 1}});
    EXPECT_EQ(marks(), "###.");
}

TEST_F(Direct3D, FetchConstantIsTheSamplerSlot) {
    dw_texture* checks = texture();
    load(checks, dw_texture_get2dimage(checks), 0, 2, 2, {kRed, kGreen, kBlue, kWhite});
    bind(checks, 2);
    ASSERT_EQ(load_programs(kMoveVertex, {}, kTexturePixel, {}), DW_OK);
    fresh_target(2, 1);
    use_window_positions();
    draw(DW_POINTS, {{0, 0, 0, 1, 0xC04000}, {1, 0, 0, 1, 0x40C000}});
    EXPECT_THAT(picture(), ElementsAre(kGreen, kBlue));
}

TEST_F(Direct3D, ProcessedVerticesLandInTheirElementsAndWithinTheBuffer) {
    // As the compiler exports: address = index * (0, 1, 0, 0) + element, and then the data.
    const auto address = [](uint32_t element) {
        return Alu()
            .vector(VectorOp::MulAdd, out(kExportMemoryAddress), r(0, "x"), k(9), k(element))
            .waiting();
    };
    const auto data = [](Source source) { return Alu().move(out(kExportMemoryData), source); };
    const auto exporter =
        ImageBuilder<11>{}
            .exec(CfOp::Exec, {fetch_slot(FetchOp::Vertex, kPositionInput, 1, "xyzw", r(0)),
                               fetch_slot(FetchOp::Vertex, kColorInput, 2, "xyzw", r(0)),
                               address(0), data(r(1)), address(1), data(r(2))})
            .exec(CfOp::ExecEnd, {address(2), data(r(1, "y")), address(3), data(r(1))})
            .dwords();
    std::vector records{literal(9, {0, 1, 0, 0})};
    for (const float element : {0, 1, 2, 3}) {
        records.push_back(
            literal(element, {element, element, element, element}, DW_LINK_EXPORT_ADDRESS));
    }
    ASSERT_EQ(load_programs(exporter, records, kTintPixel, {}), DW_OK);

    constexpr int kCount = 70;
    std::vector<Vertex> source;
    for (uint32_t i = 0; i < kCount + 5; ++i)
        source.push_back({1.5f, static_cast<float>(i), 0, 1, 0x80402000 + i});
    attach_vertices(source);
    using Output = std::array<uint32_t, 6>;
    std::vector<Output> output(kCount);
    dw_vbo* vbo = buffer(output);
    dw_vertex_attrib elements[] = {floats(vbo, 4, sizeof(Output)), argb(vbo, sizeof(Output), 16),
                                   floats(vbo, 1, sizeof(Output), 20)};
    elements[0].type = DW_VERTEX_FIXED;
    const dw_vertex_attrib* table[] = {&elements[0], &elements[1], &elements[2]};

    // The last vertex would lie beyond the destination.
    ASSERT_EQ(dw_process_vertices(context, 3, 1, kCount, table, 3), DW_OK);
    dw_vbo_sync_client_buffer(vbo, output.data(), UINT32_MAX);
    EXPECT_EQ(output[0], Output{});
    const auto bits = [](float value) { return std::bit_cast<uint32_t>(value); };
    for (uint32_t i = 1; i < kCount; ++i) {
        ASSERT_EQ(output[i],
                  (Output{bits(1.5f), bits(i + 2), 0, bits(1), 0x80402000 + i + 2, bits(i + 2)}))
            << i;
    }
}

}  // namespace
}  // namespace k17::test
