// Stretched copies between surfaces, drawn as a textured rectangle.
#include "boundary.h"
#include "context.h"
#include "gpu/microcode_program.h"
#include "microcode_builder.h"
#include "surface.h"

using namespace k17;
using namespace k17::drawmill;

namespace {

using namespace microcode::build;
using microcode::AllocType;
using microcode::CfOp;
using microcode::FetchOp;

// Window x and y, then texture s and t.
using Corner = std::array<float, 4>;

// What draw_rectangle binds for the two programs.
constexpr int kCornerStream = 0;
constexpr int kSourceSlot = 0;

// Registers of the vertex program. The vertex index arrives in r0.
constexpr uint32_t kVertexIndex = 0;
constexpr uint32_t kWindowPosition = 1;
constexpr uint32_t kTextureCoordinate = 2;
// Parameter 0 reaches the pixel program in r0, where the sampled texel replaces it.
constexpr uint32_t kCoordinateParameter = 0;
constexpr uint32_t kTexel = 0;
constexpr uint32_t kColorExport = 0;

constexpr auto kPlaceCorner =
    ImageBuilder<7>{}
        .exec(CfOp::Exec,
              {fetch_slot(FetchOp::Vertex, kCornerStream, kWindowPosition, "xy01", r(kVertexIndex)),
               fetch_slot(FetchOp::Vertex, kCornerStream, kTextureCoordinate, "zw01",
                          r(kVertexIndex))})
        .add(alloc(AllocType::Position))
        .exec(CfOp::Exec,
              {Alu().move(out(microcode::kExportPosition), r(kWindowPosition)).waiting()})
        .add(alloc(AllocType::Parameter))
        .exec(CfOp::ExecEnd, {Alu().move(out(kCoordinateParameter), r(kTextureCoordinate))})
        .dwords();

constexpr auto kCopyTexel =
    ImageBuilder<4>{}
        .exec(CfOp::Exec,
              {fetch_slot(FetchOp::Sample, kSourceSlot, kTexel, "xyzw", r(kCoordinateParameter))})
        .add(alloc(AllocType::Parameter))
        .exec(CfOp::ExecEnd, {Alu().move(out(kColorExport), r(kTexel)).waiting()})
        .dwords();

void draw_rectangle(dw_context& context, const gpu::Image& destination,
                    const std::array<Corner, 3>& corners, const gpu::Image& source,
                    gpu::Filter filter) {
    Executable& programs = context.blit_programs;
    if (!programs.vertex) programs.vertex = gpu::make_microcode_vertex_program(kPlaceCorner, {});
    if (!programs.fragment)
        programs.fragment = gpu::make_microcode_fragment_program(kCopyTexel, {});

    gpu::VertexStreams streams;
    streams.bind(kCornerStream,
                 {.bytes = std::as_bytes(std::span(corners)), .stride = sizeof(Corner)});
    gpu::Texture texture{.level_count = 1,
                         .sampler = {.mag_filter = filter,
                                     .min_filter = filter,
                                     .wrap = {gpu::Wrap::Clamp, gpu::Wrap::Clamp}}};
    texture.images[0][0] = source;
    gpu::TextureSlots textures;
    textures.bind(kSourceSlot, &texture);
    gpu::RenderState state;
    state.transform.use_viewport = false;
    context.pipeline.draw({gpu::Topology::Rectangles,
                           {.count = 3},
                           streams,
                           textures,
                           *programs.vertex,
                           context.constants[DW_STAGE_VERTEX],
                           *programs.fragment,
                           context.constants[DW_STAGE_FRAGMENT]},
                          state, {.color = destination});
}

// The corners of what is visible, so that even a huge rectangle keeps its scale.
std::array<Corner, 3> corners_of(const gpu::Rect& visible, double x, double y, double width,
                                 double height) {
    const auto corner = [&](int column, int row) {
        return Corner{static_cast<float>(column), static_cast<float>(row),
                      static_cast<float>((column - x) / width),
                      static_cast<float>((row - y) / height)};
    };
    return {corner(visible.x0, visible.y0), corner(visible.x1, visible.y0),
            corner(visible.x0, visible.y1)};
}

}  // namespace

int32_t dw_blt3d(dw_context* context, dw_surface* destination, int32_t x, int32_t y, int32_t width,
                 int32_t height, const dw_surface* source, int32_t source_x, int32_t source_y,
                 int32_t source_width, int32_t source_height, int32_t linear) {
    const gpu::Image to = view_of(destination).image();
    const gpu::Image from = view_of(source).image();
    if (to.empty() || from.empty() || !up_to(source_x, from.width) ||
        !up_to(source_y, from.height) || !up_to(source_width, from.width - source_x) ||
        !up_to(source_height, from.height - source_y) ||
        gpu::format_info(to.format).encoding != gpu::Encoding::Packed ||
        gpu::is_depth(to.format) != gpu::is_depth(from.format)) {
        return DW_ERROR_INVALID;
    }
    const gpu::Rect visible = gpu::Rect::at(x, y, width, height) & to.bounds();
    if (visible.empty() || source_width == 0 || source_height == 0 || context->skips_drawing())
        return DW_OK;

    return guarded([&]() -> int32_t {
        Pixels read{from.cropped(gpu::Rect::at(source_x, source_y, source_width, source_height))};
        if (from.data == to.data) read = copy_of(read.image);  // the rectangles may overlap
        if (!gpu::is_depth(to.format)) {
            draw_rectangle(*context, to, corners_of(visible, x, y, width, height), read.image,
                           linear ? gpu::Filter::Linear : gpu::Filter::Nearest);
            return DW_OK;
        }
        // Depth and stencil cannot pass through a program, so they can be copied but not stretched.
        const gpu::Image part = to.cropped(visible);
        if (part.width != source_width || part.height != source_height || part.width != width ||
            part.height != height) {
            return DW_ERROR_INVALID;
        }
        gpu::copy_image(read.image, part);
        return DW_OK;
    });
}
